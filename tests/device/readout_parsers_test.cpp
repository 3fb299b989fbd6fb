#include <gtest/gtest.h>

#include <cstring>

#include "command_case.h"
#include "device/programming_commands.h"
#include "device/readout_commands.h"

namespace fptr {
namespace {

std::string Sp(size_t n) { return std::string(n, ' '); }
// Only lengthens: a string already at n or longer comes back whole. The comparison comes before
// the subtraction because n - s.size() is unsigned and would wrap to a huge count.
std::string Pad(const std::string& s, size_t n) { return s + Sp(n > s.size() ? n - s.size() : 0); }
// The pointer borrows the string's storage, so the string must stay alive and unchanged while the
// parser reads it.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
int32_t Len(const std::string& s) { return static_cast<int32_t>(s.size()); }

// ---- current receipt ------------------------------------------------------------------------

struct ReceiptCase {
  const char* name;
  // Selects the second family of layouts. The same text can be valid in one and refused in the
  // other: three groups followed by seven flags parse only when this is false.
  bool countryLayout;
  std::string answer;
  int32_t result;
  // Bit 0 is set for an open receipt, and the answer's flag fields fill the bits from 1 upwards.
  // In the "eight groups" case the flags 1;0;0;1;0;0;1 set 2, 16 and 128, which with bit 0 gives 1
  // | 2 | 16 | 128.
  uint32_t flags;
  uint32_t counter;
  // An open receipt has the amount after its flags, and it stays 0 when the answer stops at the
  // flags. A closed receipt has it at a fixed offset, 56 or 80.
  double amount;
  uint8_t digit;
  // Amounts by group, with 0 for groups the answer does not carry. Late groups can follow the
  // flags and the amount: in "three groups then groups 3 and 7" the trailing 4 and 8 land at
  // indexes 3 and 7.
  std::vector<double> groups;
};

class CurrentReceiptAnswer : public ::testing::TestWithParam<ReceiptCase> {};

TEST_P(CurrentReceiptAnswer, ParsesTheLayout) {
  const auto& c = GetParam();
  ReceiptRecord r;
  // Leftovers in the record must not survive, even when the answer is refused. The cases with
  // result 262 expect zeros here, so the parser has to clear the record and not merely return
  // early.
  r.flags = 0xFFFF;
  r.groupAmounts[7] = 99;
  EXPECT_EQ(ParseCurrentReceipt(Bytes(c.answer), Len(c.answer), c.countryLayout, &r), c.result);
  EXPECT_EQ(r.flags, c.flags);
  EXPECT_EQ(r.counter, c.counter);
  EXPECT_DOUBLE_EQ(r.amount, c.amount);
  EXPECT_EQ(r.digit, c.digit);
  std::vector<double> groups(r.groupAmounts, r.groupAmounts + 8);
  EXPECT_EQ(groups, c.groups);
}

const std::vector<double> kNone(8, 0.0);

// The first field separates open receipts (1) from closed ones (0). A closed receipt that is too
// short still succeeds with zero values: 80 bytes plus "7;" makes 82, which is not enough for the
// amount at offset 80. An open receipt must fit one of the layouts, and a counter such as
// 99999999999, too large for 32 bits, is refused as well. In the six-group country case the fields
// 7, 8 and 9 after the sixth amount do not reach the groups.
INSTANTIATE_TEST_SUITE_P(
    Table, CurrentReceiptAnswer,
    ::testing::Values(
        ReceiptCase{"eight groups", false, "1;17;1.00;2.00;3.00;4.00;5.00;6.00;7.00;8.00;1;0;0;1;0;0;1;12.50;3;99", 0,
                    1 | 2 | 16 | 128, 17, 12.5, 3, {1, 2, 3, 4, 5, 6, 7, 8}},
        ReceiptCase{"three groups then five", false, "1;5;1;2;3;0;0;0;0;1;0;0;9.5;2;4;5;6;7;8", 0, 1 | 32, 5, 9.5, 2,
                    {1, 2, 3, 4, 5, 6, 7, 8}},
        ReceiptCase{"five groups then one", false, "1;5;1;2;3;4;5;0;0;0;1;0;0;0;9.5;2;6", 0, 1 | 16, 5, 9.5, 2,
                    {1, 2, 3, 4, 5, 6, 0, 0}},
        ReceiptCase{"three groups then groups 3 and 7", false, "1;5;1;2;3;0;0;0;0;0;1;1;7.25;1;4;8", 0, 1 | 64 | 128, 5,
                    7.25, 1, {1, 2, 3, 4, 0, 0, 0, 8}},
        ReceiptCase{"three groups and flags only", false, "1;5;1;2;3;1;0;0;0;0;0;0", 0, 1 | 2, 5, 0, 0,
                    {1, 2, 3, 0, 0, 0, 0, 0}},
        ReceiptCase{"country six groups", true, "1;5;1;2;3;4;5;6;7;8;9;0;1;0;0;0;0;1;3.5;4", 0, 1 | 4 | 128, 5, 3.5, 4,
                    {1, 2, 3, 4, 5, 6, 0, 0}},
        ReceiptCase{"country five groups then one", true, "1;5;1;2;3;4;5;0;0;0;0;1;0;0;3.5;4;6", 0, 1 | 32, 5, 3.5, 4,
                    {1, 2, 3, 4, 5, 6, 0, 0}},
        ReceiptCase{"country six flags", true, "1;5;1;2;3;4;5;1;1;0;0;0;0", 0, 1 | 2 | 4, 5, 0, 0,
                    {1, 2, 3, 4, 5, 0, 0, 0}},
        ReceiptCase{"closed receipt amount at 56", false, "0" + std::string(55, 'x') + "12.50;3", 0, 0, 0, 12.5, 3, kNone},
        ReceiptCase{"closed receipt amount at 80", false, "0" + std::string(79, 'x') + "7.00;1", 0, 0, 0, 7, 1, kNone},
        ReceiptCase{"closed receipt at 80 needs more than 82 bytes", false, "0" + std::string(79, 'x') + "7;", 0, 0, 0, 0,
                    0, kNone},
        ReceiptCase{"closed receipt short answer", false, "0;", 0, 0, 0, 0, 0, kNone},
        ReceiptCase{"open receipt malformed", false, "1;abc", 262, 0, 0, 0, 0, kNone},
        ReceiptCase{"open receipt with counter out of range", false, "1;99999999999;1;2;3;1;0;0;0;0;0;0", 262, 0, 0, 0, 0,
                    kNone},
        ReceiptCase{"country layout refuses a short answer", true, "1;5;1;2;3;1;0;0;0;0;0;0", 262, 0, 0, 0, 0, kNone},
        ReceiptCase{"empty answer", false, "", 262, 0, 0, 0, 0, kNone}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// ---- VAT rates, daily totals, parameters ----------------------------------------------------

struct RatesCase {
  const char* name;
  bool countryLayout;
  std::string answer;
  int32_t result;
  std::vector<double> rates;  // after parsing, starting from all 50
};

class VatRatesAnswer : public ::testing::TestWithParam<RatesCase> {};

TEST_P(VatRatesAnswer, ParsesTheLayout) {
  const auto& c = GetParam();
  // The value 50 marks rates the parser did not write. A shorter layout must leave the remaining
  // rates as the caller had them.
  double rates[8] = {50, 50, 50, 50, 50, 50, 50, 50};
  EXPECT_EQ(ParseVatRates(Bytes(c.answer), Len(c.answer), c.countryLayout, rates), c.result);
  EXPECT_EQ(std::vector<double>(rates, rates + 8), c.rates);
}

// Spaces are read as the digit 0, not skipped: "2 .00" becomes 20.00 and "1 . 5" becomes 10.05.
// When no layout fits, the two families differ: the normal one sets the rates from the fourth on
// to -1 and keeps the first three, while the country one touches nothing. The 20.00 at the start
// of a refused answer is not stored either.
INSTANTIATE_TEST_SUITE_P(
    Table, VatRatesAnswer,
    ::testing::Values(
        RatesCase{"eight", false, "20.00%;9.00%;0.00%;1.00%;2.00%;3.00%;4.00%;5.00", 0, {20, 9, 0, 1, 2, 3, 4, 5}},
        RatesCase{"five keep the others", false, "20.00%;9.00%;0.00%;7.00%;1.00", 0, {20, 9, 0, 7, 1, 50, 50, 50}},
        RatesCase{"three keep the others", false, "20.00%;9.00%;5.00", 0, {20, 9, 5, 50, 50, 50, 50, 50}},
        RatesCase{"space becomes zero", false, "20.00%;9.00%; 5.00", 0, {20, 9, 5, 50, 50, 50, 50, 50}},
        RatesCase{"spaces inside a rate", false, "2 .00%;9.00%;1 . 5", 0, {20, 9, 10.05, 50, 50, 50, 50, 50}},
        RatesCase{"none sets rates 4 to 8 to -1", false, "20.00%;x", 262, {50, 50, 50, -1, -1, -1, -1, -1}},
        RatesCase{"country four", true, "19.00%;9.00%;5.00%;0.00", 0, {19, 9, 5, 0, 50, 50, 50, 50}},
        RatesCase{"country needs four", true, "19.00%;9.00%;5.00", 262, {50, 50, 50, 50, 50, 50, 50, 50}}),
    [](const auto& info) { return test::CaseName(info.param.name); });

struct TotalsCase {
  const char* name;
  bool countryLayout;
  std::string answer;
  int32_t result;
  std::vector<double> totals;
};

class DailyTotalsAnswer : public ::testing::TestWithParam<TotalsCase> {};

TEST_P(DailyTotalsAnswer, ParsesTheLayout) {
  const auto& c = GetParam();
  // The value -3 tells untouched totals from zeroed ones. Unlike the VAT rates, totals missing
  // from an accepted answer become 0, while a refused answer leaves the whole array alone.
  double totals[8] = {-3, -3, -3, -3, -3, -3, -3, -3};
  EXPECT_EQ(ParseDailyTotals(Bytes(c.answer), Len(c.answer), c.countryLayout, totals), c.result);
  EXPECT_EQ(std::vector<double>(totals, totals + 8), c.totals);
}

const std::vector<double> kUntouched(8, -3.0);

// The normal layouts need at least four totals and the country layout five. The country case with
// six fields stores five and ignores the last.
INSTANTIATE_TEST_SUITE_P(
    Table, DailyTotalsAnswer,
    ::testing::Values(TotalsCase{"eight", false, "1.5;2;3;4;5;6;7;8", 0, {1.5, 2, 3, 4, 5, 6, 7, 8}},
                      TotalsCase{"five", false, "1;2;3;4;5", 0, {1, 2, 3, 4, 5, 0, 0, 0}},
                      TotalsCase{"four", false, "1;2;3;4", 0, {1, 2, 3, 4, 0, 0, 0, 0}},
                      TotalsCase{"three refused", false, "1;2;3", 262, kUntouched},
                      TotalsCase{"country five", true, "1;2;3;4;5;6", 0, {1, 2, 3, 4, 5, 0, 0, 0}},
                      TotalsCase{"country needs five", true, "1;2;3;4", 262, kUntouched}),
    [](const auto& info) { return test::CaseName(info.param.name); });

struct ParametersCase {
  const char* name;
  std::string answer;
  int32_t result;
  DeviceParameters record;
  // It can differ from the answer. Answers of five or six fields are written back with seven, and
  // nonzero digits are written as 1, so 0012;5;0;0;0;0;3 returns as 0012;1;0;0;0;0;1 although the
  // record keeps 5 and 3.
  std::string writtenBack;  // the program-parameters data of the record
};

class ParametersAnswer : public ::testing::TestWithParam<ParametersCase> {};

TEST_P(ParametersAnswer, ParsesTheLayoutAndWritesItBack) {
  const auto& c = GetParam();
  // Nonzero values everywhere show that a refused answer clears the record: those cases expect an
  // empty one, which the builder still accepts and writes as 0000;0;0;0;0;0;0.
  DeviceParameters p{77, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(ParseParameters(Bytes(c.answer), Len(c.answer), &p), c.result);
  EXPECT_EQ(p, c.record);
  CommandData d;
  ASSERT_EQ(BuildProgramParameters(p, &d), 0);
  EXPECT_EQ(test::DataText(d), c.writtenBack);
}

// The last member also remembers which layout was read, so the builder can write the same number
// of fields. With ten fields, the final 1;0;1;1 fill the bits from the lowest up, 1 + 4 + 8 = 0xD,
// and 0xC000 marks the layout. With eight, 0;1 gives 2 and the mark is 0x8000. With seven the
// value is stored without a mark. The number in front must have four digits, so both 12 and 12345
// are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ParametersAnswer,
    ::testing::Values(
        ParametersCase{"ten", "0012;1;0;1;0;0;1;0;1;1", 0, {12, 1, 0, 1, 0, 0, 0xC00D}, "0012;1;0;1;0;0;1;0;1;1"},
        ParametersCase{"eight", "0012;1;0;1;0;0;0;1", 0, {12, 1, 0, 1, 0, 0, 0x8002}, "0012;1;0;1;0;0;0;1"},
        ParametersCase{"seven", "0012;1;0;1;0;0;1", 0, {12, 1, 0, 1, 0, 0, 1}, "0012;1;0;1;0;0;1"},
        ParametersCase{"six", "0012;1;0;1;0;1", 0, {12, 1, 0, 1, 0, 1, 0}, "0012;1;0;1;0;1;0"},
        ParametersCase{"five", "0012;1;0;1;1", 0, {12, 1, 0, 1, 1, 0, 0}, "0012;1;0;1;1;0;0"},
        ParametersCase{"digit values kept", "0012;5;0;0;0;0;3", 0, {12, 5, 0, 0, 0, 0, 3}, "0012;1;0;0;0;0;1"},
        ParametersCase{"four fields refused", "0012;1;0;1", 262, {}, "0000;0;0;0;0;0;0"},
        ParametersCase{"short number refused", "12", 262, {}, "0000;0;0;0;0;0;0"},
        ParametersCase{"five-digit number refused", "12345;1;0;1;0;0", 262, {}, "0000;0;0;0;0;0;0"}),
    [](const auto& info) { return test::CaseName(info.param.name); });

// ---- fixed-position answers -------------------------------------------------------------------

const std::string kPaymentNames = "CASH      ;CARD:     ;CHECK     ;  COUPON  ;CREDIT    ;";

// Each name takes ten bytes and a separator, so five names fill 55 bytes. What follows at offset
// 55 is either a number or two more names, and the length of the answer tells them apart.
TEST(PaymentNamesAnswer, FiveNamesAndTheNumberOrSevenNames) {
  PaymentNames n;
  ASSERT_EQ(ParsePaymentNames(Bytes(kPaymentNames), Len(kPaymentNames), &n), 0);
  EXPECT_EQ(n.names[0], "CASH");
  EXPECT_EQ(n.names[1], "CARD") << "':' is trimmed";
  EXPECT_EQ(n.names[3], "COUPON");
  EXPECT_EQ(n.names[4], "CREDIT");
  EXPECT_EQ(n.names[5], "");
  EXPECT_EQ(n.number, -1);

  std::string withNumber = kPaymentNames + "12.5";
  ASSERT_EQ(ParsePaymentNames(Bytes(withNumber), Len(withNumber), &n), 0);
  EXPECT_EQ(n.number, 12.5);
  EXPECT_EQ(n.names[5], "");

  std::string seven = kPaymentNames + "BONUS     ;GIFT:";
  // Two more names end at byte 76: 55 + 10 + 1 + 10. The padding brings the answer to that length
  // so that the rest is read as names and not as a number.
  seven += Sp(76 - seven.size());
  ASSERT_EQ(ParsePaymentNames(Bytes(seven), Len(seven), &n), 0);
  EXPECT_EQ(n.names[5], "BONUS");
  EXPECT_EQ(n.names[6], "GIFT");
  // The previous parse left 12.5 in the same record, so -1 shows that the number is reset when the
  // answer has none.
  EXPECT_EQ(n.number, -1);

  std::string badNumber = kPaymentNames + "abc";
  EXPECT_EQ(ParsePaymentNames(Bytes(badNumber), Len(badNumber), &n), 262);

  std::string shortAnswer = "CASH;";
  ASSERT_EQ(ParsePaymentNames(Bytes(shortAnswer), Len(shortAnswer), &n), 0);
  // Names are cut by position, not at the separator, so in an answer this short the ';' falls
  // inside the first ten bytes and stays in the name.
  EXPECT_EQ(n.names[0], "CASH;");
  EXPECT_EQ(n.names[1], "") << "names past the answer are empty";
}

// Builds the shortest accepted client answer: 5 bytes for the number and its separator, then texts
// at offsets 5, 19, 38, 57 and 76, the last one ending at 94.
std::string ClientAnswer() {
  return "0005;" + Pad("Firm", 13) + ";" + Pad("Street 1", 18) + ";" + Pad("City", 18) + ";" + Pad("BG123", 18) + ";" +
         Pad("Ann", 18);
}

TEST(ClientAnswer, FixedPositionsWithTrailingSpaces) {
  std::string answer = ClientAnswer();
  ASSERT_EQ(answer.size(), 94u);
  ClientRecord c;
  ASSERT_EQ(ParseClient(Bytes(answer), Len(answer), &c), 0);
  // The padding is part of the expected text: client texts keep their trailing spaces, unlike the
  // payment names.
  EXPECT_EQ(c.texts[0], Pad("Firm", 13));
  EXPECT_EQ(c.texts[1], Pad("Street 1", 18));
  EXPECT_EQ(c.texts[4], Pad("Ann", 18));
  // One byte less cuts the last text, and the whole answer is refused.
  EXPECT_EQ(ParseClient(Bytes(answer), 93, &c), 262);
}

// An item answer whose 12-character field sits at offset 93, as the name continuation.
std::string ItemAnswer() {
  // The positions matter more than the values, since the parser reads the later fields by offset.
  // The name takes 20 bytes from offset 6, the counter starts at 62, the date and time at 73, and
  // the subgroup byte is at 88. The size checks catch an edit that shifts them.
  std::string a = "00042;" + std::string("Chocolate bar with n") + ";";
  a += "0000002.50;2;0000010.00;000003.000;0000000012;05-03-24 14:07;\x81;kg;";
  EXPECT_EQ(a.size(), 93u);
  a += "uts-100g-bar;000001.000;x0000004.50;;0000005.50;x7;380000000001";
  EXPECT_EQ(a.size(), 156u);
  return a;
}

TEST(ItemAnswer, FullLayoutWithTheLongFields) {
  std::string a = ItemAnswer();
  ItemRecord item;
  ASSERT_EQ(ParseItem(Bytes(a), Len(a), true, &item), 0);
  EXPECT_EQ(item.fields, 15);
  // The 20 bytes of the name field and the 12 bytes at offset 93 are joined without a space.
  EXPECT_EQ(item.name, "Chocolate bar with nuts-100g-bar");
  EXPECT_EQ(item.price, 2.5);
  EXPECT_EQ(item.taxGroup, '2');
  EXPECT_EQ(item.amount, 10);
  EXPECT_EQ(item.quantity, 3);
  EXPECT_EQ(item.counter, 12);
  EXPECT_EQ(item.day, 5u);
  EXPECT_EQ(item.month, 3u);
  EXPECT_EQ(item.year, 24u);
  EXPECT_EQ(item.hour, 14u);
  EXPECT_EQ(item.minute, 7u);
  // The byte 0x81 in the answer reads as subgroup 1.
  EXPECT_EQ(item.subgroup, 1);
  EXPECT_EQ(item.unitCode, "kg");
  EXPECT_EQ(item.text12, "uts-100g-bar");
  EXPECT_EQ(item.number, 1) << "the number at offset 106 replaces the last field";
  EXPECT_EQ(item.number118, 4.5);
  EXPECT_EQ(item.number130, 5.5);
  EXPECT_EQ(item.char142, '7');
  EXPECT_EQ(item.text144, "380000000001");
}

TEST(ItemAnswer, ShorterLayouts) {
  std::string full = ItemAnswer();
  ItemRecord item;
  std::string eleven = full.substr(0, 89);
  ASSERT_EQ(ParseItem(Bytes(eleven), Len(eleven), true, &item), 0);
  EXPECT_EQ(item.fields, 11);
  EXPECT_EQ(item.subgroup, 1);
  EXPECT_EQ(item.name, "Chocolate bar with n");
  EXPECT_EQ(item.unitCode, "");
  EXPECT_EQ(item.number, 0);

  std::string ten = full.substr(0, 87);
  ASSERT_EQ(ParseItem(Bytes(ten), Len(ten), true, &item), 0);
  EXPECT_EQ(item.fields, 10);
  EXPECT_EQ(item.subgroup, 0);

  ASSERT_EQ(ParseItem(Bytes(full), Len(full), false, &item), 0);
  EXPECT_EQ(item.fields, 10) << "without a place for the subgroup only the ten-field layout is tried";
  EXPECT_EQ(item.subgroup, 0);
  EXPECT_EQ(item.name, "Chocolate bar with nuts-100g-bar");

  // The 12-character field is read as a word: one with a space does not complete the full
  // layout, and the answer reads with the eleven-field layout; the name continuation and the
  // unit code are still taken from their places.
  std::string spaced = full;
  spaced.replace(93, 12, "uts 100g    ");
  ASSERT_EQ(ParseItem(Bytes(spaced), Len(spaced), true, &item), 0);
  EXPECT_EQ(item.fields, 11);
  EXPECT_EQ(item.name, "Chocolate bar with nuts 100g");
  EXPECT_EQ(item.unitCode, "kg");
  EXPECT_EQ(item.number, 1) << "the long fields are still read";
  std::string blank = full;
  blank.replace(93, 12, std::string(12, ' '));
  ASSERT_EQ(ParseItem(Bytes(blank), Len(blank), true, &item), 0);
  EXPECT_EQ(item.name, "Chocolate bar with n") << "a blank continuation adds nothing";
  EXPECT_EQ(item.unitCode, "kg");
  std::string shortName = full.substr(0, 104);
  ASSERT_EQ(ParseItem(Bytes(shortName), Len(shortName), true, &item), 0);
  EXPECT_EQ(item.name, "Chocolate bar with n") << "a continuation cut by the answer's end is not taken";
  EXPECT_EQ(item.unitCode, "");

  std::string nine = full.substr(0, 81);
  EXPECT_EQ(ParseItem(Bytes(nine), Len(nine), true, &item), 262);
  std::string bigCounter = full;
  bigCounter.replace(62, 10, "0000065536");
  EXPECT_EQ(ParseItem(Bytes(bigCounter), Len(bigCounter), true, &item), 262) << "the counter is 16 bits";
  EXPECT_EQ(ParseItem(Bytes(full), 27, true, &item), 262);
}

TEST(ItemAnswer, TheItemCodeHoldsUpToThirteenCharacters) {
  ItemRecord item;
  for (const std::string tail : {"3800000000017", "3800000000017;x", "380000000001"}) {
    const std::string a = ItemAnswer().substr(0, 144) + tail;
    ASSERT_EQ(ParseItem(Bytes(a), Len(a), true, &item), 0);
    EXPECT_EQ(item.text144, std::string(tail).substr(0, 13)) << tail;
  }
}

// ---- small readouts ---------------------------------------------------------------------------

TEST(StatusAnswers, RawAndExtended) {
  const uint8_t answer[6] = {0x80, 0x81, 0x02, 0x03, 0x04, 0x05};
  uint8_t bytes[4] = {9, 9, 9, 9};
  // The copy is limited by the smaller of the answer and the buffer, and the return value is the
  // number of bytes taken from the answer: 4 of 6 here, 2 of 2 below.
  EXPECT_EQ(ParseStatus(answer, 6, bytes, 4), 4u);
  EXPECT_EQ(bytes[3], 0x03);
  uint8_t more[8];
  EXPECT_EQ(ParseStatus(answer, 2, more, 8), 2u);
  EXPECT_EQ(more[2], 0) << "bytes past the answer are 0";

  uint8_t s[4] = {9, 9, 9, 9};
  // The first byte, S0, only says whether a status follows: it needs bit 7 set. The four status
  // bytes are then answer[1] to answer[4], so five bytes are the minimum.
  ParseExtendedStatus(answer, 5, s);
  EXPECT_EQ(s[0], 0x81);
  EXPECT_EQ(s[3], 0x04);
  // The array holds the previous status at this point, so the zeros show that a missing status
  // clears it.
  ParseExtendedStatus(answer, 4, s);
  EXPECT_EQ(s[0] | s[1] | s[2] | s[3], 0) << "four bytes are no status";
  const uint8_t coverOnly[5] = {0, 0x20, 0, 0x08, 0};
  ParseExtendedStatus(coverOnly, 5, s);
  EXPECT_EQ(s[0] | s[1] | s[2] | s[3], 0) << "S0 without bit 7 is no status";
}

TEST(TextAnswers, IdentificationPrinterNumberDeviceInformation) {
  // Spaces, tabs and line ends are trimmed at both ends, while the space inside the text stays.
  std::string id = " \tFP-55 BG\r\n";
  EXPECT_EQ(ParseIdentification(Bytes(id), Len(id)), "FP-55 BG");

  std::string number;
  std::string pn = "AB12;0012345678;";
  ASSERT_EQ(ParsePrinterNumber(Bytes(pn), Len(pn), &number), 0);
  EXPECT_EQ(number, "0012345678");
  // Twelve characters before the ';' are still accepted. The space after it is skipped, and the
  // number is cut to 11 characters.
  pn = "ABCDEFGHIJKL; 1234567890123";
  ASSERT_EQ(ParsePrinterNumber(Bytes(pn), Len(pn), &number), 0);
  EXPECT_EQ(number, "12345678901");
  pn = "ABCDEFGHIJKLM;1";
  EXPECT_EQ(ParsePrinterNumber(Bytes(pn), Len(pn), &number), 262) << "13 characters before the ';'";
  pn = "12345";
  EXPECT_EQ(ParsePrinterNumber(Bytes(pn), Len(pn), &number), 262);

  // Separators are trimmed only at the ends, so the ';;' in the middle stays. The text is also
  // cut: the letters after ABC are lost.
  std::string info = "  FP-05 v1.2;;ABCDEFGHIJ  ";
  EXPECT_EQ(ParseDeviceInformationText(Bytes(info), Len(info)), "FP-05 v1.2;;ABC");
  info = ";ABC;";
  EXPECT_EQ(ParseDeviceInformationText(Bytes(info), Len(info)), "ABC");
  info = ";;;";
  EXPECT_EQ(ParseDeviceInformationText(Bytes(info), Len(info)), "");

  // The numbers have fixed places after 26 characters of text and a ';': they start at offsets 27,
  // 33 and 39. An answer cut to 39 bytes therefore lacks the last number.
  std::string numeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZ;00017;01000;0050";
  uint16_t syncId = 0;
  int32_t items = 0, clients = 0;
  ASSERT_EQ(ParseDeviceInformationNumbers(Bytes(numeric), Len(numeric), &syncId, &items, &clients), 0);
  EXPECT_EQ(syncId, 17);
  EXPECT_EQ(items, 1000);
  EXPECT_EQ(clients, 50);
  EXPECT_EQ(ParseDeviceInformationNumbers(Bytes(numeric), Len(numeric), nullptr, &items, &clients), 257);
  EXPECT_EQ(ParseDeviceInformationNumbers(Bytes(numeric), 39, &syncId, &items, &clients), 262);
  // One letter less and one digit more keep the total length, but the first separator moves from
  // offset 26 to 25, and that alone is refused.
  std::string shifted = "ABCDEFGHIJKLMNOPQRSTUVWXY;000017;01000;0050";
  EXPECT_EQ(ParseDeviceInformationNumbers(Bytes(shifted), Len(shifted), &syncId, &items, &clients), 262);
  // The first number goes into 16 bits, so 70000 is refused.
  std::string big = "ABCDEFGHIJKLMNOPQRSTUVWXYZ;70000;01000;0050";
  EXPECT_EQ(ParseDeviceInformationNumbers(Bytes(big), Len(big), &syncId, &items, &clients), 262);
}

TEST(NumberAnswers, CountersReceiptNumberLastReportMemoryDate) {
  DeviceCounters k;
  // The leading 1 is not stored: value1 is the 5 after it, and value7 is the last field.
  std::string counters = "1;5;6;12.50;7;13.25;8;14.75";
  ASSERT_EQ(ParseCounters(Bytes(counters), Len(counters), &k), 0);
  EXPECT_EQ(k.value1, 5u);
  EXPECT_EQ(k.value3, 12.5);
  EXPECT_EQ(k.value6, 8u);
  EXPECT_EQ(k.value7, 14.75);
  counters = "1;5;6";
  EXPECT_EQ(ParseCounters(Bytes(counters), Len(counters), &k), 262);
  EXPECT_EQ(ParseCounters(Bytes(counters), 1, &k), 262);

  uint32_t n = 0;
  for (const char* ok : {"123;45;", "123;45", "123"}) {
    std::string a = ok;
    // Cleared before each parse, so that 123 cannot be left over from the round before.
    n = 0;
    EXPECT_EQ(ParseReceiptNumber(Bytes(a), Len(a), &n), 0) << ok;
    EXPECT_EQ(n, 123u);
  }
  // A minus sign must be refused explicitly, since the C library's unsigned conversions accept one
  // and wrap the value.
  for (const char* bad : {"abc", "-5", ""}) {
    std::string a = bad;
    EXPECT_EQ(ParseReceiptNumber(Bytes(a), Len(a), &n), 262) << bad;
  }

  LastReport r;
  std::string last = "05-03-24;123;456";
  ASSERT_EQ(ParseLastReport(Bytes(last), Len(last), &r), 0);
  EXPECT_EQ(r.day, 5u);
  EXPECT_EQ(r.year, 24u);
  EXPECT_EQ(r.number, 123u);
  EXPECT_EQ(r.second, 456u);
  // Both numbers after the date are required; the date and one number are not enough.
  last = "05-03-24;123";
  EXPECT_EQ(ParseLastReport(Bytes(last), Len(last), &r), 262);

  std::string memory = "1234;";
  ASSERT_EQ(ParseFreeFiscalMemory(Bytes(memory), Len(memory), &n), 0);
  EXPECT_EQ(n, 1234u);
  memory = "987";
  ASSERT_EQ(ParseFreeFiscalMemory(Bytes(memory), Len(memory), &n), 0);
  EXPECT_EQ(n, 987u);
  memory = "x";
  EXPECT_EQ(ParseFreeFiscalMemory(Bytes(memory), Len(memory), &n), 262);

  DeviceDateTime t;
  std::string when = "05-03-24 14:07";
  ASSERT_EQ(ParseDateTime(Bytes(when), Len(when), &t), 0);
  EXPECT_EQ(t.day, 5u);
  EXPECT_EQ(t.month, 3u);
  EXPECT_EQ(t.year, 24u);
  EXPECT_EQ(t.hour, 14u);
  EXPECT_EQ(t.minute, 7u);
  when = "05-03-24";
  EXPECT_EQ(ParseDateTime(Bytes(when), Len(when), &t), 262);
}

TEST(OperatorAnswer, NameAfterTheDigit) {
  std::string name;
  std::string a = "3;Ann Smith           ";
  ASSERT_EQ(ParseOperatorName(Bytes(a), Len(a), &name), 0);
  EXPECT_EQ(name, "Ann Smith");
  // The name starts after the digit and its ';' and is cut to 20 characters.
  a = "3;" + std::string(25, 'n');
  ASSERT_EQ(ParseOperatorName(Bytes(a), Len(a), &name), 0);
  EXPECT_EQ(name, std::string(20, 'n'));
  a = "3";
  EXPECT_EQ(ParseOperatorName(Bytes(a), Len(a), &name), 262);
}

// Numbers are padded with zeros to a fixed width, four digits for a client and five for an item,
// and the first value that needs one digit more is refused with 257. The data is cleared between
// the successful builds so that each comparison sees one request only.
TEST(ReadoutRequests, DataAndRefusals) {
  CommandData d;
  EXPECT_EQ(BuildReadOperator(3, &d), 0);
  EXPECT_EQ(test::DataText(d), "3");
  EXPECT_EQ(BuildReadOperator(0, &d), 257);
  EXPECT_EQ(BuildReadOperator(10, &d), 257);
  d.Clear();
  EXPECT_EQ(BuildReadClient(12, &d), 0);
  EXPECT_EQ(test::DataText(d), "R;0012");
  EXPECT_EQ(BuildReadClient(10000, &d), 257);
  d.Clear();
  EXPECT_EQ(BuildReadItem(42, &d), 0);
  EXPECT_EQ(test::DataText(d), "00042");
  EXPECT_EQ(BuildReadItem(100000, &d), 257);
  d.Clear();
  EXPECT_EQ(BuildReadCounters(&d), 0);
  EXPECT_EQ(test::DataText(d), "1");
}

}  // namespace
}  // namespace fptr
