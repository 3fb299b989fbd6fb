#pragma once
// Calendar arithmetic of the proleptic Gregorian calendar: a local date and time to and from
// milliseconds since 1970-01-01 00:00 (no time zone is involved).
#include <cstdint>

#include "platform/clock.h"

namespace fptr {

int64_t LocalTimeToMs(const LocalTime& t);
LocalTime MsToLocalTime(int64_t ms);

}  // namespace fptr
