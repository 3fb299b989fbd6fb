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
  serial.pendingBytes[0] = kStatusBlock;
  // Only the bytes already waiting: an incomplete block's rest arrives as ordinary bytes.
  serial.pendingCount = 1 + static_cast<int32_t>(serial.ReadAvailable(serial.pendingBytes + 1, kStatusBlockLength - 1));
}

int32_t CVornFP::ReadStatusBlock(uint8_t status[4]) {
  if (!TryLockChannel(kStatusBlockLockWaits)) return kResultTimeout;
  const int32_t result = TakePendingStatusBlock(status) ? kResultOk : ReadStatusBlockFromLine(status);
  UnlockChannel();
  return result;
}

bool CVornFP::TakePendingStatusBlock(uint8_t status[4]) {
  uint8_t* pending = serial.pendingBytes;
  int32_t& count = serial.pendingCount;
  const int32_t block = static_cast<int32_t>(kStatusBlockLength);
  if (count > block && pending[0] != kStatusBlock) {
    for (int32_t i = 1; i + block <= count; ++i) {
      if (pending[i] == kStatusBlock) {
        std::memmove(pending, pending + i, static_cast<size_t>(count - i));
        count -= i;
        break;
      }
    }
  }
  if (count < block || pending[0] != kStatusBlock) return false;
  std::memcpy(status, pending + 1, 4);
  std::memmove(pending, pending + block, static_cast<size_t>(count - block));
  count -= block;
  return true;
}

int32_t CVornFP::ReadStatusBlockFromLine(uint8_t status[4]) {
  uint8_t bytes[kStatusBlockLength] = {};
  size_t got = serial.ReadAvailable(bytes, kStatusBlockLength);
  if (got == 0) return kResultTimeout;
  if (bytes[0] != kStatusBlock) return kResultUnknown;
  const uint64_t start = clock().NowMs();
  while (got < kStatusBlockLength) {
    const uint64_t elapsed = clock().NowMs() - start;
    if (elapsed > kAnswerLimitMs) return kResultTimeout;
    WaitForByte(static_cast<uint32_t>(kAnswerLimitMs - elapsed + 1));
    got += serial.ReadAvailable(bytes + got, kStatusBlockLength - got);
  }
  std::memcpy(status, bytes + 1, 4);
  return kResultOk;
}

}  // namespace fptr
