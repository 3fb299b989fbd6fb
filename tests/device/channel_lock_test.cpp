// The channel lock serialises whole transactions of several threads on one protocol object.
// Several working threads: the real clock, with the virtual line blocking on its condition
// variable.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// A clock whose time stands still: a waiter for the lock can only get it through the release
// waking it. It counts sleeps and waits; a wait that is not woken lets its time pass after a
// long real pause, so that a lock that never wakes its waiters fails instead of hanging.
class StillClock : public Clock {
 public:
  uint64_t NowMs() override { return now.load(); }
  void SleepMs(uint32_t ms) override {
    ++sleeps;
    now += ms;
  }
  LocalTime Local() override { return {}; }
  void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms) override {
    ++waits;
    if (cv.wait_for(lock, std::chrono::seconds(20)) == std::cv_status::timeout) now += ms;
  }
  std::atomic<uint64_t> now{1000};
  std::atomic<int> sleeps{0};
  std::atomic<int> waits{0};
};

// Holds the channel lock on another thread until told to let go.
struct Holder {
  explicit Holder(CVornFP& fp)
      : thread([&fp, this] {
          fp.LockChannel();
          held = true;
          while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          // Let the waiter reach its wait first (when it does not, it finds the lock free).
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          fp.UnlockChannel();
        }) {
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Holder() { thread.join(); }
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread thread;
};

TEST(ChannelLockTest, AWaiterIsWokenByTheReleaseWithoutPolling) {
  StillClock clock;
  CVornFP fp(clock, nullptr);
  {
    Holder holder(fp);
    holder.release = true;
    fp.LockChannel();
    EXPECT_TRUE(fp.ChannelBusy());
  }
  EXPECT_EQ(clock.sleeps.load(), 0) << "no polling sleeps";
  fp.UnlockChannel();
}

TEST(ChannelLockTest, ABoundedWaitEndsWithTheReleaseBeforeItsLimit) {
  StillClock clock;
  CVornFP fp(clock, nullptr);
  {
    Holder holder(fp);
    holder.release = true;
    EXPECT_TRUE(fp.TryLockChannel(7));
  }
  EXPECT_EQ(clock.NowMs(), 1000u) << "taken on the release, not after a time-out";
  EXPECT_EQ(clock.sleeps.load(), 0);
  fp.UnlockChannel();
}

}  // namespace
}  // namespace fptr::testing
