// fptr::Printer::PrintReceipt: a receipt as one transaction. The receipt counter is read
// first, the document data are set for this receipt, the lines and payments are printed, and
// the receipt is closed; a failure inside cancels it on the printer, and a failure of the
// closing command is settled by the counter.
#include <charconv>
#include <cmath>

#include "api/printer_impl.h"
#include "core/host_interface.h"
#include "core/opos_constants.h"
#include "core/pidx.h"
#include "platform/text_format.h"
#include "platform/utf8.h"

namespace fptr {

namespace {

// GetData's items (the OPOS FPTR_GD_ values).
constexpr int32_t kGdReceiptNumber = 3;
// Pay asks for this amount before the first payment, when it is the whole total, and again for a
// payment that names no amount, when it is what the earlier ones left.
constexpr int32_t kGdNotPaid = 5;
// Read only for a reversal that does not name the serial number of the original printer.
constexpr int32_t kGdPrinterId = 9;
// Adjustment types (the OPOS FPTR_AT_ values).
constexpr int32_t kAtAmountDiscount = 1;
// PrintLine uses the two amount types for single items and for the subtotal; the two percentage
// types are used for single items only.
constexpr int32_t kAtAmountSurcharge = 2;
constexpr int32_t kAtPercentageDiscount = 3;
constexpr int32_t kAtPercentageSurcharge = 4;
// DirectIO functions of the document data, and the widths the service object keeps.
constexpr int32_t kFnClientText1 = 2;
// SetDocumentData clears this range with a loop from kFnClientText1 to here, so the numbers
// between must stay client text functions.
constexpr int32_t kFnClientId = 6;  // 2 to 6: the invoice client texts and the client identifier
constexpr int32_t kFnOperator = 14;
constexpr int32_t kFnDocumentReference = 16;
constexpr int32_t kFnClientNumber = 17;
constexpr int32_t kFnRefundCharacter = 18;
constexpr int32_t kFnRefundReceiptNumber = 19;
constexpr int32_t kFnRefundText20 = 20;
constexpr int32_t kFnRefundText21 = 21;
constexpr int32_t kFnRefundText22 = 22;
constexpr int32_t kFnClientNumberReference = 23;
// The document widths only decide whether a warning is added; SetFunction is still given the whole
// text.
constexpr size_t kDocumentReferenceWidth = 24;
constexpr size_t kRefundReceiptNumberWidth = 9;
constexpr size_t kRefundText20Width = 11;
constexpr size_t kRefundText21Width = 19;
constexpr size_t kRefundText22Width = 8;
// Unlike the widths above this is a hard limit: CheckInput refuses a longer password instead of
// warning about a cut.
constexpr size_t kOperatorPasswordWidth = 4;
// The operator password ClaimDevice uses when none is configured, and its buffer.
constexpr size_t kOperatorPwdBufferBytes = 10;

// Characters of a UTF-8 text (the printer takes one byte a character).
size_t Characters(const std::string& text) {
  // Counts the bytes that start a character and skips continuation bytes (10xxxxxx). For "é",
  // bytes C3 A9, the first counts and the second does not, so the result is 1.
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// With '.' whatever the process locale: the library may live in an application that set a
// decimal-comma locale.
std::string Money(double amount) { return FormatText("%.2f", amount); }

// Warns when a text is longer than the printer takes; the service object cuts it.
void WarnIfCut(Result* result, const std::string& what, const std::string& text, size_t width) {
  // A text of exactly the width passes; only one character more brings the warning.
  if (Characters(text) <= width) return;
  AddMessage(result, "warning", code::kTextCut,
             what + " is longer than the " + std::to_string(width) + " characters the printer takes and was cut: \"" +
                 text + "\"");
}

// Checks a text of several lines line by line, since the width holds for a line and not for the
// whole text. It stops at the first line that is too long, so a text brings at most one warning.
void WarnIfLinesCut(Result* result, const std::string& what, const std::string& text, size_t width) {
  size_t start = 0;
  // With <= a text that ends in a line break still gets its empty last piece, and the loop then
  // ends because start becomes size + 1. "a\r\nb" gives "a", "" and "b"; the empty piece between
  // the two break characters can never be too wide.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (Characters(text.substr(start, end - start)) > width) {
      WarnIfCut(result, what, text.substr(start, end - start), width);
      return;
    }
    start = end + 1;
  }
}

// These spellings are the ones the JSON reader accepts as an item's "type", so a message names the
// line as the caller wrote it.
const char* LineName(LineType type) {
  switch (type) {
    case LineType::kSale: return "sale";
    case LineType::kComment: return "comment";
    case LineType::kFooterComment: return "footer-comment";
    case LineType::kDiscountAmount: return "discount-amount";
    case LineType::kSurchargeAmount: return "surcharge-amount";
  }
  return "line";
}

// The result is sent as the one-character text of kFnRefundCharacter. A value outside the
// enumeration is treated as a plain refund.
char RefundCharacter(ReversalReason reason) {
  switch (reason) {
    case ReversalReason::kOperatorError: return '0';
    case ReversalReason::kRefund: return '1';
    case ReversalReason::kTaxBaseReduction: return '2';
  }
  return '1';
}

// Carries over the messages only. The ok flag and the result codes of the target stay as they are,
// so a caller that wants the codes of the other result has to copy them itself.
void Append(Result* to, const Result& from) {
  to->messages.insert(to->messages.end(), from.messages.begin(), from.messages.end());
}

// One receipt on the printer.
class ReceiptRun {
 public:
  // Keeps references to the core and the receipt and dereferences p.so at once, so the service
  // object must exist and both arguments must outlive the run.
  ReceiptRun(PrinterCore& p, const Receipt& receipt) : p_(p), so_(*p.so), receipt_(receipt) {}

