#pragma once
// VirtualSerialPort: a SerialPort whose far end is a LinePeer (a scripted test peer or the
// device model). Lines are registered by device path in a VirtualLines table; opening a path
// that is not registered fails with kNotFound, a line marked busy or already open fails
// with kBusy.
//
// Time: bytes the peer sends become readable at the time the peer gives. On a VirtualClock,
// WaitReadable moves the clock forward to the next byte (or the peer's wake time, or the
// deadline) at once; on any other clock it blocks on a condition variable.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/virtual/line_peer.h"

namespace fptr {

class VirtualClock;

class VirtualLines {
 public:
  // Registers (or replaces) the peer at the far end of path. The peer must outlive its use.
  void AddLine(const std::string& path, LinePeer* peer);
  void RemoveLine(const std::string& path);
  // A busy line refuses to open (as a port held by another program).
  void SetBusy(const std::string& path, bool busy);

  struct Line {
    LinePeer* peer = nullptr;
    bool busy = false;
    bool open = false;
    uint32_t baudRate = 0;
    uint64_t opens = 0;  // successful opens so far
  };
  // A copy of the line's state (false when not registered).
  bool Inspect(const std::string& path, Line* line) const;

 private:
  friend class VirtualSerialPort;
  mutable std::mutex mutex_;
  std::map<std::string, Line> lines_;
};

class VirtualSerialPort : public SerialPort, private LineSink {
 public:
  VirtualSerialPort(VirtualLines& lines, Clock& clock);
  ~VirtualSerialPort() override;

  bool Open(const std::string& path, uint32_t baudRate, OpenError* error) override;
  void Close() override;
  bool IsOpen() const override;
  bool Write(const uint8_t* data, size_t count) override;
  int32_t QueuedBytes() override;
  size_t Read(uint8_t* buffer, size_t maximum) override;
  bool WaitReadable(uint32_t timeoutMs) override;
  void Purge() override;

 private:
  struct TimedByte {
    uint64_t at;
    uint8_t value;
  };
  void Send(const uint8_t* data, size_t count, uint64_t atMs) override;
  // Runs the peer's due wake-ups and counts the bytes readable now. Caller holds mutex_.
  size_t PumpLocked(uint64_t now);

  VirtualLines& lines_;
  Clock& clock_;
  VirtualClock* virtualClock_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::string path_;
  LinePeer* peer_ = nullptr;
  std::deque<TimedByte> rx_;  // ordered by time
};

}  // namespace fptr
