/*
 * Executes one command at a time for the virtual fiscal printer and builds the status bytes,
 * printed lines and refusal codes around it. Execute stores the command's time in now_, reports a
 * pending power-down, then hands the data to the handler for the code; handlers answer with a
 * Reply. Refusals combine a reason with the printer state that StateNibble derives from sensors,
 * document, storage and clock. Printed text passes through PrintLine, which keeps paper, document
 * copy and journal in step. The text helpers turn wire fields into scaled integers and back.
 */
#include "simulator/fiscal_device.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>

#include "platform/calendar.h"
#include "platform/clock.h"
#include "platform/text_format.h"
#include "simulator/sha256.h"

namespace fptr::sim {

// ---- calendar

int64_t ToSeconds(const DateTime& t) {
  return LocalTimeToMs(LocalTime{t.year, t.month, t.day, t.hour, t.minute, t.second, 0}) / 1000;
}

DateTime FromSeconds(int64_t seconds) {
  const LocalTime local = MsToLocalTime(seconds * 1000);
  DateTime t;
  t.year = local.year;
  t.month = local.month;
  t.day = local.day;
  t.hour = local.hour;
  t.minute = local.minute;
  t.second = local.second;
  return t;
}

// Slot i holds operator i + 1, and every operator starts with the same password. Index 0 of the
// lines stays empty because header and footer lines count from 1.
DeviceState FactoryState(const std::string& factoryPassword) {
  DeviceState s;
  for (int i = 0; i < kOperators; ++i) {
    s.operators[static_cast<size_t>(i)].name = "Operator " + std::to_string(i + 1);
    s.operators[static_cast<size_t>(i)].password = factoryPassword;
  }
  s.lines[1] = "VIRTUAL STORE";
  s.lines[2] = "1 Example Street";
  s.lines[3] = "VAT No. 000000000";
  s.lines[8] = "THANK YOU";
  return s;
}

// ---- text helpers

std::vector<std::string_view> SplitFields(std::string_view data, char separator) {
  // The fields are views into data, so they must not outlive it. There is always at least one:
  // empty input gives one empty field, and "a;;b;" gives "a", "", "b" and "".
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = data.find(separator, start);
    if (at == std::string_view::npos) {
      fields.push_back(data.substr(start));
      return fields;
    }
    fields.push_back(data.substr(start, at - start));
    start = at + 1;
  }
}

namespace {
// Reads a decimal and rounds it to whole units of 1/scale: "2.5" becomes 250 as an amount and 2500
// as a quantity. On failure *out keeps its old value.
bool ParseScaled(std::string_view text, int64_t scale, int64_t* out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars does not accept a leading plus, so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  // The whole field is the number, with '.' as the decimal point in every locale.
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters make the whole field invalid. from_chars also accepts "inf" and "nan",
  // hence the finite check. The limit of 1e15 keeps the scaled value at 1e18 or less, which fits
  // in an int64_t; llround has no defined result beyond that range.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || std::fabs(value) > 1e15)
    return false;
  *out = std::llround(value * static_cast<double>(scale));
  return true;
}
}  // namespace

bool ParseAmount(std::string_view text, Cents* cents) { return ParseScaled(text, 100, cents); }
bool ParseQuantity(std::string_view text, Milli* milli) { return ParseScaled(text, 1000, milli); }

bool ParseUnsigned(std::string_view text, uint32_t* value) {
  // Nine digits reach 999999999 at most, so the sum below cannot overflow 32 bits. Signs and
  // blanks are refused too.
  if (text.empty() || text.size() > 9) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  *value = v;
  return true;
}

std::string Fixed(Cents value, int width, int decimals) {
  // Three decimals mean thousandths; any other count divides by 100. The width includes point and
  // sign, so Fixed(1250, 10, 2) gives "0000012.50".
  const double scale = decimals == 3 ? 1000.0 : 100.0;
  return FormatText("%0*.*f", width, decimals, static_cast<double>(value) / scale);
}

std::string Money(Cents cents) { return Fixed(cents, 1, 2); }
std::string Quantity(Milli milli) { return Fixed(milli, 1, 3); }

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(0, end));
}

std::string PadRight(std::string_view text, size_t width) {
  // substr cuts text that is too long and resize fills text that is too short, so the result has
  // exactly width characters.
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::string FormatDate(const DateTime& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", t.day, t.month, t.year);
  return buffer;
}

std::string FormatDateTime(const DateTime& t) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                t.second);
  return buffer;
}

// ---- the device

