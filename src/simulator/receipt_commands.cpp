// Receipt commands: item lines, subtotal, payments, close, cancel, cash in and out, free
// text, end of receipt.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/text_format.h"
#include "simulator/fiscal_device.h"

namespace fptr::sim {

namespace {
constexpr Cents kMaxReceiptTotal = 999999999999;  // 9999999999.99
// About 10^18, which leaves room below the 64-bit limit of about 9.2 * 10^18. Adding one more
// amount to a drawer within this bound therefore cannot overflow before CashInOut compares the
// sum.
constexpr Cents kMaxDrawer = 1000000 * kMaxReceiptTotal;
constexpr Milli kMaxQuantity = 9999999999999;  // 9999999999.999

char GroupLetter(int group) { return static_cast<char>('A' + group); }

// "%" adjustment (",-05.00%") or amount adjustment (":-000001.00") behind a quantity.
struct Adjustment {
  bool present = false;
  bool percent = false;
  int64_t value = 0;  // hundredths of a percent, or cents
};

// Empty text is valid and means no adjustment. ",-05.00%" gives percent with value -500, and
// ":-000001.00" gives an amount of -100 cents. Percentages are limited to 999 % either way;
// callers check the size of amounts.
bool ParseAdjustment(std::string_view text, Adjustment* adj) {
  *adj = Adjustment{};
  if (text.empty()) return true;
  adj->present = true;
  if (text[0] == ',') {
    adj->percent = true;
    if (text.size() < 2 || text.back() != '%') return false;
    return ParseAmount(text.substr(1, text.size() - 2), &adj->value) && adj->value >= -99900 &&
           adj->value <= 99900;
  }
  if (text[0] == ':') return ParseAmount(text.substr(1), &adj->value);
  return false;
}

// A base of 1000 cents at -500 (-5 %) gives -50. Halves round away from zero, so 150 cents at -5 %
// is -7.5 and becomes -8, and a correction of the same line yields exactly the opposite value.
Cents Percent(Cents base, int64_t hundredthsPercent) {
  return static_cast<Cents>(std::llround(static_cast<double>(base) * static_cast<double>(hundredthsPercent) / 10000.0));
}

// Splits "price*quantity<tail>" into its parts; the tail is what follows the quantity.
bool SplitPriceQuantity(std::string_view rest, std::string_view* price, std::string_view* quantity,
                        std::string_view* tail) {
  // "1.50*2.000,-05.00%" splits into "1.50", "2.000" and ",-05.00%". The price may be empty, which
  // SellProgrammed depends on when it passes text that starts at the star.
  const size_t star = rest.find('*');
  if (star == std::string_view::npos) return false;
  *price = rest.substr(0, star);
  size_t end = star + 1;
  // The quantity ends at the first character that cannot belong to a number, so ',' and ':' start
  // an adjustment and '&' a department extension. Whether the characters form a valid number is
  // left to ParseQuantity.
  while (end < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[end])) || rest[end] == '.' ||
                               rest[end] == '-' || rest[end] == ' '))
    ++end;
  *quantity = rest.substr(star + 1, end - star - 1);
  *tail = rest.substr(end);
  return true;
}
}  // namespace

