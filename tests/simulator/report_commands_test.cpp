// Reports, duplicate, diagnostics and the streamed and acknowledged transfers.
#include <gtest/gtest.h>

#include <cstdio>

#include "model_harness.h"

namespace fptr::sim::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs one whole receipt: open, one item line, payment, close. The ASSERT macros return only from
// this helper, so after a failure here the calling test is marked failed but still goes on.
void Sale(ModelHarness& h, const std::string& price) {
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  // The name is padded to 36 characters. The quantity 000001.000 makes the line amount equal the
  // price, so 0000012.00 appears as 1200 in the day's sales[1].
  ASSERT_EQ(h.Result(0x31, std::string(36, 'x') + ";1;" + price + "*000001.000"), 0);
  ASSERT_EQ(h.Result(0x35, "0;0;\";0"), 0);
  ASSERT_EQ(h.Result(0x38), 0);
}

// Splits a stream of answer frames as the host's fiscal-memory download does, checking
// the length byte and the checksum of each.
std::vector<std::string> Frames(const Bytes& bytes, size_t from) {
  std::vector<std::string> frames;
  size_t start = from;
  for (size_t i = from; i < bytes.size(); ++i) {
    // 0x0A is taken as the end of a frame wherever it stands, so the split relies on payloads that
    // contain no line feed.
    if (bytes[i] != 0x0A) continue;
    const size_t n = i - start + 1;
    EXPECT_EQ(bytes[start], 0x02);
    // The length byte counts itself, the sequence, the command and the data, plus 32. The closing
    // "@" frame has 8 bytes, so n - 4 is 4 and the byte is 36.
    EXPECT_EQ(bytes[start + 1] - 32u, n - 4);
    uint8_t high = 0, low = 0;
    Checksum(bytes.data() + start + 1, n - 4, &high, &low);
    EXPECT_EQ(bytes[i - 2], high);
    EXPECT_EQ(bytes[i - 1], low);
    // The payload lies between the four leading bytes (start, length, sequence, command) and the
    // two checksum digits.
    frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(start) + 4,
                        bytes.begin() + static_cast<std::ptrdiff_t>(i) - 2);
    start = i + 1;
  }
  // Holds only if the stream ends with a line feed; an unfinished last frame leaves start short of
  // the end.
  EXPECT_EQ(start, bytes.size());
  return frames;
}

TEST(DailyReports, XPrintsAndZZeroesIntoTheFiscalMemory) {
  ModelHarness h;
  Sale(h, "0000012.00");
  ASSERT_EQ(h.Result(0x7C, "X"), 0);
  EXPECT_NE(h.model.paper().Text().find("X REPORT"), std::string::npos);
  // The X report only reads the day's totals; they must still be there for the Z report that
  // follows.
  EXPECT_EQ(h.model.State().day.sales[1], 1200);
  ASSERT_EQ(h.Result(0x7C, "Z"), 0);
  const DeviceState s = h.model.State();
  EXPECT_EQ(s.zNumber, 1u);
  ASSERT_EQ(s.fiscalMemory.size(), 1u);
  // The day's amount moves into the new block while the day counter goes back to zero.
  EXPECT_EQ(s.fiscalMemory[0].sales[1], 1200);
  EXPECT_EQ(s.day.sales[1], 0);
  EXPECT_FALSE(s.dayOpen);
  EXPECT_EQ(h.Data(0x20)[1] & 0x08, 0);
  unsigned d = 0, m = 0, y = 0, z = 0, resets = 0;
  // sscanf returns 5 only when date, Z number and last counter have all been converted, so a
  // malformed answer stops the test before z is used.
  ASSERT_EQ(std::sscanf(h.Data(0x73).c_str(), "%u-%u-%u;%u;%u", &d, &m, &y, &z, &resets), 5);
  EXPECT_EQ(z, 1u);
  EXPECT_EQ(h.Data(0x74), "1799;");
  EXPECT_NE(h.model.paper().Text().find("Z REPORT"), std::string::npos);
}

TEST(DailyReports, RefusedWhileAReceiptIsOpen) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  // The high digit 4 is the printer state for an open fiscal receipt, the low digit the command's
  // own result: 2 for the refused Z, 4 for the unknown letter below.
  EXPECT_EQ(h.Result(0x7C, "Z"), 0x42);
  EXPECT_EQ(h.Result(0x7C, "Q"), 0x44);  // neither X nor Z nor a journal request
}

