#pragma once
// Small records of the readouts.
#include <cstdint>
#include <string>

namespace fptr {

struct DeviceDateTime {
  uint32_t day = 0, month = 0, year = 0, hour = 0, minute = 0;
};

// The five texts of a client of the device's client database, with their trailing spaces.
struct ClientRecord {
  std::string texts[5];  // widths 13, 18, 18, 18 and 18
};

// The seven values of the counters readout ("%u;%u;%le;%u;%le;%u;%le").
struct DeviceCounters {
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  double value3 = 0;
  uint32_t value4 = 0;
  double value5 = 0;
  uint32_t value6 = 0;
  double value7 = 0;
};

// The last end-of-day report: its date, its number and a second number.
struct LastReport {
  uint32_t day = 0, month = 0, year = 0;
  uint32_t number = 0;
  uint32_t second = 0;
};

}  // namespace fptr