// Sells a free-text line with the price in the command. A correction comes as a negative price,
// since SellLine refuses negative quantities.
Reply FiscalDevice::Sell(std::string_view data) {
  std::string_view text, group, rest;
  // With separators at 36 and 38 the text is taken as a fixed 36-character field and may itself
  // contain semicolons. Otherwise the first two semicolons divide the fields, so the text cannot
  // contain one.
  if (data.size() >= 39 && data[36] == ';' && data[38] == ';') {
    text = data.substr(0, 36);
    group = data.substr(37, 1);
    rest = data.substr(39);
  } else {
    const size_t a = data.find(';');
    const size_t b = a == std::string_view::npos ? a : data.find(';', a + 1);
    if (b == std::string_view::npos) return ShortReply(Fail(reason::kSyntax));
    text = data.substr(0, a);
    group = data.substr(a + 1, b - a - 1);
    rest = data.substr(b + 1);
  }
  std::string name = TrimRight(text);
  // Everything behind '#' continues the name and is cut off before the numbers are parsed; an
  // adjustment must therefore stand before it. The text is joined untrimmed, so its padding stays
  // between the two halves.
  const size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    name = TrimRight(std::string(text) + std::string(rest.substr(hash + 1)));
    rest = rest.substr(0, hash);
  }
  std::string_view price, quantity, tail;
  Cents p = 0;
  Milli q = 0;
  if (group.size() != 1 || group[0] < '0' || group[0] > '9' || !SplitPriceQuantity(rest, &price, &quantity, &tail) ||
      !ParseAmount(price, &p) || !ParseQuantity(quantity, &q))
    return ShortReply(Fail(reason::kSyntax));
  // Item 0 means the line does not belong to the item database, so no item figures are touched.
  return SellLine(name, group[0] - '0', p, q, tail, 0, false);
}

// Sells or corrects a database item: "+00012*2.000" at the programmed price, "+00012$1.50*2.000"
// at a given one, with '-' in front for a correction. The minimum of eight characters guarantees
// that something follows the five-digit number.
Reply FiscalDevice::SellProgrammed(std::string_view data) {
  if (data.size() < 8 || (data[0] != '+' && data[0] != '-')) return ShortReply(Fail(reason::kSyntax));
  uint32_t number = 0;
  if (!ParseUnsigned(data.substr(1, 5), &number)) return ShortReply(Fail(reason::kSyntax));
  std::string_view rest = data.substr(6);
  bool priced = false;
  Cents p = 0;
  if (rest[0] == '$') {
    const size_t star = rest.find('*');
    if (star == std::string_view::npos || !ParseAmount(rest.substr(1, star - 1), &p))
      return ShortReply(Fail(reason::kSyntax));
    priced = true;
    // The text is cut to begin at the star, so both forms continue the same way with an empty
    // price part.
    rest = rest.substr(star);
  }
  if (rest.empty() || rest[0] != '*') return ShortReply(Fail(reason::kSyntax));
  std::string_view price, quantity, tail;
  Milli q = 0;
  if (!SplitPriceQuantity(rest, &price, &quantity, &tail) || !ParseQuantity(quantity, &q))
    return ShortReply(Fail(reason::kSyntax));
  auto it = state_.items.find(number);
  if (number == 0 || it == state_.items.end() || TrimRight(it->second.name).empty())
    return ShortReply(Fail(reason::kInvalid));
  if (!priced) p = it->second.price;
  const int group = it->second.taxGroup - '0';
  Reply r = SellLine(TrimRight(it->second.name), group, p, q, tail, number, data[0] == '-');
  // A priced sale sets the item's price (a sale, not a database change: the counter stays).
  if (r.result == 0 && priced && data[0] == '+') state_.items[number].price = p;
  return r;
}

// The department is sent as one character at position 37, of which the low seven bits count, with
// an optional letter behind the quantity for higher numbers.
Reply FiscalDevice::SellDepartment(std::string_view data) {
  if (data.size() < 40 || data[36] != ';' || data[38] != ';') return ShortReply(Fail(reason::kSyntax));
  uint32_t department = static_cast<uint8_t>(data[37]) & 0x7F;
  std::string_view price, quantity, tail;
  Cents p = 0;
  Milli q = 0;
  if (!SplitPriceQuantity(data.substr(39), &price, &quantity, &tail) || !ParseAmount(price, &p) ||
      !ParseQuantity(quantity, &q))
    return ShortReply(Fail(reason::kSyntax));
  if (tail.size() >= 2 && tail[0] == '&') {
    if (tail[1] < 'A' || tail[1] > 'H') return ShortReply(Fail(reason::kSyntax));
    // 'A' counts as 1, so each letter adds 256: character code 5 with "&B" is 5 + 2 * 256 = 517.
    department += static_cast<uint32_t>(tail[1] - '@') * 256;
    tail = tail.substr(2);
  }
  if (department == 0) return ShortReply(Fail(reason::kInvalid));
  std::string name = TrimRight(data.substr(0, 36));
  if (name.empty()) name = "DEPARTMENT " + std::to_string(department);
  // Departments are dealt out to the tax groups in turn: 1 uses group 0, 2 uses group 1, and after
  // the last group the count starts again.
  return SellLine(name, static_cast<int>((department - 1) % kTaxGroups), p, q, tail, 0, false);
}