TEST(DailyReports, ReportKeepsTheDeviceBusyWhilePrinting) {
  ModelOptions options;
  options.reportBusyMs = 2000;
  options.generation = 2;
  ModelHarness h(options);
  ASSERT_EQ(h.Result(0x7C, "X"), 0);
  // The report command has already been answered with success, yet the poll shows bit 0 set: the
  // answer does not wait for the printing.
  EXPECT_EQ(h.Raw({0x09}), Bytes{0x41});
  // Exactly 2000 ms is enough, so the busy time ends at its limit and not one tick later.
  h.Advance(2000);
  EXPECT_EQ(h.Raw({0x09}), Bytes{0x40});
}

TEST(OtherReports, OperatorBlocksDatesDuplicateDiagnostics) {
  ModelHarness h;
  Sale(h, "0000003.00");
  ASSERT_EQ(h.Result(0x3A), 0);
  EXPECT_EQ(h.Result(0x3A), 0x02);  // one duplicate per receipt
  ASSERT_EQ(h.Result(0x7D, "Z;0"), 0);
  EXPECT_EQ(h.model.State().operators[0].sales, 0);
  ASSERT_EQ(h.Result(0x7C, "Z"), 0);
  // Needs the Z report just above, which writes block 1; the range names that block as both first
  // and last.
  ASSERT_EQ(h.Result(0x79, "0001;0001"), 0);
  // A range whose start, 5, lies after its end, 1, is refused.
  EXPECT_EQ(h.Result(0x79, "0005;0001"), 0x04);
  ASSERT_EQ(h.Result(0x7A, "150126;150126"), 0);
  ASSERT_EQ(h.Result(0x7B, "010126;310126"), 0);
  // Dates are read day first, so 320126 asks for day 32 and is refused.
  EXPECT_EQ(h.Result(0x7B, "320126;310126"), 0x04);
  ASSERT_EQ(h.Result(0x22), 0);
  // The paper keeps the text of all the reports printed so far, so one search at the end covers
  // the whole sequence.
  const std::string paper = h.model.paper().Text();
  for (const char* text : {"DUPLICATE", "OPERATOR REPORT WITH ZEROING", "FISCAL MEMORY REPORT BY NUMBER",
                           "PERIODIC REPORT", "FISCAL MEMORY REPORT BY DATE", "Block 1", "DIAGNOSTICS OK"})
    EXPECT_NE(paper.find(text), std::string::npos) << text;
}

TEST(Capacity, FullJournalAndFullFiscalMemoryRefuseFiscalWork) {
  ModelOptions options;
  options.journalCapacityLines = 30;
  options.fiscalMemoryBlocks = 1;
  ModelHarness h(options);
  Sale(h, "0000001.00");
  ASSERT_EQ(h.Result(0x7C, "Z"), 0);
  EXPECT_EQ(h.Result(0x30, kOpenSale), 0x80);  // fiscal memory full
  EXPECT_EQ(h.Result(0x7C, "Z"), 0x80);
  // Emptying the fiscal memory removes the first reason for refusal, so the journal limit behind
  // it can show up as 0xE0.
  h.model.EditState([](DeviceState& s) { s.fiscalMemory.clear(); });
  EXPECT_EQ(h.Result(0x30, kOpenSale), 0xE0);  // journal full
  // The journal stops exactly at its configured capacity and does not grow past it.
  EXPECT_EQ(h.model.State().journal.size(), 30u);
  EXPECT_EQ(h.Data(0x20)[3] & 0x04, 0x04);
}

TEST(Capacity, DayOlderThan24HoursNeedsTheZReport) {
  ModelHarness h;
  Sale(h, "0000001.00");
  // 25 hours are 90,000,000 ms, one hour beyond the limit.
  h.Advance(25 * 3600 * 1000ull);
  EXPECT_EQ(h.Result(0x30, kOpenSale), 0xB3);
  // The Z report itself must still be accepted on an overdue day, since it is what allows new
  // receipts again.
  ASSERT_EQ(h.Result(0x7C, "Z"), 0);
  EXPECT_EQ(h.Result(0x30, kOpenSale), 0);
}

