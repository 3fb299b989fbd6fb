#pragma once
// The POSIX port factory: which kind of line a port path names. tcp://HOST:PORT is a TCP
// connection (TcpLine); every other path is a terminal device (PosixSerialPort). Nothing
// above the platform knows which one it speaks over.
#include <memory>
#include <string>

#include "platform/serial_port.h"

namespace fptr {

// A new, closed port whose Open makes the line its path names (again at every Open, so one
// port may be a terminal at one claim and a TCP line at the next).
std::unique_ptr<SerialPort> MakePosixPort();

// The line for one path, closed.
std::unique_ptr<SerialPort> MakeLineFor(const std::string& path);

// The path to open for a configured Port text that names a line by itself: a device path
// (beginning with '/') or tcp://HOST:PORT. Empty for any other text (a COMn name).
std::string PosixNamedPortPath(const std::string& portText);

}  // namespace fptr
