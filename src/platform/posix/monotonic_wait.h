#pragma once
// The monotonic clock in milliseconds and microseconds and the sleeps and poll time-outs built
// on it, shared by the POSIX lines.
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace fptr::posix {

inline uint64_t MonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

inline uint64_t MonotonicMs() { return MonotonicUs() / 1000u; }

// Sleeps for us microseconds (an interrupted sleep goes on for the rest).
inline void SleepUs(uint64_t us) {
  timespec rest{static_cast<time_t>(us / 1000000u), static_cast<long>(us % 1000000u) * 1000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

// Sleeps until the monotonic clock reaches deadlineMs (at once when it has).
inline void SleepUntil(uint64_t deadlineMs) {
  for (uint64_t now = MonotonicMs(); now < deadlineMs; now = MonotonicMs()) {
    const uint64_t ms = deadlineMs - now;
    timespec rest{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&rest, nullptr);
  }
}

// The poll time-out that ends at deadlineMs.
inline int RemainingMs(uint64_t deadlineMs) {
  const uint64_t now = MonotonicMs();
  return now >= deadlineMs ? 0 : static_cast<int>(std::min<uint64_t>(deadlineMs - now, 1u << 30));
}

}  // namespace fptr::posix
