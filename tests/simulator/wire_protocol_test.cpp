// The device's side of the wire: handshakes, frame checks, answers, faults and timing.
#include <gtest/gtest.h>

#include "model_harness.h"

namespace fptr::sim::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// One exchange: the device's generation and condition, the bytes the host sends, and the exact
// answer. An empty answer means that the device must stay silent.
struct HandshakeCase {
  const char* name;
  int generation;
  bool paperOut, coverOpen, busy;
  Bytes sent;
  Bytes answer;
};

class Handshake : public ::testing::TestWithParam<HandshakeCase> {};

// The condition is set before the bytes go out, and the harness time stands still, so a busy
// device is still busy when it answers. Comparing whole vectors also catches a surplus byte.
TEST_P(Handshake, AnswersAsTheGenerationDoes) {
  const HandshakeCase& c = GetParam();
  ModelOptions options;
  options.generation = c.generation;
  ModelHarness h(options);
  h.model.SetPaperOut(c.paperOut);
  h.model.SetCoverOpen(c.coverOpen);
  if (c.busy) h.model.Faults([&](FaultPlan& f) { f.busyUntilMs = h.now + 1000; });
  EXPECT_EQ(h.Raw(c.sent), c.answer);
}

// Generation 1 needs two bytes, 0x03 or 0x09 and then the code 0x04 or 0x05; paper and cover
// affect the readiness code 0x05. Generation 2 answers 0x09 alone with 0x40 plus a bit for the
// condition: 0x01 busy, 0x02 paper out, 0x04 cover open. A 0x04 after the poll therefore adds no
// second answer.
INSTANTIATE_TEST_SUITE_P(
    Generations, Handshake,
    ::testing::Values(
        HandshakeCase{"Presence", 1, false, false, false, {0x03, 0x04}, {0x04}},
        HandshakeCase{"Readiness", 1, false, false, false, {0x03, 0x05}, {0x05}},
        HandshakeCase{"DetectingPresence", 1, false, false, false, {0x09, 0x04}, {0x04}},
        HandshakeCase{"DetectingReadiness", 1, false, false, false, {0x09, 0x05}, {0x05}},
        HandshakeCase{"BusyPresenceWaits", 1, false, false, true, {0x03, 0x04}, {0x09}},
        HandshakeCase{"BusyReadinessWaits", 1, false, false, true, {0x03, 0x05}, {0x09}},
        HandshakeCase{"PaperOutReadiness", 1, true, false, false, {0x03, 0x05}, {0x07}},
        HandshakeCase{"PaperOutPresenceStillAnswers", 1, true, false, false, {0x03, 0x04}, {0x04}},
        HandshakeCase{"CoverOpenRefusesReadiness", 1, false, true, false, {0x03, 0x05}, {0x08}},
        HandshakeCase{"LonePollByteWaitsForCode", 1, false, false, false, {0x09}, {}},
        HandshakeCase{"TwoEnquiries", 1, false, false, false, {0x03, 0x04, 0x03, 0x05}, {0x04, 0x05}},
        HandshakeCase{"PollReady", 2, false, false, false, {0x09}, {0x40}},
        HandshakeCase{"DetectionGetsOneStatusByte", 2, false, false, false, {0x09, 0x04}, {0x40}},
        HandshakeCase{"PollBusy", 2, false, false, true, {0x09}, {0x41}},
        HandshakeCase{"PollPaperOut", 2, true, false, false, {0x09}, {0x42}},
        HandshakeCase{"PollCoverOpen", 2, false, true, false, {0x09}, {0x44}},
        HandshakeCase{"FirstGenerationEnquiryIgnored", 2, false, false, false, {0x03, 0x04}, {}}),
    [](const ::testing::TestParamInfo<HandshakeCase>& info) {
      // Gives names such as PresenceGen1. GoogleTest requires them to be unique and made of
      // letters, digits and underscores.
      return std::string(info.param.name) + "Gen" + std::to_string(info.param.generation);
    });

TEST(WireAnswers, ShortAnswerCarriesSequenceResultAndChecksum) {
  // The first frame of a new harness has the sequence (0 + 1) % 223 + 32 = 33, the 0x21 expected
  // below.
  ModelHarness h;
  // Selling with no receipt open: printer state 0, command result 2 ("Illegal").
  const Bytes answer = h.Frame(0x31, std::string(36, 'A') + ";1;0000001.00*000001.000");
  // The checksum leaves out the leading 0x06 and the line feed, and travels as two characters, one
  // per half byte plus 0x30: 0x23 becomes 0x32 0x33.
  const Bytes expected{0x06, 0x21, '0', '2', 0x32, 0x33, 0x0A};  // 0x21 ^ '0' ^ '2' = 0x23
  EXPECT_EQ(answer, expected);
}

