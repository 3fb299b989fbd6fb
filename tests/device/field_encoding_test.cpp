/*
 * Checks how values become the fixed-width text fields of a command. Numbers are tested from a
 * table that puts each value through both the amount and the quantity encoder; texts, flags and
 * adjustments are tested directly. The last test writes through FieldWriter into a CommandData,
 * which can tell for each position whether it is secret.
 */
#include "device/field_encoding.h"

#include <gtest/gtest.h>

namespace fptr {
namespace {

struct NumberCase {
  double value;
  const char* amount;
  const char* quantity;
};

class NumberEncoding : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberEncoding, AmountAndQuantity) {
  EXPECT_EQ(EncodeAmount(GetParam().value), GetParam().amount);
  EXPECT_EQ(EncodeQuantity(GetParam().value), GetParam().quantity);
}

// Fields are ten characters wide with the sign taking one of them, as in "-000012.50". A number
// too wide gives up its decimals: quantity 1000000 would need eleven characters with ".000" and
// becomes "1000000". -20000000 keeps its decimals and exceeds ten.
INSTANTIATE_TEST_SUITE_P(Table, NumberEncoding,
                         ::testing::Values(NumberCase{12.5, "0000012.50", "000012.500"},
                                           NumberCase{-12.5, "-000012.50", "-00012.500"},
                                           NumberCase{2.5, "0000002.50", "000002.500"},
                                           NumberCase{0, "0000000.00", "000000.000"},
                                           NumberCase{999999.999, "1000000.00", "999999.999"},
                                           NumberCase{1000000, "1000000.00", "1000000"},
                                           NumberCase{9999999.99, "9999999.99", "10000000"},
                                           NumberCase{10000000.4, "10000000", "10000000"},
                                           NumberCase{-20000000, "-20000000.00", "-20000000.000"}));

TEST(FieldEncoding, TextsFlagsAndTaxGroups) {
  EXPECT_EQ(EncodeText("Bread", 8), "Bread   ");
  EXPECT_EQ(EncodeText("Breadcrumbs", 5), "Bread");
  EXPECT_EQ(EncodeText("", 3), "   ");
  EXPECT_EQ(EncodeLeft("Breadcrumbs", 5), "Breadcrumbs");
  EXPECT_EQ(EncodeLeft("ab", 4), "ab  ");
  EXPECT_EQ(EncodeRight("ab", 4), "  ab");
  EXPECT_EQ(EncodeFlag(true), '1');
  EXPECT_EQ(EncodeFlag(false), '0');
  EXPECT_EQ(EncodeTaxGroup(0), '0');
  EXPECT_EQ(EncodeTaxGroup(9), '9');
  EXPECT_EQ(EncodeTaxGroup('B'), 'B');
  EXPECT_EQ(EncodePercentAdjustment(5), ",005.00%");
  EXPECT_EQ(EncodeAmountAdjustment(-1.5), ":-000001.50");
  EXPECT_FALSE(IsOperatorNumber(0));
  EXPECT_TRUE(IsOperatorNumber(9));
  EXPECT_FALSE(IsOperatorNumber(10));
}

TEST(FieldEncoding, PasswordIsPaddedTruncatedAndSecret) {
  CommandData d;
  FieldWriter(&d).Char('1').Sep().Password("12345678", 6).Sep().Password("", 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.bytes()), d.length()), "1;123456;    ");
  // Padding counts as secret too; only index 0 ('1') and the separators at 1 and 8 stay readable.
  for (size_t k = 0; k < d.length(); ++k) EXPECT_EQ(d.IsSecret(k), k != 0 && k != 1 && k != 8) << k;
}

}  // namespace
}  // namespace fptr