FiscalDevice::FiscalDevice(const ModelOptions& options, PaperRoll& paper)
    : options_(options), paper_(paper), state_(FactoryState(options.factoryPassword)) {}

// Not const, because without a configured clock the first call fixes the start: if that call comes
// at 5000 ms, one at 7500 ms reads startTime + 2 seconds. Later times must not lie before that
// first one, as the difference is unsigned.
DateTime FiscalDevice::Now(uint64_t nowMs) {
  int64_t base = 0;
  if (options_.clock) {
    const LocalTime local = options_.clock->Local();
    base = ToSeconds(DateTime{local.year, local.month, local.day, local.hour, local.minute, local.second});
  } else {
    if (!clockStarted_) {
      clockStarted_ = true;
      clockStartMs_ = nowMs;
    }
    base = options_.startTime + static_cast<int64_t>((nowMs - clockStartMs_) / 1000);
  }
  return FromSeconds(base + state_.clockOffset);
}

// The first matching condition wins, so the order is the priority: an open cover or missing paper
// hides an open document, and an open document hides full storage or an overlong day.
uint8_t FiscalDevice::StateNibble(uint64_t nowMs) {
  if (!CanPrint()) return pstate::kPaperOut;
  const Document& d = state_.document;
  if (d.kind == DocumentKind::kNonFiscal) return pstate::kNonFiscalOpen;
  if (d.kind == DocumentKind::kFiscal) {
    // Must come before the paymentStarted test, which is also true for a fully paid receipt.
    if (d.FullyPaid()) return pstate::kPaid;
    if (d.paymentStarted) return pstate::kRemainder;
    return pstate::kFiscalOpen;
  }
  if (state_.journal.size() >= options_.journalCapacityLines) return pstate::kJournalFull;
  if (state_.fiscalMemory.size() >= options_.fiscalMemoryBlocks) return pstate::kFiscalMemoryFull;
  // Exactly 86400 seconds is still accepted; the state changes one second later.
  if (state_.dayOpen && ToSeconds(Now(nowMs)) - state_.dayOpenedAt > 24 * 3600) return pstate::kDayTooLong;
  return pstate::kOk;
}

bool FiscalDevice::PasswordOk(int op, std::string_view password, size_t prefix) const {
  // Keeps op - 1 inside the operator array.
  if (op < 1 || op > kOperators) return false;
  const Operator& o = state_.operators[static_cast<size_t>(op - 1)];
  if (o.password.empty() && !o.passwordHash.empty())
    return Sha256Hex(o.passwordSalt + TrimRight(password)) == o.passwordHash;
  // The programmed password is cut before its blanks are trimmed: with prefix 4, "12345678" is
  // compared as "1234".
  return TrimRight(password) == TrimRight(std::string_view(o.password).substr(0, prefix));
}

std::vector<uint8_t> FiscalDevice::StatusBytes(uint64_t nowMs) {
  const Document& d = state_.document;
  // Bit 7 is set in all six bytes from the start, and conditions only add bits. The last byte
  // stays 0x80.
  std::vector<uint8_t> s(6, 0x80);
  if (sensors_.coverOpen) s[0] |= 0x20;
  if (powerDown_) s[0] |= 0x08;
  if (sensors_.paperOut) s[1] |= 0x01;
  if (sensors_.nearEnd) s[1] |= 0x02;
  if (sensors_.journalOut) s[1] |= 0x04;
  if (state_.dayOpen) s[1] |= 0x08;
  if (state_.dayItemSales > 0) s[1] |= 0x10;
  // Warns from 1000 lines before the journal is full. Adding to the size, rather than subtracting
  // from the capacity, avoids unsigned wrap-around with a small capacity; the 50-block warning
  // below works the same way.
  if (state_.journal.size() + 1000 >= options_.journalCapacityLines) s[1] |= 0x20;
  if (d.kind == DocumentKind::kNonFiscal) s[2] |= 0x01;
  if (d.kind == DocumentKind::kFiscal) {
    s[2] |= 0x02;
    // Part-paid and fully paid exclude each other: with a total of 1000 cents, a payment of 600
    // gives 0x86 and one of 1000 gives 0x8A, if neither invoice nor refund is set.
    if (d.paymentStarted && !d.FullyPaid()) s[2] |= 0x04;
    if (d.FullyPaid()) s[2] |= 0x08;
    if (d.invoice) s[2] |= 0x10;
    if (d.refund) s[2] |= 0x20;
  }
  if (state_.fiscalMemory.size() >= options_.fiscalMemoryBlocks) s[3] |= 0x01;
  if (state_.fiscalMemory.size() + 50 >= options_.fiscalMemoryBlocks) s[3] |= 0x02;
  if (state_.journal.size() >= options_.journalCapacityLines) s[3] |= 0x04;
  if (state_.dayOpen && ToSeconds(Now(nowMs)) - state_.dayOpenedAt > 24 * 3600) s[3] |= 0x08;
  if (options_.autoStatus) s[4] |= 0x01;
  return s;
}

