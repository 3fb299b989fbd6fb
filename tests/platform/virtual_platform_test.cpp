/*
 * Exercises the virtual platform, which lets serial-port code run against simulated lines and a
 * simulated clock. A peer registered under a device path gets the bytes the port writes and
 * answers through a LineSink, stamping them with a delivery time; the port can read them once the
 * clock has reached it, and waiting on the port moves the clock there. A line has to be added
 * before a port can open it. The remaining tests cover the recording control object and the
 * in-memory configuration store.
 */
#include <gtest/gtest.h>

#include "platform/virtual/function_peer.h"
#include "platform/virtual/virtual_platform.h"

namespace fptr {
namespace {

TEST(VirtualClockTest, LocalTimeMovesWithVirtualTime) {
  VirtualClock clock;
  // 59.500 s plus 600 ms is 60.100 s, so the carry runs from the seconds up to the year and leaves
  // 100 ms.
  clock.SetLocal(LocalTime{2026, 12, 31, 23, 59, 59, 500});
  clock.SleepMs(600);
  LocalTime t = clock.Local();
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.millisecond, 100);
  EXPECT_EQ(clock.sleptMs(), 600u);
}

TEST(VirtualClockTest, DateConversionRoundTripsAcrossLeapDays) {
  // 2024 has a 29 February; 2100, divisible by 100 but not by 400, has none, so its 1 March
  // follows 28 February.
  for (LocalTime t : {LocalTime{2024, 2, 29, 12, 0, 0, 0}, LocalTime{1999, 12, 31, 0, 0, 0, 0},
                      LocalTime{2100, 3, 1, 1, 2, 3, 4}}) {
    LocalTime back = MsToLocalTime(LocalTimeToMs(t));
    EXPECT_EQ(back.year, t.year);
    EXPECT_EQ(back.month, t.month);
    EXPECT_EQ(back.day, t.day);
    EXPECT_EQ(back.minute, t.minute);
    EXPECT_EQ(back.millisecond, t.millisecond);
  }
}

// Members are built in declaration order, so vp must stand before port, whose initializer uses it.
// Adding the line later, in SetUp, is early enough because the path is looked up on Open.
struct LineFixture : ::testing::Test {
  VirtualPlatform vp;
  FunctionPeer peer;
  std::unique_ptr<SerialPort> port = vp.platform().makeSerialPort();
  void SetUp() override { vp.AddLine("/dev/ttyS0", &peer); }
};

TEST_F(LineFixture, OpenFailsForUnknownAndBusyLines) {
  SerialPort::OpenError error;
  EXPECT_FALSE(port->Open("/dev/ttyS7", 9600, &error));
  EXPECT_EQ(error, SerialPort::OpenError::kNotFound);
  vp.lines.SetBusy("/dev/ttyS0", true);
  EXPECT_FALSE(port->Open("/dev/ttyS0", 9600, &error));
  EXPECT_EQ(error, SerialPort::OpenError::kBusy);
  vp.lines.SetBusy("/dev/ttyS0", false);
  EXPECT_TRUE(port->Open("/dev/ttyS0", 9600, &error));
  auto second = vp.platform().makeSerialPort();
  EXPECT_FALSE(second->Open("/dev/ttyS0", 9600, &error)) << "a port is held by one opener";
  EXPECT_EQ(error, SerialPort::OpenError::kBusy);
  EXPECT_EQ(vp.platform().comPortPath(1), "/dev/ttyS0");
}

TEST_F(LineFixture, BytesBecomeReadableAtTheirTimeAndWaitAdvancesTheClock) {
  peer.SetHandler([](const uint8_t* data, size_t n, uint64_t now, LineSink& sink) {
    sink.Send(data, n, now + 250);  // echo after 250 ms
  });
  ASSERT_TRUE(port->Open("/dev/ttyS0", 9600, nullptr));
  const uint8_t msg[] = {0x03, 0x04};
  const uint64_t start = vp.clock.NowMs();
  ASSERT_TRUE(port->Write(msg, 2));
  EXPECT_EQ(port->QueuedBytes(), 0);
  // Nothing is due yet, so this wait uses up its full 100 ms. The next one stops when the echo is
  // due, after 150 of its 1000 ms.
  EXPECT_FALSE(port->WaitReadable(100));
  EXPECT_EQ(vp.clock.NowMs(), start + 100);
  EXPECT_TRUE(port->WaitReadable(1000));
  EXPECT_EQ(vp.clock.NowMs(), start + 250);
  uint8_t buf[8];
  EXPECT_EQ(port->Read(buf, 1), 1u);
  EXPECT_EQ(buf[0], 0x03);
  EXPECT_EQ(port->QueuedBytes(), 1);
  port->Purge();
  EXPECT_EQ(port->QueuedBytes(), 0);
  EXPECT_EQ(peer.written(), (std::vector<uint8_t>{0x03, 0x04}));
}

// Sends one five-byte block unasked when its wake time comes. Setting wake to kNever afterwards
// keeps it from being due again at once.
struct TickingPeer : LinePeer {
  uint64_t wake;
  explicit TickingPeer(uint64_t first) : wake(first) {}
  void OnHostBytes(const uint8_t*, size_t, uint64_t, LineSink&) override {}
  uint64_t NextWakeMs() const override { return wake; }
  void OnTime(uint64_t now, LineSink& sink) override {
    const uint8_t block[] = {0x1D, 0x80, 0x00, 0x00, 0x00};
    sink.Send(block, sizeof block, now);
    wake = kNever;
  }
};

TEST(VirtualLineTest, PeerWakeUpsSendSpontaneousBytes) {
  VirtualPlatform vp;
  TickingPeer peer(vp.clock.NowMs() + 500);
  vp.AddLine("/dev/ttyS1", &peer);
  auto port = vp.platform().makeSerialPort();
  ASSERT_TRUE(port->Open("/dev/ttyS1", 9600, nullptr));
  EXPECT_TRUE(port->WaitReadable(3000));
  EXPECT_EQ(port->QueuedBytes(), 5);
}

TEST(RecordingControlObjectTest, RecordsCallsAndLetsHandlersChangeReferences) {
  RecordingControlObject co;
  int32_t id = -1;
  ASSERT_EQ(co.GetIdOfName(u"SODirectIO", &id), kHrOk);
  co.SetHandler([](const std::u16string&, ControlObjectArg* args, size_t) { *args[1].int32Ref = -1; });
  int32_t data = 5;
  std::u16string text = u"50%";
  ControlObjectArg args[] = {ControlObjectArg::Int32(2), ControlObjectArg::Int32Ref(&data),
                             ControlObjectArg::StringRef(&text)};
  EXPECT_EQ(co.Invoke(id, args, 3), kHrOk);
  EXPECT_EQ(data, -1);
  auto calls = co.CallsOf(u"SODirectIO");
  ASSERT_EQ(calls.size(), 1u);
  // The record keeps 5, the value at the time of the call, although the handler has changed data
  // to -1. The string argument goes into its own list.
  EXPECT_EQ(calls[0].numbers, (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(calls[0].strings, (std::vector<std::u16string>{u"50%"}));
  co.Forget(u"SOError");
  EXPECT_EQ(co.GetIdOfName(u"SOError", &id), kHrUnknownName);
}

TEST(MemoryConfigStoreTest, NamesCompareWithoutCase) {
  MemoryConfigStore store;
  store.SetString(ConfigHive::kLocalMachine, u"SOFTWARE\\Dev", u"Port", u"COM1");
  ConfigValue v;
  ASSERT_TRUE(store.Read(ConfigHive::kLocalMachine, u"software\\DEV", u"PORT", &v));
  EXPECT_EQ(v.type, ConfigType::kString);
  // The size is in bytes and includes the terminator: (4 + 1) UTF-16 units of 2 bytes make 10.
  EXPECT_EQ(v.sizeBytes, 10u);
  EXPECT_FALSE(store.Read(ConfigHive::kCurrentUser, u"SOFTWARE\\Dev", u"Port", &v));
}

}  // namespace
}  // namespace fptr
