// The I/O log described.
#include "io_log_reader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "device/command_codes.h"
#include "device/device_result.h"
#include "device/frame_codec.h"

namespace fptr::tool {

namespace {

// Turns each line of an I/O log into one readable line. ShowIoLog opens the file and DescribeIoLog
// feeds its lines to DescribeIoLogLine, which splits a line at its tabs into time, direction and
// payload. The payload's hexadecimal text becomes bytes again, and the direction chooses whether
// they are described as sent or received. Nothing is remembered between lines, so an answer is
// described from its own bytes alone. A line that doesn't parse comes out unchanged behind a
// question mark.
struct CommandEntry {
  uint8_t code;
  const char* name;
};

// Searched from the top by CommandName, so if two entries shared a code the first would win. A
// code with no entry still appears in the output, as its number with "unknown command".
constexpr CommandEntry kCommands[] = {
    {cmd::kOpenNonFiscalReceipt, "open non-fiscal receipt"},
    {cmd::kCloseNonFiscalReceipt, "close non-fiscal receipt"},
    {cmd::kOpenFiscalReceipt, "open fiscal receipt"},
    {cmd::kSellItem, "sell item"},
    {cmd::kSellProgrammedItem, "sell programmed item"},
    {cmd::kSubtotal, "subtotal"},
    {cmd::kSellDepartmentItem, "sell department item"},
    {cmd::kPayment, "payment"},
    {cmd::kPrintTextLine, "print text line"},
    {cmd::kCloseFiscalReceipt, "close fiscal receipt"},
    {cmd::kCancelFiscalReceipt, "cancel fiscal receipt"},
    {cmd::kCashInOut, "cash in or out"},
    {cmd::kEndOfReceipt, "end of receipt"},
    {cmd::kReport, "daily report"},
    {cmd::kOperatorReport, "operator report"},
    {cmd::kReportByBlocks, "report by numbers"},
    {cmd::kPeriodicReportByDates, "periodic report by dates"},
    {cmd::kReportByDates, "report by dates"},
    {cmd::kPrintDuplicate, "print duplicate"},
    {cmd::kPrintDiagnostics, "print diagnostics"},
    {cmd::kStartFiscalMemoryTransfer, "start fiscal memory transfer"},
    {cmd::kStartMemoryDump, "start memory dump"},
    {cmd::kSetDateTime, "set date and time"},
    {cmd::kProgramLine, "program header or footer line"},
    {cmd::kProgramOperator, "program operator"},
    {cmd::kProgramItem, "program item"},
    {cmd::kProgramVatRates, "program VAT rates"},
    {cmd::kProgramParameters, "program parameters"},
    {cmd::kClient, "program or read client"},
    {cmd::kReadStatus, "read status"},
    {cmd::kReadExtendedStatus, "read extended status"},
    {cmd::kReadIdentification, "read identification"},
    {cmd::kReadPrinterNumber, "read printer number"},
    {cmd::kReadDeviceInformation, "read device information"},
    {cmd::kReadDateTime, "read date and time"},
    {cmd::kReadOperator, "read operator"},
    {cmd::kReadItem, "read item"},
    {cmd::kReadCounters, "read counters"},
    {cmd::kReadReceiptNumber, "read receipt number"},
    {cmd::kReadCurrentReceipt, "read current receipt"},
    {cmd::kReadLastReport, "read last report"},
    {cmd::kReadFreeFiscalMemory, "read free fiscal memory"},
    {cmd::kReadVatRates, "read VAT rates"},
    {cmd::kReadParameters, "read parameters"},
    {cmd::kReadPaymentNames, "read payment names"},
    {cmd::kReadDailyTotals, "read daily totals"},
};

// Callers pass single byte values, so the text is four characters long and fits the buffer with
// its terminator.
std::string Hex(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", v);
  return text;
}

std::string Named(unsigned code) {
  const std::string name = CommandName(code);
  return Hex(code) + " " + (name.empty() ? "unknown command" : name);
}

// The number comes first, then one space, then the text. DescribeReceived relies on this layout
// when it cuts the number off for a short answer.
std::string Describe(int32_t result) {
  char text[kResultTextSize];
  DescribeResult(result, text, sizeof text);
  return std::to_string(result) + " " + text;
}

// Device text is in the device's code page: bytes outside ASCII are shown as \xNN, as are
// control characters.

// "12 a0 0a " -> bytes; false when a token is not two hexadecimal digits.
bool HexBytes(const std::string& text, std::vector<uint8_t>* bytes) {
  // Bytes read before a bad token stay in the vector, so callers must drop it when false is
  // returned. Empty or blank text is valid and gives no bytes.
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    // Reached after trailing spaces, as in "12 a0 0a ". Without it an empty token would follow and
    // the whole line would be rejected.
    if (i >= text.size()) break;
    const size_t end = text.find(' ', i);
    const std::string token = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
    if (token == "*") {
      bytes->push_back('*');  // a secret character
    } else {
      // Both characters are checked before std::stoul, which would throw on "zz" and would accept
      // "+5". The casts matter because isxdigit is undefined for negative char values.
      if (token.size() != 2 || !std::isxdigit(static_cast<unsigned char>(token[0])) ||
          !std::isxdigit(static_cast<unsigned char>(token[1]))) {
        return false;
      }
      bytes->push_back(static_cast<uint8_t>(std::stoul(token, nullptr, 16)));
    }
    i = end == std::string::npos ? text.size() : end;
  }
  return true;
}

// Backslashes and quotes are escaped too, so a literal backslash can't be mistaken for the start
// of an escape. The bytes 41 22 0a give "A\"\x0a".
std::string Printable(const uint8_t* bytes, size_t count) {
  std::string text = "\"";
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (b == '"' || b == '\\') {
      text += '\\';
      text += static_cast<char>(b);
    } else if (b < 0x20 || b >= 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", b);
      text += esc;
    } else {
      text += static_cast<char>(b);
    }
  }
  return text + "\"";
}

