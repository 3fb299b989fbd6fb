// Device result codes -> OPOS ResultCode / ResultCodeExtended.
//
// A device result is 0 (success), 1..255 (the device's result byte: printer state in the
// high nibble, command result in the low nibble) or 256 and up (a failure found by the
// service object itself). Paper and cover trouble is reported from the paper and cover
// properties, refreshed from the device's extended status on automatic-status devices.
#include "core/fiscal_printer.h"
#include "device/device_result.h"

namespace fptr {

namespace {

using OposResult = COPOSFiscalPrinter::OposResult;

constexpr OposResult Extended(int32_t ext) { return {OPOS_E_EXTENDED, ext}; }
constexpr OposResult Plain(int32_t rc) { return {rc, 0}; }

// Results of the service object's own checks and transport.
OposResult MapServiceResult(int32_t result) {
  switch (result) {
    case kResultBadInput: return Extended(OPOS_EFPTR_BAD_ITEM_DESCRIPTION);  // invalid input to a command
    case kResultTimeout: return Plain(OPOS_E_TIMEOUT);                        // no answer in time
    case kResultNotFound: return Plain(OPOS_E_NOHARDWARE);                    // presence enquiry failed
    case kResultBusyTooLong: return Plain(OPOS_E_TIMEOUT);                    // busy longer than expected
    default: return Plain(OPOS_E_FAILURE);
  }
}

// Command result (low nibble) for the printer states that do not decide by themselves.
OposResult MapCommandResult(int lo) {
  switch (lo) {
    case kCommandInvalid:
    case kCommandNoTransactionForVoid: return Plain(OPOS_E_NOEXIST);
    case kCommandIllegal:
    case kCommandSyntaxError: return Plain(OPOS_E_ILLEGAL);
    case kCommandUncommittedReport: return Extended(OPOS_EFPTR_DAY_END_REQUIRED);
    case kCommandInputOverflow: return Extended(OPOS_EFPTR_RECEIPT_TOTAL_OVERFLOW);
    case kCommandInputZero: return Extended(OPOS_EFPTR_BAD_ITEM_AMOUNT);
    case kCommandInsufficientSubtotal: return Extended(OPOS_EFPTR_BAD_PRICE);
    case kCommandVatRefused: return Extended(OPOS_EFPTR_BAD_VAT);
    default: return Plain(OPOS_E_FAILURE);  // OK, tax groups conflict, 11 to 15
  }
}

}  // namespace

bool COPOSFiscalPrinter::CheckPaperAndCover(int32_t fallback, OposResult* out) {
  out->rc = OPOS_E_EXTENDED;
  if (PropertyNumber(PIDXFptr_RecEmpty) != 0) {
    out->ext = OPOS_EFPTR_REC_EMPTY;
  } else if (PropertyNumber(PIDXFptr_JrnEmpty) != 0) {
    out->ext = OPOS_EFPTR_JRN_EMPTY;
  } else if (PropertyNumber(PIDXFptr_CoverOpen) != 0) {
    out->ext = OPOS_EFPTR_COVER_OPEN;
  } else {
    out->rc = fallback;
    return false;
  }
  return true;
}

COPOSFiscalPrinter::OposResult COPOSFiscalPrinter::MapDeviceResult(int32_t result) {
  OposResult r;
  Device().RecordDeviceError(result);

  // Reads a fresh extended status on an automatic-status device and judges paper and cover
  // again from it; false when there is nothing fresh to judge.
  auto recheckFromDevice = [this](OposResult* out) {
    if (!Session().AutoStatusDevice.load()) return false;
    uint8_t s[4] = {};
    if (Device().ReadExtendedStatus(s) != kResultOk) return false;
    ApplyDeviceStatus(s[0], s[1], s[2], s[3]);
    CheckPaperAndCover(OPOS_E_FAILURE, out);
    return true;
  };

  if (result == kResultOk) return r;
  if (result == kResultBusy) {  // readiness check failed: busy, or out of paper
    if (Device().serial().seen07()) return Extended(OPOS_EFPTR_REC_EMPTY);
    if (CheckPaperAndCover(OPOS_E_TIMEOUT, &r)) return r;
    recheckFromDevice(&r);
    return r;
  }
  // Negative values are no device result at all; they count as a plain failure.
  if (result >= kResultUnknown || result < 0) return MapServiceResult(result);

  const int hi = PrinterStateOf(result);
  const int lo = CommandResultOf(result);
  switch (hi) {
    case kStatePaperOut:
      if (CheckPaperAndCover(OPOS_E_FAILURE, &r)) return r;
      if (!Session().AutoStatusDevice.load()) return Extended(OPOS_EFPTR_REC_EMPTY);
      recheckFromDevice(&r);
      return r;
    case kStateDailyRegistersOverflow: return Extended(OPOS_EFPTR_BAD_ITEM_AMOUNT);
    case kStateInvalidClock: return Extended(OPOS_EFPTR_CLOCK_ERROR);
    case kStateFiscalReceiptOpen:
    case kStateNonFiscalReceiptOpen:
    case kStateWrongPasswordOrNotAllowed: return Extended(OPOS_EFPTR_WRONG_STATE);
    case kStateFiscalMemoryReadOnly: return Extended(OPOS_EFPTR_FISCAL_TOTALS_ERROR);
    case kStateMissingDisplay: return Extended(OPOS_EFPTR_MISSING_DEVICES);
    case kStateOverheat: return Plain(OPOS_E_FAILURE);
    case kStateJournalFull: return Extended(OPOS_EFPTR_DAY_END_REQUIRED);
    default:
      // OK, bill not paid, payment finished, day report overdue, power down, conditions not
      // met: the command result decides.
      return MapCommandResult(lo);
  }
}

void COPOSFiscalPrinter::ReportDeviceResult(int32_t* pRC, int32_t result) {
  const OposResult r = MapDeviceResult(result);
  if (r.rc == OPOS_E_EXTENDED) {
    ReportExtendedError(pRC, r.ext);
  } else {
    ReportError(pRC, r.rc);
  }
}

}  // namespace fptr