// The common end of the three sale commands. Checks come first; then the receipt, the item record
// and the paper are updated in that order. Receipt totals and item figures change here at once,
// while the day registers wait for CloseFiscal.
Reply FiscalDevice::SellLine(const std::string& text, int group, Cents price, Milli quantity,
                             std::string_view adjustmentText, uint32_t item, bool isVoid) {
  Document& d = state_.document;
  if (d.kind != DocumentKind::kFiscal || d.paymentStarted) return ShortReply(Fail(reason::kIllegal));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  // A negative rate marks a group that ProgramVatRates switched off, and nothing can be sold in
  // it.
  if (group < 0 || group >= kTaxGroups || state_.vatRates[static_cast<size_t>(group)] < 0)
    return ShortReply(Fail(reason::kInvalid));
  Adjustment adj;
  if (quantity < 0 || quantity > kMaxQuantity || !ParseAdjustment(adjustmentText, &adj))
    return ShortReply(Fail(reason::kSyntax));
  // Quantities are in thousandths, so 150 cents times 2500 is 375000 / 1000 = 375 cents. The limit
  // is tested on the double, before rounding, because llround has no defined result for values
  // outside its range.
  const double exact = static_cast<double>(price) * static_cast<double>(quantity) / 1000.0;
  if (std::fabs(exact) > static_cast<double>(kMaxReceiptTotal)) return ShortReply(Fail(reason::kOverflow));
  Cents line = static_cast<Cents>(std::llround(exact));
  if (isVoid) line = -line;
  // This also catches lines that round to nothing: 1 cent times 0.400 is 0.4 and becomes 0.
  if (line == 0) return ShortReply(Fail(reason::kZero));
  Cents adjustment = 0;
  if (adj.present) {
    if (!adj.percent && (adj.value > kMaxReceiptTotal || adj.value < -kMaxReceiptTotal))
      return ShortReply(Fail(reason::kOverflow));
    // A correction carries the adjustment of the line it corrects and takes it back too.
    adjustment = adj.percent ? Percent(line, adj.value) : (line < 0 ? -adj.value : adj.value);
    // An adjustment may bring the line down to zero but not across it, so a discount cannot turn a
    // sale into a negative line, nor can the reverse happen to a correction.
    if ((line > 0 && line + adjustment < 0) || (line < 0 && line + adjustment > 0))
      return ShortReply(Fail(reason::kIllegal));
  }
  const Cents net = line + adjustment;
  const size_t g = static_cast<size_t>(group);
  // A correction can take out of a tax group only what this receipt has put into it; no group
  // total may become negative.
  if (net < 0 && d.groups[g] + net < 0) return ShortReply(Fail(reason::kNoVoid));
  // An item correction is also limited by quantity: after selling 2.000 of an item, voiding 3.000
  // of it is refused even if its tax group holds enough money from other items.
  if (isVoid && d.itemSales[item].second < quantity) return ShortReply(Fail(reason::kNoVoid));
  if (d.Total() + net > kMaxReceiptTotal) return ShortReply(Fail(reason::kOverflow));

  d.groups[g] += net;
  ++d.lines;
  if (net < 0) {
    ++d.voidCount;
    d.voids += -net;
  }
  // The adjustment as the sale itself had it; a correction takes it back.
  const Cents asked = line < 0 ? -adjustment : adjustment;
  const Cents sign = line < 0 ? -1 : 1;
  // A sale of 1000 with 5 % off has adjustment -50 and adds 50 to the discounts. Its correction
  // has line -1000 and adjustment +50; asked is again -50 and sign is -1, so 50 is taken off
  // again. The number of discounts is not reduced.
  if (asked < 0) {
    d.discountCount += sign > 0 ? 1 : 0;
    d.discounts += sign * -asked;
  } else if (asked > 0) {
    d.surchargeCount += sign > 0 ? 1 : 0;
    d.surcharges += sign * asked;
  }
  // The net amount and quantity go to both the receipt and the item record. The receipt's copy
  // limits later corrections and tells CancelFiscal how much to take back.
  if (item != 0) {
    const Milli q = isVoid ? -quantity : quantity;
    d.itemSales[item].first += net;
    d.itemSales[item].second += q;
    ItemRecord& rec = state_.items[item];
    rec.dayAmount += net;
    rec.dayQuantity += q;
    rec.totalAmount += net;
    rec.totalQuantity += q;
    ++rec.sales;
    ++d.itemLines;
    ++state_.dayItemSales;
  }

  const std::string letter(1, GroupLetter(group));
  // 1000 thousandths is a quantity of one, for which the multiplication line is left out.
  if (quantity != 1000) PrintLine("  " + Quantity(quantity) + " x " + Money(price));
  PrintTwoColumns(line < 0 ? "VOID " + text : text, Money(line) + " " + letter);
  if (adj.present) {
    std::string label = asked < 0 ? "  DISCOUNT" : "  SURCHARGE";
    if (adj.percent) label += " " + Money(adj.value) + "%";
    PrintTwoColumns(label, Money(adjustment) + " " + letter);
  }
  return ShortReply(0);
}