std::array<uint8_t, 4> FiscalDevice::ExtendedStatus() const {
  // The bit layout differs from StatusBytes: paper out is 0x08 here but 0x01 there, so the masks
  // are not interchangeable. The second byte starts without bit 7, which here means automatic
  // status is on.
  std::array<uint8_t, 4> s{0x80, 0x40, 0x80, 0x80};
  if (sensors_.coverOpen) s[0] |= 0x20;
  if (powerDown_) s[0] |= 0x01;
  if (options_.autoStatus) s[1] |= 0x80;
  if (sensors_.paperOut) s[2] |= 0x08;
  if (sensors_.journalOut) s[2] |= 0x04;
  if (sensors_.nearEnd) s[2] |= 0x02;
  if (sensors_.journalNearEnd) s[2] |= 0x01;
  if (state_.document.kind == DocumentKind::kFiscal) s[3] |= 0x01;
  if (state_.document.kind == DocumentKind::kNonFiscal) s[3] |= 0x02;
  return s;
}

uint8_t FiscalDevice::PollByte(bool busy) const {
  // The caller supplies busy, since line timing is not known here. A busy device with an open
  // document and no sensor set answers 0x51.
  uint8_t b = 0x40;
  if (busy) b |= 0x01;
  if (sensors_.paperOut) b |= 0x02;
  if (sensors_.coverOpen) b |= 0x04;
  if (sensors_.nearEnd) b |= 0x08;
  if (state_.document.kind != DocumentKind::kNone) b |= 0x10;
  return b;
}

// ---- printing

std::string FiscalDevice::Width(const std::string& text) const {
  return text.size() > static_cast<size_t>(Columns()) ? text.substr(0, static_cast<size_t>(Columns())) : text;
}

// A full journal stops growing while paper and document copy continue. The journal time comes from
// now_, the time of the last command executed.
void FiscalDevice::PrintLine(const std::string& text) {
  const std::string line = Width(text);
  paper_.Print(line);
  if (state_.document.kind != DocumentKind::kNone) state_.document.printed.push_back(line);
  if (state_.journal.size() < options_.journalCapacityLines)
    state_.journal.push_back(JournalLine{state_.document.number, Now(now_), line});
}

void FiscalDevice::PrintCentered(const std::string& text) {
  // Cutting first keeps the subtraction below from wrapping. On 40 columns a 9-character text gets
  // 15 spaces in front.
  const std::string t = Width(text);
  const size_t pad = (static_cast<size_t>(Columns()) - t.size()) / 2;
  PrintLine(std::string(pad, ' ') + t);
}

void FiscalDevice::PrintTwoColumns(const std::string& left, const std::string& right) {
  const size_t width = static_cast<size_t>(Columns());
  // The left text gives way so that the right one stays whole with at least one space before it:
  // on 20 columns a 5-character right part leaves 14 for the left.
  const size_t room = width > right.size() + 1 ? width - right.size() - 1 : 0;
  const std::string l = left.substr(0, room);
  PrintLine(l + std::string(width > l.size() + right.size() ? width - l.size() - right.size() : 1, ' ') + right);
}

