#pragma once
// A TCP listener on the loopback interface (127.0.0.1 or ::1) for line tests: the port under
// test connects to Path(), and the test takes the connection with Accept() to play the peer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace fptr::testing {

class LoopbackListener {
 public:
  explicit LoopbackListener(bool ipv6 = false) : ipv6_(ipv6) { Listen(0); }
  ~LoopbackListener() {
    CloseListener();
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool ok() const { return fd_ >= 0; }
  uint16_t port() const { return port_; }
  std::string Path() const {
    return std::string("tcp://") + (ipv6_ ? "[::1]" : "127.0.0.1") + ":" + std::to_string(port_);
  }
  // The next connection, within timeoutMs; -1 when none came.
  int Accept(int timeoutMs = 2000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  // Stops listening: connections to the port are refused from now on.
  void CloseListener() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // Listens again on the same port (a restarted peer).
  bool Relisten() {
    CloseListener();
    return Listen(port_);
  }

 private:
  bool Listen(uint16_t port) {
    fd_ = socket(ipv6_ ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (ipv6_) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&address);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      a->sin6_port = htons(port);
      length = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&address);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a->sin_port = htons(port);
      length = sizeof *a;
    }
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 4) != 0) {
      CloseListener();
      return false;
    }
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(ipv6_ ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                        : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return true;
  }

  bool ipv6_;
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace fptr::testing
