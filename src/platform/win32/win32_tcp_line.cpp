// Winsock comes before every other Windows header.
#include <winsock2.h>
#include <mstcpip.h>
#include <ws2tcpip.h>

#include "platform/win32/win32_tcp_line.h"

#include <algorithm>

namespace fptr {

static_assert(sizeof(SOCKET) == sizeof(uintptr_t) && INVALID_SOCKET == ~uintptr_t{0});

namespace {

// Keep-alive: a silent peer is asked after 10 s, then every 5 s until it answers or the
// connection is given up.
constexpr ULONG kKeepIdleMs = 10000;
constexpr ULONG kKeepIntervalMs = 5000;

uint64_t NowMs() { return GetTickCount64(); }

// Winsock once per process; it stays for the life of the process.
bool StartWinsock() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

timeval Timeval(uint64_t ms) {
  timeval tv{};
  tv.tv_sec = static_cast<long>(ms / 1000);
  tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
  return tv;
}

// select on one socket for reading (or writing) for at most ms; 1 ready, 0 time out, -1 error.
int Ready(SOCKET s, bool forWrite, uint64_t ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  fd_set errors;
  FD_ZERO(&errors);
  FD_SET(s, &errors);
  timeval tv = Timeval(ms);
  const int r = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &errors, &tv);
  if (r <= 0) return r;
  return FD_ISSET(s, &errors) ? -1 : 1;
}

void SetOptions(SOCKET s) {
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
  tcp_keepalive keep{1, kKeepIdleMs, kKeepIntervalMs};
  DWORD returned = 0;
  WSAIoctl(s, SIO_KEEPALIVE_VALS, &keep, sizeof keep, nullptr, 0, &returned, nullptr, nullptr);
}

SOCKET ConnectOne(const addrinfo& a, uint64_t deadlineMs) {
  SOCKET s = socket(a.ai_family, a.ai_socktype, a.ai_protocol);
  if (s == INVALID_SOCKET) return s;
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  if (connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) == 0) return s;
  if (WSAGetLastError() == WSAEWOULDBLOCK) {
    const uint64_t now = NowMs();
    if (Ready(s, true, deadlineMs > now ? deadlineMs - now : 0) == 1) {
      int error = 0;
      int length = sizeof error;
      if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0) return s;
    }
  }
  closesocket(s);
  return INVALID_SOCKET;
}

}  // namespace

Win32TcpLine::~Win32TcpLine() { Close(); }

bool Win32TcpLine::Connect() {
  const uint64_t deadline = NowMs() + kConnectTimeoutMs;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(address_.host.c_str(), address_.service.c_str(), &hints, &found) != 0) return false;
  for (const addrinfo* a = found; a && socket_ == kNoSocket && NowMs() < deadline; a = a->ai_next)
    socket_ = ConnectOne(*a, deadline);
  freeaddrinfo(found);
  if (socket_ == kNoSocket) return false;
  SetOptions(socket_);
  return true;
}

bool Win32TcpLine::Open(const std::string& path, uint32_t /*baudRate: set on the device server itself*/,
                        OpenError* error) {
  OpenError ignored = OpenError::kNone;
  if (!error) error = &ignored;
  *error = OpenError::kNone;
  Close();
  retryAtMs_ = 0;
  if (!StartWinsock() || !ParseTcpAddress(path, &address_) || !Connect()) {
    *error = OpenError::kNotFound;
    return false;
  }
  open_ = true;
  return true;
}

void Win32TcpLine::Drop() {
  if (socket_ != kNoSocket) closesocket(socket_);
  socket_ = kNoSocket;
}

void Win32TcpLine::Close() {
  Drop();
  open_ = false;
}

// A peer that closed the connection while the line was idle: readable with nothing queued.
void Win32TcpLine::DropIfPeerGone() {
  if (socket_ == kNoSocket) return;
  const int r = Ready(socket_, false, 0);
  if (r < 0) return Drop();
  u_long queued = 0;
  if (r == 1 && (ioctlsocket(socket_, FIONREAD, &queued) != 0 || queued == 0)) Drop();
}

bool Win32TcpLine::Write(const uint8_t* data, size_t count) {
  if (!open_) return false;
  DropIfPeerGone();
  if (socket_ == kNoSocket) {
    if (NowMs() < retryAtMs_) return false;
    if (!Connect()) {
      retryAtMs_ = NowMs() + kReconnectPauseMs;
      return false;
    }
  }
  const uint64_t deadline = NowMs() + 2000u + 10u * static_cast<uint64_t>(count);
  size_t sent = 0;
  while (sent < count) {
    const int n = send(socket_, reinterpret_cast<const char*>(data + sent), static_cast<int>(count - sent), 0);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
      const uint64_t now = NowMs();
      if (now < deadline && Ready(socket_, true, deadline - now) == 1) continue;
      if (now >= deadline) return false;  // the peer takes nothing: the write limit is up
    }
    Drop();  // reset or broken: the next write connects again
    return false;
  }
  return true;
}

int32_t Win32TcpLine::QueuedBytes() {
  if (!open_) return -1;
  if (socket_ == kNoSocket) return 0;
  u_long queued = 0;
  if (ioctlsocket(socket_, FIONREAD, &queued) != 0) {
    Drop();
    return 0;
  }
  return static_cast<int32_t>(std::min<u_long>(queued, 0x7FFFFFFF));
}

size_t Win32TcpLine::Read(uint8_t* buffer, size_t maximum) {
  if (socket_ == kNoSocket || maximum == 0) return 0;
  const int n = recv(socket_, reinterpret_cast<char*>(buffer), static_cast<int>(std::min<size_t>(maximum, 0x7FFFFFFF)), 0);
  if (n > 0) return static_cast<size_t>(n);
  if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) Drop();  // closed or reset by the peer
  return 0;
}

bool Win32TcpLine::WaitReadable(uint32_t timeoutMs) {
  const uint64_t deadline = NowMs() + timeoutMs;
  while (socket_ != kNoSocket) {
    const uint64_t now = NowMs();
    const int r = Ready(socket_, false, deadline > now ? deadline - now : 0);
    if (r == 0) return false;
    u_long queued = 0;
    if (r == 1 && ioctlsocket(socket_, FIONREAD, &queued) == 0 && queued > 0) return true;
    Drop();  // readable with nothing queued, or failing: the peer closed or reset the connection
  }
  const uint64_t now = NowMs();
  if (deadline > now) Sleep(static_cast<DWORD>(deadline - now));  // no connection: nothing comes
  return false;
}

void Win32TcpLine::Purge() {
  uint8_t scratch[512];
  for (int32_t queued = QueuedBytes(); queued > 0 && socket_ != kNoSocket; queued = QueuedBytes()) {
    if (Read(scratch, sizeof scratch) == 0) break;
  }
}

}  // namespace fptr
