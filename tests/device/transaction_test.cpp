// The request frame, the answer state machine and its failure table, resends, sequence
// numbers and the channel lock around one transaction.
#include <gtest/gtest.h>

#include "device/engine_fixture.h"

namespace fptr::testing {
namespace {

using Kind = ScriptedDevice::Kind;

// The parts are appended in the order given, so a test can put noise or a status block and the
// real answer into one chunk that arrives at a single moment.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// With generation 0 a command such as 'J' costs three writes in a fixed order: 03 04, then 03 05,
// then the frame itself. Because SendCommand is told to wait for the answer, it also gives back
// the lock that the test took.
TEST_F(EngineTest, FirstGenerationCommandRunsPresenceReadinessThenFrame) {
  KnownGeneration(0);
  fp.LockChannel();
  EXPECT_EQ(fp.SendCommand('J', true, Data("1;2")), 0);
  ASSERT_EQ(device.writes.size(), 3u);
  EXPECT_EQ(device.writes[0].bytes, (Bytes{0x03, 0x04}));
  EXPECT_EQ(device.writes[1].bytes, (Bytes{0x03, 0x05}));
  const Bytes& frame = device.writes[2].bytes;
  // The sequence number is read out of the frame under test, because the counter belongs to the
  // process and earlier tests have moved it on. The other bytes are compared with a frame built
  // from scratch.
  EXPECT_EQ(frame, BuildFrame(frame.at(2), 'J', "1;2"));
  EXPECT_FALSE(fp.ChannelBusy());
}

TEST_F(EngineTest, CodeXSkipsThePreamble) {
  KnownGeneration(0);
  EXPECT_EQ(fp.Execute('X', Data("")), 0);
  ASSERT_EQ(device.writes.size(), 1u);
  // Seven bytes is the cost of a frame without data; byte 2 holds the sequence number and byte 3
  // the command code.
  EXPECT_EQ(device.writes[0].bytes.size(), 7u);
  EXPECT_EQ(device.writes[0].bytes[3], 'X');
}

TEST_F(EngineTest, ConsecutiveFramesTakeTheNextSequenceNumber) {
  KnownGeneration(0);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(fp.Execute('X', Data("")), 0);
  const auto frames = device.frames();
  ASSERT_EQ(frames.size(), 12u);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].bytes[2], NextSequenceNumber(frames[i - 1].bytes[2]));
}

// The two objects send in turn on separate lines: first, second, first. With a counter in each
// object, c would follow a directly; with the shared one, b stands between them.
TEST_F(EngineTest, SequenceNumberIsSharedByEveryProtocolObject) {
  ScriptedDevice other;
  vp.AddLine("/dev/ttyS1", &other);
  CVornFP second(vp.platform());
  ASSERT_EQ(second.serial().Open(9600, 2), 1);
  ASSERT_EQ(fp.Execute('X', Data("")), 0);
  ASSERT_EQ(second.Execute('X', Data("")), 0);
  ASSERT_EQ(fp.Execute('X', Data("")), 0);
  const uint8_t a = device.frames()[0].bytes[2], b = other.frames()[0].bytes[2], c = device.frames()[1].bytes[2];
  EXPECT_EQ(b, NextSequenceNumber(a));
  EXPECT_EQ(c, NextSequenceNumber(b));
}

