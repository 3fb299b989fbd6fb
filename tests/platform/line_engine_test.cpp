// The protocol engine over real lines of every kind the host opens: a pseudo-terminal (the
// POSIX serial port) and a loopback TCP connection (the TCP line), each with a scripted peer
// thread playing the device. The same cases run on both; a TCP connection that the peer
// drops is the TCP line's own case.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>
#include <thread>

#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp.h"
#include "loopback_listener.h"
#include "platform/platform.h"
#include "pseudo_terminal.h"
#include "support/process_cpu.h"

namespace fptr::testing {
namespace {

enum class LineKind { kPseudoTerminal, kTcp, kTcp6 };

std::string KindName(const ::testing::TestParamInfo<LineKind>& info) {
  switch (info.param) {
    case LineKind::kPseudoTerminal: return "PseudoTerminal";
    case LineKind::kTcp: return "Tcp";
    case LineKind::kTcp6: return "Tcp6";
  }
  return "";
}

// One line and the device's end of it: the pseudo-terminal's master, or the connection the
// loopback listener accepted.
class RealLine {
 public:
  explicit RealLine(LineKind kind) : kind_(kind) {
    if (kind != LineKind::kPseudoTerminal) listener_ = std::make_unique<LoopbackListener>(kind == LineKind::kTcp6);
  }
  ~RealLine() {
    if (accepted_ >= 0) close(accepted_);
  }
  bool ok() const { return listener_ ? listener_->ok() : pty_.ok(); }
  std::string Path() const { return listener_ ? listener_->Path() : pty_.slavePath(); }
  // The device's end; on TCP the connection the port made when it opened.
  int PeerFd() {
    if (!listener_) return pty_.master();
    if (accepted_ < 0) accepted_ = listener_->Accept();
    return accepted_;
  }
  // The device's end goes away: the pseudo-terminal hangs up, the TCP peer closes.
  void HangUp() {
    if (!listener_) return pty_.HangUp();
    if (accepted_ >= 0) close(accepted_);
    accepted_ = -1;
  }
  LoopbackListener* listener() { return listener_.get(); }

 private:
  LineKind kind_;
  PseudoTerminal pty_;
  std::unique_ptr<LoopbackListener> listener_;
  int accepted_ = -1;
};

class LineEngineTest : public ::testing::TestWithParam<LineKind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line.ok()) << "line not available";
    fp.serial().SetDevicePath(line.Path());
  }
  void Open() {
    ASSERT_EQ(fp.serial().Open(9600, 1), 1);
    ASSERT_GE(line.PeerFd(), 0);
  }

  RealLine line{GetParam()};
  CVornFP fp{DefaultPlatform()};
};

// Echoes enquiries; answers frames by their command code: '>' with data, others with a
// short answer carrying result 0x40.
Bytes FirstGenerationDevice(const Bytes& m) {
  if (m.size() == 2 && (m[0] == 0x03 || m[0] == 0x09)) return {m[1]};
  FrameView frame;
  if (!ParseFrame(m.data(), m.size(), &frame)) return {kNak};
  if (frame.cmd == '>') return BuildDataAnswer(frame.seq, frame.cmd, "22-12-26 10:00:00");
  return BuildShortAnswer(0x40);
}

TEST_P(LineEngineTest, CommandsRunOverARealLine) {
  Open();
  PtyPeer peer(line.PeerFd(), FirstGenerationDevice);
  CommandData data;
  data.Append("1;2");
  EXPECT_EQ(fp.Execute('J', data), 0x40);
  EXPECT_EQ(fp.generation(), 0);
  uint8_t buffer[kAnswerDataCapacity];
  int32_t length = 0;
  EXPECT_EQ(fp.Readout('>', CommandData(), buffer, &length), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "22-12-26 10:00:00");

  const auto messages = peer.messages();
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[0], (Bytes{0x09, 0x04})) << "detecting enquiry";
  EXPECT_EQ(messages[1], (Bytes{0x03, 0x05}));
  EXPECT_EQ(messages[2], BuildFrame(messages[2].at(2), 'J', "1;2"));
  EXPECT_EQ(messages[3], (Bytes{0x03, 0x04}));
  EXPECT_EQ(messages[4], (Bytes{0x03, 0x05}));
  EXPECT_EQ(messages[5][2], NextSequenceNumber(messages[2][2]));
}

TEST_P(LineEngineTest, ReadUntilStopsAtTheLineFeed) {
  Open();
  PtyPeer peer(line.PeerFd(), [](const Bytes&) { return Bytes{'a', 'b', 'c', 0x0A}; });
  const uint8_t request[2] = {0x03, 0x04};
  ASSERT_EQ(fp.serial().Write(request, 2), 1);
  uint8_t buffer[64];
  EXPECT_EQ(fp.serial().ReadUntil(sizeof buffer, buffer, 30000, false), 4u);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{'a', 'b', 'c', 0x0A}));
}