std::string ControlByte(uint8_t b) {
  switch (b) {
    case kEnquiryFirst: return "first-generation enquiry";
    case kEnquiryPresence: return "presence";
    case kEnquiryReadiness: return "readiness";
    case kPoll: return "poll";
    default: return Hex(b);
  }
}

// The first byte decides: 0x20 and above is a command code, anything lower is a control byte. The
// empty check must come first because that byte is read straight away.
std::string DescribeSent(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return "-->  (empty request)";
  if (bytes[0] >= 0x20) {
    // A command: its code, then its data (secret characters stay '*').
    return "-->  " + Named(bytes[0]) + (bytes.size() > 1 ? "  " + Printable(bytes.data() + 1, bytes.size() - 1) : "");
  }
  // Detail records: enquiries and polls.
  if (bytes.size() == 1 && bytes[0] == kPoll) return "-->  status poll";
  if (bytes.size() == 2) {
    return "-->  enquiry: " + ControlByte(bytes[1]) + (bytes[0] == kPoll ? " (detecting the generation)" : "");
  }
  return "-->  control bytes";
}

// Reads three bytes from s, so the caller checks the block's length first and passes the bytes
// after its lead byte. For 20 00 09 the result is "cover open, receipt paper out, journal paper
// near end".
std::string StatusBits(const uint8_t* s) {
  std::string bits;
  auto add = [&bits](bool on, const char* what) {
    if (on) bits += std::string(bits.empty() ? "" : ", ") + what;
  };
  add(s[0] & 0x20, "cover open");
  add(s[1] & 0x80, "sends status blocks");
  add(s[2] & 0x08, "receipt paper out");
  add(s[2] & 0x04, "journal paper out");
  add(s[2] & 0x02, "receipt paper near end");
  add(s[2] & 0x01, "journal paper near end");
  return bits.empty() ? "nothing to report" : bits;
}

