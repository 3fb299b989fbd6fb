#include "platform/posix/tcp_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/monotonic_wait.h"

namespace fptr {

using posix::MonotonicMs;
using posix::RemainingMs;
using posix::SleepUntil;

namespace {

// Keep-alive: a silent peer is asked after 10 s and given up after three unanswered probes
// 5 s apart; bytes the peer does not acknowledge within 20 s drop the connection too.
constexpr int kKeepIdleS = 10;
constexpr int kKeepIntervalS = 5;
constexpr int kKeepCount = 3;
constexpr unsigned kUserTimeoutMs = 20000;

void SetOptions(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleS, sizeof kKeepIdleS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalS, sizeof kKeepIntervalS);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs);
}

// One non-blocking connect to one address, finished within the deadline; the socket or -1.
int ConnectOne(const addrinfo& a, uint64_t deadlineMs) {
  const int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, a.ai_addr, a.ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    const int r = poll(&p, 1, RemainingMs(deadlineMs));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return fd;
    break;
  }
  close(fd);
  return -1;
}

}  // namespace

TcpLine::~TcpLine() { Close(); }

bool TcpLine::Connect() {
  const uint64_t deadline = MonotonicMs() + kConnectTimeoutMs;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(address_.host.c_str(), address_.service.c_str(), &hints, &found) != 0) return false;
  for (const addrinfo* a = found; a && fd_ < 0 && MonotonicMs() < deadline; a = a->ai_next) fd_ = ConnectOne(*a, deadline);
  freeaddrinfo(found);
  if (fd_ < 0) return false;
  SetOptions(fd_);
  ++connections_;
  return true;
}

bool TcpLine::Open(const std::string& path, uint32_t /*baudRate: set on the device server itself*/,
                   OpenError* error) {
  OpenError ignored = OpenError::kNone;
  if (!error) error = &ignored;
  *error = OpenError::kNone;
  Close();
  connections_ = 0;
  retryAtMs_ = 0;
  if (!ParseTcpAddress(path, &address_) || !Connect()) {
    *error = OpenError::kNotFound;
    return false;
  }
  open_ = true;
  return true;
}

void TcpLine::Drop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TcpLine::Close() {
  Drop();
  open_ = false;
}

// A peer that closed or reset the connection while the line was idle is found before the
// next write, so the write goes to a new connection instead of into the old one.
void TcpLine::DropIfPeerGone() {
  if (fd_ < 0) return;
  pollfd p{fd_, POLLIN | POLLRDHUP, 0};
  if (poll(&p, 1, 0) <= 0) return;
  if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) Drop();
}

bool TcpLine::Write(const uint8_t* data, size_t count) {
  if (!open_) return false;
  DropIfPeerGone();
  if (fd_ < 0) {
    const uint64_t now = MonotonicMs();
    if (now < retryAtMs_) return false;
    if (!Connect()) {
      retryAtMs_ = MonotonicMs() + kReconnectPauseMs;
      return false;
    }
  }
  const uint64_t deadline = MonotonicMs() + 2000u + 10u * static_cast<uint64_t>(count);
  size_t sent = 0;
  while (sent < count) {
    const ssize_t n = send(fd_, data + sent, count - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      const int r = poll(&p, 1, RemainingMs(deadline));
      if (r > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP))) continue;
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return false;  // the peer takes nothing: the write limit is up
    }
    Drop();  // reset or broken: the next write connects again
    return false;
  }
  return true;
}

int32_t TcpLine::QueuedBytes() {
  if (!open_) return -1;
  if (fd_ < 0) return 0;
  int queued = 0;
  if (ioctl(fd_, FIONREAD, &queued) != 0) {
    Drop();
    return 0;
  }
  return queued;
}

size_t TcpLine::Read(uint8_t* buffer, size_t maximum) {
  if (fd_ < 0 || maximum == 0) return 0;
  for (;;) {
    const ssize_t n = recv(fd_, buffer, maximum, MSG_DONTWAIT);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) Drop();  // closed or reset by the peer
    return 0;
  }
}

bool TcpLine::WaitReadable(uint32_t timeoutMs) {
  const uint64_t deadline = MonotonicMs() + timeoutMs;
  while (fd_ >= 0) {
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    const int r = poll(&p, 1, RemainingMs(deadline));
    if (r == 0) return false;
    if (r < 0) {
      if (errno == EINTR) continue;
      Drop();
      break;
    }
    int queued = 0;
    if (ioctl(fd_, FIONREAD, &queued) == 0 && queued > 0) return true;
    Drop();  // readable with nothing queued: the peer closed or reset the connection
  }
  SleepUntil(deadline);  // a line without a connection answers nothing: wait the whole time
  return false;
}

void TcpLine::Purge() {
  uint8_t scratch[512];
  for (int32_t queued = QueuedBytes(); queued > 0 && fd_ >= 0; queued = QueuedBytes()) {
    if (Read(scratch, sizeof scratch) == 0) break;
  }
}

}  // namespace fptr