// Six equal status bytes cancel out in the XOR, so only length, sequence and command remain. The
// answer has 13 bytes, 7 of framing and 6 of data; other tests use that size to recognise a normal
// status answer.
TEST(WireAnswers, DataAnswerOfTheStatusReadout) {
  ModelHarness h;
  const Bytes answer = h.Frame(0x20);
  // 02, LEN 6+0x23, SEQ, CMD, six status bytes, checksum of 0x29^0x21^0x20 = 0x28, LF.
  const Bytes expected{0x02, 0x29, 0x21, 0x20, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x32, 0x38, 0x0A};
  EXPECT_EQ(answer, expected);
}

// The high digit of a result is the printer state, the low one the command's own result. The 4 in
// both refusals shows that the first of them left the receipt open.
TEST(WireAnswers, RefusalCarriesThePrinterStateOfTheOpenReceipt) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  EXPECT_EQ(h.Result(0x30, kOpenSale), 0x42);  // open fiscal receipt, illegal
  EXPECT_EQ(h.Result(0x38), 0x48);             // open fiscal receipt, insufficient subtotal
}

TEST(FrameChecks, DamagedChecksumIsRefusedAndNotExecuted) {
  ModelHarness h;
  Bytes frame = RequestFrame(0x21, 0x30, kOpenSale);
  // Hits the low checksum character, the last one before the line feed. Flipping bit 0 keeps it
  // within 0x30 to 0x3F, so it is the wrong value that gets refused and not an impossible
  // character.
  frame[frame.size() - 2] ^= 0x01;
  EXPECT_EQ(h.Raw(frame), Bytes{0x15});
  EXPECT_TRUE(h.model.Frames().empty());
  EXPECT_EQ(h.model.State().document.kind, DocumentKind::kNone);
}

TEST(FrameChecks, FrameWithoutLineFeedIsRefused) {
  ModelHarness h;
  Bytes frame = RequestFrame(0x21, 0x20, "");
  // The checksum stays right, so only the wrong end byte can cause the refusal.
  frame.back() = 0x0D;
  EXPECT_EQ(h.Raw(frame), Bytes{0x15});
}

// Length bytes run from 0x23 for no data to 0xFF and then wrap to 0x02 for 223 bytes. 0x10 would
// mean 237, which is too long, so the model cannot count its way to the end and stays silent until
// a line feed.
TEST(FrameChecks, LengthNoDeviceAcceptsIsSkippedToTheLineFeed) {
  ModelHarness h;
  EXPECT_EQ(h.Raw({0x02, 0x10, 0x21, 0x20, 0x33}), Bytes{});
  EXPECT_EQ(h.Raw({0x34, 0x0A}), Bytes{0x15});
  EXPECT_EQ(h.Raw({0x03, 0x04}), Bytes{0x04});  // back in step
}

// Four of the seven bytes arrive. The refusal comes at exactly 500 ms, and the dropped remainder
// must leave no wake-up pending.
TEST(FrameChecks, IncompleteFrameTimesOutWithNak) {
  ModelHarness h;
  const Bytes frame = RequestFrame(0x21, 0x20, "");
  EXPECT_EQ(h.Raw(Bytes(frame.begin(), frame.begin() + 4)), Bytes{});
  EXPECT_EQ(h.Advance(499), Bytes{});
  EXPECT_EQ(h.Advance(1), Bytes{0x15});
  EXPECT_EQ(h.model.NextWakeMs(), LinePeer::kNever);
}

TEST(FrameChecks, FrameSplitOverWritesIsAssembled) {
  ModelHarness h;
  const Bytes frame = RequestFrame(0x21, 0x30, kOpenSale);
  EXPECT_EQ(h.Raw(Bytes(frame.begin(), frame.begin() + 5)), Bytes{});
  // Stays well below the 500 ms after which an unfinished frame is refused.
  h.Advance(100);
  const Bytes answer = h.Raw(Bytes(frame.begin() + 5, frame.end()));
  ASSERT_EQ(answer.size(), 7u);
  EXPECT_EQ(DecodeShortResult(answer.data()), 0);
}

