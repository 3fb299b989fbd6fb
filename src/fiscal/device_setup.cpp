// Device setup: header and trailer lines, the VAT rate table (edited in the VAT-rate cache
// and sent whole), the POS number and the cashier's name, the working currency, VerifyItem
// against the device's item database, and the item-list methods.
//
// None of these methods consults or changes PrinterState or DeviceEnabled: the device
// refuses what its own state forbids, and the refusal is reported as it comes.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/fiscal_printer.h"
#include "fiscal/receipt_state.h"
#include "dataservices/data_services.h"
#include "device/device_result.h"
#include "fiscal/opos_text.h"

namespace fptr {

namespace {

constexpr size_t kLineTextLength = 255;
constexpr size_t kDoubleWidthCharacters = 127;
constexpr size_t kIdentifierLength = 254;
constexpr uint32_t kLargestPosNumber = 9999;
constexpr uint32_t kLargestVerifiedItem = 1000;

// The device's double-width form: each of the first 127 characters preceded by a caret,
// a caret itself staying single; the rest is dropped.
std::u16string DoubleWidthText(const std::u16string& text) {
  std::u16string out;
  const size_t count = std::min(text.size(), kDoubleWidthCharacters);
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    if (text[i] != u'^') out.push_back(u'^');
    out.push_back(text[i]);
  }
  return out;
}

// The shared body of SetHeaderLine and SetTrailerLine: lines 1..count of the kind, device
// line firstDeviceLine - 1 + LineNumber. The line counts are properties an application may
// set to anything, so the device line is computed in 64 bits and refused with 257 when it
// is no line number at all.
void ProgramDocumentLine(COPOSFiscalPrinter& so, int32_t count, int64_t firstDeviceLine, int32_t LineNumber,
                         const std::u16string& Text, int32_t DoubleWidth, int32_t* pRC) {
  const std::u16string text = DoubleWidth ? DoubleWidthText(Text) : Text;
  if (LineNumber < 1 || LineNumber > count) {
    so.ReportExtendedError(pRC, OPOS_EFPTR_BAD_LENGTH);
    return;
  }
  if (pRC) *pRC = OPOS_SUCCESS;
  const int64_t deviceLine = firstDeviceLine - 1 + LineNumber;
  const int32_t r = deviceLine < 0 || deviceLine > INT32_MAX
                        ? kResultBadInput
                        : so.Device().ProgramLine(static_cast<uint32_t>(deviceLine), DeviceTextOf(text, kLineTextLength));
  if (r != kResultOk) {
    so.ReportDeviceResult(pRC, r);
  } else {
    so.ReportSuccess(pRC);
  }
}

}  // namespace

