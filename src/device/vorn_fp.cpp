// CVornFP: construction, the channel lock, the whole-transaction helpers and the line
// primitives the engine steps share.
#include "device/vorn_fp.h"

#include <algorithm>

#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp_timing.h"
#include "platform/platform.h"

namespace fptr {

CVornFP::CVornFP(Clock& clock, std::unique_ptr<SerialPort> port) : serial_(clock, std::move(port)) {}

CVornFP::CVornFP(Platform& platform)
    : serial_(*platform.clock, platform.makeSerialPort ? platform.makeSerialPort() : nullptr) {
  serial_.SetComPortPath(platform.comPortPath);
}

CVornFP::~CVornFP() { serial_.Close(); }

void CVornFP::LockChannel() {
  while (busy_.exchange(true, std::memory_order_acquire)) clock().SleepMs(timing::kLockPollMs);
}

bool CVornFP::TryLockChannel(int waits) {
  for (int i = 0;; ++i) {
    if (!busy_.exchange(true, std::memory_order_acquire)) return true;
    if (i >= waits) return false;
    clock().SleepMs(timing::kLockPollMs);
  }
}

void CVornFP::UnlockChannel() { busy_.store(false, std::memory_order_release); }

int32_t CVornFP::Execute(uint8_t code, const CommandData& data) {
  LockChannel();
  return SendCommand(code, true, data);
}

int32_t CVornFP::Readout(uint8_t code, const CommandData& data, uint8_t* buffer, int32_t* length) {
  LockChannel();
  const int32_t sent = SendCommand(code, false, data);
  if (sent != kResultOk) return sent;
  const int32_t result = ReceiveAnswer(buffer, length);
  UnlockChannel();
  return result;
}

void CVornFP::WaitForByte(uint32_t ms) {
  if (ms == 0) return;
  if (serial_.IsOpen()) {
    serial_.port().WaitReadable(ms);
  } else {
    clock().SleepMs(ms);  // nothing can arrive; still let the time pass instead of spinning
  }
}

bool CVornFP::WaitInWindow(uint64_t startMs, uint64_t windowMs, uint64_t idleMs) {
  const uint64_t elapsed = clock().NowMs() - startMs;
  if (elapsed >= windowMs) return false;
  WaitForByte(static_cast<uint32_t>(std::min(idleMs, windowMs - elapsed)));
  return true;
}

bool CVornFP::ReadByte(uint8_t* byte) { return serial_.ReadAvailable(byte, 1) == 1; }

}  // namespace fptr