  Result Run(ReceiptObserver* observer);

 private:
  bool CheckInput();
  bool SetDocumentData();
  bool SetFunction(int32_t fn, const std::string& text, const std::string& what);
  bool PrintLine(const ReceiptLine& line, size_t index);
  bool Pay();
  // A failure inside the receipt: cancels it on the printer and says what was printed.
  void CancelInside();
  // The closing command failed: the counter tells whether the receipt closed.
  void SettleClose();
  void FillPrinted();
  void RestoreTrailer();

  PrinterCore& p_;
  COPOSFiscalPrinter& so_;
  const Receipt& receipt_;
  Result result_;
  // One device payment type for each entry of receipt_.payments, in the same order; when that list
  // is empty, a single entry for cash. Pay indexes it in step with the payments.
  std::vector<int> paymentTypes_;
  // Holds the earlier trailer and means something only once trailerSet_ is true.
  std::u16string trailerBefore_;
  bool trailerSet_ = false;
  // Both counters feed the cancellation message. Footer comments count as done lines too, although
  // PrintLine sends nothing for them.
  size_t linesDone_ = 0;
  size_t paymentsDone_ = 0;
  // The amount due before the first payment, as the printer reports it; it becomes the receipt
  // amount in the result.
  double total_ = 0;
};

// Refuses a receipt before the run reads the counter or sets any document data. It also fills
// paymentTypes_, so Pay depends on it having succeeded.
bool ReceiptRun::CheckInput() {
  auto bad = [&](const char* code, const std::string& text) {
    AddMessage(&result_, "error", code, text);
    return false;
  };
  // The country decides first, so a reversal on another configuration is refused whatever its
  // lines hold.
  if (receipt_.reversal) {
    const std::string country = p_.Country();
    if (country != "BG" && country != "BA") {
      return bad(code::kRefundCountry, "reversal receipts exist only on printers configured for BG and BA, not " + country);
    }
  }
  bool sale = false;
  for (const ReceiptLine& line : receipt_.items) {
    sale = sale || line.type == LineType::kSale;
    // Written as !(quantity > 0) so that NaN fails as well, since every ordered comparison with
    // NaN is false; infinity is caught by isfinite. A unit price of 0 is allowed.
    if (line.type == LineType::kSale && (!(line.quantity > 0) || !std::isfinite(line.quantity) ||
                                         !std::isfinite(line.unitPrice) || line.unitPrice < 0)) {
      return bad(code::kBadInput, "a sale needs a quantity above 0 and a unit price of 0 or more: \"" + line.text + "\"");
    }
  }
  if (!sale) return bad(code::kBadInput, "a receipt needs at least one sale");
  if (receipt_.operatorPassword && Characters(*receipt_.operatorPassword) > kOperatorPasswordWidth) {
    return bad(code::kBadInput, "the operator password has more than " + std::to_string(kOperatorPasswordWidth) +
                                    " characters");
  }
  if (receipt_.operatorId) {
    uint32_t n = 0;
    const std::string& id = *receipt_.operatorId;
    // The parsed number is dropped and the text is what gets sent, so "007" passes and stays
    // "007". "12a" fails because parsing ends before the text does, "-1" because an unsigned parse
    // takes no sign, and 4294967296 because it exceeds 32 bits.
    const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), n);
    if (id.empty() || ec != std::errc() || end != id.data() + id.size()) {
      return bad(code::kBadInput, "the operator must be a number: \"" + id + "\"");
    }
  }
  for (const Payment& payment : receipt_.payments) {
    // A payment without an amount is valid here: Pay fills in what is still due at that point.
    if (payment.amount && (!(*payment.amount > 0) || !std::isfinite(*payment.amount))) {
      return bad(code::kBadInput, "a payment amount must be above 0");
    }
    std::string error;
    // Resolving the types now means that a missing or wrong configuration stops the receipt before
    // anything is printed, rather than in the middle of the payments.
    const int type = PaymentTypeNumber(p_, payment.paymentType, &error);
    if (type < 0) return bad(code::kPaymentType, error);
    paymentTypes_.push_back(type);
  }
  // No payments means everything in cash, so the cash type is resolved here and stands at index 0,
  // where Pay looks for it.
  if (receipt_.payments.empty()) {
    std::string error;
    const int type = PaymentTypeNumber(p_, "cash", &error);
    if (type < 0) return bad(code::kPaymentType, error);
    paymentTypes_.push_back(type);
  }
  return true;
}

