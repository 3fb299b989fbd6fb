/*
 * Checks the texts for operation results. A value up to 0xFF is taken apart into a printer state
 * in the high four bits and a command result in the low four, and both appear in the text unless
 * the value is 0; values from 256 on have a text of their own or fall back to "Unknown error.".
 * The table and the length sweep go through Describe, while the remaining tests call the functions
 * directly.
 */
#include "device/device_result.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace fptr {
namespace {

std::string Describe(int32_t result) {
  char text[kResultTextSize];
  DescribeResult(result, text, sizeof text);
  return text;
}

struct TextCase {
  int32_t result;
  const char* text;
};
class DescribeResultTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DescribeResultTest, GivesTheResultsText) { EXPECT_EQ(Describe(GetParam().result), GetParam().text); }

// 0x58, for instance, is state 5 with command result 8. Command results without a text, such as
// 0x0A and 0x0F, appear as hex numbers. The gaps at 264 and 271 and negative values, down to
// INT32_MIN, get the fallback text.
INSTANTIATE_TEST_SUITE_P(
    Results, DescribeResultTest,
    ::testing::Values(TextCase{0, "Operation completed successfully."},
                      TextCase{0x10, "FP: Paper out; Command: OK."},
                      TextCase{0x0A, "FP: OK; Command: 0x0A."},
                      TextCase{0x48, "FP: Open fiscal receipt; Command: Insufficient subtotal."},
                      TextCase{0x58, "FP: Bill remainder not paid; Open receipt; Command: Insufficient subtotal."},
                      TextCase{0xF3, "FP: Not enough conditions met; Command: Denied because of uncommitted report."},
                      TextCase{0x96, "FP: Wrong password or command not allowed; Command: Syntax error / Input register is zero."},
                      TextCase{0xEF, "FP: Electronic journal is full; Command: 0x0F."},
                      TextCase{256, "Unknown error."},
                      TextCase{257, "Incorrect input data."},
                      TextCase{258, "Timeout while waiting for fiscal printer response."},
                      TextCase{259, "Negative response from FP."},
                      TextCase{260, "CRC error."},
                      TextCase{261, "Wrong FP receipt; Communication error."},
                      TextCase{262, "Wrong FP response content; Communication error."},
                      TextCase{263, "The Fiscal Printer cannot complete the operation; Try again later."},
                      TextCase{264, "Unknown error."},
                      TextCase{265, "Fiscal Printer device cannot be found."},
                      TextCase{266, "The Fiscal Printer is busy; Try again later."},
                      TextCase{267, "Wrong data block number; Communication error."},
                      TextCase{268, "File I/O error."},
                      TextCase{269, "The Fiscal Printer is busy more than expected."},
                      TextCase{270, "Incompatible device; Not a FP/ECR."},
                      TextCase{271, "Unknown error."},
                      TextCase{272, "Item database in FP is not synchronized with PC file."},
                      TextCase{273, "Unknown error."},
                      TextCase{-1, "Unknown error."},
                      TextCase{INT32_MIN, "Unknown error."}));

TEST(DescribeResultTest, LongestTextHas91Characters) {
  size_t longest = 0;
  // The sweep covers the 256 device bytes and the codes above them, so a new, longer text fails
  // here. 91 characters need a buffer of 92 bytes with the terminator.
  for (int32_t r = -2; r < 400; ++r) longest = std::max(longest, Describe(r).size());
  EXPECT_EQ(longest, 91u);
}

TEST(DescribeResultTest, CutsTheTextToTheBufferAndTerminatesIt) {
  char text[8];
  // Filled with 'x' so that a missing terminator would show: seven characters and the zero byte
  // take up the eight bytes exactly.
  std::memset(text, 'x', sizeof text);
  DescribeResult(0x48, text, sizeof text);
  EXPECT_STREQ(text, "FP: Ope");
  DescribeResult(258, nullptr, 0);  // no buffer: nothing to write, no failure
}

TEST(DeviceResultTest, SplitsTheResultByteIntoStateAndCommandResult) {
  EXPECT_EQ(PrinterStateOf(0x58), 5);
  EXPECT_EQ(CommandResultOf(0x58), 8);
  EXPECT_EQ(PrinterStateOf(kResultPaperOut), 1);
  EXPECT_STREQ(PrinterStateText(1), "Paper out");
  EXPECT_STREQ(CommandResultText(9), "Tax groups conflict");
}

}  // namespace
}  // namespace fptr
