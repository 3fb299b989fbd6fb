// The serial line: opening (baud rates, port naming, open errors), the drain of stale input,
// the non-blocking reads and ReadUntil.
#include "device/serial_a.h"

#include <gtest/gtest.h>

#include "device/recording_port.h"
#include "device/scripted_device.h"
#include "platform/virtual/virtual_platform.h"

namespace fptr::testing {
namespace {

// Connects a CSerialA to a scripted device over virtual lines, with the virtual clock in place of
// real time. The members are built in the order they are declared, so vp must stay above serial,
// which takes its clock and port from it. SetUp adds the line but leaves it closed, so a test can
// choose the naming and the rate itself.
class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override { vp.AddLine("/dev/ttyS0", &device); }
  // Returns 0 both for a line that was not opened and for a path that does not exist, so a
  // mistyped path looks like a refused open.
  uint64_t Opens(const std::string& path) {
    VirtualLines::Line line;
    return vp.lines.Inspect(path, &line) ? line.opens : 0;
  }
  // Asks the virtual line rather than CSerialA, so the tests see whether the port underneath was
  // really opened or closed.
  bool IsLineOpen(const std::string& path) {
    VirtualLines::Line line;
    return vp.lines.Inspect(path, &line) && line.open;
  }

  VirtualPlatform vp;
  ScriptedDevice device;
  CSerialA serial{vp.clock, vp.platform().makeSerialPort()};
  // Lets a test open by COM number. It has to be called before Open, which needs the path for that
  // number.
  void UsePlatformNaming() { serial.SetComPortPath(vp.platform().comPortPath); }
};

// COM numbers start at 1 and device names at 0, so port 15 must open /dev/ttyS14. The fixture's
// own line, /dev/ttyS0, is port 1.
TEST_F(SerialLineTest, OpensTheComPortsDevicePathAtAnAcceptedRate) {
  UsePlatformNaming();
  ScriptedDevice com15;
  vp.AddLine("/dev/ttyS14", &com15);
  ASSERT_EQ(serial.Open(115200, 15), 1);
  EXPECT_TRUE(IsLineOpen("/dev/ttyS14"));
  EXPECT_EQ(serial.baudRate(), 115200u);
  EXPECT_EQ(serial.portNumber(), 15);
  EXPECT_EQ(serial.lastOpenError(), SerialPort::OpenError::kNone);
}

// An explicit path wins even though the platform naming is set and port 1 is asked for; the line
// of port 1 must stay untouched.
TEST_F(SerialLineTest, DevicePathReplacesTheComPortName) {
  UsePlatformNaming();
  ScriptedDevice other;
  vp.AddLine("/tmp/fp-line", &other);
  serial.SetDevicePath("/tmp/fp-line");
  ASSERT_EQ(serial.Open(9600, 1), 1);
  EXPECT_TRUE(IsLineOpen("/tmp/fp-line"));
  EXPECT_FALSE(IsLineOpen("/dev/ttyS0"));
}

// The pair is a baud rate and the value that Open should return for it.
class BaudRateTest : public SerialLineTest, public ::testing::WithParamInterface<std::pair<uint32_t, int>> {};

TEST_P(BaudRateTest, OnlyTheListedRatesOpen) {
  UsePlatformNaming();
  EXPECT_EQ(serial.Open(GetParam().first, 1), GetParam().second);
  // The expected return value, 1 or 0, is also the expected number of opens: a refused rate must
  // be turned down before the line is touched.
  EXPECT_EQ(Opens("/dev/ttyS0"), static_cast<uint64_t>(GetParam().second));
  if (!GetParam().second) {
    EXPECT_EQ(serial.lastOpenError(), SerialPort::OpenError::kInvalidSetting);
  }
}

// The refused rates include 14400, which lies between two accepted ones, 128000, just above the
// highest, and 9601, one off an accepted rate. They show that the rate is matched against a list
// and not against a range.
INSTANTIATE_TEST_SUITE_P(Rates, BaudRateTest,
                         ::testing::Values(std::pair<uint32_t, int>{110, 1}, std::pair<uint32_t, int>{300, 1},
                                           std::pair<uint32_t, int>{600, 1}, std::pair<uint32_t, int>{1200, 1},
                                           std::pair<uint32_t, int>{2400, 1}, std::pair<uint32_t, int>{4800, 1},
                                           std::pair<uint32_t, int>{9600, 1}, std::pair<uint32_t, int>{19200, 1},
                                           std::pair<uint32_t, int>{38400, 1}, std::pair<uint32_t, int>{57600, 1},
                                           std::pair<uint32_t, int>{115200, 1}, std::pair<uint32_t, int>{14400, 0},
                                           std::pair<uint32_t, int>{128000, 0}, std::pair<uint32_t, int>{0, 0},
                                           std::pair<uint32_t, int>{9601, 0}));

// Open gives up the old connection even when it then refuses the new setting, so a caller cannot
// go on using the line at the earlier rate. The seen07 flag belongs to that connection and is
// cleared with it. The count of opens stays at 1, as the old rate is not restored.
TEST_F(SerialLineTest, RefusedRateClosesAPortThatWasOpen) {
  UsePlatformNaming();
  ASSERT_EQ(serial.Open(9600, 1), 1);
  serial.SetSeen07(true);
  EXPECT_EQ(serial.Open(14400, 1), 0);
  EXPECT_FALSE(serial.IsOpen());
  EXPECT_FALSE(IsLineOpen("/dev/ttyS0"));
  EXPECT_EQ(serial.seen07(), 0);
  EXPECT_EQ(Opens("/dev/ttyS0"), 1u);
}

// Port 7 would be /dev/ttyS6, which was never added, while port 1 exists but is held. The last
// open shows that success resets the stored error.
TEST_F(SerialLineTest, OpenTellsNotFoundFromBusy) {
  UsePlatformNaming();
  EXPECT_EQ(serial.Open(9600, 7), 0);
  EXPECT_EQ(serial.lastOpenError(), SerialPort::OpenError::kNotFound);
  vp.lines.SetBusy("/dev/ttyS0", true);
  EXPECT_EQ(serial.Open(9600, 1), 0);
  EXPECT_EQ(serial.lastOpenError(), SerialPort::OpenError::kBusy);
  vp.lines.SetBusy("/dev/ttyS0", false);
  EXPECT_EQ(serial.Open(9600, 1), 1);
  EXPECT_EQ(serial.lastOpenError(), SerialPort::OpenError::kNone);
}

// These calls are made before any Open: they must report zero and leave the missing connection
// alone.
TEST_F(SerialLineTest, ClosedLineWritesAndReadsNothing) {
  const uint8_t byte = 0x05;
  EXPECT_EQ(serial.Write(&byte, 1), 0);
  uint8_t buffer[4];
  EXPECT_EQ(serial.ReadAvailable(buffer, sizeof buffer), 0u);
  EXPECT_EQ(serial.Close(), 0);
}

// The number of bytes that come in during opening, and how many of them should be kept as pending.
struct DrainCase {
  size_t stale;
  int32_t held;
};
class DrainTest : public SerialLineTest, public ::testing::WithParamInterface<DrainCase> {};

// Up to four stale bytes are thrown away. From five on they are kept, because a status block, 0x1D
// and four bytes, could be among them. At most 32 are kept: of 40 bytes the first 32 are held and
// the last 8 are lost.
TEST_P(DrainTest, StaleInputIsHeldOrPurgedAfterOpen) {
  UsePlatformNaming();
  Bytes stale(GetParam().stale);
  // Letters from A to Z in turn, so the comparison below also catches held bytes that are out of
  // order or come from the wrong end.
  for (size_t i = 0; i < stale.size(); ++i) stale[i] = static_cast<uint8_t>(0x41 + i % 26);
  // The bytes arrive while the line settles after opening.
  device.SendAt(vp.clock.NowMs() + 5, stale);
  ASSERT_EQ(serial.Open(9600, 1), 1);
  EXPECT_EQ(serial.pendingCount(), GetParam().held);
  EXPECT_EQ(Bytes(serial.pendingBytes(), serial.pendingBytes() + GetParam().held),
            Bytes(stale.begin(), stale.begin() + GetParam().held));
  EXPECT_EQ(serial.QueuedBytes(), 0) << "nothing is left on the line";
}

// Both limits are tested from each side: 4 and 5 for keeping, 32 and 40 for the most that is kept.
INSTANTIATE_TEST_SUITE_P(Stale, DrainTest,
                         ::testing::Values(DrainCase{0, 0}, DrainCase{3, 0}, DrainCase{4, 0}, DrainCase{5, 5},
                                           DrainCase{7, 7}, DrainCase{32, 32}, DrainCase{40, 32}));

class ReadUntilTest : public SerialLineTest {
 protected:
  void SetUp() override {
    // The base must run first, as it adds the line that is opened below.
    SerialLineTest::SetUp();
    UsePlatformNaming();
    ASSERT_EQ(serial.Open(9600, 1), 1);
  }
};

// The line feed counts as one of the 4 bytes. The 'd' due at 900 ms must not delay the return at
// 500 ms.
TEST_F(ReadUntilTest, StopsAtALineFeed) {
  const uint64_t t = vp.clock.NowMs();
  device.SendAt(t + 10, {'a', 'b'});
  device.SendAt(t + 500, {'c', 0x0A});
  device.SendAt(t + 900, {'d'});
  uint8_t buffer[255];
  EXPECT_EQ(serial.ReadUntil(255, buffer, 5000, false), 4u);
  EXPECT_EQ(vp.clock.NowMs(), t + 500) << "it returns as soon as the line feed came";
}

// Eight bytes arrive in two groups and the maximum is 6, so the limit falls inside the second
// group and 'd' and 'e' are left over.
TEST_F(ReadUntilTest, IgnoringLineFeedsReadsUntilMaximum) {
  const uint64_t t = vp.clock.NowMs();
  device.SendAt(t + 10, {'a', 0x0A, 'b', 0x0A});
  device.SendAt(t + 700, {'c', 0x0A, 'd', 'e'});
  uint8_t buffer[6];
  EXPECT_EQ(serial.ReadUntil(6, buffer, 5000, true), 6u);
  EXPECT_EQ(Bytes(buffer, buffer + 6), (Bytes{'a', 0x0A, 'b', 0x0A, 'c', 0x0A}));
  EXPECT_EQ(serial.ReadAvailable(buffer, 6), 2u) << "bytes beyond maximum stay on the line";
}

// A timeout is not an error here: the 3 bytes that came are returned. The 'z' at 2500 ms is past
// the limit of 2000. The narrow bounds on the elapsed time work because the clock is virtual and
// does not depend on the machine's speed.
TEST_F(ReadUntilTest, GivesUpWhenMoreThanTheTimeOutPassed) {
  const uint64_t t = vp.clock.NowMs();
  device.SendAt(t + 10, {'a', 'b', 'c'});
  device.SendAt(t + 2500, {'z'});
  uint8_t buffer[16];
  EXPECT_EQ(serial.ReadUntil(16, buffer, 2000, true), 3u);
  EXPECT_GT(vp.clock.NowMs() - t, 2000u);
  EXPECT_LE(vp.clock.NowMs() - t, 2002u);
}

// Uses a second CSerialA, whose port is wrapped in a RecordingPort, to show when reads are served
// from the receive buffer and when they go to the port. The fixture's own serial stays closed in
// these tests.
class ReceiveBufferTest : public SerialLineTest {
 protected:
  void SetUp() override {
    SerialLineTest::SetUp();
    auto port = std::make_unique<RecordingPort>(vp.platform().makeSerialPort());
    // Taken before the move, which leaves port empty. The pointer does not own the recorder and is
    // valid as long as line exists.
    counting = port.get();
    line = std::make_unique<CSerialA>(vp.clock, std::move(port));
    line->SetComPortPath(vp.platform().comPortPath);
    ASSERT_EQ(line->Open(9600, 1), 1);
    // Open may read the port while it drains, so counting starts afresh here. The list of waits is
    // not cleared: the test of block waits relies on Open adding nothing to it.
    counting->reads = 0;
  }
  // Bytes that are on the line now.
  void Arrive(const Bytes& bytes) {
    // SendAt only puts the bytes in the device's list. The wait of 0 ms then polls the line so
    // that they arrive without the test having to let time pass.
    device.SendAt(vp.clock.NowMs(), bytes);
    line->WaitReadable(0);
  }
  // Stops at the first read that brings nothing, so asking for more bytes than are expected also
  // proves that none are left.
  Bytes TakeOneByOne(size_t count) {
    Bytes taken;
    uint8_t b = 0;
    for (size_t i = 0; i < count && line->ReadAvailable(&b, 1) == 1; ++i) taken.push_back(b);
    return taken;
  }

