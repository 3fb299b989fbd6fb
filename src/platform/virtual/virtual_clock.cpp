/*
 * Keeps virtual time in one atomic counter and derives the local time from it, as a base plus the
 * milliseconds passed since that base was set.
 */
#include "platform/virtual/virtual_clock.h"

#include "platform/calendar.h"

namespace fptr {

VirtualClock::VirtualClock(uint64_t startMs) : now_(startMs), baseAt_(startMs) {
  localBaseMs_ = LocalTimeToMs(LocalTime{2026, 12, 22, 10, 0, 0, 0});
}

LocalTime VirtualClock::Local() {
  std::lock_guard<std::mutex> lock(mutex_);
  return MsToLocalTime(localBaseMs_ + static_cast<int64_t>(now_.load() - baseAt_));
}

void VirtualClock::Advance(uint64_t ms) {
  now_.fetch_add(ms);
  slept_.fetch_add(ms);
}

void VirtualClock::WaitFor(std::condition_variable&, std::unique_lock<std::mutex>& lock, uint32_t ms) {
  lock.unlock();
  Advance(ms);
  lock.lock();
}

void VirtualClock::AdvanceTo(uint64_t t) {
  uint64_t current = now_.load();
  // A failed exchange reloads current, so the loop also ends once another thread has moved the
  // time to t or beyond.
  while (t > current && !now_.compare_exchange_weak(current, t)) {
  }
}

void VirtualClock::SetLocal(const LocalTime& local) {
  std::lock_guard<std::mutex> lock(mutex_);
  localBaseMs_ = LocalTimeToMs(local);
  baseAt_ = now_.load();
}

}  // namespace fptr
