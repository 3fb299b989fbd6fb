#pragma once
// The fiscal printer's line as a TCP connection on Windows (Winsock), for a printer with a
// LAN port or a serial device server: Port = tcp://HOST:PORT. It behaves as the serial line
// does: reads take only the bytes already queued, waits block in select, writes leave at once
// (TCP_NODELAY) and keep-alive finds a peer that vanished. The baud rate is not used. A
// connection the peer closes or resets is a line that no longer answers, not a closed port:
// the line stays open, waits last their whole time, and the next write connects again.
#include <atomic>
#include <cstdint>

#include "platform/serial_port.h"
#include "platform/tcp_address.h"

namespace fptr {

class Win32TcpLine final : public SerialPort {
 public:
  static constexpr uint32_t kConnectTimeoutMs = 2000;
  static constexpr uint32_t kReconnectPauseMs = 1000;

  Win32TcpLine() = default;
  ~Win32TcpLine() override;
  Win32TcpLine(const Win32TcpLine&) = delete;
  Win32TcpLine& operator=(const Win32TcpLine&) = delete;

  // A text that is no address, a host that cannot be resolved and a peer that cannot be
  // reached give kNotFound, as a COM port that does not exist.
  bool Open(const std::string& path, uint32_t baudRate, OpenError* error) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool Write(const uint8_t* data, size_t count) override;
  int32_t QueuedBytes() override;
  size_t Read(uint8_t* buffer, size_t maximum) override;
  bool WaitReadable(uint32_t timeoutMs) override;
  void Purge() override;

 private:
  bool Connect();
  void Drop();
  void DropIfPeerGone();

  TcpAddress address_;
  std::atomic<bool> open_{false};
  // The Winsock SOCKET (an unsigned pointer-sized number); kNoSocket while not connected.
  static constexpr uintptr_t kNoSocket = ~uintptr_t{0};
  uintptr_t socket_ = kNoSocket;
  uint64_t retryAtMs_ = 0;
};

}  // namespace fptr
