/*
 * Chooses between a TCP line and a terminal device by looking at the path alone, without opening
 * anything.
 */
#include "platform/posix/port_factory.h"

#include "platform/port_by_path.h"
#include "platform/posix/posix_serial_port.h"
#include "platform/posix/tcp_line.h"

namespace fptr {

std::unique_ptr<SerialPort> MakePosixPort() { return MakePortByPath(MakeLineFor); }

std::unique_ptr<SerialPort> MakeLineFor(const std::string& path) {
  if (IsTcpPath(path)) return std::make_unique<TcpLine>();
  return std::make_unique<PosixSerialPort>();
}

// "/dev/ttyS0" comes back unchanged, while "COM1" gives an empty string and is left to the COM
// port mapping.
std::string PosixNamedPortPath(const std::string& portText) {
  if (!portText.empty() && portText[0] == '/') return portText;
  if (IsTcpPath(portText)) return portText;
  return std::string();
}

}  // namespace fptr
