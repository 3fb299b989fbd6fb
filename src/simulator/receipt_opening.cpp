// Opening and closing documents: the non-fiscal receipt and the forms of the fiscal
// receipt opening (sale, refund, invoice, refund with reference, credit note).
#include <cstdio>

#include "simulator/fiscal_device.h"

namespace fptr::sim {

// The checks come before the first change to the document and the counters, so a refused request
// uses up no receipt number. The operator field must be exactly one character and at least 1, so
// "0" and "07" are both syntax errors here.
Reply FiscalDevice::OpenNonFiscal(std::string_view data) {
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  const auto f = SplitFields(data);
  uint32_t op = 0;
  if (f.size() < 2 || f[0].size() != 1 || !ParseUnsigned(f[0], &op) || op < 1) return ShortReply(Fail(reason::kSyntax));
  if (!PasswordOk(static_cast<int>(op), f[1])) return ShortReply(FailAs(pstate::kWrongPassword, reason::kIllegal));
  if (state_.journal.size() >= options_.journalCapacityLines) return ShortReply(Fail(reason::kNone));
  state_.receiptAwaitingEnd = false;
  // Starts from an empty Document so that no header text, flag or printed line of an earlier
  // document carries over.
  state_.document = Document{};
  state_.document.kind = DocumentKind::kNonFiscal;
  state_.document.number = ++state_.receiptNumber;
  state_.document.operatorNumber = static_cast<int>(op);
  ++state_.day.nonFiscalReceipts;
  PrintHeader();
  PrintCentered("NON-FISCAL RECEIPT");
  PrintLine(std::string(static_cast<size_t>(Columns()), '-'));
  return ShortReply(0);
}

Reply FiscalDevice::CloseNonFiscal() {
  if (state_.document.kind != DocumentKind::kNonFiscal) return ShortReply(Fail(reason::kIllegal));
  PrintLine(std::string(static_cast<size_t>(Columns()), '-'));
  PrintDocumentEnd("NON-FISCAL RECEIPT");
  // The printed lines and the number are taken before the document is reset below, which would
  // discard both. Duplicate() prints from this copy and refuses to run while it is empty.
  state_.lastReceipt = state_.document.printed;
  state_.lastReceiptNumber = state_.document.number;
  // Allows one duplicate of the receipt just closed; Duplicate() sets the flag again.
  state_.duplicatePrinted = false;
  state_.document = Document{};
  // With options[2] set the paper is cut at once. Otherwise the flag stays up until a later
  // command, such as the next receipt opening or a daily report, clears it.
  if (state_.parameters.options[2]) Cut(); else state_.receiptAwaitingEnd = true;
  return ShortReply(0);
}

Reply FiscalDevice::OpenFiscal(std::string_view data) {
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  if (!CanPrint()) return ShortReply(Fail(reason::kNone));
  auto f = SplitFields(data);
  uint32_t op = 0;
  if (f.size() < 5 || !ParseUnsigned(f[0], &op) || op < 1 || op > 9 || f[4].empty())
    return ShortReply(Fail(reason::kSyntax));
  if (!PasswordOk(static_cast<int>(op), f[1])) return ShortReply(FailAs(pstate::kWrongPassword, reason::kIllegal));
  if (state_.fiscalMemory.size() >= options_.fiscalMemoryBlocks)
    return ShortReply(FailAs(pstate::kFiscalMemoryFull, reason::kNone));
  if (state_.journal.size() >= options_.journalCapacityLines) return ShortReply(FailAs(pstate::kJournalFull, reason::kNone));
  if (state_.dayOpen && ToSeconds(Now(now_)) - state_.dayOpenedAt > 24 * 3600)
    return ShortReply(FailAs(pstate::kDayTooLong, reason::kUncommitted));

  Document d;
  d.kind = DocumentKind::kFiscal;
  d.operatorNumber = static_cast<int>(op);
  std::string note;
  // A "$note" may follow the last field directly.
  auto takeNote = [&note](std::string_view* field) {
    const size_t dollar = field->find('$');
    if (dollar != std::string_view::npos) {
      note = std::string(field->substr(dollar + 1));
      *field = field->substr(0, dollar);
    }
  };
  auto clientLines = [&d](const std::vector<std::string_view>& texts) {
    for (std::string_view t : texts) {
      const std::string s = TrimRight(t);
      if (!s.empty()) d.headerInfo.push_back(s);
    }
  };
  const char kind = f[4][0];
  if (kind >= '0' && kind <= '9') {
    std::string_view modeField = f[4];
    if (f.size() == 5) takeNote(&modeField);
    uint32_t mode = 0;
    if (!ParseUnsigned(modeField, &mode)) return ShortReply(Fail(reason::kSyntax));
    d.mode = static_cast<int>(mode);
    if (mode & 1) {
      // Invoice: client texts, or a client of the device's list chosen by "#number".
      d.invoice = true;
      std::string_view last = f.back();
      takeNote(&last);
      f.back() = last;
      if (f.size() >= 6 && !f[5].empty() && f[5][0] == '#') {
        uint32_t number = 0;
        if (!ParseUnsigned(TrimRight(f[5].substr(1)), &number)) return ShortReply(Fail(reason::kSyntax));
        auto it = state_.clients.find(number);
        if (it == state_.clients.end()) return ShortReply(Fail(reason::kInvalid));
        for (const std::string& t : it->second.texts)
          if (!TrimRight(t).empty()) d.headerInfo.push_back(TrimRight(t));
      } else if (f.size() >= 11) {
        clientLines({f[5], f[6], f[7], f[8], f[9]});
      } else {
        return ShortReply(Fail(reason::kSyntax));
      }
    } else {
      d.detailed = f[2] == "1";
      d.printVat = f[3] == "1";
      d.refund = (mode & 4) != 0;
      if (f.size() >= 6) {
        std::string_view code = f[5];
        if (f.size() == 6) takeNote(&code);
        const std::string c = TrimRight(code);
        if (!c.empty()) d.headerInfo.push_back("Client: " + c);
      }
      if (f.size() >= 7) note = std::string(f[6]);
    }
  } else if (kind == '@' || kind == 'B' || kind == 'D') {
    // Refund that refers to another document: reason, document number, date, device.
    if (f.size() < 9) return ShortReply(Fail(reason::kSyntax));
    d.refund = true;
    d.detailed = f[2] == "1";
    d.printVat = f[3] == "1";
    d.headerInfo.push_back("Reason: " + std::string(f[5]));
    d.headerInfo.push_back("Doc: " + TrimRight(f[6]) + " " + std::string(f[7]));
    d.headerInfo.push_back("Device: " + std::string(f[8]));
    if (f.size() >= 10) note = std::string(f[9]);
  } else if (kind == 'A' || kind == 'C' || kind == 'E') {
    // Refund invoice (credit note) with its client.
    d.refund = true;
    d.invoice = true;
    size_t next = 0;
    if (f.size() >= 6 && !f[5].empty() && f[5][0] == '#') {
      if (f.size() < 11) return ShortReply(Fail(reason::kSyntax));
      d.headerInfo.push_back("Client " + std::string(f[5]));
      next = 6;
    } else {
      if (f.size() < 16) return ShortReply(Fail(reason::kSyntax));
      clientLines({f[5], f[6], f[7], f[8], f[9]});
      next = 11;
    }
    d.headerInfo.push_back("Reason: " + std::string(f[next]));
    if (d.headerInfo.size() == 1 && next == 11) {
      // No client: a refund receipt that names the original receipt (its number, date and
      // time, the printer's serial number and its fiscal memory's).
      d.invoice = false;
      auto Trim = [](std::string_view t) {
        const size_t first = t.find_first_not_of(' ');
        return first == std::string_view::npos ? std::string() : TrimRight(t.substr(first));
      };
      d.headerInfo.push_back("Original receipt: " + Trim(f[next + 3]));
      d.headerInfo.push_back("Date: " + Trim(f[next + 1]));
      d.headerInfo.push_back("Printer: " + Trim(f[next + 2]));
      d.headerInfo.push_back("Fiscal memory: " + Trim(f[next + 4]));
    } else {
      d.headerInfo.push_back("Invoice: " + std::string(f[next + 1]) + " " + std::string(f[next + 2]));
      d.headerInfo.push_back("Doc: " + TrimRight(f[next + 3]) + " Device: " + std::string(f[next + 4]));
    }
    if (f.size() > next + 5) note = std::string(f[next + 5]);
  } else {
    return ShortReply(Fail(reason::kSyntax));
  }
  if (!note.empty()) d.headerInfo.push_back("Ref: " + note);

  state_.receiptAwaitingEnd = false;
  OpenDay();
  d.number = ++state_.receiptNumber;
  state_.document = d;
  PrintHeader();
  char pos[32];
  std::snprintf(pos, sizeof pos, "POS %04u", state_.parameters.posNumber);
  PrintTwoColumns(state_.operators[op - 1].name, pos);
  if (d.invoice) PrintCentered(d.refund ? "CREDIT NOTE" : "INVOICE");
  else if (d.refund) PrintCentered("REFUND");
  const std::vector<std::string> info = state_.document.headerInfo;
  for (const std::string& line : info) PrintLine(line);
  PrintLine(std::string(static_cast<size_t>(Columns()), '-'));
  return ShortReply(0);
}

}  // namespace fptr::sim
