#pragma once
// The port path of a TCP line: tcp://HOST:PORT, HOST a name, an IPv4 address or an IPv6
// address in brackets, PORT 1 to 65535. Shared by the TCP lines of every platform.
#include <string>

namespace fptr {

struct TcpAddress {
  std::string host;     // without brackets
  std::string service;  // the port number as text
};

// The path names a TCP line (it starts with tcp://, in any letter case).
bool IsTcpPath(const std::string& path);
// Splits tcp://HOST:PORT; false when the text is no such address.
bool ParseTcpAddress(const std::string& path, TcpAddress* address);

}  // namespace fptr
