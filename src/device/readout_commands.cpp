/*
 * Builds the request data of the readout commands, turns the answers into typed values and joins
 * both steps in CVornFP methods. A method with parameters first runs a Build function, which
 * checks ranges and writes the request; ReadAndParse then takes the command code, the data and a
 * lambda that hands the answer to the matching Parse function. The parsers keep no state between
 * calls: they view the answer as text and read it at fixed positions or by scan layouts, and those
 * that scan fill local values before the caller's output. Where the answer has two shapes,
 * countryLayout() of the object picks the one to expect.
 */
#include "device/readout_commands.h"

#include <algorithm>
#include <cstring>

#include "device/answer_scan.h"
#include "device/command_codes.h"
#include "device/command_transaction.h"
#include "device/device_result.h"
#include "device/field_encoding.h"
#include "device/vorn_fp.h"

namespace fptr {

namespace {

// The text from offset on, or empty when the answer is shorter.
std::string_view From(std::string_view text, size_t offset) {
  // substr throws when the offset lies beyond the end, so a short answer is turned into an empty
  // view here instead of an exception.
  return offset < text.size() ? text.substr(offset) : std::string_view();
}

}  // namespace

// Two indexes close in from both ends and the text between them is copied, so the result does not
// depend on the life of the answer buffer.
std::string TrimAnswerText(std::string_view text, std::string_view extra) {
  auto blank = [extra](char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || extra.find(c) != std::string_view::npos;
  };
  // The second loop stops at begin, so a text of blanks alone gives an empty string. With extra
  // ":" the text " AB: " ends with begin 1 and end 3, which leaves "AB".
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

int32_t BuildReadOperator(uint32_t operatorNumber, CommandData* out) {
  // The check comes before the first write, so a refused number leaves out as it was; the client
  // and item builders keep the same order.
  if (!IsOperatorNumber(operatorNumber)) return kResultBadInput;
  FieldWriter(out).Unsigned(operatorNumber);
  return kResultOk;
}

int32_t BuildReadClient(uint32_t clientNumber, CommandData* out) {
  // 9999 is the largest number that four digits can hold.
  if (clientNumber > 9999) return kResultBadInput;
  FieldWriter(out).Raw("R;").Digits(clientNumber, 4);
  return kResultOk;
}

int32_t BuildReadItem(uint32_t itemNumber, CommandData* out) {
  if (itemNumber > 99999) return kResultBadInput;
  FieldWriter(out).Digits(itemNumber, 5);
  return kResultOk;
}

int32_t BuildReadCounters(CommandData* out) {
  out->Append("1");
  return kResultOk;
}

size_t ParseStatus(const uint8_t* answer, int32_t length, uint8_t* bytes, size_t capacity) {
  if (bytes == nullptr) return 0;
  // Clearing the whole buffer first lets a caller test a byte at a fixed index even after a short
  // answer, as ResetReceipt does with byte 2.
  std::memset(bytes, 0, capacity);
  // The sign is tested before the cast, because a negative length would become a huge size_t and
  // the copy would then take capacity bytes. Length 6 with capacity 8 copies 6 bytes and leaves
  // the last two 0.
  size_t n = (answer != nullptr && length > 0) ? std::min(static_cast<size_t>(length), capacity) : 0;
  if (n > 0) std::memcpy(bytes, answer, n);
  return n;
}

void ParseExtendedStatus(const uint8_t* answer, int32_t length, uint8_t status[4]) {
  // The length is tested before answer[1] is read. The four bytes stand or fall together: a 4-byte
  // answer gives four zeros, not three values and a zero.
  bool valid = answer != nullptr && length >= 5 && answer[1] >= 0x80;
  for (int k = 0; k < 4; ++k) status[k] = valid ? answer[k + 1] : 0;
}

std::string ParseIdentification(const uint8_t* answer, int32_t length) {
  return TrimAnswerText(AnswerText(answer, length));
}

int32_t ParsePrinterNumber(const uint8_t* answer, int32_t length, std::string* number) {
  std::string_view text = AnswerText(answer, length);
  // One closing ';' is dropped before the search, otherwise it would pass for the separator:
  // "123;" becomes "123" and is refused, while "123;456;" gives "456".
  if (!text.empty() && text.back() == ';') text.remove_suffix(1);
  size_t semicolon = text.find(';');
  // The first field may be empty or up to 12 characters long, so the separator stands at index 0
  // to 12.
  if (semicolon == std::string_view::npos || semicolon > 12) return kResultBadAnswer;
  // semicolon is below the text's size, so the start of substr is at most the size and does not
  // throw; nothing after the separator gives an empty number and kResultOk.
  if (number) *number = TrimAnswerText(text.substr(semicolon + 1, 12));
  return kResultOk;
}

std::string ParseDeviceInformationText(const uint8_t* answer, int32_t length) {
  // The cut to 15 characters comes before the ';' are stripped, so leading ';' use up part of the
  // 15. In ";;AB;1;" the first other character is at 2 and the last at 5, which gives "AB;1"; the
  // inner ';' stays.
  std::string text = TrimAnswerText(AnswerText(answer, length)).substr(0, 15);
  size_t begin = text.find_first_not_of(';');
  // Empty text and text of ';' alone end here, because begin would not be a valid position below.
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(';');
  return text.substr(begin, end - begin + 1);
}

int32_t ParseDeviceInformationNumbers(const uint8_t* answer, int32_t length, uint16_t* syncId, int32_t* itemCount,
                                      int32_t* clientCount) {
  // All three targets are required, as they are written without a further test; the parsers with a
  // single output accept null and then only check the answer.
  if (syncId == nullptr || itemCount == nullptr || clientCount == nullptr) return kResultBadInput;
  std::string_view text = AnswerText(answer, length);
  // The size test comes first so that index 26 exists. The character there must be the ';' in
  // front of the numbers, which start at 27.
  if (text.size() <= 39 || text[26] != ';') return kResultBadAnswer;
  uint16_t a = 0;
  int32_t b = 0, c = 0;
  // The numbers go to locals, so a layout that does not match leaves the caller's three values
  // alone.
  if (!ScanLayout(text.substr(27), "%5hu;%5d;%4d", &a, &b, &c)) return kResultBadAnswer;
  *syncId = a;
  *itemCount = b;
  *clientCount = c;
  return kResultOk;
}

int32_t ParseDateTime(const uint8_t* answer, int32_t length, DeviceDateTime* value) {
  DeviceDateTime v;
  // The day comes first, then month and year: "05-11-24 13:45" gives day 5, month 11, year 24. The
  // year is stored as sent, without a century.
  if (!ScanLayout(AnswerText(answer, length), "%u-%u-%u %u:%u", &v.day, &v.month, &v.year, &v.hour, &v.minute))
    return kResultBadAnswer;
  if (value) *value = v;
  return kResultOk;
}

int32_t ParseOperatorName(const uint8_t* answer, int32_t length, std::string* name) {
  std::string_view text = AnswerText(answer, length);
  // The name starts at index 2. An answer of exactly two characters is accepted and gives an empty
  // name.
  if (text.size() < 2) return kResultBadAnswer;
  if (name) *name = TrimAnswerText(text.substr(2, 20));
  return kResultOk;
}

int32_t ParseClient(const uint8_t* answer, int32_t length, ClientRecord* client) {
  std::string_view text = AnswerText(answer, length);
  // 94 is the end of the last text, 76 + 18, so every substr below gets its full width.
  if (text.size() < 94) return kResultBadAnswer;
  // One character lies between neighbouring texts, for example index 18 between 5 + 13 and 19. It
  // is skipped without a check, as are the first five characters.
  static constexpr size_t kOffsets[5] = {5, 19, 38, 57, 76};
  static constexpr size_t kWidths[5] = {13, 18, 18, 18, 18};
  if (client)
    for (int k = 0; k < 5; ++k) client->texts[k] = std::string(text.substr(kOffsets[k], kWidths[k]));
  return kResultOk;
}

int32_t ParseCounters(const uint8_t* answer, int32_t length, DeviceCounters* counters) {
  DeviceCounters v;
  // The first two characters are not part of the values and are skipped unread.
  if (!ScanLayout(From(AnswerText(answer, length), 2), "%u;%u;%le;%u;%le;%u;%le", &v.value1, &v.value2, &v.value3,
                  &v.value4, &v.value5, &v.value6, &v.value7))
    return kResultBadAnswer;
  if (counters) *counters = v;
  return kResultOk;
}

int32_t ParseReceiptNumber(const uint8_t* answer, int32_t length, uint32_t* number) {
  std::string_view text = AnswerText(answer, length);
  uint32_t first = 0, second = 0;
  // The layouts run from the most demanding to a lone number. The second number is only scanned to
  // recognise the layout; the caller gets the first.
  if (!ScanLayout(text, "%u;%u;", &first, &second) && !ScanLayout(text, "%u;%u", &first, &second) &&
      !ScanLayout(text, "%u", &first))
    return kResultBadAnswer;
  if (number) *number = first;
  return kResultOk;
}

int32_t ParseLastReport(const uint8_t* answer, int32_t length, LastReport* report) {
  LastReport v;
  if (!ScanLayout(AnswerText(answer, length), "%u-%u-%u;%u;%u", &v.day, &v.month, &v.year, &v.number, &v.second))
    return kResultBadAnswer;
  if (report) *report = v;
  return kResultOk;
}

int32_t ParseFreeFiscalMemory(const uint8_t* answer, int32_t length, uint32_t* count) {
  std::string_view text = AnswerText(answer, length);
  uint32_t v = 0;
  // The form with a closing ';' is tried before the bare number; either one gives the same count.
  if (!ScanLayout(text, "%u;", &v) && !ScanLayout(text, "%u", &v)) return kResultBadAnswer;
  if (count) *count = v;
  return kResultOk;
}

int32_t ParseVatRates(const uint8_t* answer, int32_t length, bool countryLayout, double rates[8]) {
  std::string text(AnswerText(answer, length));
  // Padding spaces become zeros, so " 9.00" reads as "09.00" and a blank field is still a number,
  // 0, instead of a missing one.
  if (!text.empty()) std::replace(text.begin(), text.end(), ' ', '0');
  double r[8];
  // Starting from the caller's rates is what keeps those beyond the matched layout, so rates must
  // hold defined values before the call.
  std::copy(rates, rates + 8, r);
  bool matched;
  if (countryLayout) {
    matched = ScanLayout(text, "%le%%;%le%%;%le%%;%le", &r[0], &r[1], &r[2], &r[3]);
    if (!matched) return kResultBadAnswer;
  } else {
    // Eight, five and three rates are tried in that order, so the fullest layout that matches
    // wins. No percent sign is asked for after the last rate.
    matched = ScanLayout(text, "%le%%;%le%%;%le%%;%le%%;%le%%;%le%%;%le%%;%le", &r[0], &r[1], &r[2], &r[3], &r[4],
                         &r[5], &r[6], &r[7]) ||
              ScanLayout(text, "%le%%;%le%%;%le%%;%le%%;%le", &r[0], &r[1], &r[2], &r[3], &r[4]) ||
              ScanLayout(text, "%le%%;%le%%;%le", &r[0], &r[1], &r[2]);
    if (!matched) {
      // Failure here is not free of side effects: rates 3 to 7 become -1 while 0 to 2 keep their
      // values. The country branch returns with rates untouched.
      for (int k = 3; k < 8; ++k) rates[k] = -1;
      return kResultBadAnswer;
    }
  }
  std::copy(r, r + 8, rates);
  return kResultOk;
}

int32_t ParseParameters(const uint8_t* answer, int32_t length, DeviceParameters* record) {
  std::string_view text = AnswerText(answer, length);
  DeviceParameters p;
  uint32_t f7 = 0, f8 = 0, f9 = 0, f10 = 0;
  // The layouts are tried from ten fields down to five, so the longest match decides what extra
  // holds.
  if (ScanLayout(text, "%04hu;%1u;%1u;%1u;%1u;%1u;%1u;%1u;%1u;%1u", &p.posNumber, &p.param1, &p.param2, &p.param3,
                 &p.param4, &p.param5, &f7, &f8, &f9, &f10)) {
    // Fields seven to ten become bits 0 to 3, set for a nonzero digit, and the two constants
    // record that these fields were present. The digits 1, 0, 2, 0 give 1 | 4 = 5 besides the
    // constants.
    p.extra = kParametersEightFields | kParametersTenFields | (f7 != 0 ? 1u : 0u) | (f8 != 0 ? 2u : 0u) |
              (f9 != 0 ? 4u : 0u) | (f10 != 0 ? 8u : 0u);
  } else if (ScanLayout(text, "%04hu;%1u;%1u;%1u;%1u;%1u;%1u;%1u", &p.posNumber, &p.param1, &p.param2, &p.param3,
                        &p.param4, &p.param5, &f7, &f8)) {
    p.extra = kParametersEightFields | (f7 != 0 ? 1u : 0u) | (f8 != 0 ? 2u : 0u);
  } else if (ScanLayout(text, "%04hu;%1u;%1u;%1u;%1u;%1u;%1u", &p.posNumber, &p.param1, &p.param2, &p.param3,
                        &p.param4, &p.param5, &f7)) {
    // With seven fields, extra is the seventh digit itself, without a layout mark; the longer
    // layouts reduce each digit to one bit.
    p.extra = f7;
  } else if (!ScanLayout(text, "%04hu;%1u;%1u;%1u;%1u;%1u", &p.posNumber, &p.param1, &p.param2, &p.param3,
                         &p.param4, &p.param5) &&
             !ScanLayout(text, "%04hu;%1u;%1u;%1u;%1u", &p.posNumber, &p.param1, &p.param2, &p.param3, &p.param4)) {
    // A failed parse resets the record to its defaults, whereas the other scanning parsers above
    // leave a record output as it was.
    if (record) *record = DeviceParameters();
    return kResultBadAnswer;
  }
  if (record) *record = p;
  return kResultOk;
}

int32_t ParsePaymentNames(const uint8_t* answer, int32_t length, PaymentNames* names) {
  // The answer in a zero-filled buffer: a name ends at the answer's end or at a zero byte.
  uint8_t buffer[255] = {};
  // Anything beyond 255 bytes is ignored, and a null or non-positive answer leaves the buffer all
  // zero.
  size_t count = (answer != nullptr && length > 0) ? std::min(static_cast<size_t>(length), sizeof buffer) : 0;
  if (count > 0) std::memcpy(buffer, answer, count);
  // strnlen stops at a zero byte or after 10 characters, so no terminator is needed. The ":" as
  // extra character turns "CARD:     " into "CARD".
  auto nameAt = [&buffer](size_t offset) {
    const char* p = reinterpret_cast<const char*>(buffer) + offset;
    return TrimAnswerText(std::string_view(p, strnlen(p, 10)), ":");
  };
  PaymentNames v;
  // Names start every 11 bytes, at 0, 11, 22, 33 and 44; the byte after each 10-character field is
  // not read. Positions past the answer hold zeros and give empty names.
  for (int k = 0; k < 5; ++k) v.names[k] = nameAt(static_cast<size_t>(k) * 11);
  // The length tells what follows the five names: from 75 bytes on two more names at 55 and 66,
  // from 56 to 74 bytes a number at 55, and below that nothing.
  if (count > 74) {
    v.names[5] = nameAt(55);
    v.names[6] = nameAt(66);
  } else if (count > 55) {
    // A number that cannot be read refuses the whole answer, including the five names already
    // taken; names stays unchanged.
    if (!ScanLayout(From(AnswerText(answer, length), 55), "%le", &v.number)) return kResultBadAnswer;
  }
  if (names) *names = v;
  return kResultOk;
}

int32_t ParseDailyTotals(const uint8_t* answer, int32_t length, bool countryLayout, double totals[8]) {
  std::string_view text = AnswerText(answer, length);
  double t[8] = {};
  bool matched;
  if (countryLayout) {
    matched = ScanLayout(text, "%le;%le;%le;%le;%le", &t[0], &t[1], &t[2], &t[3], &t[4]);
  } else {
    // Eight, five and four totals are tried in that order, so the fullest match wins.
    matched = ScanLayout(text, "%le;%le;%le;%le;%le;%le;%le;%le", &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6],
                         &t[7]) ||
              ScanLayout(text, "%le;%le;%le;%le;%le", &t[0], &t[1], &t[2], &t[3], &t[4]) ||
              ScanLayout(text, "%le;%le;%le;%le", &t[0], &t[1], &t[2], &t[3]);
  }
  // Returning before the copy keeps the caller's totals on a mismatch.
  if (!matched) return kResultBadAnswer;
  std::copy(t, t + 8, totals);
  return kResultOk;
}

}  // namespace fptr

