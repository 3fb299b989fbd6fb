// Item lines: one sale command per line (programmed item, department or free text), the
// item adjustment stored for the next line, item voids and line refunds.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/fiscal_printer.h"
#include "fiscal/receipt_state.h"
#include "device/device_result.h"
#include "fiscal/fiscal_codes.h"
#include "platform/text_format.h"

namespace fptr {

namespace {

constexpr int32_t kHighestItemNumber = 99999;

// QuantityDecimalPlaces as the item lines use it: 0 to 9 places, since a 32-bit quantity has
// at most ten digits. Any other value (only an application's own write can give one) scales
// nothing a device could sell, so the line is refused with 106 before anything is sent.
constexpr int32_t kMostQuantityDecimalPlaces = 9;

bool UsableQuantityPlaces(COPOSFiscalPrinter& so) {
  const int32_t places = so.PropertyNumber(PIDXFptr_QuantityDecimalPlaces);
  return places >= 0 && places <= kMostQuantityDecimalPlaces;
}

// A price computed in floating point as a CY value, held within the 64-bit range: a huge
// price over a tiny quantity goes to the device at the largest value it can carry, and the
// device refuses it as it refuses any price too large.
int64_t SaturatedCurrency(double value) {
  constexpr double kLimit = 9223372036854775807.0;  // 2^63, the first value out of range
  if (!(value < kLimit)) return INT64_MAX;
  if (!(value > -kLimit)) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// Quantity of a line: the interface value scaled by QuantityDecimalPlaces; 0 sells one.
double LineQuantity(int32_t quantity, int32_t decimalPlaces) {
  if (quantity == 0) return 1;
  double q = quantity;
  for (int32_t i = 0; i < decimalPlaces; ++i) q /= 10;
  return q;
}

double Scale(int32_t decimalPlaces) {
  double s = 1;
  for (int32_t i = 0; i < decimalPlaces; ++i) s *= 10;
  return s;
}

// The two values every sale command takes from the stored adjustment.
struct LineAdjustment {
  double value = 0;
  int32_t isAmount = 1;  // 0 only for a nonzero percentage
};

LineAdjustment AdjustmentOf(const ReceiptState::ItemAdjustment& pending) {
  LineAdjustment a;
  a.value = pending.value;
  a.isAmount = (pending.value == 0 || pending.isPercentage == 0) ? 1 : 0;
  return a;
}

// The log text of a programmed-item line: "Item n, Qty q[, Price p][, Discount d[%]]".
std::string ProgrammedItemLog(int32_t n, double qty, double unitPrice, const LineAdjustment& a) {
  std::string text = FormatText("Item %d, Qty %.3lf", n, qty);
  if (unitPrice != 0) text += FormatText(", Price %.02lf", std::fabs(unitPrice));
  if (a.isAmount == 1 && a.value != 0) text += FormatText(", Discount %.2lf", a.value);
  if (a.isAmount == 0) text += FormatText(", Discount %.2lf%%", a.value);
  return text;
}

// The department a negative VatInfo names.
uint32_t DepartmentOf(int32_t vatInfo) { return static_cast<uint32_t>(-static_cast<int64_t>(vatInfo)); }

bool IsItemNumber(int32_t n) { return n >= 1 && n <= kHighestItemNumber; }

// SendSale's answer when no VAT group stands for the line's VatInfo (nothing is sent).
constexpr int32_t kNoVatGroup = -1;

// The one sale command of a line: the programmed item n (priced when price > 0, void sign
// for a void), or the text in the department of a negative VatInfo, or the text in VAT
// group vat.
int32_t SendSale(CVornFP& fp, const std::string& text, int32_t n, int32_t vatInfo, int32_t vat, bool isVoid,
                 double price, double qty, const LineAdjustment& a) {
  if (IsItemNumber(n)) {
    const uint32_t item = static_cast<uint32_t>(n);
    return price > 0 ? fp.SellProgrammedItem(item, isVoid, qty, a.value, a.isAmount, price)
                     : fp.SellProgrammedItem(item, isVoid, qty, a.value, a.isAmount);
  }
  if (vatInfo < 0) return fp.SellDepartmentItem(text, DepartmentOf(vatInfo), a.isAmount != 0, price, qty, a.value);
  if (vat < 0) return kNoVatGroup;
  return fp.SellItem(text, vat, a.isAmount != 0, price, qty, a.value);
}

}  // namespace

int32_t COPOSFiscalPrinter::PrintRecItem(const std::u16string& Description, int64_t Price, int32_t Quantity,
                                         int32_t VatInfo, int64_t UnitPrice, const std::u16string& UnitName,
                                         int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (PropertyNumber(PIDX_DeviceEnabled) == 0) {
    ReportError(pRC, OPOS_E_DISABLED);
    return 0;
  }
  if (PropertyNumber(PIDXFptr_PrinterState) != FPTR_PS_FISCAL_RECEIPT) {
    ReportExtendedError(pRC, OPOS_EFPTR_WRONG_STATE);
    return 0;
  }
  if (!UsableQuantityPlaces(*this)) {
    CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
    return 0;
  }
  const int32_t vat = PropertyNumber(PIDXFptr_CapHasVatTable) != 0 ? MapVatInfo(VatInfo) : 1;
  double unitPrice = static_cast<double>(UnitPrice) / 10000;
  if (unitPrice > -0.01 && unitPrice < 0.01) unitPrice = 0;
  const double qty = LineQuantity(Quantity, PropertyNumber(PIDXFptr_QuantityDecimalPlaces));
  if (unitPrice == 0) unitPrice = (static_cast<double>(Price) / 10000) / qty;

  const std::string text = BuildItemText(Description, UnitName);
  PrintPreLine();
  const LineAdjustment adjustment = AdjustmentOf(Receipt().PendingItemAdjustment);

  auto fail = [&](int32_t e) {
    // After a paper-out, or a result of the service object itself, the adjustment stays for
    // the repeated line.
    if (e < 256 && (e >> 4) != 1) Receipt().ClearPendingItemAdjustment();
    DropPostLine();
    CompleteDeviceOutput(pRC, e);
    return 0;
  };

  int32_t n = ItemCodeLookup(Description);
  if (IsCountry(u"BA")) {
    const int32_t found = FindOrProgramItem(UnitName, Description, &n, vat, unitPrice);
    if (found != kResultOk) return fail(found);
  }
  const int32_t r = SendSale(Device(), text, n, VatInfo, vat, false, unitPrice, qty, adjustment);
  if (r == kNoVatGroup) {
    DropPostLine();
    CompleteOutput(pRC, OPOS_E_EXTENDED, OPOS_EFPTR_BAD_VAT);
    return 0;
  }
  if (r != kResultOk) return fail(r);
  if (IsItemNumber(n) && unitPrice > 0 && IsCountry(u"BA")) UpdateItemFilePrice(n, unitPrice);
  if (IsItemNumber(n)) {
    LogOperation("PrintRecItem\t%s", ProgrammedItemLog(n, qty, unitPrice, adjustment).c_str());
  } else {
    LogOperation("PrintRecItem\tItem %s,%s Qty %.3lf, Price %.2lf, VatInfo %lf", text.c_str(),
                 VatInfo < 0 ? "(dept)" : "(free)", qty, unitPrice, static_cast<double>(VatInfo));
  }
  PrintPostLine();
  Receipt().ClearPendingItemAdjustment();
  CompleteOutput(pRC, OPOS_SUCCESS, 0);
  return 0;
}

void COPOSFiscalPrinter::VoidItemLine(const std::u16string& UnitName, const std::u16string& Description,
                                      int32_t VatInfo, int32_t Quantity, int64_t price, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (PropertyNumber(PIDX_DeviceEnabled) == 0) {
    ReportError(pRC, OPOS_E_DISABLED);
    return;
  }
  if (!UsableQuantityPlaces(*this)) {
    CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
    return;
  }
  const std::string text = BuildItemText(Description, UnitName);
  double p = std::fabs(static_cast<double>(price) / 10000);
  if (p < 0.01) p = 0;
  const int32_t vat = PropertyNumber(PIDXFptr_CapHasVatTable) != 0 ? MapVatInfo(VatInfo) : 1;
  const double qty = LineQuantity(Quantity, PropertyNumber(PIDXFptr_QuantityDecimalPlaces));
  PrintPreLine();
  const LineAdjustment adjustment = AdjustmentOf(Receipt().PendingItemAdjustment);

  auto fail = [&](int32_t e) {
    DropPostLine();
    CompleteDeviceOutput(pRC, e);
  };

  int32_t n = ItemCodeLookup(Description);
  // Only the item number counts here: a refusal does not stop the void.
  if (IsCountry(u"BA")) FindOrProgramItem(UnitName, Description, &n, vat, p);
  const int32_t r = SendSale(Device(), text, n, VatInfo, vat, true, IsItemNumber(n) ? p : -p, qty, adjustment);
  if (r == kNoVatGroup) {
    DropPostLine();
    CompleteOutput(pRC, OPOS_E_EXTENDED, OPOS_EFPTR_BAD_VAT);
    return;
  }
  if (r != kResultOk) return fail(r);
  if (IsItemNumber(n)) {
    LogOperation("PrintRecItemVoid\t%s", ProgrammedItemLog(n, qty, p, adjustment).c_str());
  } else {
    LogOperation("PrintRecItemVoid\tItem %s,%s Qty %.3lf, Price %.2lf", text.c_str(), "", qty, p);
  }
  PrintPostLine();
  CompleteOutput(pRC, OPOS_SUCCESS, 0);
}

int32_t COPOSFiscalPrinter::PrintRecItemVoid(const std::u16string& Description, int64_t Price, int32_t Quantity,
                                             int32_t VatInfo, int64_t UnitPrice, const std::u16string& UnitName,
                                             int32_t* pRC) {
  if (PropertyNumber(PIDXFptr_PrinterState) != FPTR_PS_FISCAL_RECEIPT) {
    ReportExtendedError(pRC, OPOS_EFPTR_WRONG_STATE);
    return 0;
  }
  int64_t unitPrice = UnitPrice;
  if (unitPrice == 0 && UsableQuantityPlaces(*this)) {  // VoidItemLine refuses other places
    const double qty = LineQuantity(Quantity, PropertyNumber(PIDXFptr_QuantityDecimalPlaces));
    unitPrice = SaturatedCurrency(std::trunc(static_cast<double>(Price) / qty));
  }
  VoidItemLine(UnitName, Description, VatInfo, Quantity, unitPrice, pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecVoidItem(const std::u16string& Description, int64_t Amount, int32_t Quantity,
                                             int32_t AdjustmentType, int64_t Adjustment, int32_t VatInfo,
                                             int32_t* pRC) {
  (void)AdjustmentType; (void)Adjustment;
  VoidItemLine(u"", Description, VatInfo, Quantity, Amount, pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecRefund(const std::u16string& Description, int64_t Amount, int32_t VatInfo,
                                           int32_t* pRC) {
  // One piece; VoidItemLine refuses places it cannot scale by.
  const double one = UsableQuantityPlaces(*this) ? Scale(PropertyNumber(PIDXFptr_QuantityDecimalPlaces)) : 1;
  VoidItemLine(u"", Description, VatInfo, static_cast<int32_t>(one), Amount, pRC);
  return 0;
}

namespace {

void StoreItemAdjustment(COPOSFiscalPrinter& so, int32_t type, int64_t amount, int32_t* pRC) {
  so.Receipt().ClearPendingItemAdjustment();
  double value = 0;
  bool percentage = false;
  if (!DecodeAdjustment(type, static_cast<double>(amount) / 10000, &value, &percentage)) {
    so.CompleteOutput(pRC, OPOS_E_EXTENDED, OPOS_EFPTR_BAD_ITEM_QUANTITY);
    return;
  }
  so.Receipt().PendingItemAdjustment.isPercentage = percentage ? 1 : 0;
  so.Receipt().PendingItemAdjustment.value = value;
  if (so.PropertyNumber(PIDXFptr_CapAmountAdjustment) != 0 || percentage) {
    so.CompleteOutput(pRC, OPOS_SUCCESS, 0);
  } else {
    so.Receipt().ClearPendingItemAdjustment();
    so.CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  }
}

}  // namespace

int32_t COPOSFiscalPrinter::PrintRecItemAdjustment(int32_t AdjustmentType, const std::u16string& Description,
                                                   int64_t Amount, int32_t VatInfo, int32_t* pRC) {
  (void)Description; (void)VatInfo;
  StoreItemAdjustment(*this, AdjustmentType, Amount, pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecItemAdjustmentVoid(int32_t AdjustmentType, const std::u16string& Description,
                                                       int64_t Amount, int32_t VatInfo, int32_t* pRC) {
  (void)Description; (void)VatInfo;
  StoreItemAdjustment(*this, AdjustmentType, Amount, pRC);
  return 0;
}

// ---- item methods this device does not offer ------------------------------------------------

int32_t COPOSFiscalPrinter::PrintRecItemRefund(const std::u16string&, int64_t, int32_t, int32_t, int64_t,
                                               const std::u16string&, int32_t* pRC) {
  CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecItemRefundVoid(const std::u16string&, int64_t, int32_t, int32_t, int64_t,
                                                   const std::u16string&, int32_t* pRC) {
  CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecItemFuel(const std::u16string&, int64_t, int32_t, int32_t, int64_t,
                                             const std::u16string&, int64_t, const std::u16string&, int32_t* pRC) {
  CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecItemFuelVoid(const std::u16string&, int64_t, int32_t, int64_t, int32_t* pRC) {
  CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecPackageAdjustment(int32_t, const std::u16string&, const std::u16string&,
                                                      int32_t* pRC) {
  CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecPackageAdjustVoid(int32_t, const std::u16string&, int32_t* pRC) {
  CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecRefundVoid(const std::u16string&, int64_t, int32_t, int32_t* pRC) {
  CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  return 0;
}

}  // namespace fptr