TEST(SequenceNumberTest, FirstFrameOfTheProcessCarries0x21) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: nothing sent before
  // The statement runs in a child process, whose failed expectations would not reach this test, so
  // the verdict travels as the exit code: 0 only if exactly two frames went out, numbered 0x21 and
  // 0x42.
  EXPECT_EXIT(
      {
        VirtualPlatform vp;
        ScriptedDevice device;
        vp.AddLine("/dev/ttyS0", &device);
        CVornFP fp(vp.platform());
        fp.serial().Open(9600, 1);
        fp.Execute('X', Data(""));
        fp.Execute('X', Data(""));
        const auto frames = device.frames();
        std::_Exit(frames.size() == 2 && frames[0].bytes[2] == 0x21 && frames[1].bytes[2] == 0x42 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

struct LengthCase {
  size_t dataBytes;
  // kResultBadInput also selects the branch of the test which expects that no frame was written.
  int32_t result;
};
class DataLengthTest : public EngineTest, public ::testing::WithParamInterface<LengthCase> {};

// The first 'X' is there to learn the current sequence number. It sends no preamble, so both
// enquiries counted later belong to the 'P' command, which shows that the length is checked only
// after presence and readiness.
TEST_P(DataLengthTest, LongDataIsRefusedAfterThePreambleBeforeAnyFrame) {
  KnownGeneration(0);
  ASSERT_EQ(fp.Execute('X', Data("")), 0);
  const uint8_t before = device.frames().back().bytes[2];
  fp.LockChannel();
  CommandData data;
  const std::string text(GetParam().dataBytes, '7');
  data.Append(text.data(), text.size());
  EXPECT_EQ(fp.SendCommand('P', true, data), GetParam().result);
  EXPECT_FALSE(fp.ChannelBusy());
  EXPECT_EQ(device.Count(Kind::kEnquiry), 2u) << "the preamble runs first";
  if (GetParam().result == kResultBadInput) {
    // The one frame is that of the first 'X'. The next 'X' must carry the number right after it; a
    // gap would mean that the refused command had used one up.
    EXPECT_EQ(device.frames().size(), 1u);
    ASSERT_EQ(fp.Execute('X', Data("")), 0);
    EXPECT_EQ(device.frames().back().bytes[2], NextSequenceNumber(before)) << "a refused frame takes no number";
  } else {
    // Data of 220 bytes, the longest accepted length in the table, makes a frame of 227 bytes.
    EXPECT_EQ(device.frames().back().bytes.size(), GetParam().dataBytes + 7);
  }
}

// The limit lies between 220 and 221 bytes, so both sides of it are rows. Zero covers a frame
// without data, and 300 a length far beyond the limit.
INSTANTIATE_TEST_SUITE_P(Lengths, DataLengthTest,
                         ::testing::Values(LengthCase{0, 0}, LengthCase{220, 0}, LengthCase{221, kResultBadInput},
                                           LengthCase{223, kResultBadInput}, LengthCase{224, kResultBadInput},
                                           LengthCase{300, kResultBadInput}));

// One row: what the device sends back to the frame, and what the command gives.
struct AnswerCase {
  const char* name;
  // Called with the bytes of the request, so a row can echo or falsify its sequence number and
  // command code. The chunks it returns carry their arrival time in milliseconds, counted from the
  // frame.
  Reply reply;
  int32_t result;
};
class AnswerTest : public EngineTest, public ::testing::WithParamInterface<AnswerCase> {};

// A short answer with byte 1 b1 and result digits h, l; its end byte and checksum may be spoilt.
Bytes ShortWith(uint8_t b1, uint8_t h, uint8_t l, uint8_t end = 0x0A, int checksumDelta = 0) {
  // Layout: 0x06, byte 1, two result digits, two checksum bytes, end byte. The checksum covers
  // bytes 1 to 3 and is written to bytes 4 and 5, so a different end byte leaves it valid.
  Bytes a = {0x06, b1, h, l, 0, 0, end};
  Checksum(a.data() + 1, 3, a.data() + 4);
  // The change comes after the checksum is computed; done earlier, it would be overwritten and the
  // row would test a correct answer.
  a[5] = static_cast<uint8_t>(a[5] + checksumDelta);
  return a;
}

TEST_P(AnswerTest, CommandGivesTheResultOfItsAnswer) {
  KnownGeneration(0);
  device.frameReplies.push_back(GetParam().reply);
  EXPECT_EQ(fp.Execute('X', Data("")), GetParam().result);
  EXPECT_FALSE(fp.ChannelBusy());
  // A result from 1 to 255 is a code sent by the device and must also be kept in lastDeviceError.
  // For other results this test makes no demand on that value.
  if (GetParam().result >= 1 && GetParam().result <= 255) {
    EXPECT_EQ(fp.lastDeviceError(), GetParam().result);
  }
}

// Each result digit counts from '0', also past '9': ':' is 0x3A and stands for 10, so '9' and ':'
// give 0x9A. Timing rows lie on either side of the 3000 ms limit. An answer that merely stops
// early is a time-out, while one that breaks the format gets its own code.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    ::testing::Values(
        AnswerCase{"Success", ShortAnswer(0x00), 0},
        AnswerCase{"OpenReceiptState", Send(ShortWith(0x20, '4', '0')), 0x40},
        AnswerCase{"DeviceError", ShortAnswer(0x58), 0x58},
        AnswerCase{"LowDigitAboveNine", Send(ShortWith(0x20, '9', ':')), 0x9A},
        AnswerCase{"ByteOneNotExamined", Send(ShortWith(0x7E, '0', '1')), 0x01},
        AnswerCase{"ShortChecksumWrong", Send(ShortWith(0x20, '0', '0', 0x0A, 1)), kResultChecksum},
        AnswerCase{"ShortWithoutLineFeed", Send(ShortWith(0x20, '0', '0', 0x0D)), kResultBadShortAnswer},
        AnswerCase{"ShortTruncated", Send({0x06, 0x20, '0', '0'}), kResultTimeout},
        AnswerCase{"ShortCompletedLate",
                   [](const Bytes&) {
                     // Three bytes come after 5 ms and the rest at 2900 ms, still within the
                     // limit, so a pause inside the answer does no harm. The next row moves the
                     // rest to 3100 ms and must time out.
                     Bytes a = BuildShortAnswer(0x41);
                     return std::vector<Chunk>{{5, Bytes(a.begin(), a.begin() + 3)}, {2900, Bytes(a.begin() + 3, a.end())}};
                   },
                   0x41},
        AnswerCase{"ShortTooSlow",
                   [](const Bytes&) {
                     Bytes a = BuildShortAnswer(0);
                     return std::vector<Chunk>{{5, Bytes(a.begin(), a.begin() + 3)}, {3100, Bytes(a.begin() + 3, a.end())}};
                   },
                   kResultTimeout},
        AnswerCase{"Silence", Silence(), kResultTimeout},
        AnswerCase{"LateFirstByte", ShortAnswer(0, 3100), kResultTimeout},
        AnswerCase{"NoiseBeforeAnswer", [](const Bytes&) {
                     // Bytes ahead of the 0x06 are skipped, even 0x0A, which would end an answer
                     // if one had begun.
                     return std::vector<Chunk>{{1, Concat({{0x30, 0x0A, 0xFF, 0x05}, BuildShortAnswer(0)})}};
                   }, 0},
        AnswerCase{"NotAFiscalPrinter", Send({0x03}), kResultIncompatible},
        AnswerCase{"DataAnswerVerifiedAndDiscarded", DataAnswer("1;2;3"), 0},
        AnswerCase{"DataAnswerWrongSequence",
                   [](const Bytes& req) {
                     return std::vector<Chunk>{{1, BuildDataAnswer(NextSequenceNumber(req[2]), req[3], "1")}};
                   },
                   kResultWrongSequence},
        AnswerCase{"DataAnswerChecksumWrong",
                   [](const Bytes& req) {
                     Bytes a = BuildDataAnswer(req[2], req[3], "123");
                     // One flipped bit in the byte before the end byte spoils the checksum alone;
                     // sequence number and command code still match the request, so no other check
                     // can fail first.
                     a[a.size() - 2] ^= 1;
                     return std::vector<Chunk>{{1, a}};
                   },
                   kResultChecksum},
        AnswerCase{"DataAnswerTooLong",
                   [](const Bytes&) {
                     // The 300 bytes start as a data answer and hold no end byte. The receiver
                     // must give up on length, not go on reading until the time runs out.
                     Bytes a(300, 'x');
                     a[0] = 0x02;
                     return std::vector<Chunk>{{1, a}};
                   },
                   kResultBadAnswer},
        AnswerCase{"DataAnswerTooShort", Send({0x02, 0x24, 0x0A}), kResultBadAnswer},
        AnswerCase{"DataAnswerUnfinished", Send({0x02, 0x24, 0x21, 0x58, '1'}), kResultTimeout}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ShortAnswerWaitStartsAtTheAckAndTheWholeAnswerWithinLimits) {
  KnownGeneration(0);
  // The 0x06 comes after 2500 ms, the rest 2900 ms later: the short answer's own limit
  // counts from the 0x06, so this succeeds.
  device.frameReplies.push_back([](const Bytes&) {
    Bytes a = BuildShortAnswer(0);
    return std::vector<Chunk>{{2500, Bytes(a.begin(), a.begin() + 1)}, {5400, Bytes(a.begin() + 1, a.end())}};
  });
  // The whole answer takes 5400 ms, so a single 3000 ms limit counted from the frame would fail
  // here. Each of the two waits, 2500 ms and 2900 ms, stays below it.
  EXPECT_EQ(fp.Execute('X', Data("")), 0);
}

TEST_F(EngineTest, TimeOutCostsExactlyTheAnswerLimitOfVirtualTime) {
  KnownGeneration(0);
  // The default reply serves frames for which no reply is queued in frameReplies.
  device.defaultFrame = Silence();
  const uint64_t start = Now();
  EXPECT_EQ(fp.Execute('X', Data("")), kResultTimeout);
  EXPECT_GE(Now() - start, 3000u);
  // One millisecond of slack is allowed above the limit. 'X' sends no preamble, so no other wait
  // adds to the figure.
  EXPECT_LE(Now() - start, 3001u);
}

struct ResendCase {
  const char* name;
  uint8_t refusal;
  // Number of refusals queued; 99 stands for a device that refuses more often than the command
  // tries.
  int refusals;
  int32_t result;
  // Frames expected on the line, the first one included.
  size_t frames;
};
class ResendTest : public EngineTest, public ::testing::WithParamInterface<ResendCase> {};

// A command is sent at most four times, once and then three resends. Three refusals therefore
// still end in success, as the fourth frame gets the default answer, while a fourth refusal
// becomes the result.
TEST_P(ResendTest, RefusedFramesAreResentUnchangedAfterOneSecond) {
  KnownGeneration(0);
  for (int i = 0; i < GetParam().refusals; ++i) device.frameReplies.push_back(Send({GetParam().refusal}));
  EXPECT_EQ(fp.Execute('X', Data("9")), GetParam().result);
  const auto frames = device.frames();
  ASSERT_EQ(frames.size(), GetParam().frames);
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].bytes, frames[0].bytes) << "same frame, same sequence number";
    EXPECT_EQ(frames[i].atMs - frames[i - 1].atMs, 1001u) << "reply after 1 ms, then the 1000 ms resend delay";
  }
}

