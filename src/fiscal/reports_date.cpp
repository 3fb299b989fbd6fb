// Reports and date: the daily X and Z reports (with the operator report after a Z report
// when configured), the fiscal-memory reports by block numbers and by dates, the duplicate
// of the last receipt, ResetPrinter, and the device clock.
//
// The device prints the reports; the service object checks the state, turns the OPOS
// arguments into the command fields and keeps PrinterState at FPTR_PS_REPORT while a report
// command runs, returning it to FPTR_PS_MONITOR whatever the device answered.
#include <cstdio>

#include "core/fiscal_printer.h"
#include "dataservices/data_services.h"
#include "device/device_result.h"
#include "fiscal/opos_text.h"

namespace fptr {

namespace {

constexpr int32_t kReportOrdinal = 1;     // FPTR_RT_ORDINAL
constexpr int32_t kReportDate = 2;        // FPTR_RT_DATE
constexpr int32_t kReportEodOrdinal = 3;  // FPTR_RT_EOD_ORDINAL
constexpr int32_t kDateTypeEod = 2;       // FPTR_DT_EOD
constexpr uint32_t kOperatorReportWaitMs = 10000;

// A report date text ddmmyyyy.
struct ReportDate {
  int32_t day = 0, month = 0, year = 0;
};

// Reads a ddmmyyyy text; false (and all fields 0) unless day, month and year were all read.
bool ReadReportDate(const std::u16string& text, ReportDate* date) {
  return ReadTextFields(text, "%02d%02d%04d", &date->day, &date->month, &date->year);
}

// The report-by-dates command for two date texts; an unreadable text is bad input and
// nothing is sent.
int32_t ReportBetween(CVornFP& fp, bool periodic, const std::u16string& from, const std::u16string& to) {
  ReportDate first, last;
  const bool readable = ReadReportDate(from, &first);
  if (!ReadReportDate(to, &last) || !readable) return kResultBadInput;
  // The device takes two-digit years; a negative field is no date at all.
  if (first.day < 0 || first.month < 0 || first.year < 0 || last.day < 0 || last.month < 0 || last.year < 0)
    return kResultBadInput;
  return fp.ReportByDates(periodic, static_cast<uint32_t>(first.day), static_cast<uint32_t>(first.month),
                          static_cast<uint32_t>(first.year % 100), static_cast<uint32_t>(last.day),
                          static_cast<uint32_t>(last.month), static_cast<uint32_t>(last.year % 100));
}

// A report starts only from FPTR_PS_MONITOR, the fiscal-memory reports also only outside
// training mode; otherwise 114 / 207 and nothing is sent. Once started, PrinterState is
// FPTR_PS_REPORT until the report method ends.
bool StartReport(COPOSFiscalPrinter& so, bool refusedInTraining, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if ((refusedInTraining && so.PropertyNumber(PIDXFptr_TrainingModeActive) != 0) ||
      so.PropertyNumber(PIDXFptr_PrinterState) != FPTR_PS_MONITOR) {
    so.ReportExtendedError(pRC, OPOS_EFPTR_WRONG_STATE);
    return false;
  }
  so.SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_REPORT);
  return true;
}

}  // namespace

