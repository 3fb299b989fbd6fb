// Transfers out of the device: the fiscal memory and the electronic journal as streamed
// answer frames, and raw memory images sent in acknowledged blocks (DeviceModel sends them).
#include <cstdio>

#include "simulator/fiscal_device.h"

namespace fptr::sim {

namespace {
constexpr uint8_t kEndMark = 0x40;  // '@': first data byte of the frame that ends a stream

// A streamed line never starts with the end mark.
std::string StreamLine(const std::string& text) { return !text.empty() && text[0] == '@' ? " " + text : text; }

// Writes the lowest byte first: 0x1234 in 4 bytes gives 34 12 00 00. Bits above the given width
// are dropped.
void Put(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Adds neither a length nor a terminating zero.
void PutText(std::vector<uint8_t>* out, const std::string& text) { out->insert(out->end(), text.begin(), text.end()); }

// Takes DDMMYY with years 2000 to 2099 and yields a day number, set only on success. Day and month
// are checked by range alone, so day 31 passes for any month.
bool ParseDate(std::string_view text, int64_t* day) {
  uint32_t d = 0, m = 0, y = 0;
  if (text.size() != 6 || !ParseUnsigned(text.substr(0, 2), &d) || !ParseUnsigned(text.substr(2, 2), &m) ||
      !ParseUnsigned(text.substr(4, 2), &y) || d < 1 || d > 31 || m < 1 || m > 12)
    return false;
  *day = ToSeconds(DateTime{static_cast<int>(2000 + y), static_cast<int>(m), static_cast<int>(d), 0, 0, 0}) / 86400;
  return true;
}
}  // namespace

// Refused while a document is open. The stream is a heading with the number of blocks, one line
// per block and the end frame. These lines start with a letter or a number, so they need no
// StreamLine.
Reply FiscalDevice::FiscalMemoryTransfer() {
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  Reply r;
  r.streamCommand = 0x75;
  r.stream.push_back("FISCAL MEMORY;FM00000001;VF00000001;" + std::to_string(state_.fiscalMemory.size()));
  for (const FiscalBlock& b : state_.fiscalMemory) {
    std::string line = std::to_string(b.number) + ";" + FormatDate(b.date) + ";" + std::to_string(b.receipts) + ";" +
                       std::to_string(b.lastReceipt);
    for (Cents s : b.sales) line.append(";").append(Money(s));
    for (Cents s : b.refunds) line.append(";").append(Money(s));
    r.stream.push_back(line);
  }
  r.stream.push_back(std::string(1, static_cast<char>(kEndMark)));
  return r;
}

// The request is checked before the document state, so a malformed one gets the syntax error even
// while a document is open. A range that matches nothing still yields the end frame.
Reply FiscalDevice::JournalTransfer(std::string_view request) {
  // "J" the whole journal, "J;first;last" documents by number, "D;DDMMYY;DDMMYY" by date.
  const auto f = SplitFields(request);
  // The defaults span every document number, so plain "J" goes through the same filter as a range.
  uint32_t first = 0, last = 0xFFFFFFFF;
  int64_t fromDay = 0, toDay = INT64_MAX;
  bool byDate = false;
  // The branch is empty because the conditions do the work: ParseUnsigned and ParseDate fill in
  // the bounds while they are tested.
  if (f[0] == "J" && f.size() == 1) {
  } else if (f[0] == "J" && f.size() == 3 && ParseUnsigned(f[1], &first) && ParseUnsigned(f[2], &last) &&
             first <= last) {
  } else if (f[0] == "D" && f.size() == 3 && ParseDate(f[1], &fromDay) && ParseDate(f[2], &toDay) &&
             fromDay <= toDay) {
    byDate = true;
  } else {
    return ShortReply(Fail(reason::kSyntax));
  }
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  Reply r;
  r.streamCommand = 0x7C;
  for (const JournalLine& line : state_.journal) {
    if (byDate) {
      // Divided into days as in ParseDate, so the time of day does not matter and both end dates
      // are included.
      const int64_t day = ToSeconds(line.date) / 86400;
      if (day < fromDay || day > toDay) continue;
    } else if (line.document < first || line.document > last) {
      continue;
    }
    r.stream.push_back(StreamLine(line.text));
  }
  std::string end(1, static_cast<char>(kEndMark));
  r.stream.push_back(end);
  return r;
}

// Expects one letter, ';' and the keyword. The letter is looked at last, so an unknown one is
// reported only after the keyword and the document state have passed.
Reply FiscalDevice::MemoryDump(std::string_view data) {
  if (data.size() < 3 || data[1] != ';') return ShortReply(Fail(reason::kSyntax));
  if (data.substr(2) != options_.memoryReadKeyword) return ShortReply(FailAs(pstate::kWrongPassword, reason::kIllegal));
  if (state_.document.kind != DocumentKind::kNone) return ShortReply(Fail(reason::kIllegal));
  Reply r;
  std::vector<uint8_t>& image = r.image;
  switch (data[0]) {
    case 'F':
      PutText(&image, "VFP1-FM FM00000001");
      // The block count comes first, so a reader knows how many records follow.
      Put(&image, state_.fiscalMemory.size(), 4);
      for (const FiscalBlock& b : state_.fiscalMemory) {
        Put(&image, b.number, 4);
        Put(&image, static_cast<uint64_t>(ToSeconds(b.date)), 8);
        Put(&image, b.receipts, 4);
        // The cast keeps the sign as two's complement: -1 becomes eight bytes of 0xFF.
        for (Cents s : b.sales) Put(&image, static_cast<uint64_t>(s), 8);
        for (Cents s : b.refunds) Put(&image, static_cast<uint64_t>(s), 8);
        for (int32_t v : b.vatRates) Put(&image, static_cast<uint32_t>(v), 4);
      }
      break;
    case 'A':
      PutText(&image, "VFP1-EJ\r\n");
      for (const JournalLine& line : state_.journal) PutText(&image, line.text + "\r\n");
      break;
    case 'O': {
      char text[256];
      // snprintf cuts the text to fit the buffer, at most 255 characters.
      std::snprintf(text, sizeof text,
                    "VFP1-RAM\r\nreceipt=%u\r\nz=%u\r\nitems=%zu\r\nclients=%zu\r\ndrawer=%s\r\nreceipts=%u\r\n",
                    state_.receiptNumber, state_.zNumber, state_.items.size(), state_.clients.size(),
                    Money(state_.cashInDrawer).c_str(), state_.day.fiscalReceipts);
      PutText(&image, text);
      break;
    }
    case 'P': {
      PutText(&image, "VFP1-FW 1.00");
      // A fixed start value makes the image the same on every call, so two transfers can be
      // compared byte for byte.
      uint32_t x = 0x12345678;
      // The text counts towards the size: at the default 16384, its 12 characters are followed by
      // 16372 generated bytes. A smaller setting than 12 still leaves the whole text.
      while (image.size() < options_.programImageBytes) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        image.push_back(static_cast<uint8_t>(x >> 24));
      }
      break;
    }
    default:
      return ShortReply(Fail(reason::kInvalid));
  }
  return r;
}

}  // namespace fptr::sim
