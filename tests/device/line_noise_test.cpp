// A line that never falls silent: noise bytes arrive without a pause, and reading each one
// takes a millisecond of (virtual) time. Every loop that reads the line still ends at its own
// time limit and leaves the channel lock free.
#include <gtest/gtest.h>

#include <functional>

#include "device/engine_fixture.h"

namespace fptr::testing {
namespace {

// Sends one noise byte per millisecond from floodFromMs on, each readable at once, and moves
// the clock on by a millisecond for every byte taken, as a real line's bytes take time.
// Two-byte enquiries are echoed when echoEnquiries is set; a request frame starts the flood
// when floodAfterFrame is set.
class NoiseFlood : public LinePeer {
 public:
  explicit NoiseFlood(VirtualClock& clock) : clock_(clock) {}
  bool echoEnquiries = false;
  bool floodAfterFrame = false;
  void StartAt(uint64_t ms) { next_ = ms; }

  void OnHostBytes(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink) override {
    if (echoEnquiries && count == 2) sink.Send(data + 1, 1, nowMs + 1);
    if (floodAfterFrame && count > 0 && data[0] == kStartFrame) next_ = nowMs + 1;
  }
  uint64_t NextWakeMs() const override { return next_; }
  void OnTime(uint64_t nowMs, LineSink& sink) override {
    const uint8_t noise = 0xAA;  // no control byte, and outside the poll status range
    sink.Send(&noise, 1, nowMs);
    next_ = nowMs + 1;
    clock_.Advance(1);
  }

 private:
  VirtualClock& clock_;
  uint64_t next_ = kNever;
};

struct FloodCase {
  const char* name;
  int16_t generation;
  bool afterFrame;  // the device answers the handshake, then floods instead of answering
  std::function<int32_t(CVornFP&)> run;
  int32_t result;
  uint64_t limitMs;  // the operation's own time limit
};

class NoiseFloodTest : public ::testing::TestWithParam<FloodCase> {};

TEST_P(NoiseFloodTest, EndsAtItsTimeLimit) {
  const FloodCase& c = GetParam();
  VirtualPlatform vp;
  NoiseFlood line(vp.clock);
  line.echoEnquiries = c.afterFrame;
  line.floodAfterFrame = c.afterFrame;
  vp.AddLine("/dev/ttyS0", &line);
  CVornFP fp(vp.platform());
  ASSERT_EQ(fp.serial().Open(9600, 1), 1);
  fp.SetGeneration(c.generation);
  const uint64_t start = vp.clock.NowMs();
  if (!c.afterFrame) line.StartAt(start);
  EXPECT_EQ(c.run(fp), c.result);
  const uint64_t elapsed = vp.clock.NowMs() - start;
  EXPECT_GE(elapsed, c.limitMs);
  EXPECT_LE(elapsed, c.limitMs + c.limitMs / 10) << "the noise does not extend the wait";
  EXPECT_FALSE(fp.ChannelBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Loops, NoiseFloodTest,
    ::testing::Values(
        FloodCase{"PresenceEnquiry", 0, false,
                  [](CVornFP& fp) { return fp.Enquire(kEnquiryPresence, kResultNotFound, 10); }, kResultNotFound,
                  10 * 200},
        FloodCase{"OneEnquiry", 0, false,
                  [](CVornFP& fp) { return fp.Enquire(kEnquiryPresence, kResultNotFound, 1); }, kResultNotFound,
                  200},
        FloodCase{"StatusPoll", 1, false, [](CVornFP& fp) { return fp.PollStatus(3); }, kResultNotFound, 3 * 600},
        FloodCase{"CommandPreamble", 0, false, [](CVornFP& fp) { return fp.Execute('J', CommandData()); },
                  kResultNotFound, 10 * 200},
        FloodCase{"ShortAnswerWait", 0, true, [](CVornFP& fp) { return fp.Execute('J', CommandData()); },
                  kResultTimeout, 3000},
        FloodCase{"WaitUntilReady", 0, false, [](CVornFP& fp) { return fp.WaitUntilReady(1000); },
                  kResultNotFound, 1000 + 10 * 200}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fptr::testing
