// ClaimDevice: opens the serial port, wakes the device through the enquiry handshake, reads
// its status, payment names, extended status and parameters, takes the operator settings
// and starts the status monitor.
#include <cstdio>
#include <string>

#include "core/configuration.h"
#include "core/fiscal_printer.h"
#include "dataservices/data_services.h"
#include "core/text_encoding.h"
#include "device/device_result.h"
#include "device/frame_codec.h"

namespace fptr {

namespace {

// Pause between two attempts to open the port or to wake the device.
constexpr uint32_t kClaimRetryMs = 50;
// Enquiry attempts of one wake-up round.
constexpr int kClaimEnquiryAttempts = 2;
// The operator password field: at most 4 characters (a buffer of 10 bytes for the value).
constexpr size_t kOperatorPwdBufferBytes = 10;
constexpr size_t kOperatorPwdCapacity = 5;  // 4 bytes of device text and the terminator

// The tenth option of a ten-field parameters record (extra bit 3).
constexpr uint32_t kTenthOption = 0x08;

// True when a time limit of timeoutMs (negative: none) has run out since startMs.
bool TimedOut(Clock& clock, uint64_t startMs, int32_t timeoutMs) {
  return timeoutMs >= 0 && clock.NowMs() - startMs > static_cast<uint64_t>(timeoutMs);
}

// For the length of a claim with a Timeout, a device that keeps answering "wait" is waited
// for only until the Timeout has passed; the link's own limit applies again afterwards.
class ClaimWaitLimit {
 public:
  ClaimWaitLimit(CVornFP& fp, uint64_t startMs, int32_t timeoutMs) : fp_(fp) {
    if (timeoutMs >= 0) fp_.SetWaitDeadline(startMs + static_cast<uint64_t>(timeoutMs));
  }
  ~ClaimWaitLimit() { Lift(); }
  ClaimWaitLimit(const ClaimWaitLimit&) = delete;
  ClaimWaitLimit& operator=(const ClaimWaitLimit&) = delete;
  void Lift() { fp_.ClearWaitDeadline(); }

