// The bar-code index of the item file: the same answer as comparing the code with every
// item's code in slot order, ASCII letters without case, in the device code page in force.
#include <gtest/gtest.h>

#include <string>

#include "core/text_encoding.h"
#include "dataservices/item_index.h"
#include "platform/posix/iconv_code_page.h"
#include "support/temp_folder.h"

namespace fptr {
namespace {

class BarCodeIndexTest : public ::testing::Test {
 protected:
  BarCodeIndexTest() : savedPage_(DeviceCodePage.load()) { DeviceCodePage.store(1251); }
  ~BarCodeIndexTest() override { DeviceCodePage.store(savedPage_); }

  // Builds the index from item lines "n\tname\tprice\tvat\tcode".
  void Build(const std::string& lines) { items.Build(folder.Write("items.txt", lines), -1); }

  testing::TempFolder folder;
  ItemIndex items;

 private:
  IconvCodePage codePages_;
  ScopedTextCodePage registered_{codePages_};
  uint32_t savedPage_;
};

TEST_F(BarCodeIndexTest, AnswersAsTheScanInSlotOrder) {
  Build("1\tA\t1.00\t1\t1111111\n"
        "2\tB\t1.00\t1\tABCDEFG\n"
        "3\tC\t1.00\t1\tabcdefg\n"        // the same code again, case aside: slot 2 wins
        "4\tD\t1.00\t1\t\n"               // a free slot has no code
        "5\tE\t1.00\t1\t   2222222\n");   // leading blanks are not part of the code
  struct Case {
    std::u16string code;
    int32_t number;
  } cases[] = {{u"1111111", 1}, {u"abcdefg", 2}, {u"AbCdEfG", 2}, {u"2222222", 5},
               {u"111111", -1}, {u"11111111", -1}, {u"", -1}, {u"9999999", -1}};
  for (const Case& c : cases) EXPECT_EQ(items.FindCode(c.code), c.number) << std::string(c.code.begin(), c.code.end());
}

TEST_F(BarCodeIndexTest, FollowsTheDeviceCodePageOfTheLookup) {
  Build("1\tA\t1.00\t1\t\xC0\xC1" "12345\n");   // "АБ12345" in 1251, "ÀÁ12345" in 1252
  EXPECT_EQ(items.FindCode(u"\u0410\u041112345"), 1);
  EXPECT_EQ(items.FindCode(u"\u00C0\u00C112345"), -1);
  DeviceCodePage.store(1252);
  EXPECT_EQ(items.FindCode(u"\u00C0\u00C112345"), 1);
  EXPECT_EQ(items.FindCode(u"\u0410\u041112345"), -1);
}

TEST_F(BarCodeIndexTest, ARebuildOrAFileThatCannotBeReadForgetsTheOldCodes) {
  Build("1\tA\t1.00\t1\t1111111\n");
  Build("1\tA\t1.00\t1\t2222222\n");
  EXPECT_EQ(items.FindCode(u"1111111"), -1);
  EXPECT_EQ(items.FindCode(u"2222222"), 1);
  EXPECT_EQ(items.Build(folder.File("missing.txt"), -1), -1);
  EXPECT_EQ(items.FindCode(u"2222222"), -1);
}

}  // namespace
}  // namespace fptr
