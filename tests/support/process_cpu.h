#pragma once
// CPU time of this process, for the checks that a wait blocks instead of spinning.
#include <time.h>

#include <cstdint>

namespace fptr::testing {

inline uint64_t ProcessCpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace fptr::testing
