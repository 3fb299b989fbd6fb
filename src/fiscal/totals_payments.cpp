// The receipt as a whole: subtotal and subtotal adjustments, payments by the device's payment
// types, the void of a whole receipt, and the amount line of a cash in / cash out receipt.
// The device keeps the running total; the amount still due comes from the subtotal command.
#include <cmath>
#include <cstring>
#include <string>

#include "core/fiscal_printer.h"
#include "dataservices/data_services.h"
#include "core/text_encoding.h"
#include "fiscal/opos_text.h"
#include "device/device_result.h"
#include "device/receipt_commands.h"
#include "device/receipt_record.h"
#include "fiscal/fiscal_codes.h"

namespace fptr {

namespace {

// Lies above kHighestPaymentType on purpose: PrintRecTotal turns each number above that limit into
// payment type 0, so an unknown name needs no case of its own.
constexpr uint32_t kNoPaymentType = 255;
constexpr uint32_t kHighestPaymentType = 6;
// A payment refused with printer state 0 and command result "Illegal" is reported as a bad
// amount, through the result that maps to it.
constexpr int32_t kPaymentIllegal = 2;
constexpr int32_t kPaymentBadAmount = 32;

// The plain subtotal: the amount still due.
int32_t PlainSubtotal(CVornFP& fp, double* due) {
  *due = 0;
  // Flags 0 and value 0 ask for the amount without adjusting anything. The amount was zeroed
  // first, so a failed command does not leave it unset.
  return fp.Subtotal(0, 0, due);
}

}  // namespace

// Compares as device text, ignoring ASCII case, and returns the lowest matching type when two
// names are equal.
uint32_t COPOSFiscalPrinter::MatchPaymentName(const std::u16string& text) {
  const std::string name = DeviceTextOf(text, 255);
  for (uint32_t k = 0; k <= kHighestPaymentType; ++k)
    if (EqualIgnoringAsciiCase(name, Session().paymentNames.names[k])) return k;
  return kNoPaymentType;
}

// A ChangeType of 0 to 2 in the registry wins. When it is missing (-1) or out of range, the change
// type is 2 for the euro and 0 otherwise.
int32_t COPOSFiscalPrinter::MakePayment(uint32_t k, double x) {
  int32_t change = ReadRegistryDword(u"ChangeType", -1);
  if (change < 0 || change > 2) change = PropertyNumber(PIDXFptr_ActualCurrency) == kCurrencyEuro ? 2 : 0;
  return Device().PaymentFull(k, static_cast<uint32_t>(change), false, x);
}

// Amounts arrive as integers with four implied decimals: 123400 means 12.34.
int32_t COPOSFiscalPrinter::PrintRecSubtotal(int64_t Amount, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  double due = 0;
  const int32_t r = PlainSubtotal(Device(), &due);
  if (r != kResultOk) {
    CompleteDeviceOutput(pRC, r);
    return 0;
  }
  if (PropertyNumber(PIDXFptr_CapCheckTotal) != 0 && std::fabs(due - static_cast<double>(Amount) / 10000) > 0.01 + 1e-9)
    SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT_ENDING);
  CompleteOutput(pRC, OPOS_SUCCESS, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecSubtotalAdjustment(int32_t AdjustmentType, const std::u16string& Description,
                                                       int64_t Amount, int32_t* pRC) {
  (void)Description;
  double value = 0;
  bool percentage = false;
  // Decoding and the capability check come before PrintPreLine, so a refused call prints nothing
  // and keeps both line texts.
  if (!DecodeAdjustment(AdjustmentType, static_cast<double>(Amount) / 10000, &value, &percentage)) {
    CompleteOutput(pRC, OPOS_E_EXTENDED, OPOS_EFPTR_BAD_ITEM_QUANTITY);
    return 0;
  }
  const int32_t capability = PropertyNumber(percentage ? PIDXFptr_CapSubPercentAdjustment : PIDXFptr_CapSubAmountAdjustment);
  if (capability == 0) {
    CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
    return 0;
  }
  PrintPreLine();
  const uint32_t flags = kSubtotalFlagOne | (percentage ? kSubtotalPercentage : 0);
  const int32_t r = Device().Subtotal(flags, value, nullptr);
  if (r != kResultOk) {
    // The line it should follow was not printed. Left in place, the text would appear after some
    // later line.
    DropPostLine();
    CompleteDeviceOutput(pRC, r);
    return 0;
  }
  PrintPostLine();
  CompleteOutput(pRC, OPOS_SUCCESS, 0);
  return 0;
}

// Asks for the amount due, pays, then asks again, because the second answer decides the next
// state. Several calls may share one receipt: with 10.00 due, paying 4.00 leaves 6.00 and
// FPTR_PS_FISCAL_RECEIPT_TOTAL; paying 6.00 then leaves 0 and FPTR_PS_FISCAL_RECEIPT_ENDING.
int32_t COPOSFiscalPrinter::PrintRecTotal(int64_t Total, int64_t Payment, const std::u16string& Description,
                                          int32_t* pRC) {
  (void)Total;  // the device computes the total and the change itself
  uint32_t k = 0;
  if (!Description.empty()) {
    if (Description[0] >= u'0' && Description[0] <= u'9') {
      uint32_t number = 0;
      // Reads leading digits only, so "2 card" gives 2. The unsigned wrap is harmless because 256
      // divides its modulus: "258" gives 2 after the mask.
      for (size_t i = 0; i < Description.size() && Description[i] >= u'0' && Description[i] <= u'9'; ++i)
        number = number * 10 + static_cast<uint32_t>(Description[i] - u'0');  // wraps; only the low bits count
      k = number & 0xFF;
    } else {
      k = MatchPaymentName(Description);
    }
  }
  if (pRC) *pRC = OPOS_SUCCESS;
  const int32_t type = PropertyNumber(PIDXFptr_FiscalReceiptType);
  if (k > kHighestPaymentType) k = 0;
  const double p = static_cast<double>(Payment) / 10000;

  double due = 0;
  int32_t r = PlainSubtotal(Device(), &due);
  if (r != kResultOk) {
    CompleteDeviceOutput(pRC, r);
    return 0;
  }
  // The payment is skipped only when nothing is due and the receipt is already in its ending
  // state, as after an earlier full payment. PreLine then stays stored, while PostLine is still
  // printed.
  if (due > 0 || PropertyNumber(PIDXFptr_PrinterState) != FPTR_PS_FISCAL_RECEIPT_ENDING) {
    PrintPreLine();
    r = MakePayment(k, p);
    if (r != kResultOk) {
      DropPostLine();
      CompleteDeviceOutput(pRC, r == kPaymentIllegal ? kPaymentBadAmount : r);
      return 0;
    }
  }
  PrintPostLine();
  double dueAfter = 0;
  r = PlainSubtotal(Device(), &dueAfter);
  if (type != FPTR_RT_REFUND) {
    // Logged before the second subtotal's result is checked, since a payment already taken must
    // show up even if that query failed.
    const std::string name = k <= 4 ? Session().paymentNames.names[k] : (k == 5 ? "type5" : "type6");
    LogOperation("PrintRecTotal\t%s:%s %.2lf", name.c_str(), "", p);
  }
  if (r != kResultOk) {
    CompleteDeviceOutput(pRC, r);
    return 0;
  }
  SetPropertyNumber(PIDXFptr_PrinterState, dueAfter == 0 ? FPTR_PS_FISCAL_RECEIPT_ENDING : FPTR_PS_FISCAL_RECEIPT_TOTAL);
  CompleteOutput(pRC, OPOS_SUCCESS, 0);
  return 0;
}

// Voids by booking the opposite: each VAT group's sum is sold again with its sign reversed, then a
// payment of the minimum amount completes the receipt. EndFiscalReceipt still has to close it.
int32_t COPOSFiscalPrinter::PrintRecVoid(const std::u16string& Description, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  PrintPreLine();
  auto fail = [&](int32_t r) {
    DropPostLine();
    CompleteDeviceOutput(pRC, r);
    return 0;
  };
  ReceiptRecord receipt;
  int32_t r = Device().ReadCurrentReceipt(&receipt);
  if (r != kResultOk) return fail(r);
  if ((receipt.flags & kReceiptPaymentStarted) != 0) Device().Payment(-1);  // cancels the payment begun; result ignored

  const std::string text = DeviceTextOf(Description, 255);
  for (int32_t group = 0; group < 8; ++group) {
    const double sum = receipt.groupAmounts[group];
    // Groups with 0 need no entry, and -1 is no sum: it would be booked as a sale of 1.00. A sum
    // of 12.50 is sold as -12.50.
    if (sum == 0 || sum == -1) continue;
    r = Device().SellItem(text, group, true, -sum, 1, 0);
    if (r != kResultOk) return fail(r);
  }
  // If the full payment command is refused, the simple one is tried with the same amount before
  // giving up.
  r = Device().PaymentFull(0, 1, true, Device().minimumAmount());
  if (r != kResultOk) {
    r = Device().Payment(Device().minimumAmount());
    if (r != kResultOk) return fail(r);
  }
  PrintPostLine();
  SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT_ENDING);
  LogOperation("PrintRecVoid");
  CompleteOutput(pRC, OPOS_SUCCESS, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecCash(int64_t Amount, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  const int32_t type = PropertyNumber(PIDXFptr_FiscalReceiptType);
  if (type != FPTR_RT_CASH_IN && type != FPTR_RT_CASH_OUT) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  const double a = static_cast<double>(Amount) / 10000;
  // The direction comes from the receipt type alone, so a signed amount is refused. For 500000 the
  // device gets 50.00 on a cash-in receipt and -50.00 on a cash-out receipt.
  if (a < 0) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  PrintPreLine();
  const uint32_t currency = PropertyNumber(PIDXFptr_ActualCurrency) == kCurrencyEuro ? 4 : 0;
  const double v = type == FPTR_RT_CASH_IN ? a : -a;
  const std::string cashText = Data().documentData.cashText.str();
  const int32_t r = Device().CashInOut(ReceiptOperatorNumber(), ReceiptOperatorPassword(), currency, v, cashText);
  if (r != kResultOk) {
    DropPostLine();
    CompleteDeviceOutput(pRC, r);
    return 0;
  }
  LogOperation("PrintRecCash\t%s%s%.2lf", cashText.c_str(), cashText.empty() ? "" : ": ", a);
  // Used up only after success; a refused command keeps the text for another try.
  Data().documentData.cashText.Clear();
  PrintPostLine();
  CompleteOutput(pRC, OPOS_SUCCESS, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecNotPaid(const std::u16string& Description, int64_t Amount, int32_t* pRC) {
  (void)Description; (void)Amount;
  CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecSubtotalAdjustVoid(int32_t AdjustmentType, int64_t Amount, int32_t* pRC) {
  (void)AdjustmentType; (void)Amount;
  CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintRecTaxID(const std::u16string& TaxID, int32_t* pRC) {
  (void)TaxID;
  // The tax ID is accepted but not printed, so an application that sends one can carry on.
  CompleteOutput(pRC, OPOS_SUCCESS, 0);
  return 0;
}

}  // namespace fptr
