// Programming commands: clock, header and footer lines, operators, items, VAT rates,
// device parameters, clients, logos.
#include <cstdio>

#include "platform/text_format.h"
#include "simulator/fiscal_device.h"

namespace fptr::sim {

namespace {
// Reads exactly two ASCII digits at the given offset and leaves value untouched on failure. The
// size test comes first, so an offset near the end of the text is refused before any character is
// read.
bool TwoDigits(std::string_view text, size_t at, int* value) {
  if (text.size() < at + 2 || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9')
    return false;
  *value = (text[at] - '0') * 10 + (text[at + 1] - '0');
  return true;
}

// The month must already be 1 to 12, because it indexes the table directly. SetDateTime ensures
// this by testing the month earlier in the same short-circuit condition.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}
}  // namespace

Reply FiscalDevice::SetDateTime(std::string_view data) {
  // DD-MM-YY HH:MM:SS
  DateTime t;
  // The layout is fixed at 17 characters, so "29-02-24 08:30:00" has its separators at 2, 5, 8, 11
  // and 14 and its digit pairs at 0, 3, 6, 9, 12 and 15. Any other shape is a syntax error, while
  // a well-formed but impossible date is reported as invalid further down.
  if (data.size() != 17 || data[2] != '-' || data[5] != '-' || data[8] != ' ' || data[11] != ':' || data[14] != ':' ||
      !TwoDigits(data, 0, &t.day) || !TwoDigits(data, 3, &t.month) || !TwoDigits(data, 6, &t.year) ||
      !TwoDigits(data, 9, &t.hour) || !TwoDigits(data, 12, &t.minute) || !TwoDigits(data, 15, &t.second))
    return ShortReply(Fail(reason::kSyntax));
  // The century has to be added before the day is checked, since the leap-year rule works on the
  // full year: 24 becomes 2024, which makes 29 February acceptable.
  t.year += 2000;
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59)
    return ShortReply(Fail(reason::kInvalid));
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  // The clock never goes back before the last fiscal record.
  if (!state_.fiscalMemory.empty() && ToSeconds(t) < ToSeconds(state_.fiscalMemory.back().date))
    return ShortReply(FailAs(pstate::kBadClock, reason::kIllegal));
  // The host's time is kept as a shift of the clock, not as an absolute value. Setting the clock
  // from 10:00:00 to 10:05:00 adds 300 seconds to whatever offset earlier settings left.
  state_.clockOffset += ToSeconds(t) - ToSeconds(Now(now_));
  return ShortReply(0);
}

// Takes one index character, a semicolon and the text. Every check precedes the store, so a
// refused command leaves the old line in place.
Reply FiscalDevice::ProgramLine(std::string_view data) {
  if (data.size() < 2 || data[1] != ';') return ShortReply(Fail(reason::kSyntax));
  // Plain subtraction lets the index run past nine through the characters that follow '9' in
  // ASCII: ':' gives 10 and ';' gives 11. '0' gives 0, which the range check refuses.
  const int index = static_cast<uint8_t>(data[0]) - '0';
  // The option limits what the host may program, and the size test keeps the index inside the
  // container even if the option is set larger.
  if (index < 1 || index > options_.programmableLines || index >= static_cast<int>(state_.lines.size()))
    return ShortReply(Fail(reason::kInvalid));
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  const std::string_view text = data.substr(2);
  // Up to two full print widths are accepted. The limit applies to the text as sent, before
  // trailing blanks are trimmed.
  if (text.size() > static_cast<size_t>(2 * Columns())) return ShortReply(Fail(reason::kOverflow));
  state_.lines[static_cast<size_t>(index)] = TrimRight(text);
  return ShortReply(0);
}

// The operator is a single digit from 1 to 9, stored at index op - 1. Without a second semicolon
// only the name changes and the password stays as it was.
Reply FiscalDevice::ProgramOperator(std::string_view data) {
  // d;name(20);pass(4)
  uint32_t op = 0;
  if (data.size() < 3 || data[1] != ';' || !ParseUnsigned(data.substr(0, 1), &op) || op < 1)
    return ShortReply(Fail(reason::kSyntax));
  const size_t at = data.find(';', 2);
  const std::string_view name = at == std::string_view::npos ? data.substr(2) : data.substr(2, at - 2);
  const std::string_view password = at == std::string_view::npos ? std::string_view() : data.substr(at + 1);
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  Operator& o = state_.operators[op - 1];
  o.name = TrimRight(name.substr(0, 20));
  if (at != std::string_view::npos) {
    const std::string p = TrimRight(password.substr(0, 4));
    if (p.empty()) return ShortReply(Fail(reason::kSyntax));
    // A newly programmed password is kept as plain text, so the salt and hash of the previous one
    // are cleared with it; otherwise they would still describe the old password.
    o.password = p;
    o.passwordSalt.clear();
    o.passwordHash.clear();
  }
  return ShortReply(0);
}

// One command serves four purposes, chosen by the item number and the VAT character: erase the
// database, set the stock, set the bar code, or create, change and delete an item. All fields are
// cut out first, then the special cases return early and the ordinary update comes last.
Reply FiscalDevice::ProgramItem(std::string_view data) {
  // NNNNN;name(20);price;T;S[;UU[;cont(12)[;x]]]
  uint32_t number = 0;
  if (data.size() < 27 || data[5] != ';' || data[26] != ';' || !ParseUnsigned(data.substr(0, 5), &number))
    return ShortReply(Fail(reason::kSyntax));
  const std::string_view nameField = data.substr(6, 20);
  std::string_view rest = data.substr(27);
  const size_t a = rest.find(';');
  // For a rest of "1.50;1;A" the semicolon is at 4, the VAT character at 5 and the subgroup at 7,
  // so at least a + 4 = 8 characters are needed before those positions may be read.
  if (a == std::string_view::npos || rest.size() < a + 4 || rest[a + 2] != ';') return ShortReply(Fail(reason::kSyntax));
  Cents price = 0;
  if (!ParseAmount(rest.substr(0, a), &price)) return ShortReply(Fail(reason::kSyntax));
  const char tax = rest[a + 1];
  const int subgroup = static_cast<uint8_t>(rest[a + 3]) & 0x7F;
  rest = rest.substr(a + 4);
  std::string unit = "  ", continuation, last;
  // The optional fields are nested: each can appear only if the one before it is there. An absent
  // unit becomes two blanks.
  if (!rest.empty()) {
    if (rest[0] != ';' || rest.size() < 3) return ShortReply(Fail(reason::kSyntax));
    unit = std::string(rest.substr(1, 2));
    rest = rest.substr(3);
    if (!rest.empty()) {
      if (rest[0] != ';') return ShortReply(Fail(reason::kSyntax));
      // The continuation is taken by width, not by separator, so a semicolon within its twelve
      // characters belongs to the text. A last field can follow only after all twelve are filled.
      continuation = std::string(rest.substr(1, 12));
      rest = rest.size() > 13 ? rest.substr(13) : std::string_view();
      if (!rest.empty()) {
        if (rest[0] != ';') return ShortReply(Fail(reason::kSyntax));
        last = std::string(rest.substr(1));
      }
    }
  }

  if (number == 0) {
    // Erasing the whole database: item 0, VAT character '$', the erase name.
    if (tax != '$' || TrimRight(nameField) != options_.itemEraseName) return ShortReply(Fail(reason::kInvalid));
    if (state_.document.kind == DocumentKind::kFiscal || state_.dayItemSales > 0)
      return ShortReply(Fail(reason::kUncommitted));
    state_.items.clear();
    state_.itemChangeCounter = 0;
    PrintCentered("ITEM DATABASE ERASED");
    return ShortReply(0);
  }
  auto it = state_.items.find(number);
  // '#' takes the stock from the last field and '&' takes the bar code from the name field. Both
  // need an existing item, and both return before the sold-item check and the change counter, so
  // they work during a sales day and do not count as database changes.
  if (tax == '#' || tax == '&') {
    if (it == state_.items.end()) return ShortReply(Fail(reason::kInvalid));
    if (tax == '#') {
      Milli stock = 0;
      if (!ParseQuantity(last, &stock)) return ShortReply(Fail(reason::kSyntax));
      it->second.stock = stock;
    } else {
      it->second.barcode = TrimRight(nameField);
    }
    return ShortReply(0);
  }
  if (tax < '0' || tax > '9') return ShortReply(Fail(reason::kSyntax));
  if (tax - '0' >= kTaxGroups) return ShortReply(Fail(reason::kInvalid));
  // The open receipt is checked as well as the day figures, because a sale and its full correction
  // bring both figures back to zero while the receipt still refers to the item.
  if (it != state_.items.end() &&
      (it->second.dayQuantity != 0 || it->second.dayAmount != 0 || state_.document.itemSales.count(number)))
    return ShortReply(Fail(reason::kUncommitted));  // sold since the last Z report
  int flag = 0;
  if (!last.empty()) {
    uint32_t value = 0;
    if (!ParseUnsigned(last, &value)) return ShortReply(Fail(reason::kSyntax));
    // Only the last decimal digit is kept, so 27 is stored as 7. ReadItem has a single position
    // for it.
    flag = static_cast<int>(value % 10);
  }
  // The name field keeps its padding here, so the continuation starts at character 20, which is
  // where ReadItem splits the name again.
  const std::string name = TrimRight(std::string(nameField) + continuation);
  // An empty name with a zero price is the delete request. Deleting a number that does not exist
  // succeeds too, and it still advances the change counter.
  if (name.empty() && price == 0) {
    state_.items.erase(number);
  } else {
    ItemRecord& item = state_.items[number];
    // A different name is treated as a different article, so the running totals start again. A
    // change of price or VAT group alone keeps them.
    if (item.name != name) {
      item.totalAmount = 0;
      item.totalQuantity = 0;
      item.sales = 0;
    }
    item.name = name;
    item.price = price;
    item.taxGroup = tax;
    item.subgroup = subgroup;
    item.unit = unit;
    item.flag = flag;
    item.changed = Now(now_);
  }
  // The counter is 16 bits wide and wraps from 65535 to 0, which keeps it within the five digits
  // that ReadDeviceInformation prints.
  state_.itemChangeCounter = static_cast<uint16_t>(state_.itemChangeCounter + 1);
  return ShortReply(0);
}

// Expects the access code followed by one rate for each tax group. The code is compared before the
// document and day state, so a wrong code is reported first.
Reply FiscalDevice::ProgramVatRates(std::string_view data) {
  const auto f = SplitFields(data);
  if (f.size() != 1 + kTaxGroups) return ShortReply(Fail(reason::kSyntax));
  if (TrimRight(f[0]) != options_.vatAccessCode) return ShortReply(FailAs(pstate::kWrongPassword, reason::kIllegal));
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  // Rates change only between days, so the totals of one day are never a mixture of two rates for
  // the same group.
  if (state_.dayOpen) return ShortReply(Fail(reason::kUncommitted));
  // The rates are collected in a local array and stored together, so one bad field leaves all the
  // old rates in force.
  std::array<int32_t, kTaxGroups> rates{};
  for (size_t g = 0; g < kTaxGroups; ++g) {
    std::string_view t = f[g + 1];
    // The percent sign is optional. "20.00%" and "20.00" both become 2000, since rates are held in
    // hundredths of a percent.
    if (!t.empty() && t.back() == '%') t.remove_suffix(1);
    Cents rate = 0;
    if (!ParseAmount(t, &rate)) return ShortReply(Fail(reason::kSyntax));
    // -1 % switches the group off; otherwise 0 to 99.99 %.
    if (rate != -100 && (rate < 0 || rate >= 10000)) return ShortReply(Fail(reason::kInvalid));
    rates[g] = static_cast<int32_t>(rate);
  }
  state_.vatRates = rates;
  PrintCentered("VAT RATES");
  for (size_t g = 0; g < kTaxGroups; ++g) {
    if (rates[g] < 0) PrintLine(FormatText("%c  not in use", static_cast<char>('A' + g)));
    else PrintLine(FormatText("%c  %.2f%%", static_cast<char>('A' + g), rates[g] / 100.0));
  }
  Cut();
  return ShortReply(0);
}

Reply FiscalDevice::ProgramParameters(std::string_view data) {
  const auto f = SplitFields(data);
  uint32_t pos = 0;
  if (f.size() < 5 || f.size() > 10 || f[0].size() != 4 || !ParseUnsigned(f[0], &pos))
    return ShortReply(Fail(reason::kSyntax));
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  // The options are changed in a copy, so a bad field leaves the stored parameters as they were.
  // Options the host does not send keep their values: five fields set the POS number and the first
  // four options only.
  std::array<int, 9> options = state_.parameters.options;
  for (size_t i = 1; i < f.size(); ++i) {
    uint32_t v = 0;
    if (!ParseUnsigned(f[i], &v) || v > 1) return ShortReply(Fail(reason::kSyntax));
    options[i - 1] = static_cast<int>(v);
  }
  state_.parameters.posNumber = pos;
  state_.parameters.options = options;
  return ShortReply(0);
}

// 'R' reads a client and 'P' programs one; both continue with a semicolon and a four-digit number,
// as in "R;0012".
Reply FiscalDevice::Client(std::string_view data) {
  if (data.size() < 6 || data[1] != ';' || (data[0] != 'R' && data[0] != 'P')) return ShortReply(Fail(reason::kSyntax));
  uint32_t number = 0;
  if (!ParseUnsigned(data.substr(2, 4), &number)) return ShortReply(Fail(reason::kSyntax));
  if (number < 1 || number > kClientSlots) return ShortReply(Fail(reason::kInvalid));
  static const size_t kWidths[5] = {13, 18, 18, 18, 18};
  if (data[0] == 'R') {
    if (data.size() != 6) return ShortReply(Fail(reason::kSyntax));
    auto it = state_.clients.find(number);
    char head[8];
    std::snprintf(head, sizeof head, "%04u", number);
    std::string answer = head;
    // An unknown client is answered with blank fields of the normal widths, not with an error, so
    // the reply always has the same layout.
    for (size_t i = 0; i < 5; ++i)
      answer.append(";").append(PadRight(it == state_.clients.end() ? std::string() : it->second.texts[i], kWidths[i]));
    Reply r;
    r.kind = Reply::Kind::kData;
    r.data = answer;
    return r;
  }
  if (data.size() < 7 || data[6] != ';') return ShortReply(Fail(reason::kSyntax));
  // The five texts; the last one takes whatever follows.
  std::vector<std::string_view> f = SplitFields(data.substr(7));
  if (f.size() < 5) return ShortReply(Fail(reason::kSyntax));
  ClientRecord record;
  bool empty = true;
  for (size_t i = 0; i < 5; ++i) {
    record.texts[i] = TrimRight(f[i].substr(0, kWidths[i]));
    empty = empty && record.texts[i].empty();
  }
  // Programming five blank texts is how a client is deleted. This keeps blank records out of the
  // map, whose highest key ReadDeviceInformation reports.
  if (empty) state_.clients.erase(number);
  else state_.clients[number] = record;
  return ShortReply(0);
}

uint8_t FiscalDevice::LoadLogo(int index, const std::vector<uint8_t>& bitmap) {
  if (index < 0 || index > 9) return Fail(reason::kInvalid);
  if (state_.document.kind != DocumentKind::kNone) return Fail(reason::kIllegal);
  // Only the size of the bitmap is kept; its contents are not stored. An empty bitmap records a
  // size of zero.
  state_.logoSizes[static_cast<size_t>(index)] = static_cast<uint32_t>(bitmap.size());
  return 0;
}

}  // namespace fptr::sim
