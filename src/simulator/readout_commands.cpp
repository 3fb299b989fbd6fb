// Readouts: status, identification, clock, operators, items, counters, receipt state,
// reports, VAT rates, parameters, payment names, daily totals.
#include <cstdio>

#include "platform/text_format.h"
#include "simulator/fiscal_device.h"

namespace fptr::sim {

namespace {
Reply Data(std::string data) {
  Reply r;
  r.kind = Reply::Kind::kData;
  r.data = std::move(data);
  return r;
}

// Puts the separator between the parts only; readouts that need a trailing semicolon append it
// themselves.
std::string Join(const std::vector<std::string>& parts, const char* separator = ";") {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// 2000 is shown as "20.00%", and a switched-off group, stored as -100, as "-1.00%".
std::string Percent(int32_t hundredths) {
  return FormatText("%.2f%%", hundredths / 100.0);
}
}  // namespace

const char* const kIdentification = "VFP-1 Virtual Fiscal Printer,1.00,01-12-2026";
const char* const kSerialNumber = "VF00000001";
const char* const kFiscalMemoryNumber = "FM00000001";

Reply FiscalDevice::ReadStatus() {
  const std::vector<uint8_t> bytes = StatusBytes(now_);
  // Built from the byte range and not as a C string, so a zero byte among the status bytes would
  // not cut the answer short.
  return Data(std::string(bytes.begin(), bytes.end()));
}

Reply FiscalDevice::ReadExtendedStatus() {
  const auto s = ExtendedStatus();
  std::string data;
  // A leading byte tells the generation: 0x80 | 0x02 = 0x82 for generation 2 and 0x81 for any
  // other setting. The extended status bytes follow unchanged.
  data += static_cast<char>(0x80 | (options_.generation == 2 ? 0x02 : 0x01));
  for (uint8_t b : s) data += static_cast<char>(b);
  return Data(data);
}

Reply FiscalDevice::ReadIdentification() { return Data(kIdentification); }

Reply FiscalDevice::ReadPrinterNumber() { return Data(std::string("VF;") + kSerialNumber); }

Reply FiscalDevice::ReadDeviceInformation() {
  // This is the highest number in use, not a count: with only items 3 and 900 programmed the
  // answer is 900. It relies on the map being ordered by number, and an empty map gives 0.
  const uint32_t items = state_.items.empty() ? 0 : state_.items.rbegin()->first;
  const uint32_t clients = state_.clients.empty() ? 0 : state_.clients.rbegin()->first;
  char buffer[80];
  // The two serial numbers and the blank between them take 21 characters, and the format pads them
  // to 26 so that the fields behind them keep their positions.
  std::snprintf(buffer, sizeof buffer, "%-26s;%05u;%05u;%04u",
                (std::string(kSerialNumber) + " " + kFiscalMemoryNumber).c_str(), state_.itemChangeCounter, items,
                clients);
  return Data(buffer);
}

Reply FiscalDevice::ReadDateTime() { return Data(FormatDateTime(Now(now_))); }

Reply FiscalDevice::ReadOperator(std::string_view data) {
  uint32_t op = 0;
  // Requiring exactly one character limits the operator to 1 to 9, the same range ProgramOperator
  // accepts, and op - 1 is again the index.
  if (data.size() != 1 || !ParseUnsigned(data, &op) || op < 1) return ShortReply(Fail(reason::kSyntax));
  return Data(std::string(data) + ";" + state_.operators[op - 1].name);
}

// Answers any number from 1 to 99999. A number that is not programmed gets a full-length answer
// built from a default record, so the host sees the same layout either way.
Reply FiscalDevice::ReadItem(std::string_view data) {
  uint32_t number = 0;
  if (data.size() != 5 || !ParseUnsigned(data, &number)) return ShortReply(Fail(reason::kSyntax));
  if (number == 0) return ShortReply(Fail(reason::kInvalid));
  ItemRecord empty;
  // The all-zero date, printed as 00-00-0000 00:00, marks a record that was never programmed.
  empty.changed = DateTime{0, 0, 0, 0, 0, 0};
  auto it = state_.items.find(number);
  const ItemRecord& item = it == state_.items.end() ? empty : it->second;
  // Padding to 32 makes both cuts below valid: characters 0 to 19 go into the name field and 20 to
  // 31 into the continuation. Without it, substr would throw for a name shorter than 20.
  const std::string name = PadRight(item.name, 32);
  const DateTime& t = item.changed;
  char buffer[200];
  // Fixed positions: name at 6, fields from 27, name continuation at 93, '#' quantity at
  // 106, total amount at 118, total quantity at 130, option digit at 142, bar code at 144.
  std::snprintf(buffer, sizeof buffer,
                "%05u;%s;%s;%c;%s;%s;%08u;%02d-%02d-%04d %02d:%02d;%c;%s;%s;%s;%s;%s;%c;%-13s", number,
                name.substr(0, 20).c_str(), Fixed(item.price, 10, 2).c_str(), item.taxGroup,
                Fixed(item.dayAmount, 10, 2).c_str(), Fixed(item.dayQuantity, 10, 3).c_str(), item.sales, t.day,
                t.month, t.year, t.hour, t.minute, static_cast<char>(0x80 | (item.subgroup & 0x7F)),
                PadRight(item.unit, 2).c_str(), name.substr(20, 12).c_str(), Fixed(item.stock, 11, 3).c_str(),
                Fixed(item.totalAmount, 11, 2).c_str(), Fixed(item.totalQuantity, 11, 3).c_str(),
                static_cast<char>('0' + (item.flag % 10)), item.barcode.substr(0, 13).c_str());
  return Data(buffer);
}

Reply FiscalDevice::ReadCounters(std::string_view data) {
  // "1" is the only selector known here, and it is repeated at the start of the answer.
  if (data != "1") return ShortReply(Fail(reason::kSyntax));
  const DayRegisters& d = state_.day;
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "1;%u;%u;%s;%u;%s;%u;%s", d.fiscalReceipts, d.discountCount,
                Money(d.discounts).c_str(), d.surchargeCount, Money(d.surcharges).c_str(), d.voidCount,
                Money(d.voids).c_str());
  return Data(buffer);
}

Reply FiscalDevice::ReadReceiptNumber() {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%u;%u;", state_.receiptNumber, state_.day.fiscalReceipts);
  return Data(buffer);
}

// The answer has two forms. Without an open fiscal receipt it describes the last closed one, using
// the values CloseFiscal saved; with one open it gives live figures from the document.
Reply FiscalDevice::ReadCurrentReceipt() {
  const Document& d = state_.document;
  char buffer[240];
  if (d.kind != DocumentKind::kFiscal) {
    // Closed: the last receipt's total and payment count at offset 56.
    std::snprintf(buffer, sizeof buffer, "0;%05u;0000000.00;0000000.00;0000000.00;0000000.00;0;0;%s;%d",
                  state_.lastReceiptNumber % 100000, Money(state_.lastReceiptTotal).c_str(),
                  state_.lastReceiptPayments % 10);
    return Data(buffer);
  }
  // The fourth and fifth flags exclude each other: the fourth means that payment has begun but
  // does not yet cover the total, the fifth that it does.
  const char flags[7] = {d.lines > 0 ? '1' : '0',
                         d.subtotalPrinted ? '1' : '0',
                         d.refund ? '1' : '0',
                         d.paymentStarted && !d.FullyPaid() ? '1' : '0',
                         d.FullyPaid() ? '1' : '0',
                         d.printVat ? '1' : '0',
                         d.invoice ? '1' : '0'};
  std::vector<std::string> parts{"1", std::to_string(d.lines)};
  // Both layouts list the tax group amounts. The country layout then adds the amount paid so far
  // and leaves out the receipt number at the end.
  if (options_.countryLayout) {
    for (size_t g = 0; g < 6; ++g) parts.push_back(Money(d.groups[g]));
    parts.push_back(Money(d.groups[6]));
    parts.push_back(Money(d.groups[7]));
    parts.push_back(Money(d.Paid()));
  } else {
    for (Cents g : d.groups) parts.push_back(Money(g));
  }
  for (char f : flags) parts.emplace_back(1, f);
  parts.push_back(Money(d.Total()));
  // The count takes a single digit, so ten payments read as 0.
  parts.push_back(std::to_string(d.payments.size() % 10));
  if (!options_.countryLayout) parts.push_back(std::to_string(d.number));
  return Data(Join(parts));
}

Reply FiscalDevice::ReadLastReport() {
  return Data(FormatDate(state_.lastReportDate) + ";" + std::to_string(state_.zNumber) + ";" +
              std::to_string(state_.resets));
}

Reply FiscalDevice::ReadFreeFiscalMemory() {
  const size_t used = state_.fiscalMemory.size();
  // Clamped at zero, because the values are unsigned and subtracting a larger number of used
  // blocks would wrap to a huge result.
  const size_t free = used >= options_.fiscalMemoryBlocks ? 0 : options_.fiscalMemoryBlocks - used;
  return Data(std::to_string(free) + ";");
}

Reply FiscalDevice::ReadVatRates() {
  std::vector<std::string> parts;
  // The country layout reports only the first four rates, although ProgramVatRates always sets all
  // groups.
  const size_t count = options_.countryLayout ? 4 : kTaxGroups;
  for (size_t g = 0; g < count; ++g) parts.push_back(Percent(state_.vatRates[g]));
  return Data(Join(parts));
}

Reply FiscalDevice::ReadParameters() {
  char buffer[16];
  // The modulo keeps the POS number at four digits, the width ProgramParameters requires on input.
  std::snprintf(buffer, sizeof buffer, "%04u", state_.parameters.posNumber % 10000);
  std::string data = buffer;
  // parameterFields counts the POS number too, so one is subtracted: 5 fields mean 4 options and
  // 10 mean 9. Any setting not listed here falls back to 7 options.
  const int options = (options_.parameterFields == 5 || options_.parameterFields == 6 ||
                       options_.parameterFields == 7 || options_.parameterFields == 8 ||
                       options_.parameterFields == 10)
                          ? options_.parameterFields - 1
                          : 7;
  for (int i = 0; i < options; ++i) data.append(";").append(std::to_string(state_.parameters.options[static_cast<size_t>(i)]));
  return Data(data);
}

// Names are padded to ten characters. The exchange rate, with five decimals, follows only in the
// five-name form, so the option changes the shape of the answer as well as its length.
Reply FiscalDevice::ReadPaymentNames() {
  std::vector<std::string> parts;
  const size_t count = options_.paymentNameCount == 5 ? 5 : kPaymentTypes;
  for (size_t i = 0; i < count; ++i) parts.push_back(PadRight(state_.paymentNames[i], 10));
  std::string data = Join(parts);
  if (count == 5) {
    data += FormatText(";%.5f", state_.exchangeRate);
  }
  return Data(data);
}

Reply FiscalDevice::ReadDailyTotals() {
  std::vector<std::string> parts;
  const size_t count = options_.countryLayout ? 5 : kTaxGroups;
  // These are sales only. CloseFiscal books refunds in separate registers, so they do not reduce
  // the figures here.
  for (size_t g = 0; g < count; ++g) parts.push_back(Money(state_.day.sales[g]));
  return Data(Join(parts));
}

}  // namespace fptr::sim