// Serves three uses: query the amount due, print a subtotal, or apply a discount or surcharge to
// the whole receipt. A leading '1' asks for printing, and the adjustment starts at the fourth
// character, as in "1;1,-05.00%".
Reply FiscalDevice::Subtotal(std::string_view data) {
  Document& d = state_.document;
  if (d.kind != DocumentKind::kFiscal) return ShortReply(Fail(reason::kIllegal));
  if (data.size() < 3 || data[1] != ';') return ShortReply(Fail(reason::kSyntax));
  const bool print = data[0] == '1';
  Adjustment adj;
  // A discount of exactly 100 % is allowed and brings the total to zero; anything beyond it is
  // refused.
  if (!ParseAdjustment(data.substr(3), &adj) || (adj.percent && adj.value < -10000))
    return ShortReply(Fail(reason::kSyntax));
  // A plain query puts nothing on paper, so it works even when the printer cannot print.
  if ((print || adj.present) && !CanPrint()) return ShortReply(Fail(reason::kNone));
  if (adj.present) {
    const Cents total = d.Total();
    if (d.paymentStarted) return ShortReply(Fail(reason::kIllegal));
    // The total is the divisor when the amount is spread below, so it must be above zero. That
    // also ensures at least one group has a positive amount to receive the rounding rest.
    if (total <= 0) return ShortReply(Fail(reason::kZero));
    if (!adj.percent && (adj.value > kMaxReceiptTotal || adj.value < -kMaxReceiptTotal))
      return ShortReply(Fail(reason::kOverflow));
    Cents amount = adj.percent ? Percent(total, adj.value) : adj.value;
    if (total + amount < 0) return ShortReply(Fail(reason::kIllegal));
    if (total + amount > kMaxReceiptTotal) return ShortReply(Fail(reason::kOverflow));
    // Spread over the tax groups in proportion to their amounts; the rounding rest goes
    // to the last group that has an amount.
    Cents spread = 0;
    int last = 0;
    std::array<Cents, kTaxGroups> parts{};
    for (int g = 0; g < kTaxGroups; ++g) {
      const Cents base = d.groups[static_cast<size_t>(g)];
      if (base <= 0) continue;
      parts[static_cast<size_t>(g)] = static_cast<Cents>(
          std::llround(static_cast<double>(amount) * static_cast<double>(base) / static_cast<double>(total)));
      spread += parts[static_cast<size_t>(g)];
      last = g;
    }
    // Three groups of 100 with a surcharge of 100 get 33 each, 99 in all; the missing cent goes to
    // the last group, making it 34. The parts then add up to the amount printed and recorded.
    parts[static_cast<size_t>(last)] += amount - spread;
    for (int g = 0; g < kTaxGroups; ++g) d.groups[static_cast<size_t>(g)] += parts[static_cast<size_t>(g)];
    PrintTwoColumns("SUBTOTAL", Money(total));
    std::string label = amount < 0 ? "DISCOUNT" : "SURCHARGE";
    if (adj.percent) label += " " + Money(adj.value) + "%";
    PrintTwoColumns(label, Money(amount));
    if (amount < 0) {
      ++d.discountCount;
      d.discounts += -amount;
    } else if (amount > 0) {
      ++d.surchargeCount;
      d.surcharges += amount;
    }
    d.subtotalPrinted = true;
  } else if (print) {
    PrintTwoColumns("SUBTOTAL", Money(d.Total()));
    d.subtotalPrinted = true;
  }
  Reply r;
  r.kind = Reply::Kind::kData;
  // The amount due is returned in every successful case, after any adjustment has been applied.
  r.data = Money(d.Due());
  return r;
}