// The function number and its meaning both go into the text given to Check, so a failure can be
// traced to one value of the document data.
bool ReceiptRun::SetFunction(int32_t fn, const std::string& text, const std::string& what) {
  return p_.Check(p_.DirectIOFunction(fn, text), "DirectIO " + std::to_string(fn) + " (" + what + ")", &result_);
}

// Runs before the receipt is opened, so a failure here needs no cancellation. The trailer is
// changed last, and the caller must run RestoreTrailer whether this returns true or false.
bool ReceiptRun::SetDocumentData() {
  // The document data stay in the service object from one receipt to the next: every value
  // this receipt's opening reads is set here, to this receipt's value or to empty.
  WarnIfCut(&result_, "the unique sale number", receipt_.uniqueSaleNumber, kDocumentReferenceWidth);
  if (!SetFunction(kFnDocumentReference, receipt_.uniqueSaleNumber, "document reference")) return false;

  std::string operatorText;
  // The operator comes from the receipt, else from the device's OperatorId setting, else it is 1.
  if (receipt_.operatorId) {
    operatorText = *receipt_.operatorId;
  } else {
    operatorText = std::to_string(ReadRegistryDword(p_.platform.config, p_.deviceWide, u"OperatorId", 1));
  }
  std::string password;
  if (receipt_.operatorPassword) {
    password = *receipt_.operatorPassword;
  } else {
    // A password in the receipt wins over the configured one; the default is taken only when the
    // read of OperatorPwd reports failure.
    std::u16string configured;
    password = ReadRegistryString(p_.platform.config, p_.deviceWide, u"OperatorPwd", kOperatorPwdBufferBytes,
                                  &configured)
                   ? Utf8FromWide(configured)
                   : Utf8FromWide(kDefaultOperatorPwd);
  }
  // Operator and password travel as one text split by a semicolon: operator 3 with password 12 is
  // sent as "3;12".
  if (!SetFunction(kFnOperator, operatorText + ";" + password, "operator")) return false;

  if (receipt_.reversal) {
    const Reversal& r = *receipt_.reversal;
    std::string serial;
    // A reversal that names no printer is taken to refer to a receipt of this one, so its own
    // identifier is read. If that read fails, none of the reversal data are sent.
    if (r.serialNumber) {
      serial = *r.serialNumber;
    } else if (!p_.Check(p_.Data(kGdPrinterId, &serial), "GetData (printer id)", &result_)) {
      return false;
    }
    // The warnings come before the data are sent, so they are in the result even if one of the
    // following functions fails.
    WarnIfCut(&result_, "the original receipt number", r.receiptNumber, kRefundReceiptNumberWidth);
    WarnIfCut(&result_, "the original printer's serial number", serial, kRefundText20Width);
    WarnIfCut(&result_, "the original receipt's date and time", r.receiptDateTime, kRefundText21Width);
    WarnIfCut(&result_, "the original fiscal memory serial number", r.fiscalMemorySerialNumber, kRefundText22Width);
    for (int32_t fn = kFnClientText1; fn <= kFnClientId; ++fn) {
      if (!SetFunction(fn, "", "client text")) return false;
    }
    // The chain stops at the first function that fails, so that failure is the one reported and
    // the later values are not sent.
    if (!SetFunction(kFnClientNumber, "0", "client number") ||
        !SetFunction(kFnClientNumberReference, "", "client number reference") ||
        !SetFunction(kFnRefundCharacter, std::string(1, RefundCharacter(r.reason)), "refund reason") ||
        !SetFunction(kFnRefundReceiptNumber, r.receiptNumber, "original receipt number") ||
        !SetFunction(kFnRefundText20, serial, "original printer's serial number") ||
        !SetFunction(kFnRefundText21, r.receiptDateTime, "original receipt's date and time") ||
        !SetFunction(kFnRefundText22, r.fiscalMemorySerialNumber, "original fiscal memory serial number")) {
      return false;
    }
  }

  // The footer comments are this receipt's trailer; the trailer set before comes back after.
  std::string footer;
  // Joins the footer comments in item order, one to a line: "Thanks" and "Bye" become
  // "Thanks\nBye". Without any, footer stays empty and the earlier trailer is replaced by nothing
  // for this receipt.
  for (const ReceiptLine& line : receipt_.items) {
    if (line.type != LineType::kFooterComment) continue;
    if (!footer.empty()) footer += "\n";
    footer += line.text;
  }
  // The old trailer has to be read before it is overwritten. trailerSet_ is raised right after the
  // write, so the old text comes back even when the check below fails.
  so_.GetPropertyString(PIDXFptr_AdditionalTrailer, &trailerBefore_);
  so_.SetPropertyString(PIDXFptr_AdditionalTrailer, Wide(footer));
  trailerSet_ = true;
  std::u16string trailer;
  so_.GetPropertyString(PIDXFptr_AdditionalTrailer, &trailer);
  // The write returns no code that is looked at, so reading the property back is what shows
  // whether the printer took the text.
  if (trailer != Wide(footer)) {
    AddMessage(&result_, "error", code::kBadInput, "this printer takes no footer comments");
    return false;
  }
  int32_t width = 0;
  so_.GetPropertyNumber(PIDXFptr_MessageLength, &width);
  // A negative width would become a huge size_t and silence the warning, hence the clamp to 0.
  WarnIfLinesCut(&result_, "a footer comment", footer, static_cast<size_t>(std::max(width, 0)));
  return true;
}

