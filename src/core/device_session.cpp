// The device session: the claim's steps on the line, the release and destruction steps and
// the transfer scope state. The status monitor is in status_monitor.cpp.
#include "core/device_session.h"

#include <utility>

#include "core/opos_constants.h"
#include "core/pidx.h"
#include "device/device_result.h"
#include "device/frame_codec.h"

namespace fptr {

namespace {

// Pause between two attempts to open the port or to wake the device.
constexpr uint32_t kClaimRetryMs = 50;
// Enquiry attempts of one wake-up round.
constexpr int kClaimEnquiryAttempts = 2;
// The tenth option of a ten-field parameters record (extra bit 3).
constexpr uint32_t kTenthOption = 0x08;
// Destruction waits for a running command at most this many times this long.
constexpr int kBusyWaits = 30;
constexpr uint32_t kBusyWaitMs = 100;

// True when a time limit of timeoutMs (negative: none) has run out since startMs.
bool TimedOut(Clock& clock, uint64_t startMs, int32_t timeoutMs) {
  return timeoutMs >= 0 && clock.NowMs() - startMs > static_cast<uint64_t>(timeoutMs);
}

}  // namespace

DeviceSession::DeviceSession(Clock& clock, std::unique_ptr<SerialPort> port, DeviceSessionContext context)
    : context_(std::move(context)), clock_(clock), fp_(clock, std::move(port)) {}

DeviceSession::~DeviceSession() = default;

int32_t DeviceSession::OpenPort(uint32_t baudRate, uint16_t portNumber, uint64_t startMs, int32_t timeoutMs) {
  for (;;) {
    fp_.LockChannel();
    fp_.ForgetGeneration();
    const bool opened = fp_.serial().Open(baudRate, portNumber) != 0;
    fp_.UnlockChannel();
    if (opened) return OPOS_SUCCESS;
    const SerialPort::OpenError error = fp_.serial().lastOpenError();
    if (error == SerialPort::OpenError::kNotFound) return OPOS_E_NOEXIST;
    // The line refuses the configured BaudRate: no retry can succeed.
    if (error == SerialPort::OpenError::kInvalidSetting) return OPOS_E_ILLEGAL;
    clock_.SleepMs(kClaimRetryMs);
    if (TimedOut(clock_, startMs, timeoutMs)) return OPOS_E_TIMEOUT;
  }
}

bool DeviceSession::WakeDevice(uint64_t startMs, int32_t timeoutMs) {
  for (;;) {
    fp_.LockChannel();
    int32_t result = kResultOk;
    if (fp_.generation() == 1) {
      fp_.ClearPollStatus();
    } else {
      result = fp_.Enquire(kEnquiryPresence, kResultNotFound, kClaimEnquiryAttempts);
    }
    fp_.UnlockChannel();
    if (result == kResultOk) return true;
    clock_.SleepMs(kClaimRetryMs);
    if (TimedOut(clock_, startMs, timeoutMs)) {
      ClosePort();
      return false;
    }
  }
}

const PaymentNames& DeviceSession::ReadPaymentNames() {
  PaymentNames names;
  if (fp_.ReadPaymentNames(&names) != kResultOk) names = PaymentNames();
  paymentNames = names;
  return paymentNames;
}

bool DeviceSession::ReadAutoStatus() {
  uint8_t extended[4] = {};
  const bool autoStatus = fp_.ReadExtendedStatus(extended) == kResultOk && (extended[1] & kS1AutoStatus) != 0;
  AutoStatusDevice = autoStatus;
  return autoStatus;
}

void DeviceSession::ReadDeviceParameters() {
  DeviceParameters parameters;
  if (fp_.ReadParameters(&parameters) != kResultOk) {
    parameters.posNumber = 0;
  } else if ((parameters.extra & kParametersTenFields) != 0 && (parameters.extra & kTenthOption) == 0) {
    // The tenth option must be on: switch it on in the device (its answer does not matter).
    parameters.extra |= kTenthOption;
    fp_.ProgramParameters(parameters);
  }
  deviceParameters = parameters;
}

int32_t DeviceSession::ReadStatusBytes(uint8_t* status1, uint8_t* status2) {
  uint8_t bytes[kAnswerDataCapacity] = {};
  size_t count = 0;
  const int32_t result = fp_.ReadStatus(bytes, sizeof bytes, &count);
  *status1 = result == kResultOk ? bytes[1] : 0;
  *status2 = result == kResultOk ? bytes[2] : 0;
  return result;
}

void DeviceSession::ClosePort() {
  if (!fp_.serial().IsOpen()) return;
  // A monitor may be in the middle of a command: the port closes once the line is free.
  fp_.LockChannel();
  fp_.serial().Close();
  fp_.UnlockChannel();
}

void DeviceSession::ReleaseSteps() {
  context_.setPropertyNumber(PIDX_DeviceEnabled, 0);
  EndStatusMonitorUse();
  ClosePort();
  context_.setPropertyNumber(PIDX_Claimed, 0);
}

void DeviceSession::Shutdown() {
  for (int i = 0; i < kBusyWaits && fp_.ChannelBusy(); ++i) clock_.SleepMs(kBusyWaitMs);
  StopStatusMonitors();
  fp_.serial().Close();
}

bool DeviceSession::BeginTransfer() {
  if (transferThread_.load() == std::this_thread::get_id()) return false;
  deferredRelease_ = DeferredRelease::kNone;
  transferThread_.store(std::this_thread::get_id());
  return true;
}

DeviceSession::DeferredRelease DeviceSession::EndTransfer() {
  transferThread_.store(std::thread::id());
  const DeferredRelease deferred = deferredRelease_;
  deferredRelease_ = DeferredRelease::kNone;
  return deferred;
}

bool DeviceSession::DeferToTransfer(DeferredRelease kind) {
  if (transferThread_.load() != std::this_thread::get_id()) return false;
  if (kind == DeferredRelease::kClose || deferredRelease_ == DeferredRelease::kNone) deferredRelease_ = kind;
  return true;
}

}  // namespace fptr
