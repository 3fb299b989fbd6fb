/*
 * Checks the scanner that reads device answers by sscanf-like formats. ScanLayout writes into
 * typed places, and ScanMatches fills an array of ScanValue for the table of limits. The tests pin
 * down where the scanner is stricter than sscanf: numbers out of range fail, and a failed layout
 * changes no place. They also cover the text's end, field widths and how conversions are counted.
 */
#include "device/answer_scan.h"

#include <gtest/gtest.h>

#include <limits>

namespace fptr {
namespace {

TEST(AnswerScan, MatchesOnlyWhenEveryConversionSucceeds) {
  uint32_t a = 7, b = 7;
  EXPECT_TRUE(ScanLayout("12;34", "%u;%u", &a, &b));
  EXPECT_EQ(a, 12u);
  EXPECT_EQ(b, 34u);
  a = b = 7;
  // The first conversion would succeed with 12, but the second finds no digits. Since a is still 7
  // afterwards, values must be stored only once the whole layout has matched.
  EXPECT_FALSE(ScanLayout("12;", "%u;%u", &a, &b));
  EXPECT_EQ(a, 7u) << "a layout that does not match leaves every place unchanged";
  EXPECT_EQ(b, 7u);
  EXPECT_FALSE(ScanLayout("12,34", "%u;%u", &a, &b));
  // Literals after the last conversion are not required (as with sscanf).
  EXPECT_TRUE(ScanLayout("12", "%u;", &a));
}

TEST(AnswerScan, NeverReadsPastTheAnswer) {
  // The array has no terminating zero, so the length of the view is the only thing that marks the
  // end.
  const char bytes[] = {'1', '2', ';', '3', '4'};
  uint32_t a = 0, b = 0;
  // Only the first three bytes belong to the answer.
  EXPECT_FALSE(ScanLayout(std::string_view(bytes, 3), "%u;%u", &a, &b));
  // With four bytes the text is "12;3", so b is 3 and not 34, although the '4' follows in memory.
  EXPECT_TRUE(ScanLayout(std::string_view(bytes, 4), "%u;%u", &a, &b));
  EXPECT_EQ(b, 3u);
  const uint8_t withZero[] = {'5', 0, ';', '6'};
  // The text ends at the first zero byte even though four bytes were given; a null pointer gives
  // an empty text.
  EXPECT_EQ(AnswerText(withZero, 4), "5");
  EXPECT_EQ(AnswerText(nullptr, 4), "");
  char c = 0;
  EXPECT_FALSE(ScanLayout(std::string_view(bytes, 0), "%c", &c));
}

struct RangeCase {
  const char* text;
  const char* format;
  bool matches;
};

class AnswerScanRange : public ::testing::TestWithParam<RangeCase> {};

// Four places are enough, as no row of the table has more than two conversions.
TEST_P(AnswerScanRange, RefusesValuesOutsideTheConversion) {
  const auto& c = GetParam();
  ScanValue v[4];
  EXPECT_EQ(ScanMatches(c.text, c.format, v, 4), c.matches) << c.text << " with " << c.format;
}

// The rows pair the last accepted value with the first refused one, such as 65535 and 65536 for
// "%hu". A minus sign fails "%u" instead of wrapping around. "%%" demands a literal percent sign,
// "%2c" needs two characters, and an unknown conversion like "%q" fails the layout.
INSTANTIATE_TEST_SUITE_P(Table, AnswerScanRange,
                         ::testing::Values(RangeCase{"4294967295", "%u", true}, RangeCase{"4294967296", "%u", false},
                                           RangeCase{"-1", "%u", false}, RangeCase{"+5", "%u", true},
                                           RangeCase{"65535", "%hu", true}, RangeCase{"65536", "%hu", false},
                                           RangeCase{"-2147483648", "%d", true}, RangeCase{"2147483648", "%d", false},
                                           RangeCase{"99999999999999999999999", "%u", false},
                                           RangeCase{"1e999", "%le", false}, RangeCase{"inf", "%le", false},
                                           RangeCase{"nan", "%le", false}, RangeCase{"0x10", "%le", true},
                                           RangeCase{"-", "%le", false}, RangeCase{".", "%le", false},
                                           RangeCase{"12.", "%le", true}, RangeCase{".5", "%le", true},
                                           RangeCase{"", "%u", false}, RangeCase{"  7", "%u", true},
                                           RangeCase{"7", "%2c", false}, RangeCase{"12%;3", "%le%%;%le", true},
                                           RangeCase{"12;3", "%le%%;%le", false}, RangeCase{"x", "%q", false}));

TEST(AnswerScan, NumbersReadWithoutTheLocale) {
  double d = 0;
  // -12.5 times ten to the power 1 is -125.
  EXPECT_TRUE(ScanLayout("-12.5e1;", "%le;", &d));
  EXPECT_DOUBLE_EQ(d, -125);
  // "0x10" reads as the number 0 followed by other text, as sscanf does with a decimal format.
  EXPECT_TRUE(ScanLayout("0x10", "%le", &d));
  EXPECT_EQ(d, 0);
  // An 'e' without exponent digits is not part of the number.
  uint32_t u = 0;
  // The number stops at 3, which leaves the 'e' in the text to match the literal 'e' of the
  // format.
  EXPECT_TRUE(ScanLayout("3e;4", "%lee;%u", &d, &u));
  EXPECT_EQ(d, 3);
  EXPECT_EQ(u, 4u);
}

TEST(AnswerScan, WidthsCharactersAndWords) {
  uint16_t number = 0;
  uint32_t digit = 0;
  // The widths split digits that have no separator: four go to 1234 and one to 5.
  EXPECT_TRUE(ScanLayout("12345", "%04hu%1u", &number, &digit));
  EXPECT_EQ(number, 1234);
  EXPECT_EQ(digit, 5u);
  char a = 0, b = 0;
  EXPECT_TRUE(ScanLayout(" x", "%c%c", &a, &b)) << "%c does not skip white space";
  EXPECT_EQ(a, ' ');
  EXPECT_EQ(b, 'x');
  std::string word;
  // The two leading blanks are skipped and do not count towards the width of 12, so the word ends
  // at 'L'.
  EXPECT_TRUE(ScanLayout("  ABCDEFGHIJKLMNO rest", "%12s", &word));
  EXPECT_EQ(word, "ABCDEFGHIJKL");
  EXPECT_FALSE(ScanLayout("   ", "%12s", &word));
  uint32_t d = 0, m = 0;
  // The '-' matches the literal in the format and is not taken as the sign of 03.
  EXPECT_TRUE(ScanLayout("05-03", "%u-%u", &d, &m));
  EXPECT_TRUE(ScanLayout("5 \t 14", "%u %u", &d, &m)) << "a space in the format skips any white space";
  EXPECT_EQ(m, 14u);
}

TEST(AnswerScan, TypedPlacesMustFit) {
  uint8_t small = 9;
  // 300 is valid for "%u", but an 8-bit place ends at 255, so the type of the place sets a second
  // limit.
  EXPECT_FALSE(ScanLayout("300", "%u", &small)) << "a value that does not fit its place fails the layout";
  EXPECT_EQ(small, 9);
  int32_t i = 0;
  EXPECT_TRUE(ScanLayout("-5", "%d", &i));
  EXPECT_EQ(i, -5);
  uint32_t u = 0;
  // "%d" accepts -5, but an unsigned place cannot hold it.
  EXPECT_FALSE(ScanLayout("-5", "%d", &u));
  double d = 0;
  EXPECT_FALSE(ScanLayout("5", "%u", &d)) << "kinds must agree";
  ScanIgnore skip;
  // ScanIgnore drops the 5 but still counts as a place, which keeps the number of places equal to
  // the conversions.
  EXPECT_TRUE(ScanLayout("5;6", "%u;%u", &skip, &u));
  EXPECT_EQ(u, 6u);
  EXPECT_FALSE(ScanLayout("5;6", "%u;%u", &u)) << "the number of places must equal the conversions";
  // "%*u" stores nothing and "%%" is a literal, so only "%u" and "%le" count.
  EXPECT_EQ(CountConversions("%u;%*u;%%;%le"), 2);
}

}  // namespace
}  // namespace fptr