namespace {
// The '^' form: "^X" prints X in double width (shown as X and a space).
std::string DoubleWidth(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '^' at the end or before another '^' is printed as it is, so "^A^B" becomes "A B " and
    // "^^A" becomes "^A ".
    if (text[i] == '^' && i + 1 < text.size() && text[i + 1] != '^') {
      out += text[i + 1];
      out += ' ';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}
}  // namespace

void FiscalDevice::PrintHeader() {
  const int logo = state_.parameters.options[0] ? 0 : -1;
  if (logo >= 0 && state_.logoSizes[0] > 0) PrintCentered("[logo 0]");
  for (int i = 1; i <= options_.headerLines && i < static_cast<int>(state_.lines.size()); ++i) {
    const std::string& line = state_.lines[static_cast<size_t>(i)];
    // The text is expanded before centring because the added spaces count towards its width. Empty
    // lines take no paper.
    if (!line.empty()) PrintCentered(DoubleWidth(line));
  }
}

void FiscalDevice::PrintFooter() {
  // The footer starts at the line after the last header line, so headerLines alone decides which
  // programmed lines belong to which.
  for (int i = options_.headerLines + 1; i <= options_.programmableLines && i < static_cast<int>(state_.lines.size());
       ++i) {
    const std::string& line = state_.lines[static_cast<size_t>(i)];
    if (!line.empty()) PrintCentered(DoubleWidth(line));
  }
}

void FiscalDevice::PrintDocumentEnd(const char* title) {
  char number[64];
  // Number and operator come from the current document, so this has to run before the document is
  // reset.
  const Document& d = state_.document;
  std::snprintf(number, sizeof number, "No.%06u Op.%d", d.number, d.operatorNumber);
  const DateTime t = Now(now_);
  char when[32];
  std::snprintf(when, sizeof when, "%02d-%02d-%04d %02d:%02d", t.day, t.month, t.year, t.hour, t.minute);
  PrintTwoColumns(number, when);
  PrintCentered(title);
}

void FiscalDevice::Cut() {
  // Goes straight to the paper, so neither the document copy nor the journal records the feed and
  // the cut mark.
  paper_.Feed(1);
  paper_.Print(PaperRoll::CutMark());
}

// Does nothing when the day is already open. The first receipt is taken as receiptNumber + 1, so
// the call belongs before the new document advances that counter.
void FiscalDevice::OpenDay() {
  if (!state_.dayOpen) {
    state_.dayOpen = true;
    state_.dayOpenedAt = ToSeconds(Now(now_));
    state_.day.firstReceipt = state_.receiptNumber + 1;
  }
}

// ---- dispatch

Reply FiscalDevice::Execute(uint8_t code, std::string_view data, uint64_t nowMs) {
  // Must be set first: Fail, PrintLine, PrintDocumentEnd and OpenDay read the time from here.
  now_ = nowMs;
  // The first command after a power loss is not executed; it gets 0xD0 and clears the flag, so the
  // next one goes through normally.
  if (powerDown_) {
    powerDown_ = false;
    Reply r;
    r.result = FailAs(pstate::kPowerDown, reason::kNone);
    return r;
  }
  switch (code) {
    case 0x2E: return OpenNonFiscal(data);
    case 0x2F: return CloseNonFiscal();
    case 0x30: return OpenFiscal(data);
    case 0x31: return Sell(data);
    case 0x32: return SellProgrammed(data);
    case 0x33: return Subtotal(data);
    case 0x34: return SellDepartment(data);
    case 0x35: return Pay(data);
    case 0x37: return PrintText(data);
    case 0x38: return CloseFiscal();
    case 0x39: return CancelFiscal();
    case 0x3B: return CashInOut(data);
    case 0x29: return EndOfReceipt();
    case 0x7C: return DailyReport(data);
    case 0x7D: return OperatorReport(data);
    case 0x79: return ReportByBlocks(data);
    // Both codes share a handler, which therefore also receives the code.
    case 0x7A:
    case 0x7B: return ReportByDates(code, data);
    case 0x3A: return Duplicate();
    case 0x22: return Diagnostics();
    case 0x75: return FiscalMemoryTransfer();
    case 0x55: return MemoryDump(data);
    case 0x48: return SetDateTime(data);
    case 0x49: return ProgramLine(data);
    case 0x4A: return ProgramOperator(data);
    case 0x4B: return ProgramItem(data);
    case 0x42: return ProgramVatRates(data);
    case 0x45: return ProgramParameters(data);
    case 0x52: return Client(data);
    case 0x20: return ReadStatus();
    case 0x66: return ReadExtendedStatus();
    case 0x21: return ReadIdentification();
    case 0x60: return ReadPrinterNumber();
    case 0x61: return ReadDeviceInformation();
    case 0x68: return ReadDateTime();
    case 0x6A: return ReadOperator(data);
    case 0x6B: return ReadItem(data);
    case 0x6E: return ReadCounters(data);
    case 0x71: return ReadReceiptNumber();
    case 0x72: return ReadCurrentReceipt();
    case 0x73: return ReadLastReport();
    case 0x74: return ReadFreeFiscalMemory();
    case 0x62: return ReadVatRates();
    case 0x65: return ReadParameters();
    case 0x64: return ReadPaymentNames();
    case 0x6D: return ReadDailyTotals();
    // An unknown code is refused with the current state in the high bits: 0x01 when idle and
    // ready, 0x41 during an unpaid fiscal receipt.
    default: {
      Reply r;
      r.result = Fail(reason::kInvalid);
      return r;
    }
  }
}

}  // namespace fptr::sim