INSTANTIATE_TEST_SUITE_P(Resends, ResendTest,
                         ::testing::Values(ResendCase{"NakAlways", kNak, 99, kResultNak, 4},
                                           ResendCase{"NakThrice", kNak, 3, 0, 4},
                                           ResendCase{"NakOnce", kNak, 1, 0, 2},
                                           ResendCase{"CannotNowAlways", kCannotNow, 99, kResultCannotComplete, 4},
                                           ResendCase{"MixedThenAnswer", kCannotNow, 2, 0, 3}),
                         [](const ::testing::TestParamInfo<ResendCase>& info) { return std::string(info.param.name); });

// The refusal comes at 2900 ms, the resend 1000 ms later and its answer after another 2900 ms,
// about 6800 ms in all. That works only if the limit starts anew with each frame.
TEST_F(EngineTest, EachResendGetsAFreshAnswerLimit) {
  KnownGeneration(0);
  device.frameReplies.push_back(Send({kNak}, 2900));
  device.frameReplies.push_back(ShortAnswer(0x12, 2900));
  EXPECT_EQ(fp.Execute('X', Data("")), 0x12);
  EXPECT_EQ(device.frames().size(), 2u);
}

TEST_F(EngineTest, ReadoutCopiesTheDataZeroTerminated) {
  KnownGeneration(0);
  device.frameReplies.push_back(DataAnswer("2026;12;22"));
  uint8_t buffer[kAnswerDataCapacity];
  // Filled with a non-zero pattern, so that the string comparison below succeeds only if Readout
  // itself wrote the closing zero.
  std::memset(buffer, 0xEE, sizeof buffer);
  int32_t length = -1;
  EXPECT_EQ(fp.Readout('>', Data(""), buffer, &length), 0);
  EXPECT_EQ(length, 10);
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "2026;12;22");
  EXPECT_FALSE(fp.ChannelBusy());
}

