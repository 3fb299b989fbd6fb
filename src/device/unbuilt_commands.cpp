// Command operations whose command group is not built yet. Each definition here is weak:
// the real definition in the command group's file replaces it at link time. Until then the
// operation fails with 256 without touching the line.
#include "device/vorn_fp.h"

namespace fptr {

[[gnu::weak]] int32_t CVornFP::ReadExtendedStatus(uint8_t s[4]) {
  s[0] = s[1] = s[2] = s[3] = 0;
  return 256;
}

[[gnu::weak]] int32_t CVornFP::ReadDeviceInformation(uint16_t* syncId, int32_t* itemCount, int32_t* clientCount) {
  (void)syncId; (void)itemCount; (void)clientCount;
  return 256;
}

}  // namespace fptr