int32_t COPOSFiscalPrinter::SetHeaderLine(int32_t LineNumber, const std::u16string& Text, int32_t DoubleWidth,
                                          int32_t* pRC) {
  ProgramDocumentLine(*this, PropertyNumber(PIDXFptr_NumHeaderLines), 1, LineNumber, Text, DoubleWidth, pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::SetTrailerLine(int32_t LineNumber, const std::u16string& Text, int32_t DoubleWidth,
                                           int32_t* pRC) {
  // The device numbers header and trailer lines in one sequence.
  ProgramDocumentLine(*this, PropertyNumber(PIDXFptr_NumTrailerLines),
                      static_cast<int64_t>(PropertyNumber(PIDXFptr_NumHeaderLines)) + 1, LineNumber, Text, DoubleWidth,
                      pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::SetVatValue(int32_t VatID, const std::u16string& VatValue, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (PropertyNumber(PIDXFptr_CapHasVatTable) == 0 || PropertyNumber(PIDXFptr_CapSetVatTable) == 0 ||
      EnsureVatRates() == 0) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  // A rate below 100 percent, or -1 to switch the group off; it goes to the device with
  // the next SetVatTable.
  double rate = 0;
  if (!ReadTextFields(VatValue, "%lf", &rate) || !(rate < 100) || !(rate >= 0 || rate == -1) || VatID < 1 ||
      VatID > 8) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  Receipt().VatRateTable[VatID - 1] = rate;
  ReportSuccess(pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::SetVatTable(int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (Receipt().vatRatesLoaded == 0) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  const int32_t r = Device().ProgramVatRates(Receipt().VatRateTable);
  if (r != kResultOk) {
    ReportDeviceResult(pRC, r);  // the cache keeps the edited values
    return 0;
  }
  // Read back what the device now holds.
  Receipt().vatRatesLoaded = 0;
  EnsureVatRates();
  ReportSuccess(pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::SetPOSID(const std::u16string& POSID, const std::u16string& CashierID, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (!POSID.empty()) {
    int32_t number = 0;
    if (!ReadTextFields(POSID.substr(0, kIdentifierLength), "%d", &number)) {
      ReportError(pRC, OPOS_E_ILLEGAL);
      return 0;
    }
    DeviceParameters parameters;
    int32_t r = Device().ReadParameters(&parameters);
    if (r == kResultOk && parameters.posNumber != number) {
      if (number < 0 || static_cast<uint32_t>(number) > kLargestPosNumber) {
        r = kResultBadInput;  // no POS number the device can hold
      } else {
        parameters.posNumber = static_cast<uint16_t>(number);
        r = Device().ProgramParameters(parameters);
      }
    }
    if (r != kResultOk) {
      ReportDeviceResult(pRC, r);
      return 0;
    }
  }
  std::string name;
  const uint32_t operatorNumber = Data().documentData.operatorNumber;
  int32_t r = Device().ReadOperator(operatorNumber, &name);
  if (r != kResultOk) {
    ReportDeviceResult(pRC, r);
    return 0;
  }
  const std::string cashier = DeviceTextOf(CashierID, kIdentifierLength);
  if (cashier != name) {
    ReportDeviceResult(pRC, Device().ProgramOperator(operatorNumber, cashier, Data().documentData.operatorPassword.str()));
  } else {
    ReportSuccess(pRC);
  }
  return 0;
}

int32_t COPOSFiscalPrinter::VerifyItem(const std::u16string& ItemName, int32_t VatID, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (PropertyNumber(PIDXFptr_CapHasVatTable) == 0) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  if (ItemName.empty()) {
    ReportExtendedError(pRC, OPOS_EFPTR_BAD_ITEM_DESCRIPTION);
    return 0;
  }
  // The item name is the item number in decimal digits. A number above the largest item
  // this check reads is refused as it stands (never cut down to another item's number).
  uint64_t number = 0;
  for (char16_t c : ItemName) {
    if (c < u'0' || c > u'9') {
      ReportExtendedError(pRC, OPOS_EFPTR_BAD_ITEM_DESCRIPTION);
      return 0;
    }
    if (number <= kLargestVerifiedItem) number = number * 10 + static_cast<uint64_t>(c - u'0');
  }
  if (number == 0) {
    ReportExtendedError(pRC, OPOS_EFPTR_BAD_ITEM_DESCRIPTION);
    return 0;
  }
  if (number > kLargestVerifiedItem) {
    ReportDeviceResult(pRC, kResultBadInput);
    return 0;
  }
  ItemRecord item;
  const int32_t r = Device().ReadItem(static_cast<uint32_t>(number), &item);
  if (r != kResultOk) {
    ReportDeviceResult(pRC, r);
    return 0;
  }
  if ((static_cast<uint8_t>(item.taxGroup) & 0x0F) == (static_cast<uint32_t>(VatID) & 0x0F)) {
    ReportSuccess(pRC);
  } else {
    ReportExtendedError(pRC, OPOS_EFPTR_BAD_VAT);
  }
  return 0;
}

int32_t COPOSFiscalPrinter::SetCurrency(int32_t NewCurrency, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (PropertyNumber(PIDXFptr_CapSetCurrency) == 0) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  SetPropertyNumber(PIDXFptr_ActualCurrency, NewCurrency);
  ReportSuccess(pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::BeginItemList(int32_t VatID, int32_t* pRC) {
  (void)VatID;
  ReportSuccess(pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::EndItemList(int32_t* pRC) {
  ReportSuccess(pRC);
  return 0;
}

}  // namespace fptr
