// Generation detection, the enquiry and status-poll handshakes, the readiness preamble and
// the wait until the device is ready.
#include <gtest/gtest.h>

#include <functional>

#include "device/engine_fixture.h"

namespace fptr::testing {
namespace {

using Kind = ScriptedDevice::Kind;

// While the generation is unknown, the enquiry opens with 0x09; once a device is known as first
// generation it opens with 0x03, as EnquiryTest expects. The code 0x04 that follows is
// kEnquiryPresence, and its echo both settles the generation and ends the enquiry with success.
TEST_F(EngineTest, DetectingEnquiryDrainsThenSends09AndCode) {
  device.enquiryReplies.push_back(EchoCode());
  EXPECT_EQ(fp.Enquire(kEnquiryPresence, kResultNotFound, 10), 0);
  ASSERT_EQ(device.writes.size(), 1u);
  EXPECT_EQ(device.writes[0].bytes, (Bytes{0x09, 0x04}));
  EXPECT_EQ(fp.generation(), 0) << "an echoed code marks the first generation";
}

TEST_F(EngineTest, StaleBytesDoNotDecideTheGeneration) {
  // 0x45 would be read as a second-generation status byte. Getting generation 0 proves that the
  // answer to the enquiry was used and not this one.
  device.SendAt(Now(), {0x45, 0x41});  // left over on the line, e.g. from another program
  EXPECT_EQ(fp.Enquire(kEnquiryPresence, kResultNotFound, 10), 0);
  EXPECT_EQ(fp.generation(), 0) << "the drain threw the stale bytes away before asking";
}

struct DetectCase {
  const char* name;
  Bytes reply;
  int16_t generation;
  uint8_t pollStatus;
  int32_t result;
};
class DetectionTest : public EngineTest, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(DetectionTest, FirstReplyByteSettlesTheGeneration) {
  device.enquiryReplies.push_back(Send(GetParam().reply));
  // Only the first attempt is answered, so the generation has to come from that reply and not from
  // the second attempt.
  device.defaultEnquiry = Silence();
  EXPECT_EQ(fp.Enquire(kEnquiryPresence, kResultNotFound, 2), GetParam().result);
  EXPECT_EQ(fp.generation(), GetParam().generation);
  EXPECT_EQ(fp.pollStatus(), GetParam().pollStatus);
}

// 0x40 to 0x7F means second generation, and the byte is kept as poll status. The bytes tried
// outside that range mark the first generation: 0x80, the paper-out 0x07 and a status block
// starting with 0x1D. Settling the generation is not success: 0x07 settles it but still returns
// kResultNotFound. Without a reply it stays -1.
INSTANTIATE_TEST_SUITE_P(
    Detection, DetectionTest,
    ::testing::Values(DetectCase{"SecondGenerationReady", {0x45}, 1, 0x45, 0},
                      DetectCase{"SecondGenerationLowEdge", {0x40}, 1, 0x40, 0},
                      DetectCase{"SecondGenerationHighEdge", {0x7F}, 1, 0x7F, 0},
                      DetectCase{"FirstGenerationEcho", {0x04}, 0, 0, 0},
                      DetectCase{"StatusBlockMarksFirstGeneration", {0x1D, 1, 2, 3, 4, 0x04}, 0, 0, 0},
                      DetectCase{"PaperOut", {0x07}, 0, 0, kResultNotFound},
                      DetectCase{"NoiseMarksFirstGenerationThenEcho", {0x80, 0x04}, 0, 0, 0},
                      DetectCase{"NoAnswerLeavesItUnknown", {}, -1, 0, kResultNotFound}),
    [](const ::testing::TestParamInfo<DetectCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, BusySecondGenerationPresencePausesBeforeSuccess) {
  device.enquiryReplies.push_back(Send({0x41}, 5));
  const uint64_t start = Now();
  EXPECT_EQ(fp.Enquire(kEnquiryPresence, kResultNotFound, 10), 0);
  // 5 ms until the reply and a pause of 200 ms, because 0x41 reports a busy device.
  EXPECT_EQ(Now() - start, 205u);
  EXPECT_EQ(fp.pollStatus(), 0x41);
}

// First-generation replies to an enquiry: a queue of replies to successive attempts.
struct EnquiryCase {
  const char* name;
  std::vector<Bytes> replies;  // one per attempt; later attempts get silence
  int32_t result;
  size_t writes;
  bool seen07, seen08;
};
class EnquiryTest : public EngineTest, public ::testing::WithParamInterface<EnquiryCase> {};

TEST_P(EnquiryTest, DecidingBytesEndTheEnquiry) {
  KnownGeneration(0);
  for (const Bytes& r : GetParam().replies) device.enquiryReplies.push_back(Send(r));
  device.defaultEnquiry = Silence();
  // Three attempts at most, unless a "wait" (0x09) starts the count again. Each attempt is one
  // write, so the write count tells whether the enquiry ended early.
  EXPECT_EQ(fp.Enquire(kEnquiryReadiness, kResultBusy, 3), GetParam().result);
  EXPECT_EQ(device.Count(Kind::kEnquiry), GetParam().writes);
  for (const auto& w : device.writes) EXPECT_EQ(w.bytes, (Bytes{0x03, 0x05}));
  EXPECT_EQ(fp.serial().seen07() != 0, GetParam().seen07);
  EXPECT_EQ(fp.serial().seen08() != 0, GetParam().seen08);
}

// 0x05 ends the enquiry with success; 0x07, 0x08 and 0x03 end it at once with a failure, and 0x07
// and 0x08 are also remembered in the serial object. Other bytes, 0x45 among them, are skipped now
// that the generation is known. Seven waits followed by an echo take eight writes, although three
// attempts were asked for.
INSTANTIATE_TEST_SUITE_P(
    Replies, EnquiryTest,
    ::testing::Values(EnquiryCase{"Echo", {{0x05}}, 0, 1, false, false},
                      EnquiryCase{"PaperOut", {{0x07}}, kResultBusy, 1, true, false},
                      EnquiryCase{"Refused", {{0x08}}, kResultBusy, 1, false, true},
                      EnquiryCase{"EchoedMessageIsNotAFiscalPrinter", {{0x03}}, kResultIncompatible, 1, false, false},
                      EnquiryCase{"OtherCodeIgnored", {{0x04}}, kResultBusy, 3, false, false},
                      EnquiryCase{"NoiseThenEcho", {{0x30, 0x45, 0x05}}, 0, 1, false, false},
                      EnquiryCase{"SilenceUsesEveryAttempt", {}, kResultBusy, 3, false, false},
                      EnquiryCase{"LateEchoInSecondAttempt", {{}, {0x05}}, 0, 2, false, false},
                      // "wait" restarts the attempt count: 2 + 1 attempts, then 3 silent ones.
                      EnquiryCase{"WaitRestartsTheAttempts", {{}, {0x09}, {0x09}}, kResultBusy, 6, false, false},
                      EnquiryCase{"WaitAgainAndAgainThenEcho",
                                  {{0x09}, {0x09}, {0x09}, {0x09}, {0x09}, {0x09}, {0x09}, {0x05}},
                                  0, 8, false, false}),
    [](const ::testing::TestParamInfo<EnquiryCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, SilentEnquiryAttemptsLast200MsEach) {
  KnownGeneration(0);
  device.defaultEnquiry = Silence();
  const uint64_t start = Now();
  EXPECT_EQ(fp.Enquire(kEnquiryPresence, kResultNotFound, 10), kResultNotFound);
  EXPECT_EQ(Now() - start, 2000u);
  const auto w = device.writes;
  ASSERT_EQ(w.size(), 10u);
  EXPECT_EQ(w[1].atMs - w[0].atMs, 200u);
}

// The four bytes after 0x1D belong to the block and must not be taken for answers. The block is
// stored on the serial object, five bytes with its 0x1D, and the 0x04 behind it decides. With a
// single attempt the echo has to be found in the same reply.
TEST_F(EngineTest, StatusBlockDuringEnquiryIsCapturedNotDeciding) {
  KnownGeneration(0);
  device.enquiryReplies.push_back(Send({0x1D, 0xA0, 0x80, 0x0A, 0x00, 0x04}));
  EXPECT_EQ(fp.Enquire(kEnquiryPresence, kResultNotFound, 1), 0);
  EXPECT_EQ(fp.serial().pendingCount(), 5);
  EXPECT_EQ(Bytes(fp.serial().pendingBytes(), fp.serial().pendingBytes() + 5), (Bytes{0x1D, 0xA0, 0x80, 0x0A, 0x00}));
}

struct PollCase {
  const char* name;
  std::vector<Bytes> replies;
  int attempts;
  int32_t result;
  size_t polls;
  // Exact virtual time, put together from 1 ms for an answer, 20 ms between a busy answer and the
  // next poll, and 600 ms for a silent poll.
  uint64_t virtualMs;
};
class PollTest : public EngineTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollTest, StatusPollResults) {
  KnownGeneration(1);
  for (const Bytes& r : GetParam().replies) device.pollReplies.push_back(Send(r));
  device.defaultPoll = Silence();
  const uint64_t start = Now();
  EXPECT_EQ(fp.PollStatus(GetParam().attempts), GetParam().result);
  EXPECT_EQ(device.Count(Kind::kPoll), GetParam().polls);
  EXPECT_EQ(Now() - start, GetParam().virtualMs);
}

// A busy answer does not use up an attempt: in BusyThenSilent the two attempts are still there
// after it, which makes three polls and 1 + 20 + 2 * 600 = 1221 ms. A device that stays busy ends
// in kResultBusy, a silent one in kResultNotFound.
INSTANTIATE_TEST_SUITE_P(
    Polls, PollTest,
    ::testing::Values(PollCase{"Ready", {{0x40}}, 20, 0, 1, 1},
                      // A busy device is polled again after 20 ms.
                      PollCase{"BusyThenReady", {{0x41}, {0x41}, {0x60}}, 20, 0, 3, 1 + 20 + 1 + 20 + 1},
                      // Busy for as long as 2 attempts 200 ms apart would wait: busy (266), with
                      // the polls 21 ms apart (20 ms pause, 1 ms answer) from the first answer
                      // at 1 ms until one answers at 400 ms or later.
                      PollCase{"BusyLongerThanTheAttemptsWait", std::vector<Bytes>(30, Bytes{0x41}), 2, kResultBusy,
                               21, 20 * 21 + 1},
                      PollCase{"BusyThenSilent", {{0x41}}, 2, kResultNotFound, 3, 1 + 20 + 2 * 600},
                      PollCase{"IncompatibleEcho", {{0x09}}, 20, kResultIncompatible, 1, 1},
                      PollCase{"OtherBytesIgnored", {{0x04, 0x30, 0x80, 0x42}}, 20, 0, 1, 1},
                      PollCase{"SilenceThenReady", {{}, {0x40}}, 3, 0, 2, 600 + 1},
                      PollCase{"Silence", {}, 3, kResultNotFound, 3, 1800}),
    [](const ::testing::TestParamInfo<PollCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, PollStatusRemembersTheLastStatusByte) {
  KnownGeneration(1);
  device.pollReplies.push_back(Send({0x41}));
  device.pollReplies.push_back(Send({0x52}));
  EXPECT_EQ(fp.PollStatus(5), 0);
  EXPECT_EQ(fp.pollStatus(), 0x52);
}

TEST_F(EngineTest, SecondGenerationJustDetectedReadyGoesStraightToTheFrame) {
  // This reply already reports ready, so Execute sends the frame without a further poll: enquiry
  // and frame are the only writes.
  device.enquiryReplies.push_back(Send({0x40}));
  EXPECT_EQ(fp.Execute('J', Data("")), 0);
  ASSERT_EQ(device.writes.size(), 2u);
  EXPECT_EQ(device.writes[0].bytes, (Bytes{0x09, 0x04}));
  EXPECT_EQ(device.writes[1].bytes[0], 0x02);
  // The next command clears pollStatus and polls for readiness.
  EXPECT_EQ(fp.Execute('J', Data("")), 0);
  ASSERT_EQ(device.writes.size(), 4u);
  EXPECT_EQ(device.writes[2].bytes, (Bytes{0x09}));
  EXPECT_EQ(device.writes[3].bytes[0], 0x02);
}

TEST_F(EngineTest, SecondGenerationDetectedBusyPollsBeforeTheFrame) {
  // 0x43 settles the generation but reports busy, so a poll has to come between detection and
  // frame.
  device.enquiryReplies.push_back(Send({0x43}));
  EXPECT_EQ(fp.Execute('J', Data("")), 0);
  ASSERT_EQ(device.writes.size(), 3u);
  EXPECT_EQ(device.writes[1].bytes, (Bytes{0x09}));
}

struct PreambleCase {
  const char* name;
  int16_t generation;
  std::vector<Bytes> enquiryReplies;
  std::vector<Bytes> pollReplies;
  int32_t result;
  // Set when the presence enquiry fails. A device that echoes presence and then is not ready is
  // still there, and the flag stays clear.
  bool deviceLost;
};
class PreambleTest : public EngineTest, public ::testing::WithParamInterface<PreambleCase> {};

TEST_P(PreambleTest, FailedPreambleSendsNoFrame) {
  KnownGeneration(GetParam().generation);
  for (const Bytes& r : GetParam().enquiryReplies) device.enquiryReplies.push_back(Send(r));
  for (const Bytes& r : GetParam().pollReplies) device.pollReplies.push_back(Send(r));
  // Both standing answers are failures, silence and a busy 0x41, so a case succeeds only through
  // the replies it lists.
  device.defaultEnquiry = Silence();
  device.defaultPoll = Send({0x41});
  EXPECT_EQ(fp.Execute('J', Data("1")), GetParam().result);
  EXPECT_EQ(device.frames().size(), GetParam().result == 0 ? 1u : 0u);
  EXPECT_EQ(fp.deviceLost() != 0, GetParam().deviceLost);
  EXPECT_FALSE(fp.ChannelBusy());
}

// For the first generation the replies are used up in order, presence first (0x04), readiness
// second (0x05). The readiness failures tried here, even the 0x03 for which Enquire itself returns
// kResultIncompatible, leave Execute as kResultBusy.
INSTANTIATE_TEST_SUITE_P(
    Preambles, PreambleTest,
    ::testing::Values(PreambleCase{"PresenceFails", 0, {}, {}, kResultNotFound, true},
                      PreambleCase{"ReadinessFails", 0, {{0x04}}, {}, kResultBusy, false},
                      PreambleCase{"ReadinessPaperOut", 0, {{0x04}, {0x07}}, {}, kResultBusy, false},
                      PreambleCase{"ReadinessIncompatible", 0, {{0x04}, {0x03}}, {}, kResultBusy, false},
                      PreambleCase{"Ready", 0, {{0x04}, {0x05}}, {}, 0, false},
                      PreambleCase{"SecondGenerationBusy", 1, {}, {}, kResultBusy, false},
                      PreambleCase{"SecondGenerationReady", 1, {}, {{0x41}, {0x40}}, 0, false},
                      PreambleCase{"DetectionFails", -1, {}, {}, kResultNotFound, true}),
    [](const ::testing::TestParamInfo<PreambleCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ReadinessCheckClearsTheRefusalFlags) {
  KnownGeneration(0);
  // The flags live on the serial object and outlast an enquiry. Execute has to clear them, or a
  // 0x07 or 0x08 from an earlier exchange would look like an answer to this command.
  fp.serial().SetSeen07(true);
  fp.serial().SetSeen08(true);
  EXPECT_EQ(fp.Execute('J', Data("")), 0);
  EXPECT_EQ(fp.serial().seen07(), 0);
  EXPECT_EQ(fp.serial().seen08(), 0);
}

// For a second-generation device CheckPresence only clears the poll status, here preset to 0x40,
// and reports success. With the status gone the next command has to poll for readiness. A silent
// first-generation device is asked as many times as the argument says.
TEST_F(EngineTest, CheckPresence) {
  fp.SetGeneration(1, 0x40);
  EXPECT_EQ(fp.CheckPresence(20), 0);
  EXPECT_EQ(fp.pollStatus(), 0);
  EXPECT_TRUE(device.writes.empty()) << "a second-generation device is not asked";
  KnownGeneration(0);
  device.defaultEnquiry = Silence();
  EXPECT_EQ(fp.CheckPresence(3), kResultNotFound);
  EXPECT_EQ(device.writes.size(), 3u);
}

struct WaitCase {
  const char* name;
  int16_t generation;
  std::vector<Bytes> readinessReplies;  // replies to the readiness enquiries / polls in turn
  Bytes presenceReply;                  // reply to the final presence enquiry (first generation)
  uint32_t timeoutMs;
  int32_t result;
};
class WaitUntilReadyTest : public EngineTest, public ::testing::WithParamInterface<WaitCase> {
 protected:
  // Shared by both reply functions below, so a case lists its readiness replies once, whichever
  // generation asks.
  size_t readinessIndex = 0;
};

TEST_P(WaitUntilReadyTest, WaitsForReadinessWithinItsDeadline) {
  KnownGeneration(GetParam().generation);
  device.enquiryReplies.clear();
  // The code in request[1] tells the two enquiries apart. Presence gets the same reply each time;
  // readiness works through the list and then falls silent, whereas a poll beyond the list reads
  // busy.
  device.defaultEnquiry = [this](const Bytes& request) -> std::vector<Chunk> {
    if (request[1] == kEnquiryPresence) return {{1, GetParam().presenceReply}};
    if (readinessIndex < GetParam().readinessReplies.size()) return {{1, GetParam().readinessReplies[readinessIndex++]}};
    return {};
  };
  device.defaultPoll = [this](const Bytes&) -> std::vector<Chunk> {
    if (readinessIndex < GetParam().readinessReplies.size()) return {{1, GetParam().readinessReplies[readinessIndex++]}};
    return {{1, {0x41}}};
  };
  const uint64_t start = Now();
  EXPECT_EQ(fp.WaitUntilReady(GetParam().timeoutMs), GetParam().result);
  EXPECT_FALSE(fp.ChannelBusy());
  // Giving up early would also yield these two results, so the time is checked as well. Other
  // results may come before the time-out.
  if (GetParam().result == kResultBusyTooLong || GetParam().result == kResultNotFound) {
    EXPECT_GE(Now() - start, GetParam().timeoutMs);
  }
}


// StaysBusy and GoneAway differ only in the presence enquiry after the time-out: an echo gives
// kResultBusyTooLong, silence kResultNotFound. 0x08 counts as ready, while 0x07 ends the wait with
// kResultPaperOut. ReadyAfterSomePasses needs its ninth reply, which falls in the second pass of
// five attempts.
INSTANTIATE_TEST_SUITE_P(
    Waits, WaitUntilReadyTest,
    ::testing::Values(WaitCase{"ReadyAtOnce", 0, {{0x05}}, {0x04}, 10000, 0},
                      WaitCase{"RefusedCountsAsReady", 0, {{0x08}}, {0x04}, 10000, 0},
                      WaitCase{"PaperOutEndsTheWait", 0, {{}, {}, {0x07}}, {0x04}, 10000, kResultPaperOut},
                      WaitCase{"ReadyAfterSomePasses", 0, {{}, {}, {}, {}, {}, {}, {}, {}, {0x05}}, {0x04}, 10000, 0},
                      WaitCase{"StaysBusy", 0, {}, {0x04}, 3000, kResultBusyTooLong},
                      WaitCase{"GoneAway", 0, {}, {}, 3000, kResultNotFound},
                      WaitCase{"Incompatible", 0, {{0x03}}, {0x04}, 3000, kResultIncompatible},
                      WaitCase{"SecondGenerationReady", 1, {{0x41}, {0x41}, {0x40}}, {}, 10000, 0},
                      WaitCase{"SecondGenerationStaysBusy", 1, {}, {}, 3000, kResultBusyTooLong}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// A device that answers "wait" to every enquiry it is asked to answer.
struct EndlessWaitCase {
  const char* name;
  bool presenceAnswered;  // the presence enquiry is echoed; only readiness gets "wait"
  uint32_t busyTimeoutMs;
  std::function<int32_t(CVornFP&)> run;
  int32_t result;
  uint64_t limitMs;             // when the wait must end
  uint64_t waitDeadlineMs = 0;  // a deadline for the whole wait, from the start (0: none)
};
class EndlessWaitTest : public EngineTest, public ::testing::WithParamInterface<EndlessWaitCase> {};

TEST_P(EndlessWaitTest, TheWaitEndsAtItsLimitAndNoFrameIsSent) {
  const EndlessWaitCase& c = GetParam();
  KnownGeneration(0);
  device.defaultEnquiry = [&c](const Bytes& request) -> std::vector<Chunk> {
    if (c.presenceAnswered && request[1] == kEnquiryPresence) return {{1, {kEnquiryPresence}}};
    return {{1, {0x09}}};
  };
  fp.SetBusyTimeoutMs(c.busyTimeoutMs);
  const uint64_t start = Now();
  // The deadline is a point on the virtual clock, not a duration, so the start is added.
  if (c.waitDeadlineMs > 0) fp.SetWaitDeadline(start + c.waitDeadlineMs);
  EXPECT_EQ(c.run(fp), c.result);
  fp.ClearWaitDeadline();
  const uint64_t elapsed = Now() - start;
  EXPECT_GE(elapsed, c.limitMs);
  // An answer arrives after 1 ms and the limit takes effect when a "wait" comes in, so the end may
  // lie slightly past the limit.
  EXPECT_LE(elapsed, c.limitMs + 5) << "ends at the first \"wait\" past its limit";
  EXPECT_TRUE(device.frames().empty()) << "nothing is sent to a device that is still busy";
  EXPECT_FALSE(fp.deviceLost()) << "a device that answers \"wait\" is there";
  EXPECT_FALSE(fp.ChannelBusy());
}

// Each "wait" restarts the attempts, so only a time limit can end these runs. EnquiryOnItsOwn
// shows it: two attempts would last 400 ms in silence, yet the run lasts the 600 ms of the busy
// time-out and returns kResultBusy, not the kResultNotFound passed in. With both limits set, the
// earlier one wins: 300 ms before 5000.
INSTANTIATE_TEST_SUITE_P(
    Limits, EndlessWaitTest,
    ::testing::Values(
        EndlessWaitCase{"PresenceOfACommand", false, 1000, [](CVornFP& fp) { return fp.Execute('J', CommandData()); },
                        kResultBusy, 1000},
        EndlessWaitCase{"ReadinessOfACommand", true, 1000, [](CVornFP& fp) { return fp.Execute('J', CommandData()); },
                        kResultBusy, 1000},
        EndlessWaitCase{"ReadoutOfAStatus", true, 250,
                        [](CVornFP& fp) {
                          uint8_t bytes[kAnswerDataCapacity];
                          return fp.ReadStatus(bytes, sizeof bytes);
                        },
                        kResultBusy, 250},
        EndlessWaitCase{"EnquiryOnItsOwn", false, 600,
                        [](CVornFP& fp) { return fp.Enquire(kEnquiryPresence, kResultNotFound, 2); }, kResultBusy,
                        600},
        // WaitUntilReady keeps its own deadline whatever BusyTimeout says, and its own result.
        EndlessWaitCase{"WaitUntilReadyKeepsItsDeadline", false, 100,
                        [](CVornFP& fp) { return fp.WaitUntilReady(2000); }, kResultBusyTooLong, 2000},
        EndlessWaitCase{"WaitUntilReadyWithoutBusyTimeout", true, 0,
                        [](CVornFP& fp) { return fp.WaitUntilReady(1500); }, kResultBusyTooLong, 1500},
        // A deadline set for the whole of a claim bounds the wait, before any BusyTimeout.
        EndlessWaitCase{"WaitDeadline", false, 0, [](CVornFP& fp) { return fp.Execute('J', CommandData()); },
                        kResultBusy, 700, 700},
        EndlessWaitCase{"WaitDeadlineBeforeBusyTimeout", false, 5000,
                        [](CVornFP& fp) { return fp.Execute('J', CommandData()); }, kResultBusy, 300, 300}),
    [](const ::testing::TestParamInfo<EndlessWaitCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, WithoutABusyTimeoutAWaitingDeviceIsWaitedFor) {
  KnownGeneration(0);
  // "wait" for ten seconds, then ready: a printer printing a long report.
  const uint64_t readyAt = Now() + 10000;
  // The reply depends on the clock, not on a count of enquiries. From readyAt on it echoes
  // whichever code was asked, so presence and readiness both succeed and the single frame follows.
  device.defaultEnquiry = [this, readyAt](const Bytes& request) -> std::vector<Chunk> {
    if (Now() < readyAt) return {{1, {0x09}}};
    return {{1, {request[1]}}};
  };
  EXPECT_EQ(fp.Execute('J', CommandData()), 0);
  EXPECT_GE(Now(), readyAt);
  EXPECT_EQ(device.frames().size(), 1u);
}

TEST_F(EngineTest, WaitUntilReadyFixesItsDeadlineBeforeTakingTheLock) {
  KnownGeneration(0);
  device.defaultEnquiry = [](const Bytes& request) -> std::vector<Chunk> {
    if (request[1] == kEnquiryPresence) return {{1, {0x04}}};
    return {};
  };
  // One pass is five silent 200 ms attempts: with a zero time-out exactly one pass runs.
  const uint64_t start = Now();
  EXPECT_EQ(fp.WaitUntilReady(0), kResultBusyTooLong);
  // Five readiness attempts and the closing presence enquiry. The time-out is over from the start,
  // yet one full pass still runs. The presence echo adds the 1 ms to 5 * 200.
  EXPECT_EQ(device.Count(Kind::kEnquiry), 6u);
  EXPECT_EQ(Now() - start, 1000u + 1u);
}

}  // namespace
}  // namespace fptr::testing
