#pragma once
// SerialPort on a POSIX terminal device: termios raw 8N1 without flow control, an exclusive
// open, RTS raised (TIOCMBIS) only while writing, FIONREAD for the queued count, reads that
// never block, and waits that block in poll. On open the tty driver is asked for low latency
// (ASYNC_LOW_LATENCY), so that a USB-serial adapter hands over each reply at once instead of
// holding it for its latency timer; a driver that refuses is left as it is, and the flag is
// put back as it was when the port closes.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/serial_port.h"

struct serial_struct;  // <linux/serial.h>

namespace fptr {

class PosixSerialPort final : public SerialPort {
 public:
  // The TIOCGSERIAL / TIOCSSERIAL calls of the low-latency request: ioctl(2) unless a test
  // stands in for it. Returns 0 or -1 with errno set, as ioctl does.
  using SerialInfoIoctl = std::function<int(int fd, unsigned long request, serial_struct* info)>;

  PosixSerialPort();
  explicit PosixSerialPort(SerialInfoIoctl serialInfo);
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
  bool WaitForBytes(size_t expected, uint32_t timeoutMs) override;
  void Purge() override;

  // The write limit for count bytes: 2000 ms plus 10 ms per byte.
  static uint64_t WriteLimitMs(size_t count) { return 2000u + 10u * static_cast<uint64_t>(count); }
  // The time count bytes take on the line: 10 bits a byte at baudRate, in microseconds,
  // rounded up (a baud rate of 0 counts as 1).
  static uint64_t LineTimeUs(size_t count, uint32_t baudRate) {
    const uint64_t bits = 10u * static_cast<uint64_t>(count) * 1000000u;
    const uint64_t rate = baudRate == 0 ? 1u : baudRate;
    return (bits + rate - 1) / rate;
  }

 private:
  bool WaitWritable(uint64_t deadlineMs);
  bool WaitSent(uint64_t deadlineMs);
  void SetRts(bool raised);
  void RequestLowLatency();
  void RestoreLatency();

  int fd_ = -1;
  uint32_t baudRate_ = 0;
  bool modemLines_ = true;  // false once the port refused to set RTS (a pseudo-terminal)
  SerialInfoIoctl serialInfo_;
  bool lowLatencySet_ = false;  // this open set ASYNC_LOW_LATENCY, so Close clears it again
};

}  // namespace fptr
