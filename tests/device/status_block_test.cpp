// Delivery of automatic status blocks: from the captured bytes, or from the line under the
// channel lock.
#include <gtest/gtest.h>

#include "device/engine_fixture.h"

namespace fptr::testing {
namespace {

// A block is 0x1D followed by four status bytes. The tests supply it either as already captured
// bytes, through Pending, or as bytes the device sends on its own, and then look at the result,
// the four bytes and what is still pending.
class StatusBlockTest : public EngineTest {
 protected:
  void Pending(const Bytes& bytes) {
    fp.serial().SetPending(bytes.data(), bytes.size());
  }
  int32_t Read() { return fp.ReadStatusBlock(status); }
  Bytes Status() const { return Bytes(status, status + 4); }
  Bytes PendingNow() const {
    return Bytes(fp.serial().pendingBytes(), fp.serial().pendingBytes() + fp.serial().pendingCount());
  }
  uint8_t status[4] = {};
};

TEST_F(StatusBlockTest, CapturedBlockIsDeliveredAndRemoved) {
  Pending({0x1D, 0x80, 0x81, 0x0A, 0x00});
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(Status(), (Bytes{0x80, 0x81, 0x0A, 0x00}));
  EXPECT_EQ(fp.serial().pendingCount(), 0);
  // A captured block is delivered without asking the device for anything.
  EXPECT_TRUE(device.writes.empty());
}

// Of the ten bytes, two before the marker are dropped and five form the block. The last three may
// be the start of another block and stay pending.
TEST_F(StatusBlockTest, StaleBytesBeforeTheBlockAreDropped) {
  Pending({0x31, 0x32, 0x1D, 1, 2, 3, 4, 0x1D, 5, 6});
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(Status(), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(PendingNow(), (Bytes{0x1D, 5, 6}));
}

// The marker is at index 3 of 6, so two of the four status bytes are missing. The search then
// moves on to the line, which is silent.
TEST_F(StatusBlockTest, BlockThatNoLongerFitsIsNotFoundInPendingBytes) {
  Pending({0x31, 0x32, 0x33, 0x1D, 1, 2});
  EXPECT_EQ(Read(), kResultTimeout) << "nothing on the line either";
}

TEST_F(StatusBlockTest, ReadsAWaitingBlockFromTheLine) {
  device.SendAt(Now(), {0x1D, 9, 8, 7, 6});
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(Status(), (Bytes{9, 8, 7, 6}));
  EXPECT_FALSE(fp.ChannelBusy());
}

// The rest comes after 2900 ms and is still accepted, while the failure case below with 3100 ms
// times out, so the limit lies between them.
TEST_F(StatusBlockTest, CompletesAPartialBlockFromTheLine) {
  device.SendAt(Now(), {0x1D, 9});
  device.SendAt(Now() + 2900, {8, 7, 6});
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(Status(), (Bytes{9, 8, 7, 6}));
}

// The first bytes are sent at once and the rest after the given delay; an empty list sends
// nothing.
struct LineCase {
  const char* name;
  Bytes first;
  uint64_t restAfterMs;
  Bytes rest;
  int32_t result;
};
class StatusBlockLineTest : public StatusBlockTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(StatusBlockLineTest, LineReadFailures) {
  if (!GetParam().first.empty()) device.SendAt(Now(), GetParam().first);
  if (!GetParam().rest.empty()) device.SendAt(Now() + GetParam().restAfterMs, GetParam().rest);
  EXPECT_EQ(Read(), GetParam().result);
  EXPECT_FALSE(fp.ChannelBusy()) << "the lock is released on every path";
}

// A wrong first byte gives a different result from silence, so a caller can tell unexpected data
// from no data.
INSTANTIATE_TEST_SUITE_P(Failures, StatusBlockLineTest,
                         ::testing::Values(LineCase{"Nothing", {}, 0, {}, kResultTimeout},
                                           LineCase{"NotABlock", {0x06, 1, 2, 3, 4}, 0, {}, kResultUnknown},
                                           LineCase{"RestTooLate", {0x1D, 1}, 3100, {2, 3, 4}, kResultTimeout}),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(StatusBlockTest, GivesUpAfterSevenLockWaits) {
  fp.LockChannel();
  const uint64_t start = Now();
  EXPECT_EQ(Read(), kResultTimeout);
  // Seven waits of 100 ms each.
  EXPECT_EQ(Now() - start, 700u);
  EXPECT_TRUE(fp.ChannelBusy()) << "the other holder keeps its lock";
  fp.UnlockChannel();
}

// After the unlock the same five bytes are delivered, so the refused call took none of them.
TEST_F(StatusBlockTest, CapturedBlockIsTakenOnlyUnderTheLock) {
  Pending({0x1D, 1, 2, 3, 4});
  fp.LockChannel();  // a command in progress may be capturing into the same bytes
  EXPECT_EQ(Read(), kResultTimeout);
  EXPECT_EQ(fp.serial().pendingCount(), 5) << "the block stays for the next round";
  fp.UnlockChannel();
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(Status(), (Bytes{1, 2, 3, 4}));
}

// Two bytes of a block come at 1 ms and the next byte only at 50 ms. The enquiry still succeeds,
// and the count must be the 2 bytes read, not the 5 of a full block.
TEST_F(StatusBlockTest, IncompleteCaptureKeepsTheCountOfBytesRead) {
  KnownGeneration(0);
  device.enquiryReplies.push_back([](const Bytes&) {
    return std::vector<Chunk>{{1, {0x1D, 0x80}}, {50, {0x04}}};
  });
  EXPECT_EQ(fp.Enquire(kEnquiryPresence, kResultNotFound, 1), 0);
  EXPECT_EQ(fp.serial().pendingCount(), 2);
}

}  // namespace
}  // namespace fptr::testing
