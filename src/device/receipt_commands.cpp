/*
 * Encodes the commands that open, fill, pay and close a receipt, and sends them as CVornFP
 * methods. The Build functions write the request through a FieldWriter and return kResultBadInput
 * for values outside the ranges they check; some also take a CommandContext with the password
 * width, the print flags and the line widths. The methods hand the built data to BuildAndExecute,
 * or to Readout or ReadAndParse where the device may answer with data. ResetReceipt combines these
 * methods with the status and receipt readouts to bring whatever receipt is open to an end.
 */
#include "device/receipt_commands.h"

#include <cstdlib>

#include "device/answer_scan.h"
#include "device/command_codes.h"
#include "device/command_transaction.h"
#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp.h"

namespace fptr {

namespace {

// Both the width of the text field in an item line and the point where BuildSellItem starts the
// continuation.
constexpr size_t kItemTextWidth = 36;
constexpr size_t kItemContinuation = 10;  // characters 37 to 46 of a long item text
constexpr size_t kNoteWidth = 24;

// The adjustment of an item line: nothing for 0, else a percentage or an amount.
void AppendAdjustment(FieldWriter& w, bool isAmount, double adjustment) {
  // Leaving the field out is how an unadjusted line is sent, so 0 is not encoded as a percentage
  // or an amount.
  if (adjustment == 0) return;
  w.Raw(isAmount ? EncodeAmountAdjustment(adjustment) : EncodePercentAdjustment(adjustment));
}

bool PercentInRange(bool isAmount, double adjustment) {
  // Only a percentage is bounded; an amount passes whatever its size.
  return isAmount || (adjustment >= -999 && adjustment <= 999);
}

// The ranges of a free-text or department item line.
bool ItemLineInRange(double price, double quantity, bool adjustmentIsAmount, double adjustment) {
  // Negative prices are allowed, which ResetReceipt needs to void amounts, but quantities must not
  // be negative. NaN fails these comparisons and is refused.
  return price >= -99999999.0 && price <= 99999999.0 && quantity >= 0 && quantity <= 999999.999 &&
         PercentInRange(adjustmentIsAmount, adjustment);
}

// text of width 36, ";", the second field, ";", price "*" quantity.
void AppendItemLine(FieldWriter& w, std::string_view text, char second, double price, double quantity) {
  w.Text(text, kItemTextWidth).Sep().Char(second).Sep().Amount(price).Char('*').Quantity(quantity);
}

// The document form's tail: D5 right-justified to 8, then ";" and the note when there is one.
void AppendDocumentTail(FieldWriter& w, const DocumentReceiptOpening& o) {
  // D5 is cut to its first 8 characters before it is aligned. The forms that call this have just
  // written a separator, so none is added in front.
  w.Right(std::string_view(o.d5).substr(0, 8), 8);
  if (!o.note.empty()) w.Sep().FreeText(std::string_view(o.note).substr(0, kNoteWidth));
}

void AppendClientTexts(FieldWriter& w, const std::string& c26, const std::string& c16, const std::string& c13a,
                       const std::string& c13b, const std::string& c30) {
  // No separator follows the last text; a caller that adds the client number writes its own.
  w.Left(c26, 26).Sep().Left(c16, 16).Sep().Left(c13a, 13).Sep().Left(c13b, 13).Sep().Left(c30, 30);
}

}  // namespace

int32_t BuildOpenNonFiscalReceipt(const CommandContext& ctx, uint32_t operatorNumber, std::string_view password,
                                  bool withZero, CommandData* out) {
  if (!IsOperatorNumber(operatorNumber)) return kResultBadInput;
  FieldWriter w(out);
  w.Unsigned(operatorNumber).Sep().Password(password, ctx.passwordWidth);
  // Both parts are optional and independent: with both the data ends in ";0;1", with the flag
  // alone in ";1".
  if (withZero) w.Raw(";0");
  if (ctx.receiptFlags & kDeferredPrintOne) w.Raw(";1");
  return kResultOk;
}

int32_t BuildOpenFiscalReceipt(const CommandContext& ctx, const SalesReceiptOpening& o, CommandData* out) {
  // Only bits 1 and 2 of kind are used, and the deferred print flags are added to them. A kind of
  // 2 with kDeferredPrintTwo gives 2 | 4 = 6.
  uint32_t mode = (o.kind & 0x06u);
  if (ctx.receiptFlags & kDeferredPrintOne) mode |= 2;
  if (ctx.receiptFlags & kDeferredPrintTwo) mode |= 4;
  FieldWriter w(out);
  w.Unsigned(o.operatorNumber).Sep().Password(o.password, ctx.passwordWidth).Sep();
  w.Flag(o.detailed).Sep().Flag(o.printVat).Sep().Unsigned(mode);
  bool clientGiven = o.clientCode.has_value();
  // An empty client code alone adds nothing. Together with a note it still takes its field, so
  // that the note stays in the position after the client.
  if ((clientGiven && !o.clientCode->empty()) || !o.note.empty()) {
    if (clientGiven) {
      w.Sep();
      // A code that starts with a space stands for no client: 13 spaces.
      if (!o.clientCode->empty() && (*o.clientCode)[0] == ' ') w.Text("", 13);
      else w.Left(*o.clientCode, 13);
    }
    // The mark in front of the note tells the two cases apart: ';' when a client field precedes
    // it, '$' when it follows the mode directly.
    if (!o.note.empty()) w.Char(clientGiven ? ';' : '$').FreeText(o.note);
  }
  return kResultOk;
}

int32_t BuildOpenFiscalReceipt(const CommandContext& ctx, const InvoiceReceiptOpening& o, CommandData* out) {
  if (!IsOperatorNumber(o.operatorNumber)) return kResultBadInput;
  // One character holds the mode, so the flags do not add up here: with both set the later test
  // wins and '5' is sent.
  char mode = '1';
  if (ctx.receiptFlags & kDeferredPrintOne) mode = '3';
  if (ctx.receiptFlags & kDeferredPrintTwo) mode = '5';
  FieldWriter w(out);
  w.Unsigned(o.operatorNumber).Sep().Password(o.password, ctx.passwordWidth).Raw(";0;0;").Char(mode).Sep();
  // The short form needs an empty client26 and a leading '#'. The '#' is part of the five
  // characters sent, which leaves four for the number.
  if (o.client26.empty() && !o.client13a.empty() && o.client13a[0] == '#') {
    // A client of the device's client list, chosen by its number.
    w.Left(o.client13a, 5);
  } else {
    AppendClientTexts(w, o.client26, o.client16, o.client13a, o.client13b, o.client30);
    w.Sep().Signed(o.clientNumber);
  }
  // The '$' marks the note in both client forms, and the note is cut to 24 characters.
  if (!o.note.empty()) w.Char('$').FreeText(std::string_view(o.note).substr(0, kNoteWidth));
  return kResultOk;
}

int32_t BuildOpenFiscalReceipt(const CommandContext& ctx, const DocumentReceiptOpening& o, CommandData* out) {
  // 0x40 is '@', the mode without deferred printing. With both flags set kDeferredPrintOne wins
  // here, unlike in the invoice form above.
  char mode = 0x40;
  if (ctx.receiptFlags & kDeferredPrintOne) mode = 'B';
  else if (ctx.receiptFlags & kDeferredPrintTwo) mode = 'D';
  FieldWriter w(out);
  w.Signed(o.operatorNumber).Sep().Password(o.password, ctx.passwordWidth).Sep();
  // An empty d4 selects the form without a client. The two forms also order the texts differently:
  // d2 before d3 here, d3 before d2 in the other.
  if (o.d4.empty()) {
    w.Signed(o.detailed ? 1 : 0).Sep().Signed(o.printVat ? 1 : 0).Sep().Char(mode).Sep().TextChar(o.d1).Sep();
    w.Left(o.d2, 6).Sep().FreeText(o.d3).Sep();
  } else {
    // The form with a client uses the next character of each mode: '@' becomes 'A', 'B' becomes
    // 'C' and 'D' becomes 'E'.
    w.Raw("0;0;").Char(static_cast<char>(mode + 1)).Sep();
    if (!o.clientCode.empty()) {
      // strtol reads the leading number and ignores the rest, and "%04d" fills it up to four
      // digits: "12" is sent as "#0012". A code without digits at its start gives "#0000".
      long code = std::strtol(o.clientCode.c_str(), nullptr, 10);
      w.Char('#').Raw(FormatText("%04d", static_cast<int>(code)));
    } else {
      AppendClientTexts(w, o.client26, o.client16, o.client13a, o.client13b, o.client30);
      w.Sep().Signed(o.clientNumber);
    }
    w.Sep().TextChar(o.d1).Sep().Right(o.d4, 10).Sep().FreeText(o.d3).Sep().Left(o.d2, 6).Sep();
  }
  AppendDocumentTail(w, o);
  return kResultOk;
}

int32_t BuildSellItem(std::string_view text, int32_t taxGroup, bool adjustmentIsAmount, double price,
                      double quantity, double adjustment, CommandData* out) {
  if (!ItemLineInRange(price, quantity, adjustmentIsAmount, adjustment)) return kResultBadInput;
  FieldWriter w(out);
  AppendItemLine(w, text, EncodeTaxGroup(taxGroup), price, quantity);
  AppendAdjustment(w, adjustmentIsAmount, adjustment);
  // The continuation comes last, after the adjustment. For a text of 50 characters the first 36
  // are in the item line, the next 10 follow the '#', and the last 4 are dropped.
  if (text.size() > kItemTextWidth) w.Char('#').FreeText(text.substr(kItemTextWidth, kItemContinuation));
  return kResultOk;
}

int32_t BuildSellProgrammedItem(uint32_t itemNumber, bool isVoid, double quantity, double adjustment,
                                int32_t adjustmentIsAmount, std::optional<double> price, CommandData* out) {
  // adjustmentIsAmount is a number here, and values other than 0 and 1 are refused. The negated
  // range test also refuses a NaN quantity.
  if (itemNumber > 99999 || !(quantity >= 0 && quantity <= 9999999999.0) ||
      (adjustmentIsAmount != 0 && adjustmentIsAmount != 1) || !PercentInRange(adjustmentIsAmount != 0, adjustment))
    return kResultBadInput;
  FieldWriter w(out);
  w.Char(isVoid ? '-' : '+').Digits(itemNumber, 5);
  // This tests whether a price was given, not its value, so a price of 0 is written too.
  if (price) w.Char('$').Amount(*price);
  w.Char('*').Quantity(quantity);
  AppendAdjustment(w, adjustmentIsAmount != 0, adjustment);
  return kResultOk;
}

int32_t BuildSellDepartmentItem(std::string_view text, uint32_t department, bool adjustmentIsAmount, double price,
                                double quantity, double adjustment, CommandData* out) {
  if (!ItemLineInRange(price, quantity, adjustmentIsAmount, adjustment)) return kResultBadInput;
  FieldWriter w(out);
  // The low byte of the department goes into one character with its top bit set: department 5
  // becomes 0x85.
  AppendItemLine(w, text, static_cast<char>((department & 0xFFu) | 0x80u), price, quantity);
  uint32_t high = (department >> 8) & 0xFFu;
  // Departments from 256 on need a second character, 'A' to 'H' for a high byte of 1 to 8.
  // Department 773 is 0x0305: 0x85 stands in the item line, and "&C" follows the quantity.
  if (department >= 256 && high >= 1 && high <= 8) w.Char('&').Char(static_cast<char>(0x40 + high));
  AppendAdjustment(w, adjustmentIsAmount, adjustment);
  return kResultOk;
}

int32_t BuildSubtotal(uint32_t flags, double value, CommandData* out) {
  // The range of value is checked after the flags are written, so the data is collected locally
  // and out changes only on success.
  CommandData data;
  FieldWriter w(&data);
  w.Flag(flags & kSubtotalFlagOne).Sep().Flag(flags & kSubtotalFlagTwo);
  // A value of 0 means no adjustment: only the two flags are sent.
  if (value != 0) {
    if (flags & kSubtotalPercentage) {
      // The limits are the widest values that fit the six characters of "%6.2f". 12.5 is sent as
      // ", 12.50%".
      if (!(value >= -99.99 && value <= 999.99)) return kResultBadInput;
      w.Raw(FormatText(",%6.2f%%", value));
    } else {
      if (!(value >= -999999999.0 && value <= 9999999999.0)) return kResultBadInput;
      w.Char(':').Amount(value);
    }
  }
  *out = data;
  return kResultOk;
}

int32_t ParseSubtotal(const uint8_t* answer, int32_t length, double* subtotal) {
  double value = 0;
  // A text that is not a number leaves the caller's subtotal unchanged.
  if (!ScanLayout(AnswerText(answer, length), "%le", &value)) return kResultBadAnswer;
  if (subtotal) *subtotal = value;
  return kResultOk;
}

int32_t BuildPayment(double amount, CommandData* out) {
  // -1 is a marker and not an amount: it sends "0;0;-". The range test below refuses other
  // negative amounts.
  bool rest = amount == -1;
  if (!rest && !(amount >= 0 && amount <= 9999999999.99)) return kResultBadInput;
  FieldWriter w(out);
  w.Raw("0;0;");
  if (rest) w.Char('-');
  else w.Amount(amount);
  return kResultOk;
}

int32_t BuildPaymentFull(uint32_t paymentType, uint32_t changeType, bool exact, double amount, CommandData* out) {
  // The amount is checked even when exact is set and a '"' is sent in its place, so callers must
  // pass a valid amount in both cases.
  if (!(amount >= 0 && amount <= 9999999999.99)) return kResultBadInput;
  FieldWriter w(out);
  w.Unsigned(paymentType).Raw(";0;");
  if (exact) w.Char('"');
  else w.Amount(amount);
  w.Sep().Unsigned(changeType);
  return kResultOk;
}

int32_t BuildCashInOut(const CommandContext& ctx, uint32_t operatorNumber, std::string_view password,
                       uint32_t currency, double amount, std::string_view text, CommandData* out) {
  // Negative amounts are accepted here, unlike in the payment builders.
  if (!IsOperatorNumber(operatorNumber) || currency > 9 || !(amount >= -9999999999.99 && amount <= 9999999999.99))
    return kResultBadInput;
  FieldWriter w(out);
  // The password field of this command is always four characters wide.
  w.Unsigned(operatorNumber).Sep().Password(password, 4).Sep().Unsigned(currency).Sep().Amount(amount);
  if (!text.empty()) {
    // Four columns are kept free of text. With 32 columns the width is 28; the test avoids a
    // negative difference turning into a huge size_t.
    size_t width = ctx.columns > 4 ? static_cast<size_t>(ctx.columns - 4) : 0;
    w.Sep().Char('@').Left(text, width);
  }
  return kResultOk;
}

int32_t BuildPrintTextLine(const CommandContext& ctx, std::string_view text, CommandData* out) {
  FieldWriter w(out);
  // A messageLength that is not positive gives width 0, as the cast would turn a negative one into
  // a huge width.
  w.Text(text, ctx.messageLength > 0 ? static_cast<size_t>(ctx.messageLength) : 0);
  return kResultOk;
}

}  // namespace fptr