TEST_F(EngineTest, LargestDataAnswerFitsTheBuffer) {
  KnownGeneration(0);
  const std::string data(248, 'd');
  device.frameReplies.push_back(DataAnswer(data));
  uint8_t buffer[kAnswerDataCapacity];
  int32_t length = 0;
  EXPECT_EQ(fp.Readout('>', Data(""), buffer, &length), 0);
  EXPECT_EQ(length, 248);
  EXPECT_EQ(buffer[248], 0);
  // 248 data bytes and 7 bytes of framing make 255. The buffer needs one place more than the data,
  // for the zero.
  EXPECT_EQ(fp.lastAnswerLength(), 255);
}

TEST_F(EngineTest, SendWithoutWaitingKeepsTheLockUntilTheCallerReceives) {
  KnownGeneration(0);
  device.frameReplies.push_back(DataAnswer("abc"));
  fp.LockChannel();
  // With false as second argument SendCommand returns once the frame is out. The lock must stay
  // held, or another command could use the line before the answer is fetched.
  ASSERT_EQ(fp.SendCommand('>', false, Data("")), 0);
  EXPECT_TRUE(fp.ChannelBusy());
  EXPECT_EQ(fp.lastRequestLength(), 7);
  uint8_t buffer[kAnswerDataCapacity];
  int32_t length = 0;
  EXPECT_EQ(fp.ReceiveAnswer(buffer, &length), 0);
  EXPECT_EQ(length, 3);
  // ReceiveAnswer leaves the lock alone, so the caller releases it after the answer.
  fp.UnlockChannel();
}

