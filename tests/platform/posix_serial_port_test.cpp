// The POSIX serial port and clock on a real pseudo-terminal, and the protocol engine
// running over them against a scripted peer on the master side.
#include "platform/posix/posix_serial_port.h"

#include <gtest/gtest.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp.h"
#include "platform/platform.h"
#include "platform/posix/posix_clock.h"
#include "pseudo_terminal.h"
#include "support/process_cpu.h"

namespace fptr::testing {
namespace {

// Drives a serial port object over a pseudo-terminal: the port opens the slave path, while the
// test reads and writes the master descriptor as the device at the other end. ReadMaster gathers
// what the port sent and gives back a shorter result after two seconds of silence or a read error,
// so a loss shows up as a failed comparison. The low-latency tests replace the port's serial ioctl
// with a recording fake and compare the calls made by Open and Close. The remaining tests check
// path mapping, line-time arithmetic, the clock, and an engine that finds input already waiting
// when it opens.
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

// One error variable serves the whole test, so each refusal must overwrite the reason left by the
// one before. The last Open reuses the object that was just refused as busy: a failed Open must
// leave it usable, and Close must give up the claim on the line.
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
  // The block holds the values 0 to 255 once each, so it includes CR, LF and the control
  // characters that a terminal in its usual mode would translate, act on or swallow.
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  ASSERT_TRUE(port.Write(all.data(), all.size()));
  EXPECT_EQ(ReadMaster(pty.master(), 256), all);

  uint8_t buffer[300];
  EXPECT_EQ(port.QueuedBytes(), 0);
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 0u);
  EXPECT_FALSE(port.WaitReadable(20));

  ASSERT_EQ(::write(pty.master(), all.data(), all.size()), 256);
  EXPECT_TRUE(port.WaitReadable(2000));
  // The 256 bytes may become readable in several pieces, so the loop adds up reads until the block
  // is complete or two seconds pass with nothing to read.
  size_t got = 0;
  while (got < 256 && port.WaitReadable(2000)) got += port.Read(buffer + got, sizeof buffer - got);
  EXPECT_EQ(Bytes(buffer, buffer + got), all);
  EXPECT_EQ(port.QueuedBytes(), 0);
}

TEST_F(PtyPortTest, ReadTakesNoMoreThanAskedAndPurgeEmptiesTheQueue) {
  ASSERT_TRUE(port.Open(pty.slavePath(), 9600, nullptr));
  const Bytes bytes = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(::write(pty.master(), bytes.data(), bytes.size()), 6);
  // Waits until the six bytes are queued before the counts are checked. Reading two then has to
  // leave exactly four; with a partial arrival the later count would depend on timing.
  while (port.QueuedBytes() < 6 && port.WaitReadable(1000)) {
  }
  uint8_t buffer[8];
  EXPECT_EQ(port.Read(buffer, 2), 2u);
  EXPECT_EQ(port.QueuedBytes(), 4);
  port.Purge();
  EXPECT_EQ(port.QueuedBytes(), 0);
}

TEST_F(PtyPortTest, WaitingForABlockTakesItWholeAndLosesNothing) {
  ASSERT_TRUE(port.Open(pty.slavePath(), 115200, nullptr));
  EXPECT_FALSE(port.WaitForBytes(40, 20)) << "nothing came within the time-out";

  // Forty bytes written in pieces, about as fast as 115200 baud carries them.
  const Bytes block = [] {
    Bytes b(40);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i + 1);
    return b;
  }();
  // The thread uses block and pty by reference. No ASSERT stands between its start and the join,
  // because an early return would destroy a joinable thread and end the process.
  std::thread peer([&] {
    for (size_t i = 0; i < block.size(); i += 4) {
      (void)!::write(pty.master(), block.data() + i, 4);
      // Four bytes of ten bits each take 40 / 115200 s, about 347 microseconds, which the 350000
      // ns pause imitates.
      timespec pause{0, 350000};
      nanosleep(&pause, nullptr);
    }
  });
  uint8_t buffer[64];
  size_t got = 0;
  // Asks for just the bytes still missing: after 12 of 40 have been read it waits for 28. Asking
  // for 40 again would time out, since the peer sends no more than the block.
  while (got < block.size() && port.WaitForBytes(block.size() - got, 2000))
    got += port.Read(buffer + got, sizeof buffer - got);
  peer.join();
  EXPECT_EQ(Bytes(buffer, buffer + got), block);
  EXPECT_EQ(port.QueuedBytes(), 0);

  ASSERT_EQ(::write(pty.master(), block.data(), 10), 10);
  while (port.QueuedBytes() < 10 && port.WaitReadable(1000)) {
  }
  EXPECT_TRUE(port.WaitForBytes(10, 0)) << "a block already queued is there at once";
}