// Takes a payment type, an unused second field, an amount and an optional change type. The amount
// "-" cancels all payments and a single double quote pays exactly what is due. The first payment
// closes the receipt to further item lines.
Reply FiscalDevice::Pay(std::string_view data) {
  Document& d = state_.document;
  if (d.kind != DocumentKind::kFiscal) return ShortReply(Fail(reason::kIllegal));
  const auto f = SplitFields(data);
  uint32_t type = 0, changeType = 0;
  if (f.size() < 3 || f.size() > 4 || !ParseUnsigned(f[0], &type) || f[2].empty() ||
      (f.size() == 4 && !ParseUnsigned(f[3], &changeType)))
    return ShortReply(Fail(reason::kSyntax));
  if (type >= kPaymentTypes || changeType > 2) return ShortReply(Fail(reason::kInvalid));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  if (f[2] == "-") {
    if (!d.paymentStarted) return ShortReply(Fail(reason::kIllegal));
    // Cancelling drops every payment, not just the last one. With paymentStarted cleared, SellLine
    // and CancelFiscal accept the receipt again.
    d.payments.clear();
    d.paymentStarted = false;
    d.change = 0;
    PrintLine("PAYMENTS CANCELLED");
    return ShortReply(0);
  }
  if (d.FullyPaid()) return ShortReply(Fail(reason::kIllegal));
  const Cents due = d.Due();
  Cents amount = 0;
  if (f[2] == "\"") {
    amount = due;
  } else if (!ParseAmount(f[2], &amount) || amount < 0) {
    return ShortReply(Fail(reason::kSyntax));
  }
  if (amount > kMaxReceiptTotal) return ShortReply(Fail(reason::kOverflow));
  // A payment of zero passes only when nothing is due, as on a receipt discounted to a total of
  // zero.
  if (amount == 0 && due > 0) return ShortReply(Fail(reason::kIllegal));
  // Only cash gives change; other payment types pay at most what is due.
  if (type != 0 && amount > due) return ShortReply(Fail(reason::kIllegal));
  // The dashed rule is left out if a subtotal has been printed. The rule and the total appear only
  // ahead of the first payment.
  if (!d.paymentStarted && !d.subtotalPrinted) PrintLine(std::string(static_cast<size_t>(Columns()), '-'));
  if (!d.paymentStarted) PrintTwoColumns("TOTAL", Money(d.Total()));
  d.paymentStarted = true;
  d.payments.push_back(Payment{static_cast<int>(type), amount});
  PrintTwoColumns(state_.paymentNames[type], Money(amount));
  if (d.FullyPaid()) {
    // With a total of 750, a cash payment of 1000 leaves 250 in change. CloseFiscal needs this
    // figure later to book only the cash that stays.
    d.change = d.Paid() - d.Total();
    if (d.change > 0) {
      if (changeType == 2) {
        // The payment is still booked in the main currency; only the printed change is converted.
        // 250 cents at a rate of 2 print as 1.25.
        PrintTwoColumns("CHANGE (2nd currency)",
                        FormatText("%.2f", static_cast<double>(d.change) / 100.0 / state_.exchangeRate));
      } else {
        PrintTwoColumns("CHANGE", Money(d.change));
      }
    }
  }
  return ShortReply(0);
}