int32_t COPOSFiscalPrinter::PrintXReport(int32_t* pRC) {
  if (!StartReport(*this, false, pRC)) return 0;
  ReportDeviceResult(pRC, Device().DailyReport(false));
  SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintZReport(int32_t* pRC) {
  if (!StartReport(*this, false, pRC)) return 0;
  const int32_t r = Device().DailyReport(true);
  if (r == kResultOk) LogOperation("PrintZReport");
  ReportDeviceResult(pRC, r);
  // The fiscal day ends for the service object whatever the device answered.
  SetPropertyNumber(PIDXFptr_DayOpened, 0);
  if (config_.IncludeOperatorReport != 0) {
    // The device goes on printing the Z report after its answer; the operator report follows
    // when it is ready. Neither result changes the outcome of the Z report.
    Device().WaitUntilReady(kOperatorReportWaitMs);
    Device().OperatorReport();
  }
  SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintReport(int32_t ReportType, const std::u16string& StartNum,
                                        const std::u16string& EndNum, int32_t* pRC) {
  if (!StartReport(*this, true, pRC)) return 0;
  int32_t r = kResultOk;
  switch (ReportType) {
    case kReportOrdinal:
    case kReportEodOrdinal: {
      uint32_t first = 0, last = 0;
      const bool readable = ReadTextFields(StartNum, "%u", &first);
      // A number that is not readable is no block number: nothing is sent.
      r = ReadTextFields(EndNum, "%u", &last) && readable ? Device().ReportByBlocks(first, last) : kResultBadInput;
      break;
    }
    case kReportDate:
      r = ReportBetween(Device(), false, StartNum, EndNum);
      break;
    default:
      ReportError(pRC, OPOS_E_ILLEGAL);
      SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
      return 0;
  }
  ReportDeviceResult(pRC, r);
  SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintPeriodicTotalsReport(const std::u16string& Date1, const std::u16string& Date2,
                                                      int32_t* pRC) {
  if (!StartReport(*this, true, pRC)) return 0;
  ReportDeviceResult(pRC, ReportBetween(Device(), true, Date1, Date2));
  SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintPowerLossReport(int32_t* pRC) {
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintDuplicateReceipt(int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  const int32_t r = Device().PrintDuplicate();
  if (r != kResultOk) {
    ReportDeviceResult(pRC, r);
  } else {
    ReportSuccess(pRC);
  }
  return 0;
}

int32_t COPOSFiscalPrinter::ResetPrinter(int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (PropertyNumber(PIDX_DeviceEnabled) == 0) {
    ReportError(pRC, OPOS_E_DISABLED);
    return 0;
  }
  Data().ClearDocumentData();
  // Closes an open non-fiscal receipt and cancels an open fiscal one. The pending item
  // adjustment is kept.
  const int32_t r = Device().ResetReceipt();
  if (r != kResultOk) {
    ReportDeviceResult(pRC, r);
    return 0;
  }
  if (PropertyNumber(PIDXFptr_PrinterState) != FPTR_PS_MONITOR) {
    LogOperation("ResetPrinter");
    SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  }
  ReportSuccess(pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::SetDate(const std::u16string& Date, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  // ddmmyyyyhhmm. A text that is not read whole gives day 0, which the command refuses.
  uint32_t day = 0, month = 0, year = 0, hour = 0, minute = 0;
  ReadTextFields(Date, "%02u%02u%04u%02u%02u", &day, &month, &year, &hour, &minute);
  const int32_t r = Device().SetDateTime(day, month, year % 100, hour, minute);
  if (r != kResultOk) {
    ReportDeviceResult(pRC, r);
  } else {
    ReportSuccess(pRC);
  }
  return 0;
}

int32_t COPOSFiscalPrinter::GetDate(std::u16string* Date, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  uint32_t day = 0, month = 0, year = 0, hour = 0, minute = 0;
  int32_t r = kResultOk;
  switch (PropertyNumber(PIDXFptr_DateType)) {
    case FPTR_DT_RTC: {
      DeviceDateTime now;
      r = Device().ReadDateTime(&now);
      day = now.day, month = now.month, year = now.year, hour = now.hour, minute = now.minute;
      break;
    }
    case kDateTypeEod: {
      LastReport last;
      r = Device().ReadLastReport(&last);
      day = last.day, month = last.month, year = last.year;
      break;
    }
    default:
      ReportError(pRC, OPOS_E_ILLEGAL);
      return 0;
  }
  if (r != kResultOk) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%02u%02u%04u%02u%02u", day, month, year, hour, minute);
  if (Date) *Date = std::u16string(text, text + std::char_traits<char>::length(text));
  ReportSuccess(pRC);
  return 0;
}

}  // namespace fptr
