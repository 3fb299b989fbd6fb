// CVornFP: construction, the channel lock, the whole-transaction helpers and the line
// primitives the engine steps share.
#include "device/vorn_fp.h"

#include <algorithm>

#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp_timing.h"
#include "platform/platform.h"

namespace fptr {

// Commands share one serial line, so a transaction takes the channel lock first and gives it up
// after its answer. The lock is the busy_ flag rather than a held mutex, so it can stay taken
// after a function returns, as ExecuteAndHold needs.
CVornFP::CVornFP(Clock& clock, std::unique_ptr<SerialPort> port) : serial_(clock, std::move(port)) {}

CVornFP::CVornFP(Platform& platform)
    : serial_(*platform.clock, platform.makeSerialPort ? platform.makeSerialPort() : nullptr) {
  serial_.SetComPortPath(platform.comPortPath);
}

CVornFP::~CVornFP() { serial_.Close(); }

void CVornFP::LockChannel() {
  std::unique_lock<std::mutex> lock(channelMutex_);
  channelReleased_.wait(lock, [this] { return !busy_.load(); });
  busy_.store(true);
}

// A negative count is treated as 0, which makes a single try; 7 waits allow up to 700 ms.
bool CVornFP::TryLockChannel(int waits) {
  // The same total wait as `waits` polls 100 ms apart, but the lock is taken the moment it
  // is released.
  const uint64_t deadline = clock().NowMs() + static_cast<uint64_t>(std::max(waits, 0)) * timing::kLockPollMs;
  std::unique_lock<std::mutex> lock(channelMutex_);
  for (;;) {
    // Tested before the deadline, so a release at the last moment still wins and an early wake
    // just loops.
    if (!busy_.load()) {
      busy_.store(true);
      return true;
    }
    const uint64_t now = clock().NowMs();
    if (now >= deadline) return false;
    clock().WaitFor(channelReleased_, lock, static_cast<uint32_t>(deadline - now));
  }
}

void CVornFP::UnlockChannel() {
  {
    // Clearing busy_ under the mutex keeps a waiter from missing the wake between its test and its
    // sleep.
    std::lock_guard<std::mutex> lock(channelMutex_);
    busy_.store(false);
  }
  channelReleased_.notify_all();
}

int32_t CVornFP::Execute(uint8_t code, const CommandData& data) {
  LockChannel();
  return SendCommand(code, true, data);
}

int32_t CVornFP::ExecuteAndHold(uint8_t code, const CommandData& data) {
  LockChannel();
  const int32_t sent = SendCommand(code, false, data);
  if (sent != kResultOk) return sent;
  const int32_t result = ReceiveAnswer(nullptr, nullptr);
  // Any nonzero answer, including the device's own result byte, releases the lock, so the caller
  // unlocks only after 0.
  if (result != kResultOk) UnlockChannel();
  return result;
}

int32_t CVornFP::Readout(uint8_t code, const CommandData& data, uint8_t* buffer, int32_t* length) {
  LockChannel();
  const int32_t sent = SendCommand(code, false, data);
  if (sent != kResultOk) return sent;
  const int32_t result = ReceiveAnswer(buffer, length);
  UnlockChannel();
  return result;
}

void CVornFP::WaitForByte(uint32_t ms, size_t expected) {
  if (ms > 0) serial_.WaitForBytes(expected, ms);
}

bool CVornFP::WaitInWindow(uint64_t startMs, uint64_t windowMs, uint64_t idleMs, size_t expected) {
  const uint64_t elapsed = clock().NowMs() - startMs;
  // Returning here also keeps the unsigned subtraction below from wrapping. With a 200 ms window
  // and 10 ms idle, 195 ms elapsed waits 5 ms.
  if (elapsed >= windowMs) return false;
  WaitForByte(static_cast<uint32_t>(std::min(idleMs, windowMs - elapsed)), expected);
  return true;
}

bool CVornFP::ReadByte(uint8_t* byte) { return serial_.ReadAvailable(byte, 1) == 1; }

}  // namespace fptr