// Sends one line in the way its type needs. False means that the printer refused it and that the
// reason is already in result_; Run then cancels the receipt.
bool ReceiptRun::PrintLine(const ReceiptLine& line, size_t index) {
  // Counts from 1 for the reader: index 0 of a sale gives "sale (item 1)".
  const std::string what = std::string(LineName(line.type)) + " (item " + std::to_string(index + 1) + ")";
  int32_t rc = 0;
  switch (line.type) {
    case LineType::kSale: {
      // With a department, the department's own group applies.
      const int32_t vatInfo = line.department ? -*line.department : line.taxGroup;
      if (line.priceModifierType != PriceModifierType::kNone) {
        int32_t type = kAtAmountDiscount;
        switch (line.priceModifierType) {
          case PriceModifierType::kDiscountAmount: type = kAtAmountDiscount; break;
          case PriceModifierType::kSurchargeAmount: type = kAtAmountSurcharge; break;
          case PriceModifierType::kDiscountPercent: type = kAtPercentageDiscount; break;
          case PriceModifierType::kSurchargePercent: type = kAtPercentageSurcharge; break;
          case PriceModifierType::kNone: break;
        }
        // A stored adjustment applies to the next item line: it goes first.
        so_.PrintRecItemAdjustment(type, u"", Currency(line.priceModifierValue), vatInfo, &rc);
        // Returning here keeps the item from being sold at full price after its adjustment was
        // refused.
        if (!p_.Check(rc, "PrintRecItemAdjustment of " + what, &result_)) return false;
      }
      // The quantity goes out as a whole number scaled by the decimal places: 1.5 with 3 places is
      // 1500. Rounding matters because a product such as 0.285 * 1000 may fall just below 285 in
      // binary, and a plain cast would then give 284.
      int32_t places = 3;
      so_.GetPropertyNumber(PIDXFptr_QuantityDecimalPlaces, &places);
      const int32_t quantity = static_cast<int32_t>(std::llround(line.quantity * std::pow(10.0, places)));
      int32_t width = 0;
      so_.GetPropertyNumber(PIDXFptr_DescriptionLength, &width);
      WarnIfCut(&result_, "the text of " + what, line.text, static_cast<size_t>(std::max(width, 0)));
      // The amount is unit price times quantity without the adjustment, which was sent separately:
      // 1.5 at 2.50 is 3.75.
      so_.PrintRecItem(Wide(line.text), Currency(line.unitPrice * line.quantity), quantity, vatInfo,
                       Currency(line.unitPrice), u"", &rc);
      return p_.Check(rc, "PrintRecItem of " + what, &result_);
    }
    case LineType::kComment: {
      int32_t width = 0;
      so_.GetPropertyNumber(PIDXFptr_MessageLength, &width);
      WarnIfLinesCut(&result_, "the " + what, line.text, static_cast<size_t>(std::max(width, 0)));
      so_.PrintRecMessage(Wide(line.text), &rc);
      return p_.Check(rc, "PrintRecMessage of " + what, &result_);
    }
    case LineType::kFooterComment:
      return true;  // printed with the trailer, after the payments
    case LineType::kDiscountAmount:
    case LineType::kSurchargeAmount:
      // Applies to the subtotal of the lines printed so far, so the place of this line among the
      // items matters.
      so_.PrintRecSubtotalAdjustment(line.type == LineType::kDiscountAmount ? kAtAmountDiscount : kAtAmountSurcharge,
                                     u"", Currency(line.amount), &rc);
      return p_.Check(rc, "PrintRecSubtotalAdjustment of " + what, &result_);
  }
  return true;
}

