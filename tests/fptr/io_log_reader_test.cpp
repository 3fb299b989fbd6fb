// The I/O log lines described, one of each kind.
#include "io_log_reader.h"

#include <gtest/gtest.h>

namespace fptr::tool {
namespace {

// A row of the table below: a log line and the description expected for it, compared whole. One
// field or space out of place fails the row.
struct LogLine {
  // Time, direction mark and bytes are set apart by tabs. A sent line ends in bracketed text,
  // while a received one has its text after " : ".
  const char* line;
  // Fields are joined by two spaces. A line that cannot be read comes back unchanged behind "?  ",
  // so nothing of the log is lost.
  const char* shown;
};

class IoLogLineTest : public ::testing::TestWithParam<LogLine> {};

TEST_P(IoLogLineTest, IsDescribed) { EXPECT_EQ(DescribeIoLogLine(GetParam().line), GetParam().shown); }

// In these samples the checksum is the XOR of the bytes from the length up to it, sent as two
// characters of 0x30 plus a half byte: 27 21 33 32 2e 34 30 gives 0x2D, sent as 32 3d. The row
// ending in 30 30 therefore reports result 260 but still shows the data.
INSTANTIATE_TEST_SUITE_P(
    Records, IoLogLineTest,
    ::testing::Values(
        LogLine{"10:00:00.001\t-->\t30 31 3b 2a 2a\t[ 01;** ]", "10:00:00.001  -->  0x30 open fiscal receipt  \"1;**\""},
        LogLine{"10:00:00.002\t-->\t20\t[   ]", "10:00:00.002  -->  0x20 read status"},
        LogLine{"10:00:00.003\t-->\tff\t[ \xff ]", "10:00:00.003  -->  0xFF unknown command"},
        // A data answer: start, length, sequence, command 0x33, "2.40", checksum, end.
        LogLine{"10:00:00.004\t<<<\t02 27 21 33 32 2e 34 30 32 3d 0a : 32.402=",
                "10:00:00.004  <<<  answer to 0x33 subtotal  \"2.40\"  result 0 Operation completed successfully."},
        LogLine{"10:00:00.004\t<<<\t02 27 zz 0a : x", "?  10:00:00.004\t<<<\t02 27 zz 0a : x"},
        LogLine{"10:00:00.005\t<<<\t02 27 21 33 32 2e 34 30 30 30 0a : 32.4000",
                "10:00:00.005  <<<  answer to 0x33 subtotal  \"2.40\"  checksum wrong: result 260 CRC error."},
        LogLine{"10:00:00.006\t<<<\t06 20 34 38 32 3c 0a : short answer",
                "10:00:00.006  <<<  short answer: result 0x48 FP: Open fiscal receipt; Command: Insufficient "
                "subtotal."},
        LogLine{"10:00:00.007\t<<<\t06 20 34 38 32 3d 0a : short answer",
                "10:00:00.007  <<<  short answer, checksum wrong: result 260 CRC error."},
        LogLine{"10:00:00.008\t<<<\t15 : NAK",
                "10:00:00.008  <<<  NAK: the device refused the frame; it is sent again (259 after the last resend)"},
        LogLine{"10:00:00.009\t<<<\t1d a0 00 88 80 : status block",
                "10:00:00.009  <<<  status block a0 00 88 80: cover open, receipt paper out"},
        LogLine{"10:00:00.009\t!!!\tDirectIO: exception: std::bad_alloc",
                "10:00:00.009  !!!  DirectIO: exception: std::bad_alloc"},
        LogLine{"10:00:00.010\t-->\t09 04\t[ enquiry ]",
                "10:00:00.010  -->  enquiry: presence (detecting the generation)"},
        LogLine{"10:00:00.011\t<<<\t41 : poll reply", "10:00:00.011  <<<  poll status 0x41: busy"},
        LogLine{"10:00:00.012\t-->\t09\t[ poll ]", "10:00:00.012  -->  status poll"},
        LogLine{"not a record", "?  not a record"}));

TEST(IoLogReader, NamesTheCommandsOfTheCommandSet) {
  EXPECT_EQ(CommandName(0x30), "open fiscal receipt");
  EXPECT_EQ(CommandName(0x7C), "daily report");
  // A code without a name gives an empty string, not an error.
  EXPECT_EQ(CommandName(0x01), "");
}

}  // namespace
}  // namespace fptr::tool