TEST(FrameChecks, LongestFrameWithWrappedLengthIsAccepted) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x2E, "1;0   ;0"), 0);
  const Bytes frame = RequestFrame(0x21, 0x37, std::string(223, 'x'));
  // 258 - 256 = 2, the same value as the byte that starts a frame, so the model must not take the
  // length for a new start.
  EXPECT_EQ(frame[1], 0x02);  // 223 + 0x23 wraps
  const Bytes answer = h.Raw(frame);
  ASSERT_EQ(answer.size(), 7u);
  EXPECT_EQ(DecodeShortResult(answer.data()), 0);
}

TEST(FrameChecks, TwoFramesInOneWriteGetTwoAnswers) {
  ModelHarness h;
  Bytes both = RequestFrame(0x21, 0x20, "");
  const Bytes second = RequestFrame(0x42, 0x71, "");
  both.insert(both.end(), second.begin(), second.end());
  const Bytes answers = h.Raw(both);
  ASSERT_GT(answers.size(), 13u);
  // The first answer fills indexes 0 to 12. The second starts at 13, and its sequence follows the
  // start and length bytes at 15.
  EXPECT_EQ(answers[13], 0x02);
  EXPECT_EQ(answers[15], 0x42);
}

// Sends the same frame three times, as a host repeats a refused one. All three are recorded, but
// only the last is executed, so one receipt is counted.
TEST(Faults, NakTheNextFramesThenExecute) {
  ModelHarness h;
  h.model.Faults([](FaultPlan& f) { f.nakFrames = 2; });
  const Bytes frame = RequestFrame(0x21, 0x30, kOpenSale);
  EXPECT_EQ(h.Raw(frame), Bytes{0x15});
  EXPECT_EQ(h.Raw(frame), Bytes{0x15});
  EXPECT_EQ(h.Raw(frame).size(), 7u);
  const auto frames = h.model.Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_FALSE(frames[0].executed);
  EXPECT_TRUE(frames[2].executed);
  EXPECT_EQ(h.model.State().receiptNumber, 1u);
}

TEST(Faults, CannotTakeTheCommand) {
  ModelHarness h;
  h.model.Faults([](FaultPlan& f) { f.cannotFrames = 1; });
  EXPECT_EQ(h.Frame(0x20), Bytes{0x0E});
  EXPECT_EQ(h.Frame(0x20).size(), 13u);
}

TEST(Faults, WrongSequenceOnTheNextDataAnswer) {
  ModelHarness h;
  h.model.Faults([](FaultPlan& f) { f.wrongSequence = 1; });
  // Uses Frame because Data would itself report the wrong sequence as a failure.
  Bytes a = h.Frame(0x20);
  EXPECT_EQ(a[2], 0x22);
  a = h.Frame(0x20);
  EXPECT_EQ(a[2], h.sequence);
}

TEST(Faults, BadChecksumOnTheNextAnswer) {
  ModelHarness h;
  h.model.Faults([](FaultPlan& f) { f.badChecksum = 1; });
  const Bytes a = h.Frame(0x30, kOpenSale);
  uint8_t high = 0, low = 0;
  Checksum(a.data() + 1, 3, &high, &low);
  EXPECT_EQ(a[4], high);
  EXPECT_NE(a[5], low);
  // The spoiled character is still a possible checksum character, so a host can notice the fault
  // only by comparing values.
  EXPECT_GE(a[5], 0x30);
  EXPECT_LE(a[5], 0x3F);
}

TEST(Faults, GarbageBeforeTheNextAnswer) {
  ModelHarness h;
  h.model.Faults([](FaultPlan& f) {
    f.garbageAnswers = 1;
    f.garbage = {0x41, 0x42};
  });
  const Bytes a = h.Frame(0x30, kOpenSale);
  ASSERT_EQ(a.size(), 9u);
  EXPECT_EQ(a[0], 0x41);
  EXPECT_EQ(a[2], 0x06);
}

// Unlike the counted faults, this one is a switch: it swallows enquiries and frames alike until
// ClearFaults.
TEST(Faults, SilentUntilCleared) {
  ModelHarness h;
  h.model.Faults([](FaultPlan& f) { f.silent = true; });
  EXPECT_EQ(h.Raw({0x03, 0x04}), Bytes{});
  EXPECT_EQ(h.Frame(0x20), Bytes{});
  h.model.ClearFaults();
  EXPECT_EQ(h.Raw({0x03, 0x04}), Bytes{0x04});
}

TEST(Faults, SilentForTheNextFrameOnly) {
  ModelHarness h;
  h.model.Faults([](FaultPlan& f) { f.silentFrames = 1; });
  EXPECT_EQ(h.Frame(0x20), Bytes{});
  EXPECT_EQ(h.Frame(0x20).size(), 13u);
}

