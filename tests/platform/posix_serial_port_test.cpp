// The POSIX serial port and clock on a real pseudo-terminal, and the protocol engine
// running over them against a scripted peer on the master side.
#include "platform/posix/posix_serial_port.h"

#include <gtest/gtest.h>
#include <time.h>

#include <filesystem>
#include <fstream>

#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp.h"
#include "platform/platform.h"
#include "platform/posix/posix_clock.h"
#include "pseudo_terminal.h"

namespace fptr::testing {
namespace {

uint64_t ProcessCpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

Bytes ReadMaster(int master, size_t count) {
  Bytes out;
  while (out.size() < count) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    uint8_t b[256];
    const ssize_t n = ::read(master, b, std::min(sizeof b, count - out.size()));
    if (n <= 0) break;
    out.insert(out.end(), b, b + n);
  }
  return out;
}

class PtyPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.ok()) << "no pseudo-terminal available"; }
  PseudoTerminal pty;
  PosixSerialPort port;
};

TEST_F(PtyPortTest, OpenTellsMissingFromBusyAndRefusesOddRates) {
  SerialPort::OpenError error = SerialPort::OpenError::kNone;
  EXPECT_FALSE(port.Open("/dev/no-such-serial-port", 9600, &error));
  EXPECT_EQ(error, SerialPort::OpenError::kNotFound);

  const auto file = std::filesystem::temp_directory_path() / ("fptr-not-a-tty-" + std::to_string(getpid()));
  std::ofstream(file) << "x";
  EXPECT_FALSE(port.Open(file.string(), 9600, &error));
  EXPECT_EQ(error, SerialPort::OpenError::kNotFound) << "a plain file is no port";
  std::filesystem::remove(file);

  EXPECT_FALSE(port.Open(pty.slavePath(), 14400, &error));
  EXPECT_EQ(error, SerialPort::OpenError::kInvalidSetting);

  ASSERT_TRUE(port.Open(pty.slavePath(), 9600, &error));
  EXPECT_TRUE(port.IsOpen());
  PosixSerialPort second;
  EXPECT_FALSE(second.Open(pty.slavePath(), 9600, &error)) << "the port is not shared";
  EXPECT_EQ(error, SerialPort::OpenError::kBusy);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(second.Open(pty.slavePath(), 9600, &error));
}

TEST_F(PtyPortTest, WritesReachThePeerUnchangedAndReadsNeverBlock) {
  ASSERT_TRUE(port.Open(pty.slavePath(), 115200, nullptr));
  // Raw line: no translation of CR/LF, no echo, all byte values pass.
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  ASSERT_TRUE(port.Write(all.data(), all.size()));
  EXPECT_EQ(ReadMaster(pty.master(), 256), all);

  uint8_t buffer[300];
  EXPECT_EQ(port.QueuedBytes(), 0);
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 0u);
  EXPECT_FALSE(port.WaitReadable(20));

  ASSERT_EQ(::write(pty.master(), all.data(), all.size()), 256);
  EXPECT_TRUE(port.WaitReadable(2000));
  size_t got = 0;
  while (got < 256 && port.WaitReadable(2000)) got += port.Read(buffer + got, sizeof buffer - got);
  EXPECT_EQ(Bytes(buffer, buffer + got), all);
  EXPECT_EQ(port.QueuedBytes(), 0);
}

TEST_F(PtyPortTest, ReadTakesNoMoreThanAskedAndPurgeEmptiesTheQueue) {
  ASSERT_TRUE(port.Open(pty.slavePath(), 9600, nullptr));
  const Bytes bytes = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(::write(pty.master(), bytes.data(), bytes.size()), 6);
  while (port.QueuedBytes() < 6 && port.WaitReadable(1000)) {
  }
  uint8_t buffer[8];
  EXPECT_EQ(port.Read(buffer, 2), 2u);
  EXPECT_EQ(port.QueuedBytes(), 4);
  port.Purge();
  EXPECT_EQ(port.QueuedBytes(), 0);
}

TEST_F(PtyPortTest, WaitingOnAHungUpLineDoesNotSpin) {
  ASSERT_TRUE(port.Open(pty.slavePath(), 9600, nullptr));
  pty.HangUp();
  const uint64_t cpu = ProcessCpuMicros();
  EXPECT_FALSE(port.WaitReadable(300));
  EXPECT_LT(ProcessCpuMicros() - cpu, 50000u);
}