// ---- transactions ------------------------------------------------------------------------

namespace fptr {

namespace {

// A readout without request data.
template <typename Parse>
int32_t Read(CVornFP& fp, uint8_t code, Parse parse) {
  // The callback gets the answer bytes and their count, and its result code tells whether they
  // could be parsed.
  return ReadAndParse(fp, code, CommandData(), parse);
}

}  // namespace

int32_t CVornFP::ReadStatus(uint8_t* bytes, size_t capacity, size_t* count) {
  // A null buffer is refused before the device is asked. ParseStatus would return 0 for it, which
  // could not be told from an empty answer.
  if (bytes == nullptr) return kResultBadInput;
  return Read(*this, cmd::kReadStatus, [&](const uint8_t* answer, int32_t length) {
    size_t n = ParseStatus(answer, length, bytes, capacity);
    if (count) *count = n;
    return kResultOk;
  });
}

int32_t CVornFP::ReadExtendedStatus(uint8_t s[4]) {
  // Cleared before the transaction, so the caller finds zeros and not old values when no answer
  // reaches the parser.
  s[0] = s[1] = s[2] = s[3] = 0;
  return Read(*this, cmd::kReadExtendedStatus, [&](const uint8_t* answer, int32_t length) {
    ParseExtendedStatus(answer, length, s);
    return kResultOk;
  });
}

int32_t CVornFP::ReadIdentification(std::string* text) {
  return Read(*this, cmd::kReadIdentification, [&](const uint8_t* answer, int32_t length) {
    // The text has no required form, so the callback reports success for whatever was received; a
    // null text only runs the command.
    if (text) *text = ParseIdentification(answer, length);
    return kResultOk;
  });
}

int32_t CVornFP::ReadPrinterNumber(std::string* number) {
  return Read(*this, cmd::kReadPrinterNumber,
              [&](const uint8_t* answer, int32_t length) { return ParsePrinterNumber(answer, length, number); });
}

int32_t CVornFP::ReadDeviceInformation(std::string* text) {
  // Same command code as the overload below; the two differ only in which part of the answer they
  // parse.
  return Read(*this, cmd::kReadDeviceInformation, [&](const uint8_t* answer, int32_t length) {
    if (text) *text = ParseDeviceInformationText(answer, length);
    return kResultOk;
  });
}

int32_t CVornFP::ReadDeviceInformation(uint16_t* syncId, int32_t* itemCount, int32_t* clientCount) {
  // The parser makes the same test, but testing here saves a transaction whose result could not be
  // stored.
  if (syncId == nullptr || itemCount == nullptr || clientCount == nullptr) return kResultBadInput;
  return Read(*this, cmd::kReadDeviceInformation, [&](const uint8_t* answer, int32_t length) {
    return ParseDeviceInformationNumbers(answer, length, syncId, itemCount, clientCount);
  });
}

int32_t CVornFP::ReadDateTime(DeviceDateTime* value) {
  return Read(*this, cmd::kReadDateTime,
              [&](const uint8_t* answer, int32_t length) { return ParseDateTime(answer, length, value); });
}

int32_t CVornFP::ReadOperator(uint32_t operatorNumber, std::string* name) {
  CommandData data;
  int32_t result = BuildReadOperator(operatorNumber, &data);
  // A number out of range ends here, before anything is sent.
  if (result != kResultOk) return result;
  return ReadAndParse(*this, cmd::kReadOperator, data,
                      [&](const uint8_t* answer, int32_t length) { return ParseOperatorName(answer, length, name); });
}

int32_t CVornFP::ReadClient(uint32_t clientNumber, ClientRecord* client) {
  CommandData data;
  int32_t result = BuildReadClient(clientNumber, &data);
  if (result != kResultOk) return result;
  return ReadAndParse(*this, cmd::kClient, data,
                      [&](const uint8_t* answer, int32_t length) { return ParseClient(answer, length, client); });
}

int32_t CVornFP::ReadItem(uint32_t itemNumber, ItemRecord* item, bool withSubgroup) {
  CommandData data;
  int32_t result = BuildReadItem(itemNumber, &data);
  if (result != kResultOk) return result;
  return ReadAndParse(*this, cmd::kReadItem, data, [&](const uint8_t* answer, int32_t length) {
    return ParseItem(answer, length, withSubgroup, item);
  });
}

int32_t CVornFP::ReadCounters(DeviceCounters* counters) {
  CommandData data;
  // The result can be dropped because this builder has no parameter to refuse and returns
  // kResultOk on its single path.
  BuildReadCounters(&data);
  return ReadAndParse(*this, cmd::kReadCounters, data,
                      [&](const uint8_t* answer, int32_t length) { return ParseCounters(answer, length, counters); });
}

int32_t CVornFP::ReadReceiptNumber(uint32_t* number) {
  return Read(*this, cmd::kReadReceiptNumber,
              [&](const uint8_t* answer, int32_t length) { return ParseReceiptNumber(answer, length, number); });
}

int32_t CVornFP::ReadCurrentReceipt(ReceiptRecord* receipt) {
  // Reset before the transaction, so a failure on the way does not leave the data of an earlier
  // receipt in the record.
  if (receipt) *receipt = ReceiptRecord();
  return Read(*this, cmd::kReadCurrentReceipt, [&](const uint8_t* answer, int32_t length) {
    return ParseCurrentReceipt(answer, length, countryLayout(), receipt);
  });
}

int32_t CVornFP::ReadLastReport(LastReport* report) {
  return Read(*this, cmd::kReadLastReport,
              [&](const uint8_t* answer, int32_t length) { return ParseLastReport(answer, length, report); });
}

int32_t CVornFP::ReadFreeFiscalMemory(uint32_t* count) {
  return Read(*this, cmd::kReadFreeFiscalMemory,
              [&](const uint8_t* answer, int32_t length) { return ParseFreeFiscalMemory(answer, length, count); });
}

int32_t CVornFP::ReadVatRates(double rates[8]) {
  // ParseVatRates reads and writes rates without a null test, so it depends on this check. The
  // caller must also fill rates beforehand.
  if (rates == nullptr) return kResultBadInput;
  return Read(*this, cmd::kReadVatRates, [&](const uint8_t* answer, int32_t length) {
    return ParseVatRates(answer, length, countryLayout(), rates);
  });
}

int32_t CVornFP::ReadParameters(DeviceParameters* record) {
  // Together with the reset in ParseParameters this leaves default values after any failure, of
  // the transaction or of the parse.
  if (record) *record = DeviceParameters();
  return Read(*this, cmd::kReadParameters,
              [&](const uint8_t* answer, int32_t length) { return ParseParameters(answer, length, record); });
}

int32_t CVornFP::ReadPaymentNames(PaymentNames* names) {
  return Read(*this, cmd::kReadPaymentNames,
              [&](const uint8_t* answer, int32_t length) { return ParsePaymentNames(answer, length, names); });
}

int32_t CVornFP::ReadDailyTotals(double totals[8]) {
  // ParseDailyTotals copies eight values without a null test, so null has to be stopped here.
  if (totals == nullptr) return kResultBadInput;
  return Read(*this, cmd::kReadDailyTotals, [&](const uint8_t* answer, int32_t length) {
    return ParseDailyTotals(answer, length, countryLayout(), totals);
  });
}

}  // namespace fptr