// Pays the receipt and checks that it is covered. It must follow the last line, because the total
// is what the printer says is due at this moment.
bool ReceiptRun::Pay() {
  if (!p_.Check(p_.Amount(kGdNotPaid, &total_), "GetData (amount due)", &result_)) return false;
  // A default Payment has no amount, so it takes the whole sum due, and paymentTypes_[0] is the
  // cash type that CheckInput stored.
  const std::vector<Payment> cashForAll{Payment{}};
  const std::vector<Payment>& payments = receipt_.payments.empty() ? cashForAll : receipt_.payments;
  for (size_t i = 0; i < payments.size(); ++i) {
    double amount = 0;
    // With 10.00 due, a payment of 4.00 followed by one without an amount makes the second read
    // 6.00 from the printer.
    if (payments[i].amount) {
      amount = *payments[i].amount;
    } else if (!p_.Check(p_.Amount(kGdNotPaid, &amount), "GetData (amount due)", &result_)) {
      return false;
    }
    int32_t rc = 0;
    // The total stays the same for each payment; only the amount and the type change. The type is
    // passed as the text of its number.
    so_.PrintRecTotal(Currency(total_), Currency(amount), Wide(std::to_string(paymentTypes_[i])), &rc);
    if (!p_.Check(rc, "PrintRecTotal of payment " + std::to_string(i + 1), &result_)) return false;
    ++paymentsDone_;
  }
  int32_t state = 0;
  so_.GetPropertyNumber(PIDXFptr_PrinterState, &state);
  // The printer enters the ending state once the total is covered. In another state the receipt
  // cannot be closed yet, so this counts as a failure and Run cancels it.
  if (state != FPTR_PS_FISCAL_RECEIPT_ENDING) {
    double due = 0;
    p_.Amount(kGdNotPaid, &due);
    AddMessage(&result_, "error", code::kNotPaid,
               "the payments do not cover the total " + Money(total_) + ": " + Money(due) + " still due");
    return false;
  }
  return true;
}