// ---- transactions ------------------------------------------------------------------------

namespace fptr {

int32_t CVornFP::OpenNonFiscalReceipt(uint32_t operatorNumber, std::string_view password, bool withZero) {
  CommandData data;
  int32_t result = BuildOpenNonFiscalReceipt(commandContext(), operatorNumber, password, withZero, &data);
  // A refused operator number returns here, before anything is sent.
  if (result != kResultOk) return result;
  // The device may answer with data; it is accepted and not used.
  uint8_t answer[kAnswerDataCapacity];
  int32_t length = 0;
  return Readout(cmd::kOpenNonFiscalReceipt, data, answer, &length);
}

int32_t CVornFP::CloseNonFiscalReceipt() { return Execute(cmd::kCloseNonFiscalReceipt, CommandData()); }

int32_t CVornFP::OpenFiscalReceipt(const SalesReceiptOpening& opening) {
  // All three overloads send the same command code; the type of the opening selects the builder
  // and with it the form of the data.
  return BuildAndExecute(*this, cmd::kOpenFiscalReceipt,
                         [&](CommandData* d) { return BuildOpenFiscalReceipt(commandContext(), opening, d); });
}

int32_t CVornFP::OpenFiscalReceipt(const InvoiceReceiptOpening& opening) {
  return BuildAndExecute(*this, cmd::kOpenFiscalReceipt,
                         [&](CommandData* d) { return BuildOpenFiscalReceipt(commandContext(), opening, d); });
}

int32_t CVornFP::OpenFiscalReceipt(const DocumentReceiptOpening& opening) {
  return BuildAndExecute(*this, cmd::kOpenFiscalReceipt,
                         [&](CommandData* d) { return BuildOpenFiscalReceipt(commandContext(), opening, d); });
}

int32_t CVornFP::SellItem(std::string_view text, int32_t taxGroup, bool adjustmentIsAmount, double price,
                          double quantity, double adjustment) {
  return BuildAndExecute(*this, cmd::kSellItem, [&](CommandData* d) {
    return BuildSellItem(text, taxGroup, adjustmentIsAmount, price, quantity, adjustment, d);
  });
}

int32_t CVornFP::SellProgrammedItem(uint32_t itemNumber, bool isVoid, double quantity, double adjustment,
                                    int32_t adjustmentIsAmount) {
  return BuildAndExecute(*this, cmd::kSellProgrammedItem, [&](CommandData* d) {
    // nullopt leaves out the '$' field, so the line carries no price of its own.
    return BuildSellProgrammedItem(itemNumber, isVoid, quantity, adjustment, adjustmentIsAmount, std::nullopt, d);
  });
}

int32_t CVornFP::SellProgrammedItem(uint32_t itemNumber, bool isVoid, double quantity, double adjustment,
                                    int32_t adjustmentIsAmount, double price) {
  return BuildAndExecute(*this, cmd::kSellProgrammedItem, [&](CommandData* d) {
    // The price is present in this overload, so 0 is sent as a price and not treated as absent.
    return BuildSellProgrammedItem(itemNumber, isVoid, quantity, adjustment, adjustmentIsAmount, price, d);
  });
}

int32_t CVornFP::SellDepartmentItem(std::string_view text, uint32_t department, bool adjustmentIsAmount,
                                    double price, double quantity, double adjustment) {
  return BuildAndExecute(*this, cmd::kSellDepartmentItem, [&](CommandData* d) {
    return BuildSellDepartmentItem(text, department, adjustmentIsAmount, price, quantity, adjustment, d);
  });
}

int32_t CVornFP::Subtotal(uint32_t flags, double value, double* subtotal) {
  CommandData data;
  // Built directly and not through BuildAndExecute, because the answer has to be parsed into
  // subtotal.
  int32_t result = BuildSubtotal(flags, value, &data);
  if (result != kResultOk) return result;
  return ReadAndParse(*this, cmd::kSubtotal, data,
                      [subtotal](const uint8_t* answer, int32_t length) { return ParseSubtotal(answer, length, subtotal); });
}

int32_t CVornFP::Payment(double amount) {
  return BuildAndExecute(*this, cmd::kPayment, [&](CommandData* d) { return BuildPayment(amount, d); });
}

int32_t CVornFP::PaymentFull(uint32_t paymentType, uint32_t changeType, bool exact, double amount) {
  // Shares its command code with Payment; only here are the payment and change types sent.
  return BuildAndExecute(*this, cmd::kPayment,
                         [&](CommandData* d) { return BuildPaymentFull(paymentType, changeType, exact, amount, d); });
}

int32_t CVornFP::CashInOut(uint32_t operatorNumber, std::string_view password, uint32_t currency, double amount,
                           std::string_view text) {
  return BuildAndExecute(*this, cmd::kCashInOut, [&](CommandData* d) {
    return BuildCashInOut(commandContext(), operatorNumber, password, currency, amount, text, d);
  });
}

int32_t CVornFP::PrintTextLine(std::string_view text) {
  return BuildAndExecute(*this, cmd::kPrintTextLine,
                         [&](CommandData* d) { return BuildPrintTextLine(commandContext(), text, d); });
}

int32_t CVornFP::CloseFiscalReceipt() { return Execute(cmd::kCloseFiscalReceipt, CommandData()); }

int32_t CVornFP::CancelFiscalReceipt() { return Execute(cmd::kCancelFiscalReceipt, CommandData()); }

int32_t CVornFP::EndOfReceiptCommand() { return Execute(cmd::kEndOfReceipt, CommandData()); }

// Tries the mildest way first: close a non-fiscal receipt, cancel a fiscal one, and only if
// cancelling fails void the amounts, pay and close. A failure on the void path ends the method
// with the earlier voids already sent.
int32_t CVornFP::ResetReceipt() {
  uint8_t status[8];
  // ReadStatus zeroes what the answer does not fill, so status[2] is defined after a short answer
  // and then reads as nothing open.
  int32_t result = ReadStatus(status, sizeof status);
  if (result != kResultOk) return result;
  int32_t provisional = kResultOk;
  if (status[2] & kStatus2NonFiscalOpen) provisional = CloseNonFiscalReceipt();
  // The result of closing the non-fiscal receipt is returned only when no fiscal receipt is open;
  // otherwise the steps below decide.
  if (!(status[2] & kStatus2FiscalOpen)) return provisional;
  if (CancelFiscalReceipt() == kResultOk) return kResultOk;

  // The device refuses to cancel: void every tax group's amount, pay and close.
  ReceiptRecord receipt;
  result = ReadCurrentReceipt(&receipt);
  if (result != kResultOk) return result;
  // A payment was already begun, so the '-' form is sent before the voids.
  if (receipt.flags & kReceiptPaymentStarted) Payment(-1);  // its result does not matter
  for (int group = 0; group < 8; ++group) {
    // Groups without an amount are skipped, so no empty void lines are sent.
    if (receipt.groupAmounts[group] == 0) continue;
    // Each group is cancelled by a line of quantity 1 with the negated amount: 12.50 in group 3 is
    // sold as -12.50 under the character '3'. An amount beyond the item line's range ends the
    // reset with kResultBadInput.
    result = SellItem("(void)", '0' + group, false, -receipt.groupAmounts[group], 1, 0);
    if (result != kResultOk) return result;
  }
  // With exact set a '"' is sent instead of the amount, so minimumAmount() serves only to pass the
  // range check. The second attempt, through Payment, does send that amount.
  if (PaymentFull(0, 1, true, minimumAmount()) != kResultOk) {
    result = Payment(minimumAmount());
    if (result != kResultOk) return result;
  }
  return CloseFiscalReceipt();
}

}  // namespace fptr
