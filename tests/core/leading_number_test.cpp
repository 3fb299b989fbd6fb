// The leading decimal number of a text, as the port number, the item code and DirectIO read it.
#include "core/leading_number.h"

#include <gtest/gtest.h>

#include <string>

namespace fptr {
namespace {

struct NumberCase {
  const char* text;
  int64_t value;
};

class LeadingNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LeadingNumberTest, ReadsAsTheStandardConversion) {
  const std::string narrow = GetParam().text;
  const std::u16string wide(narrow.begin(), narrow.end());
  EXPECT_EQ(LeadingNumber(narrow), GetParam().value);
  EXPECT_EQ(LeadingNumber(wide), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Texts, LeadingNumberTest,
                         ::testing::Values(NumberCase{"42", 42}, NumberCase{"  \t42x", 42}, NumberCase{"-7;", -7},
                                           NumberCase{"+3", 3}, NumberCase{"abc", 0}, NumberCase{"", 0},
                                           NumberCase{"- 5", 0}, NumberCase{"12 34", 12},
                                           NumberCase{"99999999999", int64_t{1} << 32},
                                           NumberCase{"-99999999999", -(int64_t{1} << 32)}));

}  // namespace
}  // namespace fptr