// Three outcomes: the cancel fails and an error says that the receipt may still be open; an open
// receipt is cancelled and a warning says how far it got; or none was open and no message is
// added.
void ReceiptRun::CancelInside() {
  result_.ok = false;
  bool wasOpen = false;
  const Result cancel = p_.CancelOpen(&wasOpen);
  if (!cancel.ok) {
    // Only the messages of the cancel are added, so the result codes still describe the failure
    // that led here.
    Append(&result_, cancel);
    AddMessage(&result_, "error", code::kCancelFailed,
               "the receipt could not be cancelled and may still be open on the printer");
  } else if (wasOpen) {
    result_.receiptCancelled = true;
    AddMessage(&result_, "warning", code::kReceiptCancelled,
               "the receipt was cancelled on the printer after " + std::to_string(linesDone_) + " of " +
                   std::to_string(receipt_.items.size()) + " items and " + std::to_string(paymentsDone_) +
                   " payments; nothing of it was sold");
  }
  // Read after the cancel, so the caller sees the counter as the receipt left it.
  p_.Counter(&result_.counterAfter);
}

// Decides between printed, not printed and unknown by comparing the counter with the value read
// before the receipt. It does not trust the failed command, since the printer may have closed the
// receipt and lost only the answer.
void ReceiptRun::SettleClose() {
  const ReceiptCounter& before = result_.counterBefore;
  ReceiptCounter& after = result_.counterAfter;
  const Result read = p_.Counter(&after);
  // The receipt counts are compared only under the same last Z report. In the unknown case nothing
  // is cancelled and uncertain is set, so that the caller does not simply print again.
  if (!read.ok || !after.known || after.lastZReport != before.lastZReport) {
    if (!read.ok) Append(&result_, read);
    result_.ok = false;
    result_.uncertain = true;
    AddMessage(&result_, "warning", code::kUncertain,
               !after.known || !read.ok
                   ? "the closing command failed and the receipt counter could not be read: whether the receipt "
                     "printed is not known; check the printer before printing it again"
                   : "the closing command failed and a Z report came in between: whether the receipt printed is "
                     "not known; check the printer before printing it again");
    return;
  }
  // From 41 to 42 means that this receipt went through, and the result turns to success although
  // the command failed.
  if (after.receipts > before.receipts) {
    // The printer closed the receipt; only its answer was lost.
    result_.ok = true;
    AddMessage(&result_, "warning", code::kPrintedAnswerLost,
               "the closing command reported a failure, but the receipt counter moved from " +
                   std::to_string(before.receipts) + " to " + std::to_string(after.receipts) +
                   ": the receipt was printed");
    FillPrinted();
    return;
  }
  // The receipt may still be open at this point, so it is cancelled like a failure inside it.
  AddMessage(&result_, "error", code::kNotPrinted, "the receipt counter did not move: the receipt was not printed");
  CancelInside();
}

