// The frame engine tells the line how many bytes of an answer are still on their way, once
// the answer says how long it is, so that a line with a byte rate can take the rest in one
// read instead of waking for every byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "device/engine_fixture.h"
#include "device/recording_port.h"

namespace fptr::testing {
namespace {

class AnswerWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vp.AddLine("/dev/ttyS0", &device);
    auto inner = vp.platform().makeSerialPort();
    auto recording = std::make_unique<RecordingPort>(std::move(inner));
    port = recording.get();
    fp = std::make_unique<CVornFP>(vp.clock, std::move(recording));
    ASSERT_EQ(fp->serial().Open(9600, 1), 1);
    fp->SetGeneration(0);
  }
  // The answer's first `head` bytes come 1 ms after the request, the rest 40 ms later.
  static Reply InTwoParts(Bytes answer, size_t head) {
    return [answer, head](const Bytes&) {
      return std::vector<Chunk>{{1, Bytes(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(head))},
                                {41, Bytes(answer.begin() + static_cast<std::ptrdiff_t>(head), answer.end())}};
    };
  }
  size_t LargestWait() const { return *std::max_element(port->waitsFor.begin(), port->waitsFor.end()); }

  VirtualPlatform vp;
  ScriptedDevice device;
  RecordingPort* port = nullptr;
  std::unique_ptr<CVornFP> fp;
};

TEST_F(AnswerWaitTest, DataAnswerWaitsForTheRestItsLengthByteAnnounces) {
  struct Case {
    size_t dataBytes, head;
  };
  // 221 data bytes wrap the length byte past 0xFF to 0x00.
  for (const Case c : {Case{100, 2}, Case{100, 30}, Case{221, 2}, Case{0, 2}}) {
    SCOPED_TRACE(c.dataBytes);
    port->waitsFor.clear();
    const std::string data(c.dataBytes, 'a');
    device.frameReplies.push_back([this, data, c](const Bytes& request) {
      return InTwoParts(BuildDataAnswer(request.at(2), request.at(3), data), c.head)(request);
    });
    uint8_t buffer[kAnswerDataCapacity] = {};
    int32_t length = 0;
    ASSERT_EQ(fp->Readout('a', Data(""), buffer, &length), 0);
    EXPECT_EQ(static_cast<size_t>(length), c.dataBytes);
    EXPECT_EQ(LargestWait(), c.dataBytes + kFrameOverhead - c.head);
  }
}

TEST_F(AnswerWaitTest, ShortAnswerWaitsForItsSixBytesAfterTheAcknowledgement) {
  device.frameReplies.push_back(InTwoParts(BuildShortAnswer(0), 1));
  ASSERT_EQ(fp->Execute('X', Data("")), 0);
  EXPECT_EQ(LargestWait(), kShortAnswerLength - 1);
}

TEST_F(AnswerWaitTest, AnswerCutShortStillTimesOutWithinTheAnswerLimit) {
  // The length byte announces 100 data bytes, but only ten come: the wait for the rest ends
  // with the answer's limit, as without the announcement.
  device.frameReplies.push_back([](const Bytes& request) {
    Bytes answer = BuildDataAnswer(request.at(2), request.at(3), std::string(100, 'a'));
    answer.resize(10);
    return std::vector<Chunk>{{1, answer}};
  });
  const uint64_t start = vp.clock.NowMs();
  uint8_t buffer[kAnswerDataCapacity] = {};
  int32_t length = 0;
  EXPECT_EQ(fp->Readout('a', Data(""), buffer, &length), kResultTimeout);
  // The limit counts from the end of the request's write, shortly after start.
  EXPECT_GE(vp.clock.NowMs() - start, 3000u);
  EXPECT_LE(vp.clock.NowMs() - start, 3002u);
}

}  // namespace
}  // namespace fptr::testing
