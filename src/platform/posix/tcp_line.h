#pragma once
// TcpLine: the fiscal printer's line as a TCP connection, for a printer with a LAN port or a
// serial device server that passes a serial port through a raw TCP socket. The port path is
// tcp://HOST:PORT (HOST a name, an IPv4 address or an IPv6 address in brackets).
//
// The line behaves as a serial line would: reads never block, waits block in poll, writes
// leave at once (TCP_NODELAY, so a one-byte enquiry is not held back) and keep-alive finds a
// peer that vanished. The baud rate is not used: a device server sets its serial side up on
// its own. A connection the peer closes or resets is a line that no longer answers, not a
// closed port: the line stays open, reads find nothing, waits last their whole time, and the
// next write connects again.
#include <atomic>
#include <string>

#include "platform/serial_port.h"
#include "platform/tcp_address.h"

namespace fptr {

class TcpLine final : public SerialPort {
 public:
  // Time allowed for one connection attempt (the open, and each reconnect of a write).
  static constexpr uint32_t kConnectTimeoutMs = 2000;
  // After a reconnect failed, writes fail at once for this long instead of trying again,
  // so a command's enquiry attempts do not each wait for a connection.
  static constexpr uint32_t kReconnectPauseMs = 1000;

  TcpLine() = default;
  ~TcpLine() override;
  TcpLine(const TcpLine&) = delete;
  TcpLine& operator=(const TcpLine&) = delete;

  // Connects to the address of path within kConnectTimeoutMs. A text that is no address, a
  // host that cannot be resolved and a peer that cannot be reached give kNotFound, as a
  // serial port that does not exist.
  bool Open(const std::string& path, uint32_t baudRate, OpenError* error) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool Write(const uint8_t* data, size_t count) override;
  int32_t QueuedBytes() override;
  size_t Read(uint8_t* buffer, size_t maximum) override;
  bool WaitReadable(uint32_t timeoutMs) override;
  void Purge() override;

  // The connection is up (false between a drop and the next successful reconnect).
  bool connected() const { return fd_ >= 0; }
  // Connections made since the open, the first one included.
  int connections() const { return connections_; }

 private:
  bool Connect();
  void Drop();
  void DropIfPeerGone();

  TcpAddress address_;
  std::atomic<bool> open_{false};
  int fd_ = -1;
  int connections_ = 0;
  uint64_t retryAtMs_ = 0;
};

}  // namespace fptr