// A positive amount puts cash in and a negative one takes it out. The password is checked before
// the amount limits and the printer state, so a wrong one is reported first.
Reply FiscalDevice::CashInOut(std::string_view data) {
  if (state_.document.kind == DocumentKind::kFiscal) return ShortReply(Fail(reason::kIllegal));
  const auto f = SplitFields(data);
  uint32_t op = 0, currency = 0;
  Cents amount = 0;
  if (f.size() < 4 || !ParseUnsigned(f[0], &op) || op < 1 || op > 9 || !ParseUnsigned(f[2], &currency) ||
      currency > 9 || !ParseAmount(f[3], &amount))
    return ShortReply(Fail(reason::kSyntax));
  if (!PasswordOk(static_cast<int>(op), f[1], 4)) return ShortReply(FailAs(pstate::kWrongPassword, reason::kIllegal));
  if (amount == 0) return ShortReply(Fail(reason::kZero));
  // Both the single amount and the resulting drawer balance are limited, in each direction. The
  // balance may go below zero.
  if (amount > kMaxReceiptTotal || amount < -kMaxReceiptTotal ||
      state_.cashInDrawer + amount > kMaxDrawer || state_.cashInDrawer + amount < -kMaxDrawer)
    return ShortReply(Fail(reason::kOverflow));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  // Inside an open non-fiscal document the lines simply join it. Otherwise the command opens its
  // own document with a new receipt number and closes it at the end.
  const bool own = state_.document.kind == DocumentKind::kNone;
  if (own) {
    state_.receiptAwaitingEnd = false;
    state_.document = Document{};
    state_.document.kind = DocumentKind::kNonFiscal;
    state_.document.number = ++state_.receiptNumber;
    state_.document.operatorNumber = static_cast<int>(op);
    PrintHeader();
  }
  std::string text;
  // A leading '@' is dropped and not printed.
  if (f.size() >= 5 && !f[4].empty()) text = TrimRight(f[4].substr(f[4][0] == '@' ? 1 : 0));
  if (!text.empty()) PrintLine(text);
  PrintTwoColumns(amount > 0 ? "CASH IN" : "CASH OUT", Money(amount < 0 ? -amount : amount));
  if (currency != 0) PrintLine("  currency " + std::to_string(currency));
  state_.cashInDrawer += amount;
  // Both day registers hold positive sums, so a withdrawal is added with its sign reversed.
  if (amount > 0) state_.day.cashIn += amount; else state_.day.cashOut += -amount;
  PrintTwoColumns("IN DRAWER", Money(state_.cashInDrawer));
  if (own) return CloseNonFiscal();
  return ShortReply(0);
}

Reply FiscalDevice::PrintText(std::string_view data) {
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  PrintLine(TrimRight(data));
  return ShortReply(0);
}

void FiscalDevice::PrintVatBreakdown() {
  const Document& d = state_.document;
  for (int g = 0; g < kTaxGroups; ++g) {
    const Cents amount = d.groups[static_cast<size_t>(g)];
    const int32_t rate = state_.vatRates[static_cast<size_t>(g)];
    if (amount == 0 || rate < 0) continue;
    // Prices include VAT, so the tax is extracted from the amount and not added to it: 1200 cents
    // at 20 % (2000) is 1200 * 2000 / 12000 = 200.
    const Cents vat = static_cast<Cents>(
        std::llround(static_cast<double>(amount) * rate / (10000.0 + static_cast<double>(rate))));
    PrintTwoColumns(FormatText("VAT %c %.2f%% of %s", GroupLetter(g), rate / 100.0, Money(amount).c_str()),
                    Money(vat));
  }
}

