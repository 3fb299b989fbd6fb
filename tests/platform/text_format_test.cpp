// The locale-free printf: in the "C" locale (the tests' own) it must write exactly what the C
// library's printf writes, for every wire, query and log format and for the edge values of
// rounding, sign, width and special values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/text_format.h"

namespace fptr {
namespace {

// Checks the formatter in two ways. A grid of floating-point formats and values is run through
// both FormatText and the C library's snprintf, and the two texts must match; integer, string,
// star and rejected formats are compared with literal results instead. The two helpers exist so
// that a format held in a variable can be passed without a compiler warning. The last test covers
// the opposite direction, reading a number from text.
std::string Reference(const char* format, double value) {
  char buffer[2048];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The buffer has ample room: the longest text in the grid is the largest double under "%30.20f",
  // with 309 digits, a point and 20 decimals, 330 characters.
  std::snprintf(buffer, sizeof buffer, format, value);
#pragma GCC diagnostic pop
  return buffer;
}

std::string Ours(const char* format, double value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return FormatText(format, value);
#pragma GCC diagnostic pop
}

TEST(TextFormat, FloatingConversionsWriteWhatPrintfWritesInTheCLocale) {
  const char* formats[] = {
      "%010.2lf", "%010.3lf", "%.0lf",  ",%06.2f%%", ":%010.2f", ",%6.2f%%", "%8.2f",  "%.2f%%", "%.5f",
      "%.3lf",    "%.02lf",   "%lf",    "%f",        "%e",       "%.3e",     "%E",     "%g",     "%#g",
      "%.10g",    "%G",        "%.0g",      "%-12.3f|", "%+.2f",    "% .2f",  "%#.0f",  "%#.0e",
      "%a",       "%.2a",     "%A",     "%+010.2f",  "%-010.2f", "% 010.1e", "%30.20f", "%.17g", "%#x%.1f"};
  // Several values sit on or near a rounding tie. 0.125 is exact in binary, so "%.2f" rounds it to
  // the even 0.12, while 2.675 is stored slightly low and gives 2.67. Negative zero must keep its
  // sign.
  const double values[] = {0,       -0.0,       12.5,       -12.5,     2.5,        0.005,     0.015,      2.675,
                           1.005,   0.125,      0.375,      9999999.99, 9999999.994, 9999999.995, 10000000,  1e-7,
                           123456789.123, -999.999, 1e300, -1e-300, 5e-324, 1.7976931348623157e308, 100, 0.0001,
                           0.00001, 123456,     1234567,    std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::nan("")};
  for (const char* format : formats) {
    // Its "%#x" needs an unsigned argument, but both helpers pass a single double.
    if (std::string(format) == "%#x%.1f") continue;  // two conversions: tested below
    for (double value : values) {
      // Texts are compared, not numbers, so NaN can be checked although it never equals itself.
      EXPECT_EQ(Ours(format, value), Reference(format, value)) << "format " << format << " value " << value;
    }
  }
}

TEST(TextFormat, StarWidthAndPrecisionAndLongDouble) {
  // The stars take int arguments in order, width then precision, ahead of the value: "12.50" has 5
  // characters and gets 5 zeros to reach 10.
  EXPECT_EQ(FormatText("%0*.*lf", 10, 2, 12.5), "0000012.50");
  EXPECT_EQ(FormatText("%*.*f", 8, 2, 12.5), "   12.50");
  EXPECT_EQ(FormatText("%*.*f", -8, 2, 12.5), "12.50   ");  // a negative width means '-'
  EXPECT_EQ(FormatText("%.*f", -1, 1.5), "1.500000");      // a negative precision is none
  EXPECT_EQ(FormatText("%Lf", static_cast<long double>(0.25)), "0.250000");
}

TEST(TextFormat, OtherConversionsAreThePlainLibrarys) {
  EXPECT_EQ(FormatText("%05u;%-5d|%x;%X;%o", 42u, -7, 255u, 255u, 8u), "00042;-7   |ff;FF;10");
  // The short lengths cut the value to their type: 260 - 256 = 4 for "%hhu" and 70000 - 65536 =
  // 4464 for "%hd".
  EXPECT_EQ(FormatText("%lld %llu %zu %ld %hhu %hd", -1LL, 2ULL, size_t{3}, 4L, 260, 70000), "-1 2 3 4 4 4464");
  EXPECT_EQ(FormatText("[%s][%.3s][%-6s][%6s][%c][%%]", "abc", "abcdef", "ab", "ab", 'z'), "[abc][abc][ab    ][    ab][z][%]");
  EXPECT_EQ(FormatText("%*s|%-*s|", 4, "a", 3, "b"), "   a|b  |");
  // "0x10" is followed directly by 0.25 to one decimal, a tie that goes to the even 0.2.
  EXPECT_EQ(FormatText("%#x%.1f", 16u, 0.25), "0x100.2");
  EXPECT_EQ(FormatText("no conversion"), "no conversion");
}

TEST(TextFormat, UnsupportedFormatsGiveAnEmptyText) {
  int count = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
  // One unsupported conversion empties the whole result, even the plain "a" before it, and nothing
  // is stored through the pointer, as the count check below confirms.
  EXPECT_EQ(FormatText("a%nb", &count), "");
  EXPECT_EQ(FormatText("%1$d", 5), "");
  EXPECT_EQ(FormatText("%ls", L"wide"), "");
  EXPECT_EQ(FormatText("%'d", 1000), "");
  EXPECT_EQ(FormatText("%.2", 1.0), "");
  EXPECT_EQ(FormatText("%k", 1), "");
  EXPECT_EQ(FormatText("%.2000f", 1.0), "");  // beyond the largest precision
#pragma GCC diagnostic pop
  EXPECT_EQ(count, 0);
  std::string out = "kept";
  // On failure the appending form returns false and leaves the caller's text as it was.
  EXPECT_FALSE(AppendFormatV(&out, nullptr, nullptr));
  EXPECT_EQ(out, "kept");
}

// Reading skips leading blanks and stops at the first character that does not fit, so "12,50"
// gives 12. Text without a number gives 0, which the caller cannot tell from a real zero.
TEST(TextFormat, ParseDecimalReadsALeadingNumberWithAPoint) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"2.40", 2.40},  {"  -12.5xyz", -12.5}, {"+3", 3},   {"1e2", 100}, {"", 0},
               {"abc", 0},      {"12,50", 12},         {".5", 0.5}, {"\t7\t", 7}, {"-", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace fptr
