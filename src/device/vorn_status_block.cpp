// CVornFP: automatic status blocks (0x1D and four status bytes) that the device may insert
// into the byte stream: capture while reading, delivery to the status monitor.
#include <cstring>

#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp.h"
#include "device/vorn_fp_timing.h"

namespace fptr {

using namespace timing;

void CVornFP::CaptureStatusBlock() {
  serial_.CaptureStatusBlock();
  LogDetail(false, serial_.pendingBytes(), static_cast<size_t>(serial_.pendingCount()), "status block");
}

int32_t CVornFP::ReadStatusBlock(uint8_t status[4]) {
  if (!TryLockChannel(kStatusBlockLockWaits)) return kResultTimeout;
  const int32_t result = serial_.TakeStatusBlock(status) ? kResultOk : ReadStatusBlockFromLine(status);
  UnlockChannel();
  return result;
}

int32_t CVornFP::ReadStatusBlockFromLine(uint8_t status[4]) {
  uint8_t bytes[kStatusBlockLength] = {};
  size_t got = serial_.ReadAvailable(bytes, kStatusBlockLength);
  if (got == 0) return kResultTimeout;
  if (bytes[0] != kStatusBlock) return kResultUnknown;
  const uint64_t start = clock().NowMs();
  while (got < kStatusBlockLength) {
    const uint64_t elapsed = clock().NowMs() - start;
    if (elapsed > kAnswerLimitMs) return kResultTimeout;
    WaitForByte(static_cast<uint32_t>(kAnswerLimitMs - elapsed + 1));
    got += serial_.ReadAvailable(bytes + got, kStatusBlockLength - got);
  }
  LogDetail(false, bytes, kStatusBlockLength, "status block");
  std::memcpy(status, bytes + 1, 4);
  return kResultOk;
}

}  // namespace fptr