// Called only when the receipt is known to be printed, so a failed read here leaves ok alone and
// adds at most a warning.
void ReceiptRun::FillPrinted() {
  std::string number;
  // The field stays unset when the read fails; an absent number is then distinct from an empty
  // one.
  if (p_.Data(kGdReceiptNumber, &number) == OPOS_SUCCESS) result_.receiptNumber = number;
  std::string when;
  if (p_.DeviceDateTime(&when) == OPOS_SUCCESS) result_.receiptDateTime = when;
  result_.receiptAmount = total_;
  result_.fiscalMemorySerialNumber = p_.ConfigText("FiscalMemorySerialNumber");
  if (!result_.receiptNumber || !result_.receiptDateTime) {
    AddMessage(&result_, "warning", code::kPrinterError,
               "the receipt was printed, but its number or time could not be read");
  }
}

// Does nothing when the run ended before the trailer was changed. Each exit of Run after
// SetDocumentData has to call it, and only after the receipt is closed or cancelled, because the
// trailer is printed at the end.
void ReceiptRun::RestoreTrailer() {
  if (trailerSet_) so_.SetPropertyString(PIDXFptr_AdditionalTrailer, trailerBefore_);
}

// The order is fixed: input, printer state, counter, observer, document data, opening, lines,
// payments, closing. Up to the document data a failure simply returns; from the opening on it has
// to cancel or settle the receipt.
Result ReceiptRun::Run(ReceiptObserver* observer) {
  so_.ClearLastDeviceResult();
  if (!CheckInput()) return result_;
  if (p_.CurrentPrinterState() != FPTR_PS_MONITOR) {
    AddMessage(&result_, "error", code::kReceiptOpen,
               "a receipt is open on the printer; it was not started here and is not merged into this one (cancel it "
               "first)");
    return result_;
  }
  // This value is the baseline for SettleClose. Without it a failed closing command could not be
  // judged, so the receipt is not started at all.
  const Result counter = p_.Counter(&result_.counterBefore);
  if (!counter.ok) {
    Append(&result_, counter);
    // Append carries no codes, so those of the failed counter read are copied one by one.
    result_.resultCode = counter.resultCode;
    result_.resultCodeExtended = counter.resultCodeExtended;
    result_.resultCodeName = counter.resultCodeName;
    result_.resultCodeExtendedName = counter.resultCodeExtendedName;
    result_.deviceText = counter.deviceText;
    AddMessage(&result_, "error", code::kCounterUnreadable, "the receipt counter could not be read; nothing was printed");
    return result_;
  }
  // The last point at which the caller can stop the receipt. The observer is optional, and it gets
  // the counter value that a later comparison would start from.
  if (observer && !observer->BeforeFirstCommand(result_.counterBefore)) {
    AddMessage(&result_, "error", code::kStopped, "the receipt was stopped before anything was printed");
    return result_;
  }
  if (!SetDocumentData()) {
    RestoreTrailer();
    return result_;
  }

  // Has to be set before the opening, and for sales too, or a sale after a reversal would open
  // with the refund type still in place.
  so_.SetPropertyNumber(PIDXFptr_FiscalReceiptType, receipt_.reversal ? FPTR_RT_REFUND : FPTR_RT_SALES);
  int32_t rc = 0;
  so_.BeginFiscalReceipt(1, &rc);
  // A failed opening is cancelled as well, because the printer may have opened the receipt even
  // though the command reported an error.
  if (!p_.Check(rc, receipt_.reversal ? "BeginFiscalReceipt (reversal receipt)" : "BeginFiscalReceipt", &result_)) {
    CancelInside();
    RestoreTrailer();
    return result_;
  }
  for (size_t i = 0; i < receipt_.items.size(); ++i) {
    if (!PrintLine(receipt_.items[i], i)) {
      CancelInside();
      RestoreTrailer();
      return result_;
    }
    ++linesDone_;
  }
  if (!Pay()) {
    CancelInside();
    RestoreTrailer();
    return result_;
  }
  so_.EndFiscalReceipt(0, &rc);
  // From here a failure no longer proves that nothing was printed, so it goes to SettleClose and
  // not straight to CancelInside.
  if (!p_.Check(rc, "EndFiscalReceipt", &result_)) {
    SettleClose();
    RestoreTrailer();
    return result_;
  }
  RestoreTrailer();
  result_.ok = true;
  p_.TakeCodes(OPOS_SUCCESS, &result_);
  FillPrinted();
  const Result after = p_.Counter(&result_.counterAfter);
  // The receipt is already printed, so an unreadable counter is only a warning and ok stays true.
  if (!after.ok) {
    AddMessage(&result_, "warning", code::kCounterUnreadable, "the receipt counter could not be read after the receipt");
  }
  return result_;
}

}  // namespace

