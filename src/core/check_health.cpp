// CheckHealth: internal (presence handshake), external (the device prints its diagnostics)
// and interactive (the user is asked first) health checks.
#include "core/fiscal_printer.h"
#include "device/device_result.h"

namespace fptr {

namespace {

constexpr int kPresenceAttempts = 20;

// CheckHealthText and the outcome of one check.
void ReportHealth(COPOSFiscalPrinter& so, int32_t* pRC, int32_t result, const char16_t* passed,
                  const char16_t* failed) {
  if (result == kResultOk) {
    so.SetPropertyString(PIDX_CheckHealthText, passed);
    so.ReportSuccess(pRC);
  } else {
    so.SetPropertyString(PIDX_CheckHealthText, failed);
    so.ReportDeviceResult(pRC, result);
  }
}

}  // namespace

int32_t COPOSFiscalPrinter::CheckHealth(int32_t Level, int32_t* pRC) {
  static constexpr char16_t kExternalPassed[] = u"External HCheck: Successful";
  static constexpr char16_t kExternalFailed[] = u"External HCheck: Not Responding";
  switch (Level) {
    case OPOS_CH_INTERNAL: {
      Device().LockChannel();
      const int32_t result = Device().CheckPresence(kPresenceAttempts);
      Device().UnlockChannel();
      ReportHealth(*this, pRC, result, u"Internal HCheck: Successful", u"Internal HCheck: Not Responding");
      return 0;
    }
    case OPOS_CH_EXTERNAL:
      ReportHealth(*this, pRC, Device().PrintDiagnostics(), kExternalPassed, kExternalFailed);
      return 0;
    case OPOS_CH_INTERACTIVE: {
      // Without a way to ask (no prompt on this platform) the answer is Cancel.
      Prompt* prompt = platform_.prompt;
      const bool ok = prompt && prompt->AskOkCancel(u"Run Fiscal Printer diagnostics?", u"Interactive Test");
      if (!ok) {
        ReportSuccess(pRC);  // the user chose not to run the check; CheckHealthText stays
        return 0;
      }
      // A diagnostics print the user asked for and the device refused is reported as such.
      ReportHealth(*this, pRC, Device().PrintDiagnostics(), kExternalPassed, kExternalFailed);
      return 0;
    }
    default:
      ReportError(pRC, OPOS_E_ILLEGAL);
      return 0;
  }
}

}  // namespace fptr
