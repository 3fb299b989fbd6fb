// Reports: daily X and Z, operator report, fiscal-memory reports by block numbers and by
// dates, duplicate, diagnostics.
#include <cstdio>

#include "platform/text_format.h"
#include "simulator/fiscal_device.h"

namespace fptr::sim {

namespace {
// Tax group 0 is printed as A, group 1 as B and so on.
char Letter(size_t group) { return static_cast<char>('A' + group); }

// Reads DDMMYY, so "050324" is 5 March 2024, and the century is fixed at 20xx. *t is written only
// when the text is accepted.
bool ParseDate(std::string_view text, DateTime* t) {
  uint32_t d = 0, m = 0, y = 0;
  if (text.size() != 6 || !ParseUnsigned(text.substr(0, 2), &d) || !ParseUnsigned(text.substr(2, 2), &m) ||
      !ParseUnsigned(text.substr(4, 2), &y) || d < 1 || d > 31 || m < 1 || m > 12)
    return false;
  *t = DateTime{static_cast<int>(2000 + y), static_cast<int>(m), static_cast<int>(d), 0, 0, 0};
  return true;
}

// Drops the time of day so that date ranges include whole days: a block written at 23:50 on the
// last date of a range still belongs to it.
int64_t DayNumber(const DateTime& t) { return ToSeconds(DateTime{t.year, t.month, t.day, 0, 0, 0}) / 86400; }
}  // namespace

// X and Z print the same registers; Z then also stores them as a fiscal memory block and clears
// them. Any other data is handed to JournalTransfer(). All refusals come before the first printed
// line, so a report is not left half done by them.
Reply FiscalDevice::DailyReport(std::string_view data) {
  if (data != "X" && data != "Z") return JournalTransfer(data);
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  const bool zeroing = data == "Z";
  // Only Z consumes a block, so an X report still works when fiscal memory is full.
  if (zeroing && state_.fiscalMemory.size() >= options_.fiscalMemoryBlocks)
    return ShortReply(FailAs(pstate::kFiscalMemoryFull, reason::kNone));
  state_.receiptAwaitingEnd = false;
  // A reference to the live registers, not a copy. Everything that reads day, both the printing
  // and the filling of the block, must stay ahead of the reset of state_.day below, or it would
  // see zeros.
  const DayRegisters& day = state_.day;
  const DateTime now = Now(now_);
  PrintHeader();
  if (zeroing) {
    PrintCentered("Z REPORT");
    PrintCentered("DAILY REPORT WITH ZEROING");
  } else {
    PrintCentered("X REPORT");
    PrintCentered("DAILY REPORT");
  }
  // The X counter advances here. The Z counter is only previewed and advances when the block is
  // filled: with zNumber at 41 the report prints 42, and the block then gets number 42.
  PrintTwoColumns("Report No.", std::to_string(zeroing ? state_.zNumber + 1 : ++state_.xNumber));
  PrintTwoColumns("Date", FormatDateTime(now));
  PrintLine(std::string(static_cast<size_t>(Columns()), '-'));
  Cents total = 0;
  for (size_t g = 0; g < kTaxGroups; ++g) {
    // A group with refunds but no sales is still listed, because it lowers the total. Sales of
    // 10000 cents and refunds of 1500 add 8500.
    if (day.sales[g] == 0 && day.refunds[g] == 0) continue;
    // Rates are held in hundredths of a percent: 2000 prints as 20.00%.
    PrintTwoColumns(FormatText("Sales %c %.2f%%", Letter(g), state_.vatRates[g] / 100.0), Money(day.sales[g]));
    if (day.refunds[g] != 0) PrintTwoColumns(std::string("Refunds ") + Letter(g), Money(day.refunds[g]));
    total += day.sales[g] - day.refunds[g];
  }
  PrintTwoColumns("TOTAL", Money(total));
  for (size_t p = 0; p < kPaymentTypes; ++p)
    if (day.payments[p] != 0) PrintTwoColumns(state_.paymentNames[p], Money(day.payments[p]));
  PrintTwoColumns("Fiscal receipts", std::to_string(day.fiscalReceipts));
  PrintTwoColumns("Non-fiscal receipts", std::to_string(day.nonFiscalReceipts));
  PrintTwoColumns("Discounts", Money(day.discounts));
  PrintTwoColumns("Surcharges", Money(day.surcharges));
  PrintTwoColumns("Voids", Money(day.voids));
  PrintTwoColumns("Cash in", Money(day.cashIn));
  PrintTwoColumns("Cash out", Money(day.cashOut));
  // The drawer amount is kept outside the day registers, and the zeroing below leaves it as it is.
  PrintTwoColumns("Cash in drawer", Money(state_.cashInDrawer));
  if (zeroing) {
    FiscalBlock block;
    block.number = ++state_.zNumber;
    block.date = now;
    block.sales = day.sales;
    block.refunds = day.refunds;
    // The rates are stored with the block, so its amounts stay tied to the rates in force when the
    // report was made.
    block.vatRates = state_.vatRates;
    block.receipts = day.fiscalReceipts;
    // This is the last number handed out to either kind of receipt, since OpenNonFiscal() advances
    // the same counter. block.receipts counts fiscal receipts only, so the two can advance at
    // different rates.
    block.lastReceipt = state_.receiptNumber;
    state_.fiscalMemory.push_back(block);
    state_.lastReportDate = now;
    state_.day = DayRegisters{};
    // Closing the day also ends the 24-hour check in OpenFiscal(), which applies only while
    // dayOpen is set.
    state_.dayOpen = false;
    state_.dayOpenedAt = 0;
    state_.dayItemSales = 0;
    // Only the items' daily figures end with the day; their running totals stay.
    for (auto& [number, item] : state_.items) {
      item.dayAmount = 0;
      item.dayQuantity = 0;
    }
    PrintCentered("FISCAL MEMORY BLOCK " + std::to_string(block.number) + " WRITTEN");
  }
  PrintCentered(zeroing ? "FISCAL REPORT" : "NON-FISCAL REPORT");
  Cut();
  Reply r;
  r.busyMs = options_.reportBusyMs;
  return r;
}

// Operator 0 selects all operators, 1 to 9 a single one. The fields are checked before the device
// state, so a malformed request is a syntax error even while a document is open.
Reply FiscalDevice::OperatorReport(std::string_view data) {
  const auto f = SplitFields(data);
  uint32_t which = 0;
  if (f.size() != 2 || (f[0] != "Z" && f[0] != "X") || !ParseUnsigned(f[1], &which) || which > 9)
    return ShortReply(Fail(reason::kSyntax));
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  PrintCentered(f[0] == "Z" ? "OPERATOR REPORT WITH ZEROING" : "OPERATOR REPORT");
  PrintTwoColumns("Date", FormatDateTime(Now(now_)));
  for (int i = 1; i <= kOperators; ++i) {
    if (which != 0 && static_cast<int>(which) != i) continue;
    // A reference, so that zeroing reaches the stored operator. It happens after that operator's
    // lines are printed and touches only the operators selected.
    Operator& o = state_.operators[static_cast<size_t>(i - 1)];
    PrintTwoColumns(std::to_string(i) + " " + o.name, Money(o.sales));
    PrintTwoColumns("  receipts", std::to_string(o.receipts));
    if (f[0] == "Z") {
      o.sales = 0;
      o.receipts = 0;
    }
  }
  Cut();
  Reply r;
  r.busyMs = options_.reportBusyMs;
  return r;
}

// Common printing for both fiscal memory reports. The pointers refer to elements of
// state_.fiscalMemory, so no block may be added or removed until this returns. With summary set,
// the blocks are added up but not listed.
void FiscalDevice::PrintBlocks(const std::vector<const FiscalBlock*>& blocks, bool summary, const char* title) {
  PrintHeader();
  PrintCentered(title);
  if (blocks.empty()) PrintCentered("NO RECORDS IN THE RANGE");
  std::array<Cents, kTaxGroups> sales{}, refunds{};
  uint32_t receipts = 0;
  for (const FiscalBlock* b : blocks) {
    for (size_t g = 0; g < kTaxGroups; ++g) {
      sales[g] += b->sales[g];
      refunds[g] += b->refunds[g];
    }
    receipts += b->receipts;
    if (summary) continue;
    PrintTwoColumns("Block " + std::to_string(b->number), FormatDate(b->date));
    // Block lines show sales without deducting refunds, while the totals below are net: a block
    // with sales of 5000 cents and refunds of 700 shows 5000 here and adds 4300 to the total.
    for (size_t g = 0; g < kTaxGroups; ++g)
      if (b->sales[g] != 0) PrintTwoColumns(std::string("  ") + Letter(g), Money(b->sales[g]));
  }
  // front() and back() need at least one block. The range shown is that of the blocks found, not
  // the one requested: asking for 1 to 100 with only 3 to 7 stored prints 3..7.
  if (!blocks.empty()) {
    PrintLine(std::string(static_cast<size_t>(Columns()), '-'));
    PrintTwoColumns("Blocks", std::to_string(blocks.front()->number) + ".." + std::to_string(blocks.back()->number));
    for (size_t g = 0; g < kTaxGroups; ++g)
      if (sales[g] != 0 || refunds[g] != 0) PrintTwoColumns(std::string("Total ") + Letter(g), Money(sales[g] - refunds[g]));
    PrintTwoColumns("Fiscal receipts", std::to_string(receipts));
  }
  Cut();
}

// Both ends are inclusive, so first equal to last reports one block. A range without blocks is not
// an error; PrintBlocks() then prints a notice.
Reply FiscalDevice::ReportByBlocks(std::string_view data) {
  const auto f = SplitFields(data);
  uint32_t first = 0, last = 0;
  if (f.size() < 2 || !ParseUnsigned(f[0], &first) || !ParseUnsigned(f[1], &last) || first > last)
    return ShortReply(Fail(reason::kSyntax));
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  std::vector<const FiscalBlock*> blocks;
  for (const FiscalBlock& b : state_.fiscalMemory)
    if (b.number >= first && b.number <= last) blocks.push_back(&b);
  PrintBlocks(blocks, false, "FISCAL MEMORY REPORT BY NUMBER");
  Reply r;
  r.busyMs = options_.reportBusyMs;
  return r;
}

Reply FiscalDevice::ReportByDates(uint8_t code, std::string_view data) {
  const auto f = SplitFields(data);
  DateTime from, to;
  // Equal dates are allowed and report a single day.
  if (f.size() != 2 || !ParseDate(f[0], &from) || !ParseDate(f[1], &to) || DayNumber(from) > DayNumber(to))
    return ShortReply(Fail(reason::kSyntax));
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  std::vector<const FiscalBlock*> blocks;
  for (const FiscalBlock& b : state_.fiscalMemory)
    if (DayNumber(b.date) >= DayNumber(from) && DayNumber(b.date) <= DayNumber(to)) blocks.push_back(&b);
  // Code 0x7A prints totals only; another code lists each block as well.
  const bool periodic = code == 0x7A;
  PrintBlocks(blocks, periodic, periodic ? "PERIODIC REPORT" : "FISCAL MEMORY REPORT BY DATE");
  Reply r;
  r.busyMs = options_.reportBusyMs;
  return r;
}

// One copy is allowed per closed receipt. After that the flag refuses further copies until closing
// a receipt clears it.
Reply FiscalDevice::Duplicate() {
  if (state_.document.kind != DocumentKind::kNone || state_.lastReceipt.empty() || state_.duplicatePrinted)
    return ShortReply(Fail(reason::kIllegal));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  state_.receiptAwaitingEnd = false;
  // Printing works from a copy, so the loop does not read state_.lastReceipt while PrintLine()
  // runs.
  const std::vector<std::string> copy = state_.lastReceipt;
  PrintCentered("DUPLICATE");
  for (const std::string& line : copy) PrintLine(line);
  PrintCentered("DUPLICATE");
  Cut();
  state_.duplicatePrinted = true;
  Reply r;
  r.busyMs = options_.reportBusyMs;
  return r;
}

Reply FiscalDevice::Diagnostics() {
  // Refused while a document is open, so that the diagnostic lines do not land in the middle of a
  // receipt.
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  state_.receiptAwaitingEnd = false;
  PrintCentered("DIAGNOSTICS");
  PrintLine("VFP-1 Virtual Fiscal Printer 1.00");
  PrintTwoColumns("Serial", "VF00000001");
  PrintTwoColumns("Fiscal memory", "FM00000001");
  PrintTwoColumns("Date", FormatDateTime(Now(now_)));
  // Printed as used/capacity, for example 3/50. New receipts and Z reports are refused once the
  // two are equal.
  PrintTwoColumns("FM blocks used", std::to_string(state_.fiscalMemory.size()) + "/" +
                                        std::to_string(options_.fiscalMemoryBlocks));
  PrintTwoColumns("Journal lines", std::to_string(state_.journal.size()));
  PrintTwoColumns("Generation", std::to_string(options_.generation));
  PrintTwoColumns("Automatic status", options_.autoStatus ? "yes" : "no");
  PrintCentered("DIAGNOSTICS OK");
  Cut();
  Reply r;
  r.busyMs = options_.reportBusyMs;
  return r;
}

}  // namespace fptr::sim