// Maps a payment type name to the device's number, 0 to 6. On failure it returns -1 and writes the
// reason to *error, which must not be null.
int PaymentTypeNumber(PrinterCore& p, const std::string& type, std::string* error) {
  static const char* const kTypes[] = {"cash",     "check",          "card",   "coupons", "ext-coupons", "packaging",
                                       "internal-usage", "damage", "bank", "reserved1", "reserved2"};
  bool known = false;
  for (const char* t : kTypes) known = known || type == t;
  if (!known) {
    *error = "unknown payment type \"" + type + "\"";
    return -1;
  }
  const std::u16string name = Wide("PaymentType " + type);
  // Stays -1 for a configured value that is neither a DWORD nor a string, so the range check below
  // refuses it.
  int number = -1;
  ConfigValue value;
  if (p.platform.config &&
      p.platform.config->Read(ConfigHive::kLocalMachine, DeviceKey(p.deviceWide), name, &value)) {
    if (value.type == ConfigType::kDword) {
      number = static_cast<int>(value.dword);
    } else if (value.type == ConfigType::kString) {
      const std::string text = Utf8FromWide(value.text);
      // The whole text must be a number: "3" gives 3, "3x" is refused because parsing stops early,
      // and "-1" parses but falls to the range check.
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (ec != std::errc() || end != text.data() + text.size()) number = -1;
    }
    if (number < 0 || number > 6) {
      *error = "payment type \"" + type + "\" is configured as \"PaymentType " + type +
               "\" with a value that is not a device payment type 0 to 6";
      return -1;
    }
  } else if (type == "cash") {
    // Cash is the one type that works without configuration.
    number = 0;
  } else {
    *error = "payment type \"" + type + "\" has no device payment type (set \"PaymentType " + type +
             "\" in the device key)";
    return -1;
  }
  // A number in range is not enough: a type without a name on the printer is refused here, before
  // a receipt is started with it.
  if (p.so->DevicePaymentName(static_cast<uint32_t>(number)).empty()) {
    *error = "payment type \"" + type + "\" maps to device payment type " + std::to_string(number) +
             ", whose name on the printer is empty";
    return -1;
  }
  return number;
}

// The run object lives for this one call, so no state passes from one receipt to the next through
// it.
Result Printer::PrintReceipt(const Receipt& receipt, ReceiptObserver* observer) {
  return ReceiptRun(*impl_, receipt).Run(observer);
}

}  // namespace fptr