  RecordingPort* counting = nullptr;
  std::unique_ptr<CSerialA> line;
};

TEST_F(ReceiveBufferTest, OneReadOfThePortServesManySingleByteReads) {
  Arrive({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(TakeOneByOne(10), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Checked before the next read, which finds the buffer empty and may go to the port again.
  EXPECT_EQ(counting->reads, 1);
  uint8_t b = 0;
  EXPECT_EQ(line->ReadAvailable(&b, 1), 0u);
  EXPECT_EQ(line->QueuedBytes(), 0);
}

// Taking one byte leaves 2 and 3 in the buffer, and 4 and 5 then wait in the port. The count and
// the block read must cover both places, with the older bytes first.
TEST_F(ReceiveBufferTest, BlockReadsTakeTheBufferedBytesFirstAndThenTheQueuedOnes) {
  Arrive({1, 2, 3});
  EXPECT_EQ(TakeOneByOne(1), (Bytes{1}));
  Arrive({4, 5});
  EXPECT_EQ(line->QueuedBytes(), 4) << "buffered and queued bytes together";
  uint8_t block[8] = {};
  EXPECT_EQ(line->ReadAvailable(block, sizeof block), 4u);
  EXPECT_EQ(Bytes(block, block + 4), (Bytes{2, 3, 4, 5}));
}

TEST_F(ReceiveBufferTest, ReadUntilContinuesWithTheBufferedBytes) {
  Arrive({'a', 'b', 'c', 0x0A, 'd'});
  EXPECT_EQ(TakeOneByOne(1), (Bytes{'a'}));
  uint8_t text[16] = {};
  EXPECT_EQ(line->ReadUntil(3, text, 100, false), 3u);
  EXPECT_EQ(Bytes(text, text + 3), (Bytes{'b', 'c', 0x0A}));
  EXPECT_EQ(TakeOneByOne(5), (Bytes{'d'})) << "nothing lost, nothing read twice";
}

// With line feeds ignored the length is known: the wait is for 10 bytes, and after 3 have come it
// is for the 7 still missing. When a line feed may end the text earlier, waiting for more than one
// byte could hold up a short line.
TEST_F(ReceiveBufferTest, ReadUntilTellsThePortHowMuchOfABlockIsStillToCome) {
  device.SendAt(vp.clock.NowMs() + 1, {1, 2, 3});
  device.SendAt(vp.clock.NowMs() + 5, {4, 5, 6, 7, 8, 9, 10});
  uint8_t block[10] = {};
  EXPECT_EQ(line->ReadUntil(10, block, 100, true), 10u);
  EXPECT_EQ(counting->waitsFor, (std::vector<size_t>{10, 7})) << "the whole block, then what is missing";

  counting->waitsFor.clear();
  device.SendAt(vp.clock.NowMs() + 1, {'a', 0x0A});
  EXPECT_EQ(line->ReadUntil(10, block, 100, false), 2u);
  EXPECT_EQ(counting->waitsFor, (std::vector<size_t>{1})) << "a line of unknown length: the next byte";
}

// The limit of five applies to the buffer and the port together. After one byte is taken from
// seven, six remain and are held; after one from three, two remain and are dropped. Looking at the
// port alone would miss bytes already moved to the buffer.
TEST_F(ReceiveBufferTest, DrainAndPurgeIncludeTheBufferedBytes) {
  Arrive({1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(TakeOneByOne(1), (Bytes{1}));
  line->Drain();  // six received bytes: held, as a status block may be among them
  EXPECT_EQ(Bytes(line->pendingBytes(), line->pendingBytes() + line->pendingCount()), (Bytes{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(line->QueuedBytes(), 0);

  Arrive({8, 9, 10});
  EXPECT_EQ(TakeOneByOne(1), (Bytes{8}));
  line->Drain();  // two received bytes: purged
  EXPECT_EQ(line->QueuedBytes(), 0);
  EXPECT_EQ(TakeOneByOne(5), Bytes{});

  Arrive({11, 12});
  EXPECT_EQ(TakeOneByOne(1), (Bytes{11}));
  line->Purge();
  EXPECT_EQ(TakeOneByOne(5), Bytes{});
}

// Bytes 2 and 3 belong to the old connection and must not show up as input of the new one.
TEST_F(ReceiveBufferTest, ClosingForgetsTheBufferedBytes) {
  Arrive({1, 2, 3});
  EXPECT_EQ(TakeOneByOne(1), (Bytes{1}));
  line->Close();
  ASSERT_EQ(line->Open(9600, 1), 1);
  EXPECT_EQ(TakeOneByOne(5), Bytes{});
}

}  // namespace
}  // namespace fptr::testing
