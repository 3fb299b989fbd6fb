// ClaimDevice: opens the serial port, wakes the device through the enquiry handshake, reads
// its status, payment names, extended status and parameters, takes the operator settings
// and starts the status monitor. The steps on the line and the records they read are the
// device session's (core/device_session.h); the properties and the results are set here.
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

// The operator password field: at most 4 characters (a buffer of 10 bytes for the value).
constexpr size_t kOperatorPwdBufferBytes = 10;
constexpr size_t kOperatorPwdCapacity = 5;  // 4 bytes of device text and the terminator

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
  ClaimWaitLimit waitLimit(Device(), start, Timeout);

  const int32_t opened = session_.OpenPort(config_.BaudRate, config_.PortNumber, start, Timeout);
  if (opened != OPOS_SUCCESS) {
    ReportError(pRC, opened);
    return 0;
  }
  if (!session_.WakeDevice(start, Timeout)) {
    ReportError(pRC, OPOS_E_NOHARDWARE);
    return 0;
  }

  SetPropertyNumber(PIDX_PowerState, OPOS_PS_ONLINE);

  uint8_t status1 = 0;
  uint8_t status2 = 0;
  int32_t result = session_.ReadStatusBytes(&status1, &status2);
  if (result != kResultOk) {
    session_.ClosePort();
    if (result == kResultBusy && Timeout >= 0 && clock.NowMs() - start >= static_cast<uint64_t>(Timeout)) {
      // Still answering "wait" when the Timeout ran out: a device that does not answer.
      ReportError(pRC, OPOS_E_NOHARDWARE);
    } else {
      ReportDeviceResult(pRC, result);
    }
    return 0;
  }
  SetPropertyNumber(PIDXFptr_DayOpened, (status1 & kStatus1FiscalDayOpen) ? 1 : 0);

  const std::string lines = PredefinedPaymentLinesFrom(session_.ReadPaymentNames());
  predefinedPaymentLinesText_ = FromDeviceText(lines.data(), lines.size());

  const bool autoStatus = session_.ReadAutoStatus();
  SetPropertyNumber(PIDXFptr_CapJrnNearEndSensor, autoStatus ? 1 : 0);
  SetPropertyNumber(PIDXFptr_CapRecNearEndSensor, autoStatus ? 1 : 0);
  SetPropertyNumber(PIDXFptr_CapCoverSensor, autoStatus ? 1 : 0);

  session_.ReadDeviceParameters();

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
    if (Device().ReadDeviceInformation(&information) == kResultOk)
      SetPropertyNumber(PIDXFptr_CapTrainingMode, information.empty() ? 1 : 0);
  }

  Data().RefreshSyncState();  // its result does not stop the claim

  Device().SetPasswordWidth(IsCountry(u"BG") ? 6 : 4);

  if (PropertyNumber(PIDXFptr_FiscalReceiptType) == 0) SetPropertyNumber(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);

  waitLimit.Lift();  // the monitor's commands have the link's own limit
  session_.StartStatusMonitor();

  NumberEntry(PIDX_Claimed)->store(1);
  NumberEntry(PIDX_DeviceEnabled)->store(0);
  ReportSuccess(pRC);
  return 0;
}

}  // namespace fptr
