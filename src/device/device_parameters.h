#pragma once
// DeviceParameters: the device-parameters record, read by the parameter readout and written
// back by the program-parameters command in the same layout.
#include <cstdint>

namespace fptr {

struct DeviceParameters {
  uint16_t posNumber = 0;  // the POS (device) number, 0 to 9999
  uint32_t param1 = 0;     // five on/off parameters, sent as "1" when nonzero
  uint32_t param2 = 0;
  uint32_t param3 = 0;
  uint32_t param4 = 0;
  uint32_t param5 = 0;
  // bit 15: the device uses the eight-field layout; bit 14: the ten-field layout (bit 15 is
  // then set too); bits 0 to 3: the further on/off parameters 6 to 9.
  uint32_t extra = 0;

  bool operator==(const DeviceParameters&) const = default;
};

constexpr uint32_t kParametersEightFields = 0x8000;  // extra bit 15
constexpr uint32_t kParametersTenFields = 0x4000;    // extra bit 14

}  // namespace fptr