std::string DescribeReceived(const std::vector<uint8_t>& b) {
  if (b.empty()) return "<<<  (nothing)";
  char status[64];
  switch (b[0]) {
    case kStartFrame: {
      // The length is tested first because the fixed positions and subtractions below would run
      // outside a shorter frame.
      if (b.size() < kFrameOverhead || b.back() != kEndFrame) return "<<<  data answer, cut short: result " + Describe(262);
      uint8_t cs[2];
      // The sum leaves out the start byte, the two checksum bytes and the end byte. In a 10-byte
      // frame it covers positions 1 to 6 and is compared with positions 7 and 8.
      Checksum(b.data() + 1, b.size() - 4, cs);
      const bool good = cs[0] == b[b.size() - 3] && cs[1] == b[b.size() - 2];
      return "<<<  answer to " + Named(b[3]) + "  " + Printable(b.data() + 4, b.size() - kFrameOverhead) +
             "  " + (good ? "result " + Describe(0) : "checksum wrong: result " + Describe(260));
    }
    case kShortAnswer: {
      // The exact length is checked before position 6 is read, and it also covers the fixed
      // positions used below.
      if (b.size() != kShortAnswerLength || b[6] != kEndFrame) return "<<<  short answer, malformed: result " + Describe(261);
      uint8_t cs[2];
      Checksum(b.data() + 1, 3, cs);
      if (cs[0] != b[4] || cs[1] != b[5]) return "<<<  short answer, checksum wrong: result " + Describe(260);
      const uint8_t result = DecodeResultDigits(b[2], b[3]);
      // The result is already shown in hexadecimal, so the decimal number and its space are cut
      // from the description. For result 5, two characters go.
      return "<<<  short answer: result " + Hex(result) + " " + Describe(result).substr(std::to_string(result).size() + 1);
    }
    case kNak:
      return "<<<  NAK: the device refused the frame; it is sent again (259 after the last resend)";
    case kCannotNow:
      return "<<<  the device cannot take the command now; it is sent again (263 after the last resend)";
    case kStatusBlock:
      if (b.size() < kStatusBlockLength) return "<<<  status block, cut short";
      std::snprintf(status, sizeof status, "%02x %02x %02x %02x", b[1], b[2], b[3], b[4]);
      return "<<<  status block " + std::string(status) + ": " + StatusBits(b.data() + 1);
    default:
      break;
  }
  // Single bytes have no checksum, so their value alone decides. The poll status range is tested
  // first, whatever request came before.
  if (b.size() == 1) {
    const uint8_t r = b[0];
    if (r >= 0x40 && r <= 0x7F) return std::string("<<<  poll status ") + Hex(r) + ((r & kPollBusy) ? ": busy" : ": ready");
    if (r == kEnquiryPresence || r == kEnquiryReadiness) return "<<<  enquiry answered: yes";
    if (r == kReplyWait) return "<<<  enquiry answered: wait";
    if (r == kReplyPaperOut) return "<<<  enquiry answered: paper out";
    if (r == kReplyRefused) return "<<<  enquiry refused (taken as ready)";
    if (r == kEnquiryFirst) return "<<<  an enquiry came back: not a fiscal printer (270)";
  }
  return "<<<  " + std::to_string(b.size()) + " other bytes";
}

}  // namespace

std::string CommandName(unsigned code) {
  for (const CommandEntry& c : kCommands) {
    if (c.code == code) return c.name;
  }
  return {};
}

std::string DescribeIoLogLine(const std::string& raw) {
  std::string line = raw;
  // getline leaves the carriage return of a CRLF file in place, and it would spoil the last
  // hexadecimal token.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const size_t tab1 = line.find('\t');
  const size_t tab2 = tab1 == std::string::npos ? std::string::npos : line.find('\t', tab1 + 1);
  // tab2 is also npos when the first tab is absent, so this one test covers both. A line such as
  // "10:00", tab, "-->", tab, "30 31" passes and becomes: 10:00  -->  0x30 open fiscal receipt
  // "1".
  if (tab2 == std::string::npos) return "?  " + line;
  const std::string time = line.substr(0, tab1);
  const std::string direction = line.substr(tab1 + 1, tab2 - tab1 - 1);
  const std::string rest = line.substr(tab2 + 1);
  std::vector<uint8_t> bytes;
  if (direction == "-->") {
    // A further tab ends the bytes of a request, and what follows it is not shown.
    const size_t tab = rest.find('\t');
    if (!HexBytes(rest.substr(0, tab), &bytes)) return "?  " + line;
    return time + "  " + DescribeSent(bytes);
  }
  if (direction == "<<<") {
    // The bytes of an answer end at the first colon and space. The text after that is dropped,
    // since the result is worked out again from the bytes.
    const size_t colon = rest.find(": ");
    const std::string hex = rest.substr(0, colon == std::string::npos ? rest.size() : colon);
    if (!HexBytes(hex, &bytes)) return "?  " + line;
    return time + "  " + DescribeReceived(bytes);
  }
  if (direction == "!!!") return time + "  !!!  " + rest;  // the service object's own record
  return "?  " + line;
}

void DescribeIoLog(std::istream& in, std::ostream& out) {
  for (std::string line; std::getline(in, line);) {
    // Only truly empty lines are skipped. One holding just a carriage return still prints a
    // question mark.
    if (line.empty()) continue;
    out << DescribeIoLogLine(line) << "\n";
  }
  out.flush();
}

int ShowIoLog(const std::string& path, std::ostream& out, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "fptr log: cannot read " << path << ": " << std::strerror(errno) << std::endl;
    return 1;
  }
  DescribeIoLog(in, out);
  return 0;
}

}  // namespace fptr::tool
