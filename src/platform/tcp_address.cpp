#include "platform/tcp_address.h"

#include <charconv>

namespace fptr {

namespace {
constexpr char kScheme[] = "tcp://";
constexpr size_t kSchemeLength = sizeof kScheme - 1;
}  // namespace

bool IsTcpPath(const std::string& path) {
  if (path.size() < kSchemeLength) return false;
  for (size_t i = 0; i < kSchemeLength; ++i) {
    const char c = path[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return false;
  }
  return true;
}

bool ParseTcpAddress(const std::string& path, TcpAddress* address) {
  if (!IsTcpPath(path)) return false;
  const std::string rest = path.substr(kSchemeLength);
  std::string host;
  std::string service;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    // The colon must follow the bracket directly: "[::1]:9100" gives "::1" and "9100", while
    // "[::1]" is refused.
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return false;
    host = rest.substr(1, close - 1);
    service = rest.substr(close + 2);
  } else {
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos) return false;
    host = rest.substr(0, colon);
    service = rest.substr(colon + 1);
    if (host.find(':') != std::string::npos) return false;  // an IPv6 address needs its brackets
  }
  if (host.empty() || service.empty() || service.size() > 5) return false;
  unsigned number = 0;
  const auto [end, ec] = std::from_chars(service.data(), service.data() + service.size(), number);
  // The end test refuses trailing text such as "80x". Five characters can still spell 99999, hence
  // the upper limit.
  if (ec != std::errc() || end != service.data() + service.size() || number == 0 || number > 65535) return false;
  if (address) *address = TcpAddress{host, service};
  return true;
}

}  // namespace fptr