TEST(Faults, BusyForATimeRefusesFramesAndPollsBusy) {
  ModelOptions options;
  options.generation = 2;
  ModelHarness h(options);
  h.Raw({0x09});  // the model learns the time
  // Takes a duration and no time, so the busy period counts from the last time the model was
  // given; hence the poll before it.
  h.model.BusyFor(300);
  EXPECT_EQ(h.Raw({0x09}), Bytes{0x41});
  EXPECT_EQ(h.Frame(0x20), Bytes{0x0E});
  // The end is exclusive: at exactly 300 ms the device is ready again.
  h.Advance(300);
  EXPECT_EQ(h.Raw({0x09}), Bytes{0x40});
  EXPECT_EQ(h.Frame(0x20).size(), 13u);
}

TEST(Faults, PowerLossGoesSilentThenReportsPowerDownOnce) {
  ModelOptions options;
  options.autoStatus = true;
  ModelHarness h(options);
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  h.model.PowerLoss(2000);
  EXPECT_EQ(h.Raw({0x03, 0x04}), Bytes{});
  // The block comes without any request once the 2000 ms are over; bit 0 of its first status byte
  // marks the loss.
  const Bytes block = h.Advance(2000);
  ASSERT_EQ(block.size(), 5u);
  EXPECT_EQ(block[0], 0x1D);
  EXPECT_EQ(block[1] & 0x01, 0x01);
  EXPECT_EQ(h.Result(0x37, "after the loss"), 0xD0);  // first command after the loss: "Power down"
  EXPECT_EQ(h.model.State().document.kind, DocumentKind::kFiscal);  // the receipt survived
  // Shows that the power-down result was given once: the next command gets its normal answer.
  EXPECT_EQ(h.Data(0x20).size(), 6u);
}

// A block is 0x1D and four status bytes. The state at the start is not reported, nor is setting a
// condition that already holds. Advance(0) runs wake-ups already due, so two changes made before
// it share one block.
TEST(AutomaticStatus, BlockOnEachChangeOnly) {
  ModelOptions options;
  options.autoStatus = true;
  ModelHarness h(options);
  EXPECT_EQ(h.Advance(10), Bytes{});
  h.model.SetPaperOut(true);
  EXPECT_EQ(h.Advance(0), (Bytes{0x1D, 0x80, 0xC0, 0x88, 0x80}));
  h.model.SetPaperOut(true);
  EXPECT_EQ(h.Advance(10), Bytes{});
  h.model.SetCoverOpen(true);
  h.model.SetNearEnd(true);
  EXPECT_EQ(h.Advance(0), (Bytes{0x1D, 0xA0, 0xC0, 0x8A, 0x80}));
}

TEST(AutomaticStatus, BlockFollowsTheAnswerThatChangedTheState) {
  ModelOptions options;
  options.autoStatus = true;
  ModelHarness h(options);
  const Bytes a = h.Frame(0x30, kOpenSale);
  // 7 bytes of answer, then the 5 of the block. The block must not come first, since a host
  // waiting for its answer reads from index 0.
  ASSERT_EQ(a.size(), 12u);
  EXPECT_EQ(a[0], 0x06);
  EXPECT_EQ(a[7], 0x1D);
  EXPECT_EQ(a[11], 0x81);  // S3: a fiscal receipt is open
}

TEST(AutomaticStatus, NoBlocksWithoutTheOption) {
  ModelHarness h;
  h.model.SetPaperOut(true);
  // Without the option a change of state schedules nothing.
  EXPECT_EQ(h.model.NextWakeMs(), LinePeer::kNever);
  EXPECT_EQ(h.Frame(0x30, kOpenSale).size(), 7u);
}

TEST(Timing, ProcessingTimeDelaysTheAnswerAndKeepsTheDeviceBusy) {
  ModelOptions options;
  options.processingMs = 80;
  options.generation = 2;
  ModelHarness h(options);
  h.Frame(0x20);
  // The sink gets the answer at once, stamped with the later time at which it is due, so it can be
  // checked before the time moves.
  ASSERT_EQ(h.sink.bytes.size(), 13u);
  EXPECT_EQ(h.sink.bytes.front().at, h.now + 80);
  h.Advance(40);
  EXPECT_EQ(h.Raw({0x09}), Bytes{0x41});
  h.Advance(40);
  EXPECT_EQ(h.Raw({0x09}), Bytes{0x40});
}

