/*
 * Checks the byte layout of frames and short answers, from building to parsing. A frame is 0x02,
 * length, sequence number, command, data, two checksum characters and 0x0A. The checksum is the
 * XOR of length to data, sent as two characters of four bits each. Further tests pin the sequence
 * number rule and the decoding of the two result digits in a short answer.
 */
#include "device/frame_codec.h"

#include <gtest/gtest.h>

#include <set>

namespace fptr {
namespace {

TEST(FrameCodecTest, CommandWithoutDataIsSevenBytes) {
  const std::vector<uint8_t> frame = BuildFrame(0x21, 'J', "");
  // LEN 0x23; checksum of 23 21 4A = 0x48 -> "4" "8".
  EXPECT_EQ(frame, (std::vector<uint8_t>{0x02, 0x23, 0x21, 0x4A, 0x34, 0x38, 0x0A}));
}

TEST(FrameCodecTest, FrameCarriesLengthDataAndChecksumOverLenToData) {
  const std::vector<uint8_t> frame = BuildFrame(0x42, '1', "A;1");
  ASSERT_EQ(frame.size(), 10u);
  EXPECT_EQ(frame[1], 0x26);
  uint8_t x = 0;
  for (size_t i = 1; i <= 6; ++i) x ^= frame[i];
  EXPECT_EQ(frame[7], (x >> 4) | 0x30);
  EXPECT_EQ(frame[8], (x & 0x0F) | 0x30);
  EXPECT_EQ(frame.back(), 0x0A);
}

// The length byte is 0x23 plus the number of data bytes, kept to eight bits: 35 + 220 = 255, and
// 221 gives 256, which is sent as 0.
TEST(FrameCodecTest, LengthByteWrapsFrom221DataBytes) {
  EXPECT_EQ(BuildFrame(0x21, 'a', std::string(220, 'x'))[1], 0xFF);
  EXPECT_EQ(BuildFrame(0x21, 'a', std::string(221, 'x'))[1], 0x00);
  EXPECT_EQ(BuildFrame(0x21, 'a', std::string(223, 'x'))[1], 0x02);
}

TEST(FrameCodecTest, ChecksumCharactersStayWithinZeroToQuestionMark) {
  for (int b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    uint8_t cs[2];
    Checksum(&byte, 1, cs);
    EXPECT_GE(cs[0], '0');
    EXPECT_LE(cs[0], '?');
    EXPECT_GE(cs[1], '0');
    EXPECT_LE(cs[1], '?');
  }
}

TEST(FrameCodecTest, SequenceNumbersFollowTheWrappingRule) {
  // Each number is 0x21 above the last. 0xE7 + 0x21 wraps to 0x08, which lies below the lowest
  // permitted 0x20, and one further step gives 0x29.
  const uint8_t expected[] = {0x21, 0x42, 0x63, 0x84, 0xA5, 0xC6, 0xE7, 0x29};
  uint8_t seq = 0;
  for (uint8_t e : expected) {
    seq = NextSequenceNumber(seq);
    EXPECT_EQ(seq, e);
  }
}

TEST(FrameCodecTest, SequenceNumbersStayInRangeAndNeverRepeatConsecutively) {
  for (int v = 0; v < 256; ++v) {
    const uint8_t next = NextSequenceNumber(static_cast<uint8_t>(v));
    EXPECT_GE(next, 0x20);
    EXPECT_LE(next, 0xFE);
    EXPECT_NE(next, v);
  }
}

struct DigitsCase {
  uint8_t high, low, result;
};
class ResultDigitsTest : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(ResultDigitsTest, DecodesHighAsHexAndLowByItsLowBits) {
  EXPECT_EQ(DecodeResultDigits(GetParam().high, GetParam().low), GetParam().result);
}

// The low digit counts only by its low four bits: 'F' is 0x46 and yields 6, so "AF" is 0xA6;
// fifteen has to be sent as '?', 0x3F.
INSTANTIATE_TEST_SUITE_P(Digits, ResultDigitsTest,
                         ::testing::Values(DigitsCase{'0', '0', 0x00}, DigitsCase{'4', '0', 0x40},
                                           DigitsCase{'5', '8', 0x58}, DigitsCase{'A', '?', 0xAF}, DigitsCase{'A', 'F', 0xA6},
                                           DigitsCase{'F', '?', 0xFF}, DigitsCase{':', '0', 0xA0}, DigitsCase{'9', ':', 0x9A},
                                           DigitsCase{'1', '?', 0x1F}, DigitsCase{'0', 'A', 0x01}));

TEST(FrameCodecTest, ShortAnswerRoundTripsEveryResultByte) {
  for (int r = 0; r < 256; ++r) {
    const std::vector<uint8_t> a = BuildShortAnswer(static_cast<uint8_t>(r));
    ASSERT_EQ(a.size(), kShortAnswerLength);
    EXPECT_EQ(DecodeResultDigits(a[2], a[3]), r);
    uint8_t cs[2];
    Checksum(a.data() + 1, 3, cs);
    EXPECT_EQ(cs[0], a[4]);
    EXPECT_EQ(cs[1], a[5]);
  }
}

TEST(FrameCodecTest, ParseFrameAcceptsBuiltFramesAndRejectsDamage) {
  std::vector<uint8_t> frame = BuildFrame(0x63, 'T', "12;34");
  FrameView view;
  ASSERT_TRUE(ParseFrame(frame.data(), frame.size(), &view));
  EXPECT_EQ(view.seq, 0x63);
  EXPECT_EQ(view.cmd, 'T');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data), view.length), "12;34");
  // Index 5 is the second data byte, so the checksum no longer fits.
  frame[5] ^= 1;
  EXPECT_FALSE(ParseFrame(frame.data(), frame.size(), &view));
  EXPECT_FALSE(ParseFrame(frame.data(), 6, &view));
}

}  // namespace
}  // namespace fptr