TEST_P(LineEngineTest, AnswersThatTrickleInAndRefusalsAreHandled) {
  Open();
  const int peerFd = line.PeerFd();
  int frames = 0;
  PtyPeer peer(peerFd, [&frames, peerFd](const Bytes& m) -> Bytes {
    if (m[0] != 0x02) return m.size() == 2 ? Bytes{m[1]} : Bytes{};
    if (++frames == 1) return {kNak};  // refuse the first send: the frame comes again 1 s later
    const Bytes answer = BuildShortAnswer(0x58);
    for (uint8_t b : answer) {  // one byte every 15 ms
      if (::write(peerFd, &b, 1) != 1) break;
      usleep(15000);
    }
    return {};
  });
  fp.SetGeneration(0);
  EXPECT_EQ(fp.Execute('1', CommandData()), 0x58);
  const auto messages = peer.messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2], messages[3]) << "the resend is the same frame";
}

TEST_P(LineEngineTest, SilentDeviceCostsNoCpuWhileTheCommandWaits) {
  Open();  // the device's end stays open and silent
  fp.SetGeneration(0);
  const uint64_t cpu = ProcessCpuMicros();
  const uint64_t start = DefaultPlatform().clock->NowMs();
  // The presence enquiry: ten silent 200 ms attempts, 2 s in all.
  EXPECT_EQ(fp.Execute('J', CommandData()), kResultNotFound);
  const uint64_t usedMicros = ProcessCpuMicros() - cpu;
  EXPECT_GE(DefaultPlatform().clock->NowMs() - start, 2000u);
  EXPECT_LT(usedMicros, 50000u) << "CPU time while waiting 2 s: " << usedMicros << " us";
  RecordProperty("cpu_us_for_2s_wait", std::to_string(usedMicros));
  EXPECT_EQ(fp.deviceLost(), 1);
}

TEST_P(LineEngineTest, AVanishedPeerIsASilentLineThatCostsNoCpu) {
  Open();
  line.HangUp();
  fp.SetGeneration(0);
  const uint64_t cpu = ProcessCpuMicros();
  EXPECT_EQ(fp.Execute('J', CommandData()), kResultNotFound);
  EXPECT_LT(ProcessCpuMicros() - cpu, 50000u);
  EXPECT_TRUE(fp.serial().IsOpen()) << "the port stays open until it is released";
}

INSTANTIATE_TEST_SUITE_P(Lines, LineEngineTest,
                         ::testing::Values(LineKind::kPseudoTerminal, LineKind::kTcp, LineKind::kTcp6), KindName);

// ---- the TCP line's own cases ---------------------------------------------------------------

class TcpEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener.ok());
    fp.serial().SetDevicePath(listener.Path());
    ASSERT_EQ(fp.serial().Open(9600, 1), 1);
    fp.SetGeneration(0);
  }
  LoopbackListener listener;
  CVornFP fp{DefaultPlatform()};
};

TEST_F(TcpEngineTest, ADropMidAnswerEndsTheCommandAsASilentDeviceAndTheNextCommandReconnects) {
  const int first = listener.Accept();
  ASSERT_GE(first, 0);
  {
    PtyPeer peer(first, [first](const Bytes& m) -> Bytes {
      if (m[0] != 0x02) return {m[1]};
      const Bytes answer = BuildShortAnswer(0x00);
      (void)!::write(first, answer.data(), 3);  // half an answer, then the connection is gone
      shutdown(first, SHUT_RDWR);
      return {};
    });
    EXPECT_EQ(fp.Execute('1', CommandData()), kResultTimeout);
  }
  close(first);
  // The next command connects again and runs as usual.
  int second = -1;
  std::unique_ptr<PtyPeer> peer;
  std::thread acceptor([&] {
    second = listener.Accept(5000);
    if (second >= 0) peer = std::make_unique<PtyPeer>(second, FirstGenerationDevice);
  });
  EXPECT_EQ(fp.Execute('1', CommandData()), 0x40);
  acceptor.join();
  ASSERT_GE(second, 0);
  peer.reset();
  close(second);
}

TEST_F(TcpEngineTest, APeerThatIsGoneForGoodGivesTheSilentDeviceResultEveryTime) {
  const int first = listener.Accept();
  ASSERT_GE(first, 0);
  close(first);
  listener.CloseListener();  // nothing listens any more: every reconnect is refused
  EXPECT_EQ(fp.Execute('1', CommandData()), kResultNotFound);
  EXPECT_EQ(fp.deviceLost(), 1);
  EXPECT_EQ(fp.Execute('1', CommandData()), kResultNotFound);
  EXPECT_TRUE(fp.serial().IsOpen());
}

}  // namespace
}  // namespace fptr::testing