TEST(Timing, BothDirectionsArePacedAtTheBaudRate) {
  ModelOptions options;
  // A byte takes ten bits on the line, start and stop bit included. Times in milliseconds are
  // rounded up: 8.33 becomes 9 and 20.83 becomes 21.
  options.baudRate = 9600;  // 1041.7 us per byte
  ModelHarness h(options);
  h.Frame(0x20);  // 7 bytes: the frame is complete 7.29 ms after it was written
  ASSERT_EQ(h.sink.bytes.size(), 13u);
  EXPECT_EQ(h.sink.bytes.front().at, h.now + 9);   // its first answer byte 8.33 ms after the write
  EXPECT_EQ(h.sink.bytes.back().at, h.now + 21);   // 7 + 13 bytes: 20.83 ms
  for (size_t i = 1; i < h.sink.bytes.size(); ++i) EXPECT_GE(h.sink.bytes[i].at, h.sink.bytes[i - 1].at);
  // A second frame written at once waits for the first to be received; its answer for the
  // first answer to leave the line.
  h.Frame(0x20);
  EXPECT_GE(h.sink.bytes[13].at, h.sink.bytes[12].at);
  // The second frame is in after 14.58 ms, but the first answer holds the line until 20.83 ms.
  // Thirteen more bytes end at 34.38 ms, rounded up to 35.
  EXPECT_EQ(h.sink.bytes.back().at, h.now + 35);   // 14 bytes in and 13 out, less the overlap
}

// The servers take the model's time in microseconds.
class MicrosecondSink : public TimedSink {
 public:
  // Here the field at holds microseconds, not the milliseconds that RecordingSink stores.
  void SendAt(const uint8_t* data, size_t count, uint64_t atUs) override {
    for (size_t i = 0; i < count; ++i) bytes.push_back(TimedByte{atUs, data[i]});
  }
  std::vector<TimedByte> bytes;
};

TEST(Timing, MicrosecondTimesDoNotDrift) {
  ModelOptions options;
  options.baudRate = 115200;  // 86.8 us per byte
  DeviceModel model(options);
  MicrosecondSink sink;
  const Bytes frame = RequestFrame(0x21, 0x20, "");
  const uint64_t t0 = 5'000'000;
  model.OnHostBytesUs(frame.data(), frame.size(), t0, sink);
  ASSERT_EQ(sink.bytes.size(), 13u);
  EXPECT_EQ(sink.bytes.front().at, t0 + 608 + 87);  // 7 bytes in (607.6 us), then one out
  // The whole run is rounded once. Rounding each byte up to 87 us would give 13 * 87 = 1131 and
  // drift further with longer answers.
  EXPECT_EQ(sink.bytes.back().at, t0 + 608 + 1129);  // 13 bytes out: 1128.5 us
}

TEST(Timing, EachPrintedLineKeepsTheDeviceBusy) {
  ModelOptions options;
  options.generation = 2;
  options.lineMs = 30;
  ModelHarness h(options);
  // Counts the lines by difference, so the test depends neither on the length of the receipt
  // header nor on what is already on the paper.
  const size_t before = h.model.paper().LineCount();
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  const uint64_t printed = h.model.paper().LineCount() - before;
  ASSERT_GT(printed, 0u);
  // With 3 lines, for example, the device is busy at 89 ms and ready at 90 ms.
  h.Advance(printed * 30 - 1);
  Bytes poll = h.Raw({0x09});
  ASSERT_EQ(poll.size(), 1u);
  EXPECT_EQ(poll[0] & 0x01, 0x01) << "still printing";
  h.Advance(1);
  poll = h.Raw({0x09});
  ASSERT_EQ(poll.size(), 1u);
  EXPECT_EQ(poll[0] & 0x01, 0x00) << "the last line is printed";
}

// The fault waits for the closing command; opening, sale and payment are answered as usual. The
// payment has to come first, because an unpaid receipt is refused with 0x48 and would not close.
// Frame is used for the close since Result fails when nothing comes back.
TEST(Faults, LostCloseAnswerStillClosesTheReceipt) {
  ModelHarness h;
  h.model.Faults([](FaultPlan& f) { f.lostCloseAnswers = 1; });
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(h.Result(0x31, std::string(36, 'x') + ";1;0000010.00*000001.000"), 0);
  ASSERT_EQ(h.Result(0x35, "0;0;\";0"), 0);
  EXPECT_EQ(h.Frame(0x38), Bytes{});  // closed, but no answer
  EXPECT_EQ(h.model.State().document.kind, DocumentKind::kNone);
  EXPECT_EQ(h.Data(0x71), "1;1;");  // the receipt counts as closed
  EXPECT_EQ(h.model.faults().lostCloseAnswers, 0u);
}

}  // namespace
}  // namespace fptr::sim::testing