 private:
  CVornFP& fp_;
};

// Names 1 to 5 joined with ","; a trailing empty fifth name loses its comma; the sixth and
// seventh names follow only when both are present.
std::string PredefinedPaymentLinesFrom(const PaymentNames& names) {
  std::string text;
  for (int i = 0; i < 5; ++i) {
    if (i > 0) text += ',';
    text += names.names[i];
  }
  if (names.names[4].empty() && names.names[5].empty() && !text.empty()) {
    text.pop_back();
  } else if (!names.names[5].empty() && !names.names[6].empty()) {
    text += ',' + names.names[5] + ',' + names.names[6];
  }
  return text;
}

}  // namespace

int32_t COPOSFiscalPrinter::ClaimDevice(int32_t Timeout, int32_t* pRC) {
  if (PropertyNumber(PIDX_Claimed) != 0) {
    ReportSuccess(pRC);
    return 0;
  }
  // Without a successful OpenService no port was configured: the default port may belong to
  // another device, so nothing is opened.
  if (!config_.serviceOpen) {
    ReportError(pRC, OPOS_E_CLOSED);
    return 0;
  }
  Clock& clock = *platform_.clock;
  const uint64_t start = clock.NowMs();
  ClaimWaitLimit waitLimit(fp, start, Timeout);

  // Open the port. The line is taken while it opens, so that a monitor of an earlier claim
  // that is still finishing a command never sees the port change under it.
  for (;;) {
    fp.LockChannel();
    fp.ForgetGeneration();
    const bool opened = fp.serial().Open(config_.BaudRate, config_.PortNumber) != 0;
    fp.UnlockChannel();
    if (opened) break;
    const SerialPort::OpenError error = fp.serial().lastOpenError();
    if (error == SerialPort::OpenError::kNotFound) {
      ReportError(pRC, OPOS_E_NOEXIST);
      return 0;
    }
    if (error == SerialPort::OpenError::kInvalidSetting) {
      // The line refuses the configured BaudRate: no retry can succeed.
      ReportError(pRC, OPOS_E_ILLEGAL);
      return 0;
    }
    clock.SleepMs(kClaimRetryMs);
    if (TimedOut(clock, start, Timeout)) {
      ReportError(pRC, OPOS_E_TIMEOUT);
      return 0;
    }
  }

  // Wake the device; the first answer also settles its handshake generation.
  for (;;) {
    fp.LockChannel();
    int32_t result = kResultOk;
    if (fp.generation() == 1) {
      fp.ClearPollStatus();
    } else {
      result = fp.Enquire(kEnquiryPresence, kResultNotFound, kClaimEnquiryAttempts);
    }
    fp.UnlockChannel();
    if (result == kResultOk) break;
    clock.SleepMs(kClaimRetryMs);
    if (TimedOut(clock, start, Timeout)) {
      ClosePort();
      ReportError(pRC, OPOS_E_NOHARDWARE);
      return 0;
    }
  }

  SetPropertyNumber(PIDX_PowerState, OPOS_PS_ONLINE);

  uint8_t status1 = 0;
  uint8_t status2 = 0;
  int32_t result = ReadStatusBytes(&status1, &status2);
  if (result != kResultOk) {
    ClosePort();
    if (result == kResultBusy && Timeout >= 0 && clock.NowMs() - start >= static_cast<uint64_t>(Timeout)) {
      // Still answering "wait" when the Timeout ran out: a device that does not answer.
      ReportError(pRC, OPOS_E_NOHARDWARE);
    } else {
      ReportDeviceResult(pRC, result);
    }
    return 0;
  }
  SetPropertyNumber(PIDXFptr_DayOpened, (status1 & kStatus1FiscalDayOpen) ? 1 : 0);

  PaymentNames names;
  if (fp.ReadPaymentNames(&names) != kResultOk) names = PaymentNames();
  paymentNames = names;
  const std::string lines = PredefinedPaymentLinesFrom(names);
  predefinedPaymentLinesText_ = FromDeviceText(lines.data(), lines.size());

  uint8_t extended[4] = {};
  const bool autoStatus =
      fp.ReadExtendedStatus(extended) == kResultOk && (extended[1] & kS1AutoStatus) != 0;
  AutoStatusDevice = autoStatus;
  SetPropertyNumber(PIDXFptr_CapJrnNearEndSensor, autoStatus ? 1 : 0);
  SetPropertyNumber(PIDXFptr_CapRecNearEndSensor, autoStatus ? 1 : 0);
  SetPropertyNumber(PIDXFptr_CapCoverSensor, autoStatus ? 1 : 0);

  DeviceParameters parameters;
  if (fp.ReadParameters(&parameters) != kResultOk) {
    parameters.posNumber = 0;
  } else if ((parameters.extra & kParametersTenFields) != 0 && (parameters.extra & kTenthOption) == 0) {
    // The tenth option must be on: switch it on in the device (its answer does not matter).
    parameters.extra |= kTenthOption;
    fp.ProgramParameters(parameters);
  }
  deviceParameters = parameters;

  // The operator of the receipt commands; one set through DirectIO lasts until this point.
  Data().documentData.operatorNumber = static_cast<uint32_t>(ReadRegistryDword(u"OperatorId", 1));
  std::u16string password;
  const bool configured = ReadRegistryString(u"OperatorPwd", kOperatorPwdBufferBytes, &password);
  char passwordText[kOperatorPwdCapacity] = {};
  ToDeviceText(configured ? password.c_str() : kDefaultOperatorPwd, passwordText, sizeof passwordText);
  Data().documentData.operatorPassword.Set(passwordText);

  RefreshPrinterState();  // its result does not stop the claim

  if (PropertyNumber(PIDXFptr_CapTrainingMode) != 0) {
    std::string information;
    if (fp.ReadDeviceInformation(&information) == kResultOk)
      SetPropertyNumber(PIDXFptr_CapTrainingMode, information.empty() ? 1 : 0);
  }

  Data().RefreshSyncState();  // its result does not stop the claim

  fp.SetPasswordWidth(IsCountry(u"BG") ? 6 : 4);

  if (PropertyNumber(PIDXFptr_FiscalReceiptType) == 0) SetPropertyNumber(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);

  waitLimit.Lift();  // the monitor's commands have the link's own limit
  StartStatusMonitor();

  NumberEntry(PIDX_Claimed)->store(1);
  NumberEntry(PIDX_DeviceEnabled)->store(0);
  ReportSuccess(pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::ReadStatusBytes(uint8_t* status1, uint8_t* status2) {
  uint8_t bytes[kAnswerDataCapacity] = {};
  size_t count = 0;
  const int32_t result = fp.ReadStatus(bytes, sizeof bytes, &count);
  *status1 = result == kResultOk ? bytes[1] : 0;
  *status2 = result == kResultOk ? bytes[2] : 0;
  return result;
}

}  // namespace fptr
