// The script language: words, argument forms, exact CY scaling and the errors a line can have.
#include "script_parser.h"

#include <gtest/gtest.h>

#include "core/pidx.h"

namespace fptr::tool {
namespace {

// Checks the script parser from its smallest parts up to whole lines. Tokens made by hand go
// straight to the number and BOOL parsers, then Tokenize is given raw text, then ParseScriptLine
// turns full lines into calls, directives or errors. The last test runs the other way, from values
// back to script text, and reads a quoted string in again. Each parser returns a bool and fills
// its result and an error string through pointers, and a refusal is checked by its message in
// several of the tables.
Token Bare(const std::string& s) {
  Token t;
  t.bare = s;
  // Widens byte by byte, which equals a UTF-8 decode only for ASCII, so the words given to this
  // helper have to stay ASCII.
  t.text = std::u16string(s.begin(), s.end());
  return t;
}

Token Quoted(const std::u16string& s) {
  Token t;
  t.quoted = true;
  t.text = s;
  return t;
}

// value is the amount times 10000, the scale of CY. It is compared only when ok is true, so the
// refused rows just carry 0.
struct CyCase {
  std::string text;
  bool ok;
  int64_t value;
};

class CyForm : public ::testing::TestWithParam<CyCase> {};

TEST_P(CyForm, ConvertsExactlyToTheScaledInteger) {
  // Starts at a number that no row expects, so a parser that reports success without storing a
  // result fails the comparison below.
  int64_t v = 12345;
  std::string error;
  EXPECT_EQ(ParseCy(Bare(GetParam().text), &v, &error), GetParam().ok) << GetParam().text;
  if (GetParam().ok) {
    EXPECT_EQ(v, GetParam().value) << GetParam().text;
  } else {
    EXPECT_FALSE(error.empty());
  }
}

// Four decimals fit the scale: 2.4 becomes 2 * 10000 + 4000 = 24000, and -0.0001 becomes -1. A
// fifth decimal is refused, not rounded. The negative range reaches one step further than the
// positive one, so ...5808 is accepted with a minus and refused without. A point needs digits on
// both sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, CyForm,
    ::testing::Values(CyCase{"2.4", true, 24000}, CyCase{"-0.0001", true, -1}, CyCase{"0", true, 0},
                      CyCase{"+7", true, 70000}, CyCase{"0.1", true, 1000},  // no binary rounding
                      CyCase{"1.15", true, 11500}, CyCase{"19.99", true, 199900},
                      CyCase{"922337203685477.5807", true, INT64_MAX},
                      CyCase{"-922337203685477.5808", true, INT64_MIN},
                      CyCase{"922337203685477.5808", false, 0}, CyCase{"1.23456", false, 0},
                      CyCase{"1.", false, 0}, CyCase{".5", false, 0}, CyCase{"1,5", false, 0},
                      CyCase{"1e3", false, 0}, CyCase{"-", false, 0}, CyCase{"0x10", false, 0}));

// The same characters pass as a bare word in the table above, so the quotes alone cause the
// refusal.
TEST(CyForm, RefusesAQuotedNumber) {
  int64_t v = 0;
  std::string error;
  EXPECT_FALSE(ParseCy(Quoted(u"2.4"), &v, &error));
}

// pidx is the parser's second argument and decides whether PIDX names may stand for numbers.
struct IntCase {
  std::string text;
  bool pidx;
  bool ok;
  int32_t value;
};

class Int32Form : public ::testing::TestWithParam<IntCase> {};

TEST_P(Int32Form, Converts) {
  int32_t v = 0;
  std::string error;
  EXPECT_EQ(ParseInt32(Bare(GetParam().text), GetParam().pidx, &v, &error), GetParam().ok) << GetParam().text;
  if (GetParam().ok) {
    EXPECT_EQ(v, GetParam().value);
  }
}

// Decimal input must lie in the signed range, while hex is taken as a 32-bit pattern: 0xFFFFFFFF
// gives -1, and 0x100000000 needs a 33rd bit and is refused. PIDX_DeviceEnabled appears twice to
// show that the name works only with pidx set.
INSTANTIATE_TEST_SUITE_P(
    Cases, Int32Form,
    ::testing::Values(IntCase{"42", false, true, 42}, IntCase{"-42", false, true, -42},
                      IntCase{"+3", false, true, 3}, IntCase{"0x1F", false, true, 31},
                      IntCase{"0xFFFFFFFF", false, true, -1}, IntCase{"2147483647", false, true, INT32_MAX},
                      IntCase{"-2147483648", false, true, INT32_MIN}, IntCase{"2147483648", false, false, 0},
                      IntCase{"0x100000000", false, false, 0}, IntCase{"0x", false, false, 0},
                      IntCase{"12a", false, false, 0}, IntCase{"", false, false, 0},
                      IntCase{"PIDX_DeviceEnabled", true, true, PIDX_DeviceEnabled},
                      IntCase{"PIDXFptr_PrinterState", true, true, PIDXFptr_PrinterState},
                      IntCase{"PIDX_DeviceEnabled", false, false, 0}, IntCase{"PIDX_Nothing", true, false, 0}));

TEST(BoolForm, AcceptsOnlyZeroAndOne) {
  // Neither accepted value is 5, so both the 1 and the 0 must really have been written.
  int32_t v = 5;
  std::string error;
  EXPECT_TRUE(ParseBool(Bare("1"), &v, &error));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(ParseBool(Bare("0"), &v, &error));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(ParseBool(Bare("2"), &v, &error));
  EXPECT_FALSE(ParseBool(Bare("true"), &v, &error));
}

TEST(Tokenize, ResolvesEveryEscapeAndKeepsBareWordsAsWritten) {
  std::vector<Token> tokens;
  std::string error;
  // The raw literal hands the backslashes to Tokenize undecoded, so it is the tokenizer that
  // resolves them, not the C++ compiler.
  ASSERT_TRUE(Tokenize(R"(  Name "a\\b\"c\n\r\t\u0416\uD800" bare-ώ "" )", &tokens, &error)) << error;
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0].bare, "Name");
  EXPECT_TRUE(tokens[1].quoted);
  EXPECT_EQ(tokens[1].text, std::u16string(u"a\\b\"c\n\r\t\u0416") + char16_t(0xD800));
  EXPECT_EQ(tokens[2].text, u"bare-ώ");
  // An empty pair of quotes still makes a token, which is how a script passes an empty string.
  EXPECT_TRUE(tokens[3].quoted);
  EXPECT_EQ(tokens[3].text, u"");
}