TEST_F(PtyPortTest, WaitingOnAHungUpLineDoesNotSpin) {
  ASSERT_TRUE(port.Open(pty.slavePath(), 9600, nullptr));
  // With the master closed, poll reports the hang-up at once instead of sleeping. A wait that
  // simply polled again would burn the whole 300 ms, so the test allows 50 ms of processor time.
  pty.HangUp();
  const uint64_t cpu = ProcessCpuMicros();
  EXPECT_FALSE(port.WaitReadable(300));
  EXPECT_LT(ProcessCpuMicros() - cpu, 50000u);
}

TEST_F(PtyPortTest, ClosedPortWaitsWithoutSpinning) {
  const uint64_t cpu = ProcessCpuMicros();
  EXPECT_FALSE(port.WaitReadable(200));
  EXPECT_LT(ProcessCpuMicros() - cpu, 50000u);
  // A closed port answers -1, which keeps it apart from an open port with an empty queue, which
  // answers 0.
  EXPECT_EQ(port.QueuedBytes(), -1);
  EXPECT_FALSE(port.Write(reinterpret_cast<const uint8_t*>("x"), 1));
}

// A tty driver's serial_struct calls, standing in for ioctl: the flags it holds, whether it
// answers each call, and every call made.
struct FakeSerialDriver {
  int flags = ASYNC_SKIP_TEST;  // a bit the port must keep as it is
  int getError = 0;             // errno of TIOCGSERIAL, 0 = answered
  int setError = 0;             // errno of TIOCSSERIAL
  std::vector<std::string> calls;

  // The returned function keeps a pointer to this driver, so the driver must outlive the port that
  // holds the function.
  PosixSerialPort::SerialInfoIoctl Ioctl() {
    return [this](int, unsigned long request, serial_struct* info) {
      const bool get = request == TIOCGSERIAL;
      // The call is logged before the error is decided, so refused calls appear in the list too.
      calls.push_back(get ? "get" : (info->flags & ASYNC_LOW_LATENCY) ? "set low" : "set normal");
      const int error = get ? getError : setError;
      if (error != 0) {
        errno = error;
        return -1;
      }
      if (get) {
        *info = serial_struct{};
        info->flags = flags;
      } else {
        // A set stores the whole flag word, as given. A port that sent its own bit without the
        // flags it had read would wipe ASYNC_SKIP_TEST here.
        flags = info->flags;
      }
      return 0;
    };
  }
};

// One driver behaviour with the exact ioctl calls expected from Open and from Close, and the state
// of the low-latency flag after each.
struct LatencyCase {
  const char* driver;
  bool alreadyLow;
  int getError, setError;
  std::vector<std::string> openCalls, closeCalls;
  bool lowWhileOpen, lowAfterClose;
};