TEST(Transfers, FiscalMemoryStreamsOneFramePerBlockThenTheEndFrame) {
  ModelHarness h;
  Sale(h, "0000001.00");
  ASSERT_EQ(h.Result(0x7C, "Z"), 0);
  Sale(h, "0000002.00");
  ASSERT_EQ(h.Result(0x7C, "Z"), 0);
  const Bytes a = h.Frame(0x75);
  ASSERT_GT(a.size(), 7u);
  EXPECT_EQ(DecodeShortResult(a.data()), 0);
  // The first 7 bytes are the short answer; the stream of data frames starts right after them.
  const auto frames = Frames(a, 7);
  // Two Z reports give two block frames, with one frame before them and the "@" frame after them.
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[1].substr(0, 2), "1;");
  EXPECT_EQ(frames[2].substr(0, 2), "2;");
  EXPECT_EQ(frames[3], "@");
}

TEST(Transfers, JournalByDocumentNumbers) {
  ModelHarness h;
  Sale(h, "0000001.00");
  Sale(h, "0000002.00");
  const Bytes a = h.Frame(0x7C, "J;2;2");
  EXPECT_EQ(DecodeShortResult(a.data()), 0);
  const auto frames = Frames(a, 7);
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames.back(), "@");
  bool found = false;
  for (const auto& f : frames) {
    // A find result of 0 means the line starts with the text, so no frame may begin with the
    // number of document 1, which lies outside the range 2 to 2.
    EXPECT_NE(f.find("No.000001"), 0u);
    found = found || f.find("No.000002") == 0;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(h.Result(0x7C, "D;150126;140126"), 0x04);
}

TEST(Transfers, MemoryImageInAcknowledgedBlocks) {
  ModelOptions options;
  // 6000 does not divide 16384, so the last block is a short one: 16384 - 12000 = 4384.
  options.memoryBlockSize = 6000;
  ModelHarness h(options);
  EXPECT_EQ(h.Result(0x55, "P;WRONG1"), 0x92);
  Bytes a = h.Frame(0x55, "P;RDMEM1");
  ASSERT_GT(a.size(), 7u);
  EXPECT_EQ(DecodeShortResult(a.data()), 0);
  // After the short answer the device announces the total size and the block size as text.
  EXPECT_EQ(std::string(a.begin() + 7, a.end()), "16384;6000\r\n");
  const Bytes ok{'O', 'K', '\r', '\n'};
  size_t received = 0;
  std::vector<size_t> lengths;
  while (received < 16384) {
    // Each OK both confirms the block before it and asks for the next; the first one starts the
    // flow.
    const Bytes block = h.Raw(ok);
    // Stops the test when no block comes; otherwise the reads below would run past the data.
    ASSERT_GE(block.size(), 4u);
    // The length is sent low byte first: 6000 is 0x1770 and arrives as 0x70, 0x17.
    const size_t length = block[0] | block[1] << 8;
    ASSERT_EQ(block.size(), length + 4);
    // The CRC covers the data alone, without the two length bytes in front.
    const uint16_t crc = Crc16Mcrf4xx(block.data() + 2, length);
    EXPECT_EQ(block[length + 2] | block[length + 3] << 8, crc);
    received += length;
    lengths.push_back(length);
  }
  EXPECT_EQ(lengths, (std::vector<size_t>{6000, 6000, 4384}));
  EXPECT_EQ(h.Raw(ok), Bytes{});              // the last acknowledgement ends the transfer
  EXPECT_EQ(h.Raw({0x03, 0x04}), Bytes{0x04});  // back to ordinary work
}

TEST(Transfers, BadBlockCrcAndAnAbandonedTransfer) {
  ModelHarness h;
  h.model.Faults([](FaultPlan& f) { f.badBlockCrc = 1; });
  h.Frame(0x55, "F;RDMEM1");
  const Bytes block = h.Raw({'O', 'K', '\r', '\n'});
  const size_t length = block[0] | block[1] << 8;
  ASSERT_EQ(block.size(), length + 4);
  EXPECT_NE(block[length + 2] | block[length + 3] << 8, Crc16Mcrf4xx(block.data() + 2, length));
  // The host stops acknowledging: after the time-out the device takes commands again.
  EXPECT_EQ(h.Raw({0x03, 0x04}), Bytes{});
  h.Advance(10000);
  EXPECT_EQ(h.Raw({0x03, 0x04}), Bytes{0x04});
  // The password is the one accepted above, so this refusal comes from the unknown area letter X.
  EXPECT_EQ(h.Result(0x55, "X;RDMEM1"), 0x01);
}

}  // namespace
}  // namespace fptr::sim::testing
