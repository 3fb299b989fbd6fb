// Device data queries: GetData, GetTotalizer and GetVatEntry, answered from the device's
// readouts at the moment of the call. The only thing kept is the VAT-rate cache, read once
// by EnsureVatRates (and again after a successful SetVatTable).
//
// Amounts are returned as "%8.2f" texts and counts as "%5i" texts; device texts are
// converted from the device code page.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/fiscal_printer.h"
#include "fiscal/receipt_state.h"
#include "core/text_encoding.h"
#include "device/device_result.h"

namespace fptr {

namespace {

// The OPOS GetData items.
constexpr int32_t kDataCurrentTotal = 1;        // FPTR_GD_CURRENT_TOTAL
constexpr int32_t kDataDailyTotal = 2;          // FPTR_GD_DAILY_TOTAL
constexpr int32_t kDataReceiptNumber = 3;       // FPTR_GD_RECEIPT_NUMBER
constexpr int32_t kDataNotPaid = 5;             // FPTR_GD_NOT_PAID
constexpr int32_t kDataMidVoid = 6;             // FPTR_GD_MID_VOID
constexpr int32_t kDataZReport = 7;             // FPTR_GD_Z_REPORT
constexpr int32_t kDataGrandTotal = 8;          // FPTR_GD_GRAND_TOTAL
constexpr int32_t kDataPrinterId = 9;           // FPTR_GD_PRINTER_ID
constexpr int32_t kDataFirmware = 10;           // FPTR_GD_FIRMWARE
constexpr int32_t kDataNumbResetBlock = 16;     // FPTR_GD_NUMB_RESET_BLOCK
constexpr int32_t kDataTender = 26;             // FPTR_GD_TENDER
constexpr int32_t kDataDescriptionLength = 28;  // FPTR_GD_DESCRIPTION_LENGTH

// The OPOS GetTotalizer kinds.
constexpr int32_t kTotalGross = 1;         // FPTR_GT_GROSS
constexpr int32_t kTotalDiscount = 3;      // FPTR_GT_DISCOUNT
constexpr int32_t kTotalItemVoid = 6;      // FPTR_GT_ITEM_VOID
constexpr int32_t kTotalSurcharge = 14;    // FPTR_GT_SURCHARGE
constexpr int32_t kTotalVatCategory = 17;  // FPTR_GT_VAT_CATEGORY

constexpr size_t kTenderNameLength = 10;
constexpr int kVatGroups = 8;

double Sum(const double values[8]) {
  double sum = 0;
  for (int k = 0; k < 8; ++k) sum += values[k];
  return sum;
}

std::u16string DeviceTextToWide(const std::string& text, size_t maxLength = std::string::npos) {
  const std::string cut = text.substr(0, maxLength);
  return FromDeviceText(cut.c_str(), cut.size());
}

// The count of a readout as its "%5i" text (the device's counts are far below 2^31).
std::u16string CountText(uint32_t value) { return IntegerText(static_cast<int32_t>(value)); }

// The rate in percent scaled to the integer GetVatEntry returns. Rates come from the device
// with two decimals, which a binary double holds only approximately (9.1 x 100 is
// 909.999...); the scaled value is truncated toward zero only after a tolerance far below
// one unit of the scale, so that 9.10 gives 910 and 20.55 x 10 still gives 205.
int32_t ScaledRate(double rate, int32_t optArgs) {
  double scale = 1;
  if (optArgs == 1) scale = 10;
  if (optArgs == 2) scale = 100;
  if (optArgs == 3) scale = 1000;
  const double scaled = std::trunc(rate * scale + std::copysign(1e-6, rate));
  // A rate no device holds must not overflow the 32-bit result.
  if (!(scaled > -2147483648.0)) return INT32_MIN;
  if (!(scaled < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(scaled);
}

}  // namespace

void COPOSFiscalPrinter::SetCountryLayout() { Device().SetCountryLayout(IsCountry(u"RO") || IsCountry(u"MD")); }

int32_t COPOSFiscalPrinter::EnsureVatRates() {
  ReceiptState& receipt = Receipt();
  if (receipt.vatRatesLoaded == 0 && Device().ReadVatRates(receipt.VatRateTable) == kResultOk) {
    int32_t inUse = 0;
    for (double rate : receipt.VatRateTable)
      if (rate != -1) ++inUse;
    SetPropertyNumber(PIDXFptr_NumVatRates, inUse);
    receipt.vatRatesLoaded = 1;
  }
  return receipt.vatRatesLoaded;
}

int32_t COPOSFiscalPrinter::GetData(int32_t DataItem, int32_t* OptArgs, std::u16string* Data, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  SetCountryLayout();
  std::u16string text;
  int32_t r = kResultOk;
  switch (DataItem) {
    case kDataCurrentTotal: {
      ReceiptRecord receipt;
      r = Device().ReadCurrentReceipt(&receipt);
      if (r != kResultOk) {
        ReportDeviceResult(pRC, r);
        return 0;
      }
      text = FloatText(Sum(receipt.groupAmounts));
      break;
    }
    case kDataDailyTotal: {
      double totals[8] = {};  // values the answer does not carry count as 0
      r = Device().ReadDailyTotals(totals);
      if (r != kResultOk) {
        ReportDeviceResult(pRC, r);
        return 0;
      }
      text = FloatText(Sum(totals));
      break;
    }
    case kDataReceiptNumber: {
      uint32_t number = 0;
      r = Device().ReadReceiptNumber(&number);
      if (r != kResultOk) {
        ReportDeviceResult(pRC, r);
        return 0;
      }
      text = CountText(number);
      break;
    }
    case kDataNotPaid: {
      double due = 0;
      if (Device().Subtotal(0, 0, &due) != kResultOk) {
        ReportError(pRC, OPOS_E_ILLEGAL);
        return 0;
      }
      text = FloatText(due);
      break;
    }
    case kDataMidVoid: {
      // A failing readout is not reported: the count is then 0.
      DeviceCounters counters;
      text = CountText(Device().ReadCounters(&counters) == kResultOk ? counters.value6 : 0);
      break;
    }
    case kDataZReport:
    case kDataNumbResetBlock: {
      LastReport last;
      if (Device().ReadLastReport(&last) != kResultOk) {
        ReportError(pRC, OPOS_E_ILLEGAL);
        return 0;
      }
      text = CountText(DataItem == kDataZReport ? last.number : last.second);
      break;
    }
    case kDataPrinterId: {
      std::string number;
      if (Device().ReadPrinterNumber(&number) != kResultOk) {
        ReportError(pRC, OPOS_E_ILLEGAL);
        return 0;
      }
      text = DeviceTextToWide(number, 12);
      break;
    }
    case kDataFirmware: {
      std::string identification;
      if (Device().ReadIdentification(&identification) != kResultOk) {
        ReportError(pRC, OPOS_E_ILLEGAL);
        return 0;
      }
      text = DeviceTextToWide(identification);
      break;
    }
    case kDataTender: {
      // OptArgs 1, 4 and 5 name the payment types 0, 3 and 4 of the device.
      const int32_t which = OptArgs ? *OptArgs : 0;
      int index = which == 1 ? 0 : which == 4 ? 3 : which == 5 ? 4 : -1;
      if (index < 0) {
        ReportError(pRC, OPOS_E_NOEXIST);
        return 0;
      }
      text = DeviceTextToWide(Session().paymentNames.names[index], kTenderNameLength);
      break;
    }
    case kDataDescriptionLength:
      text = IntegerText(PropertyNumber(PIDXFptr_DescriptionLength));
      break;
    case kDataGrandTotal:
    default:
      ReportError(pRC, OPOS_E_NOEXIST);
      return 0;
  }
  if (Data) *Data = text;
  ReportSuccess(pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::GetTotalizer(int32_t VatID, int32_t OptArgs, std::u16string* Data, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (PropertyNumber(PIDX_Claimed) == 0 || PropertyNumber(PIDX_DeviceEnabled) == 0 ||
      PropertyNumber(PIDXFptr_TotalizerType) != FPTR_TT_DAY) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  double value = 0;
  int32_t r = kResultOk;
  switch (OptArgs) {
    case kTotalGross: {
      int32_t dataOptArgs = 0;
      return GetData(kDataDailyTotal, &dataOptArgs, Data, pRC);
    }
    case kTotalDiscount:
    case kTotalItemVoid:
    case kTotalSurcharge: {
      DeviceCounters counters;
      r = Device().ReadCounters(&counters);
      value = OptArgs == kTotalDiscount ? counters.value3 : OptArgs == kTotalItemVoid ? counters.value7 : counters.value5;
      break;
    }
    case kTotalVatCategory: {
      // The daily totals hold eight values, one per VAT group; any other VatID names none.
      if (VatID < 0 || VatID >= kVatGroups) {
        ReportError(pRC, OPOS_E_ILLEGAL);
        return 0;
      }
      double totals[8] = {};
      r = Device().ReadDailyTotals(totals);
      value = totals[VatID];
      break;
    }
    default:
      ReportError(pRC, OPOS_E_ILLEGAL);
      return 0;
  }
  if (r != kResultOk) {
    ReportDeviceResult(pRC, r);
    return 0;
  }
  if (Data) *Data = FloatText(value);
  ReportSuccess(pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::GetVatEntry(int32_t VatID, int32_t OptArgs, int32_t* VatRate, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (PropertyNumber(PIDXFptr_CapHasVatTable) == 0 || EnsureVatRates() == 0) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  const double rate = VatID >= 1 && VatID <= kVatGroups ? Receipt().VatRateTable[VatID - 1] : -1;
  if (VatRate) *VatRate = ScaledRate(rate, OptArgs);
  if (rate == -1) {
    ReportError(pRC, OPOS_E_ILLEGAL);
  } else {
    ReportSuccess(pRC);
  }
  return 0;
}

}  // namespace fptr