class TokenizeError : public ::testing::TestWithParam<std::string> {};

TEST_P(TokenizeError, IsRefusedWithAReason) {
  std::vector<Token> tokens;
  std::string error;
  EXPECT_FALSE(Tokenize(GetParam(), &tokens, &error)) << GetParam();
  EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TokenizeError,
                         ::testing::Values("M \"open", "M \"bad \\q\"", "M \"\\u12\"", "M ab\"c\"",
                                           "M \"a\"b", "M \"\\", "M \xff"));

TEST(ParseScriptLine, SkipsBlankAndCommentLines) {
  ScriptLine line;
  std::string error;
  // The last text would fail in Tokenize, so the comment sign has to be recognised before any
  // quotes are looked at.
  for (const char* text : {"", "   \t", "# comment", "   # indented \"unterminated"}) {
    ASSERT_TRUE(ParseScriptLine(text, &line, &error)) << text;
    EXPECT_EQ(line.kind, ScriptLine::Kind::kNothing);
  }
}

TEST(ParseScriptLine, FillsInAndInOutParametersInInterfaceOrder) {
  ScriptLine line;
  std::string error;
  // The trailing \r stands for a script with Windows line ends. It must not become part of the
  // last argument or count as a seventh.
  ASSERT_TRUE(ParseScriptLine("PrintRecItem \"Milk\" 2.4 1000 2 0 \"\"\r", &line, &error)) << error;
  ASSERT_EQ(line.kind, ScriptLine::Kind::kCall);
  EXPECT_EQ(line.method->name, "PrintRecItem");
  ASSERT_EQ(line.args.size(), 6u);
  EXPECT_EQ(line.args[0].str, u"Milk");
  EXPECT_EQ(line.args[1].cy, 24000);
  EXPECT_EQ(line.args[2].i32, 1000);
  EXPECT_EQ(line.args[3].i32, 2);
  EXPECT_EQ(line.args[4].cy, 0);
  EXPECT_EQ(line.args[5].str, u"");

  ASSERT_TRUE(ParseScriptLine("DirectIO 0x8 7 text", &line, &error)) << error;
  EXPECT_EQ(line.args[0].i32, 8);
  EXPECT_EQ(line.args[1].i32, 7);
  EXPECT_EQ(line.args[2].str, u"text");

  // Out-only parameters are not written; the dispatch of OpenService is the host's. GetData's
  // OptArgs is in/out (item 26 reads it).
  ASSERT_TRUE(ParseScriptLine("GetData 26 2", &line, &error)) << error;
  // Two arguments are written but three are stored: the out-only one keeps its slot, so an index
  // in args matches the position in the interface. The line object is reused from the calls above,
  // so old arguments must not remain either.
  EXPECT_EQ(line.args.size(), 3u);
  EXPECT_EQ(line.args[1].i32, 2);
  ASSERT_TRUE(ParseScriptLine("OpenService FiscalPrinter DEV1", &line, &error)) << error;
  EXPECT_EQ(line.args.size(), 3u);
  EXPECT_EQ(line.args[1].str, u"DEV1");
  ASSERT_TRUE(ParseScriptLine("SetPropertyNumber PIDX_DeviceEnabled 1", &line, &error)) << error;
  EXPECT_EQ(line.args[0].i32, PIDX_DeviceEnabled);
}

