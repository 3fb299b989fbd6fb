#pragma once
// The Clock seam on Windows: the system's tick count, Sleep and GetLocalTime.
#include "platform/clock.h"

namespace fptr {

class Win32Clock : public Clock {
 public:
  uint64_t NowMs() override;
  void SleepMs(uint32_t ms) override;
  LocalTime Local() override;
};

}  // namespace fptr
