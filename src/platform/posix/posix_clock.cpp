/*
 * Measures intervals on the monotonic clock, which setting the system time does not move, and
 * takes the calendar time from the real-time clock.
 */
#include "platform/posix/posix_clock.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace fptr {

uint64_t PosixClock::NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void PosixClock::SleepMs(uint32_t ms) {
  if (ms == 0) {
    // A zero sleep only gives up the processor for other threads.
    sched_yield();
    return;
  }
  // 1500 ms becomes 1 s and 500000000 ns, as tv_nsec must stay below one second.
  timespec rest{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

LocalTime PosixClock::Local() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  localtime_r(&ts.tv_sec, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  // tm_sec can be 60 in a leap second; it is held at 59.
  t.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  t.millisecond = static_cast<int>(ts.tv_nsec / 1000000L);
  return t;
}

}  // namespace fptr