TEST_F(PtyPortTest, ClosedPortWaitsWithoutSpinning) {
  const uint64_t cpu = ProcessCpuMicros();
  EXPECT_FALSE(port.WaitReadable(200));
  EXPECT_LT(ProcessCpuMicros() - cpu, 50000u);
  EXPECT_EQ(port.QueuedBytes(), -1);
  EXPECT_FALSE(port.Write(reinterpret_cast<const uint8_t*>("x"), 1));
}

TEST(PosixPlatformTest, ComPortsMapToTtyS) {
  Platform& p = DefaultPlatform();
  ASSERT_TRUE(p.comPortPath);
  EXPECT_EQ(p.comPortPath(1), "/dev/ttyS0");
  EXPECT_EQ(p.comPortPath(15), "/dev/ttyS14");
  EXPECT_EQ(p.comPortPath(0), "");
  ASSERT_NE(p.clock, nullptr);
  ASSERT_TRUE(p.makeSerialPort);
  EXPECT_FALSE(p.makeSerialPort()->IsOpen());
  EXPECT_EQ(PosixSerialPort::WriteLimitMs(255), 4550u);
}

TEST(PosixClockTest, MonotonicSleepAndLocalTime) {
  PosixClock clock;
  const uint64_t a = clock.NowMs();
  clock.SleepMs(20);
  EXPECT_GE(clock.NowMs() - a, 20u);
  clock.SleepMs(0);
  const LocalTime t = clock.Local();
  EXPECT_GE(t.year, 2000);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
  EXPECT_TRUE(t.millisecond >= 0 && t.millisecond <= 999);
}

// ---- the protocol engine over the pseudo-terminal ------------------------------------------

class PtyEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    fp.serial().SetDevicePath(pty.slavePath());
  }
  void Open() { ASSERT_EQ(fp.serial().Open(9600, 1), 1); }

  PseudoTerminal pty;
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

TEST_F(PtyEngineTest, CommandsRunOverARealLine) {
  PtyPeer peer(pty.master(), FirstGenerationDevice);
  Open();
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

TEST_F(PtyEngineTest, ReadUntilStopsAtTheLineFeed) {
  Open();
  PtyPeer peer(pty.master(), [](const Bytes&) { return Bytes{'a', 'b', 'c', 0x0A}; });
  const uint8_t request[2] = {0x03, 0x04};
  ASSERT_EQ(fp.serial().Write(request, 2), 1);
  uint8_t buffer[64];
  EXPECT_EQ(fp.serial().ReadUntil(sizeof buffer, buffer, 30000, false), 4u);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{'a', 'b', 'c', 0x0A}));
}

TEST_F(PtyEngineTest, OpenHoldsStaleInputThatMayBeAStatusBlock) {
  const Bytes stale = {0x30, 0x31, 0x1D, 0x80, 0x00, 0x08, 0x00};
  ASSERT_EQ(::write(pty.master(), stale.data(), stale.size()), 7);
  Open();
  ASSERT_EQ(fp.serial().pendingCount(), 7);
  uint8_t status[4];
  EXPECT_EQ(fp.ReadStatusBlock(status), 0);
  EXPECT_EQ(Bytes(status, status + 4), (Bytes{0x80, 0x00, 0x08, 0x00}));
}

TEST_F(PtyEngineTest, AnswersThatTrickleInAndRefusalsAreHandledOnARealLine) {
  const int master = pty.master();
  int frames = 0;
  PtyPeer peer(master, [&frames, master](const Bytes& m) -> Bytes {
    if (m[0] != 0x02) return m.size() == 2 ? Bytes{m[1]} : Bytes{};
    if (++frames == 1) return {kNak};  // refuse the first send: the frame comes again 1 s later
    const Bytes answer = BuildShortAnswer(0x58);
    for (uint8_t b : answer) {  // one byte every 15 ms
      if (::write(master, &b, 1) != 1) break;
      usleep(15000);
    }
    return {};
  });
  Open();
  fp.SetGeneration(0);
  EXPECT_EQ(fp.Execute('1', CommandData()), 0x58);
  const auto messages = peer.messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[2], messages[3]) << "the resend is the same frame";
}

TEST_F(PtyEngineTest, SilentDeviceCostsNoCpuWhileTheCommandWaits) {
  Open();  // the master stays open and silent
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

}  // namespace
}  // namespace fptr::testing
