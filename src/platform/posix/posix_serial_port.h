#pragma once
// SerialPort on a POSIX terminal device: termios raw 8N1 without flow control, an exclusive
// open, RTS raised (TIOCMBIS) only while writing, FIONREAD for the queued count, reads that
// never block, and waits that block in poll.
#include "platform/serial_port.h"

namespace fptr {

class PosixSerialPort final : public SerialPort {
 public:
  PosixSerialPort() = default;
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  bool Open(const std::string& path, uint32_t baudRate, OpenError* error) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  bool Write(const uint8_t* data, size_t count) override;
  int32_t QueuedBytes() override;
  size_t Read(uint8_t* buffer, size_t maximum) override;
  bool WaitReadable(uint32_t timeoutMs) override;
  void Purge() override;

  // The write limit for count bytes: 2000 ms plus 10 ms per byte.
  static uint64_t WriteLimitMs(size_t count) { return 2000u + 10u * static_cast<uint64_t>(count); }

 private:
  bool WaitWritable(uint64_t deadlineMs);
  bool WaitSent(uint64_t deadlineMs);
  void SetRts(bool raised);

  int fd_ = -1;
  uint32_t baudRate_ = 0;
};

}  // namespace fptr
