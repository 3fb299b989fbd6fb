#pragma once
// A SerialPort that, at each Open, becomes the line its path names, as the platform's port
// factory decides (a terminal device or COM port, or a TCP line). Until the first Open it is
// the factory's line for an empty path, closed.
#include <functional>
#include <memory>
#include <string>

#include "platform/serial_port.h"

namespace fptr {

using LineForPath = std::function<std::unique_ptr<SerialPort>(const std::string& path)>;

std::unique_ptr<SerialPort> MakePortByPath(LineForPath lineFor);

}  // namespace fptr