TEST(ParseScriptLine, ReadsTheDirectives) {
  ScriptLine line;
  std::string error;
  ASSERT_TRUE(ParseScriptLine(".sleep 250", &line, &error));
  EXPECT_EQ(line.kind, ScriptLine::Kind::kDirective);
  EXPECT_EQ(line.directive, Directive::kSleep);
  EXPECT_EQ(line.value, 250);
  ASSERT_TRUE(ParseScriptLine("  .stop-transfer-at 5", &line, &error));
  EXPECT_EQ(line.directive, Directive::kStopTransferAt);
  EXPECT_EQ(line.value, 5);
  ASSERT_TRUE(ParseScriptLine(".destroy", &line, &error));
  EXPECT_EQ(line.directive, Directive::kDestroy);
  ASSERT_TRUE(ParseScriptLine(".prompt ok", &line, &error));
  EXPECT_EQ(line.directive, Directive::kPrompt);
  EXPECT_EQ(line.value, 1);
}

struct ErrorCase {
  std::string line;
  std::string expected;  // a part of the message
};

class LineError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LineError, NamesTheReason) {
  ScriptLine line;
  std::string error;
  EXPECT_FALSE(ParseScriptLine(GetParam().line, &line, &error));
  // Looks for a part of the message only, so its other wording can change without breaking the
  // row.
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// Method names are case-sensitive here, and argument numbers in messages count from 1. In the CY
// row the first argument is fine and 2.00001 has five decimals, so argument 2 is the one named.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineError,
    ::testing::Values(ErrorCase{"PrintRecItm \"Milk\"", "unknown method PrintRecItm"},
                      ErrorCase{"printrecitem", "unknown method"},
                      ErrorCase{"PrintRecTotal 1 2", "takes 3 arguments (Total Payment Description), 2 given"},
                      ErrorCase{"ClearOutput 1", "takes 0 arguments, 1 given"},
                      ErrorCase{"PrintRecTotal 1 2.00001 x", "argument 2 (Payment, CY)"},
                      ErrorCase{"ClaimDevice abc", "argument 1 (Timeout, int32)"},
                      ErrorCase{"BeginFiscalReceipt 2", "BOOL"},
                      ErrorCase{"\"Quoted\" 1", "must begin with a method name"},
                      ErrorCase{".sleep", "usage: .sleep MS"}, ErrorCase{".sleep -5", "MS must be"},
                      ErrorCase{".wait 5", "unknown directive .wait"},
                      ErrorCase{".destroy now", "usage: .destroy"},
                      ErrorCase{"PrintRecMessage \"open", "unterminated string"}));

TEST(Formatting, WritesCyAndStringsBackInScriptForm) {
  EXPECT_EQ(FormatCy(24000), "2.4");
  EXPECT_EQ(FormatCy(-1), "-0.0001");
  EXPECT_EQ(FormatCy(0), "0");
  // The lowest value has no positive counterpart in int64_t, so the formatter cannot simply negate
  // it and print the digits.
  EXPECT_EQ(FormatCy(INT64_MIN), "-922337203685477.5808");
  EXPECT_EQ(QuoteBstr(u"a\"b\\\n\u0416\x01"), "\"a\\\"b\\\\\\n\xD0\x96\\u0001\"");
  // What QuoteBstr writes reads back as the same text.
  std::vector<Token> tokens;
  std::string error;
  // A lone low surrogate stands next to a proper pair: the first must survive by itself and the
  // second must not be split.
  const std::u16string text = std::u16string(u"x\t\"y\"") + char16_t(0xDC00) + u"\U0001F600";
  ASSERT_TRUE(Tokenize(QuoteBstr(text), &tokens, &error)) << error;
  EXPECT_EQ(tokens.at(0).text, text);
}

}  // namespace
}  // namespace fptr::tool
