#pragma once
// Clock on the host: CLOCK_MONOTONIC milliseconds, nanosleep, local time.
#include "platform/clock.h"

namespace fptr {

class PosixClock final : public Clock {
 public:
  uint64_t NowMs() override;
  void SleepMs(uint32_t ms) override;
  LocalTime Local() override;
};

}  // namespace fptr
