#pragma once
// Clock seam: monotonic milliseconds, sleep and local date and time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace fptr {

struct LocalTime {
  int year = 0;         // e.g. 2026
  int month = 0;        // 1..12
  int day = 0;          // 1..31
  int hour = 0;         // 0..23
  int minute = 0;       // 0..59
  int second = 0;       // 0..59
  int millisecond = 0;  // 0..999
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds since an arbitrary start; never goes back.
  virtual uint64_t NowMs() = 0;
  // Blocks the calling thread for ms milliseconds (0 yields).
  virtual void SleepMs(uint32_t ms) = 0;
  // The local wall-clock date and time.
  virtual LocalTime Local() = 0;
  // Waits on cv, whose mutex lock holds, until it is notified or ms milliseconds of this
  // clock have passed (it may also wake early; callers check their condition and deadline).
  virtual void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms) {
    cv.wait_for(lock, std::chrono::milliseconds(ms));
  }
};

}  // namespace fptr