TEST_F(EngineTest, FailedSendWithoutWaitingReleasesTheLock) {
  KnownGeneration(0);
  // Without a reply to the enquiry the command fails before its frame. As no answer will follow,
  // SendCommand drops the lock itself even though it was told not to wait.
  device.defaultEnquiry = Silence();
  fp.LockChannel();
  EXPECT_EQ(fp.SendCommand('>', false, Data("")), kResultNotFound);
  EXPECT_FALSE(fp.ChannelBusy());
}

TEST_F(EngineTest, StatusBlockBeforeTheShortAnswerIsCapturedAndDoesNotDisturbIt) {
  KnownGeneration(0);
  device.frameReplies.push_back([](const Bytes&) {
    return std::vector<Chunk>{{1, Concat({{0x1D, 0x80, 0x81, 0x08, 0x00}, BuildShortAnswer(0x40)})}};
  });
  EXPECT_EQ(fp.Execute('X', Data("")), 0x40);
  // The block of 0x1D and four bytes is set aside, not discarded: all five stay pending until
  // ReadStatusBlock takes them and hands over the four after 0x1D.
  EXPECT_EQ(fp.serial().pendingCount(), 5);
  uint8_t status[4];
  EXPECT_EQ(fp.ReadStatusBlock(status), 0);
  EXPECT_EQ(Bytes(status, status + 4), (Bytes{0x80, 0x81, 0x08, 0x00}));
}

// A closed port has no device behind it: every command, with or without the preamble, and
// the presence and readiness checks answer as for a missing device, at once.
TEST_F(EngineTest, ACommandOnAClosedPortFailsAtOnceAsAMissingDevice) {
  for (int16_t generation : {0, 1}) {
    KnownGeneration(generation);
    fp.serial().Close();
    const uint64_t start = Now();
    EXPECT_EQ(fp.Execute('X', Data("")), kResultNotFound);
    EXPECT_EQ(fp.Execute('0', Data("")), kResultNotFound);
    EXPECT_EQ(fp.CheckPresence(20), kResultNotFound);
    EXPECT_EQ(fp.WaitUntilReady(30000), kResultNotFound);
    // Not a millisecond may pass, although the checks were allowed 20 and 30000: a closed port
    // must not use up its limit.
    EXPECT_EQ(Now() - start, 0u) << "generation " << generation;
    EXPECT_FALSE(fp.ChannelBusy());
  }
}

}  // namespace
}  // namespace fptr::testing
