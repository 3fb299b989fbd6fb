#pragma once
// The far end of a virtual serial line: a scripted test peer or the device model.
// The line calls the peer when the host's bytes arrive and when the peer's wake time
// comes; the peer answers through the sink, stating when each byte becomes readable.
#include <cstddef>
#include <cstdint>
#include <limits>

namespace fptr {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // Bytes the peer sends to the host; they become readable at time atMs (>= the current time).
  virtual void Send(const uint8_t* data, size_t count, uint64_t atMs) = 0;
};

class LinePeer {
 public:
  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
  virtual ~LinePeer() = default;
  // The host wrote these bytes; they reached the peer at nowMs.
  virtual void OnHostBytes(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink) = 0;
  // The earliest time at which the peer wants OnTime to run (kNever for none).
  virtual uint64_t NextWakeMs() const { return kNever; }
  // Called once the line's time has reached NextWakeMs().
  virtual void OnTime(uint64_t nowMs, LineSink& sink) { (void)nowMs; (void)sink; }
};

}  // namespace fptr
