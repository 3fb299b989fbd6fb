#pragma once
// VirtualClock: a Clock on virtual time for tests. NowMs starts at a fixed value and moves
// only when someone sleeps or the test advances it; SleepMs returns at once. The local time
// is settable and moves with the virtual time. Thread-safe, but meant for tests in which one
// thread is active at a time; tests with several working threads use the real clock.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/calendar.h"
#include "platform/clock.h"

namespace fptr {

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(uint64_t startMs = 1'000'000);

  uint64_t NowMs() override { return now_.load(); }
  void SleepMs(uint32_t ms) override { Advance(ms); }
  LocalTime Local() override;
  // Virtual time does not pass by itself: the wait lets the whole time pass at once, as
  // SleepMs does, without blocking.
  void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms) override;

  void Advance(uint64_t ms);
  // Moves the time forward to t; an earlier t changes nothing.
  void AdvanceTo(uint64_t t);
  // Sets the local date and time of the current instant (milliseconds included).
  void SetLocal(const LocalTime& local);
  // Total milliseconds slept through SleepMs, so tests can tell how long an operation waited.
  uint64_t sleptMs() const { return slept_.load(); }

 private:
  std::atomic<uint64_t> now_;
  std::atomic<uint64_t> slept_{0};
  std::mutex mutex_;
  int64_t localBaseMs_;  // local time at baseAt_, in milliseconds since 1970-01-01 00:00
  uint64_t baseAt_;
};

}  // namespace fptr