class LowLatencyTest : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(LowLatencyTest, OpenAsksForLowLatencyAndCloseRestoresTheFlag) {
  const LatencyCase& c = GetParam();
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  FakeSerialDriver driver;
  if (c.alreadyLow) driver.flags |= ASYNC_LOW_LATENCY;
  driver.getError = c.getError;
  driver.setError = c.setError;
  PosixSerialPort port(driver.Ioctl());
  SerialPort::OpenError error = SerialPort::OpenError::kNone;
  ASSERT_TRUE(port.Open(pty.slavePath(), 115200, &error)) << "a refusing driver does not fail the open";
  EXPECT_EQ(error, SerialPort::OpenError::kNone);
  EXPECT_EQ(driver.calls, c.openCalls);
  EXPECT_EQ((driver.flags & ASYNC_LOW_LATENCY) != 0, c.lowWhileOpen);
  const uint8_t byte = 0x55;
  EXPECT_TRUE(port.Write(&byte, 1));
  // Forgets the calls of Open, so the next comparison covers Close alone.
  driver.calls.clear();
  port.Close();
  EXPECT_EQ(driver.calls, c.closeCalls);
  EXPECT_EQ((driver.flags & ASYNC_LOW_LATENCY) != 0, c.lowAfterClose);
  EXPECT_NE(driver.flags & ASYNC_SKIP_TEST, 0) << "the driver's other flags are kept";
}

// Close touches the flag only where Open changed it. "Accepts" goes from clear to set and back,
// with a fresh get before the second set. "AlreadyLow" needs one get and leaves the flag set after
// Close. In the two refusing cases nothing was changed, so Close makes no calls.
INSTANTIATE_TEST_SUITE_P(
    Drivers, LowLatencyTest,
    ::testing::Values(
        LatencyCase{"Accepts", false, 0, 0, {"get", "set low"}, {"get", "set normal"}, true, false},
        LatencyCase{"AlreadyLow", true, 0, 0, {"get"}, {}, true, true},
        LatencyCase{"NoSerialInfo", false, ENOTTY, 0, {"get"}, {}, false, false},
        LatencyCase{"RefusesTheFlag", false, 0, EINVAL, {"get", "set low"}, {}, false, false}),
    [](const ::testing::TestParamInfo<LatencyCase>& info) { return std::string(info.param.driver); });

// COM numbers start at 1 and ttyS numbers at 0, so COM15 is ttyS14. Number 0 has no device and
// gives an empty path.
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

// A byte counts as ten bits on the line: 7 bytes at 115200 baud are 70 / 115200 s = 607.6,
// expected as 608, so the fraction is not cut off. A rate of 0 gives the same result as 1 baud, 10
// s for one byte, instead of a division by zero.
TEST(PosixPlatformTest, TheWaitAfterAWriteIsTheBytesLineTimeInMicroseconds) {
  struct Case {
    size_t bytes;
    uint32_t baud;
    uint64_t us;
  };
  for (const Case& c : {Case{7, 115200, 608}, Case{1, 115200, 87}, Case{1, 9600, 1042}, Case{12, 9600, 12500},
                        Case{0, 9600, 0}, Case{1, 0, 10000000}}) {
    EXPECT_EQ(PosixSerialPort::LineTimeUs(c.bytes, c.baud), c.us) << c.bytes << " bytes at " << c.baud;
  }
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
// The engine's cases that hold on every kind of line run in line_engine_test.cpp; this one
// is the serial line's own: bytes already waiting on the port when it opens.

TEST(PtyEngineTest, OpenHoldsStaleInputThatMayBeAStatusBlock) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  CVornFP fp{DefaultPlatform()};
  fp.serial().SetDevicePath(pty.slavePath());
  const Bytes stale = {0x30, 0x31, 0x1D, 0x80, 0x00, 0x08, 0x00};
  // Written before Open, so opening must keep the queued input instead of flushing it. The status
  // read then passes over 30 31 1D and returns the four bytes after them.
  ASSERT_EQ(::write(pty.master(), stale.data(), stale.size()), 7);
  ASSERT_EQ(fp.serial().Open(9600, 1), 1);
  ASSERT_EQ(fp.serial().pendingCount(), 7);
  uint8_t status[4];
  EXPECT_EQ(fp.ReadStatusBlock(status), 0);
  EXPECT_EQ(Bytes(status, status + 4), (Bytes{0x80, 0x00, 0x08, 0x00}));
}

}  // namespace
}  // namespace fptr::testing