// Prints the end of the receipt, then moves its figures into the day, drawer and operator
// registers. Until this point the day registers know nothing of the receipt, so a cancelled one
// needs no reversal there. A refund goes to its own group totals and reverses the sign of
// payments, drawer and operator sales.
Reply FiscalDevice::CloseFiscal() {
  Document& d = state_.document;
  if (d.kind != DocumentKind::kFiscal) return ShortReply(Fail(reason::kIllegal));
  if (!d.FullyPaid()) return ShortReply(Fail(reason::kInsufficient));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  if (d.printVat || d.detailed) PrintVatBreakdown();
  PrintFooter();
  PrintDocumentEnd(d.invoice ? (d.refund ? "CREDIT NOTE" : "FISCAL INVOICE")
                             : (d.refund ? "FISCAL REFUND RECEIPT" : "FISCAL RECEIPT"));
  DayRegisters& day = state_.day;
  for (size_t g = 0; g < kTaxGroups; ++g) (d.refund ? day.refunds : day.sales)[g] += d.groups[g];
  // Change leaves the drawer again: a total of 750 paid with 1000 in cash is -250 + 1000 = 750.
  // Other payment types do not affect the drawer.
  Cents cash = -d.change;
  for (const Payment& p : d.payments) {
    day.payments[static_cast<size_t>(p.type)] += d.refund ? -p.amount : p.amount;
    if (p.type == 0) cash += p.amount;
  }
  // The payments were added in full above, so the change comes off the cash register here; type 0
  // is the only one that can give change.
  day.payments[0] -= d.refund ? -d.change : d.change;
  state_.cashInDrawer += d.refund ? -cash : cash;
  ++day.fiscalReceipts;
  day.discountCount += d.discountCount;
  day.discounts += d.discounts;
  day.surchargeCount += d.surchargeCount;
  day.surcharges += d.surcharges;
  day.voidCount += d.voidCount;
  day.voids += d.voids;
  Operator& op = state_.operators[static_cast<size_t>(d.operatorNumber - 1)];
  op.sales += d.refund ? -d.Total() : d.Total();
  ++op.receipts;
  state_.lastReceipt = d.printed;
  state_.lastReceiptNumber = d.number;
  state_.lastReceiptTotal = d.Total();
  state_.lastReceiptPayments = static_cast<int>(d.payments.size());
  state_.duplicatePrinted = false;
  // d refers to this same object, so everything needed from the receipt must be copied before the
  // reset.
  state_.document = Document{};
  // The paper is either cut at once or left uncut so that more text can follow; in the second case
  // EndOfReceipt does the cutting.
  if (state_.parameters.options[2]) Cut(); else state_.receiptAwaitingEnd = true;
  return ShortReply(0);
}

// Possible only before payment starts; after that the host must first cancel the payments through
// Pay.
Reply FiscalDevice::CancelFiscal() {
  Document& d = state_.document;
  if (d.kind != DocumentKind::kFiscal || d.paymentStarted) return ShortReply(Fail(reason::kIllegal));
  // SellLine booked each item line at once, so the net amounts and quantities collected on the
  // receipt are subtracted again. Corrections are already included in them.
  for (const auto& [number, sale] : d.itemSales) {
    ItemRecord& rec = state_.items[number];
    rec.dayAmount -= sale.first;
    rec.dayQuantity -= sale.second;
    rec.totalAmount -= sale.first;
    rec.totalQuantity -= sale.second;
  }
  // Limited to the current count, so the subtraction cannot go below zero.
  state_.dayItemSales -= std::min(state_.dayItemSales, d.itemLines);
  PrintLine(std::string(static_cast<size_t>(Columns()), '-'));
  PrintCentered("RECEIPT CANCELLED");
  PrintDocumentEnd("NON-FISCAL");
  state_.document = Document{};
  Cut();
  return ShortReply(0);
}

// Cuts once for a closed receipt that is still waiting and otherwise does nothing but succeed, so
// a host may send it more than once.
Reply FiscalDevice::EndOfReceipt() {
  if (state_.receiptAwaitingEnd) {
    state_.receiptAwaitingEnd = false;
    Cut();
  }
  return ShortReply(0);
}

}  // namespace fptr::sim
