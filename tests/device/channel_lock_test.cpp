// The channel lock serialises whole transactions of several threads on one protocol object.
// Several working threads: the real clock, with the virtual line blocking on its condition
// variable.
#include <gtest/gtest.h>

#include <thread>

#include "device/engine_fixture.h"
#include "platform/posix/posix_clock.h"

namespace fptr::testing {
namespace {

TEST(ChannelLockTest, TransactionsOfTwoThreadsNeverInterleave) {
  PosixClock realClock;
  VirtualPlatform vp(&realClock);
  ScriptedDevice device;
  vp.AddLine("/dev/ttyS0", &device);
  CVornFP fp(vp.platform());
  ASSERT_EQ(fp.serial().Open(9600, 1), 1);
  fp.SetGeneration(0);
  constexpr int kPerThread = 4;
  auto worker = [&fp](char code) {
    for (int i = 0; i < kPerThread; ++i) {
      CommandData data;
      data.Append(&code, 1);
      EXPECT_EQ(fp.Execute(static_cast<uint8_t>(code), data), 0);
    }
  };
  std::thread a(worker, 'A');
  std::thread b(worker, 'B');
  uint8_t status[4];
  EXPECT_EQ(fp.ReadStatusBlock(status), kResultTimeout);  // a third user of the line
  a.join();
  b.join();
  // Every frame directly follows its own presence and readiness enquiries.
  const auto& w = device.writes;
  ASSERT_EQ(w.size(), 3u * 2 * kPerThread);
  for (size_t i = 0; i < w.size(); i += 3) {
    EXPECT_EQ(w[i].bytes, (Bytes{0x03, 0x04}));
    EXPECT_EQ(w[i + 1].bytes, (Bytes{0x03, 0x05}));
    EXPECT_EQ(w[i + 2].bytes[0], 0x02);
  }
  EXPECT_FALSE(fp.ChannelBusy());
}

TEST(ChannelLockTest, TryLockGivesUpAfterItsWaits) {
  VirtualPlatform vp;
  CVornFP fp(vp.platform());
  EXPECT_TRUE(fp.TryLockChannel(0));
  const uint64_t start = vp.clock.NowMs();
  EXPECT_FALSE(fp.TryLockChannel(3));
  EXPECT_EQ(vp.clock.NowMs() - start, 300u);
  fp.UnlockChannel();
  EXPECT_TRUE(fp.TryLockChannel(3));
  fp.UnlockChannel();
}

}  // namespace
}  // namespace fptr::testing
