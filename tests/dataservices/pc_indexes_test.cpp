// The PC item and client files: field splitting, the item index with its line offsets, the
// client index, and building both from the configured files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dataservices/data_services.h"
#include "core/configuration.h"
#include "core/service_fixture.h"
#include "dataservices/client_index.h"
#include "dataservices/item_index.h"
#include "dataservices/pc_text_file.h"
#include "platform/virtual/function_peer.h"
#include "support/temp_folder.h"

namespace fptr {
namespace {

using TempFiles = testing::TempFolder;

// ---- SplitTabFields --------------------------------------------------------------------------

struct SplitCase {
  // A line and the fields it must be cut into; the number of expected strings is also the expected
  // return value.
  const char* label;
  std::string line;
  std::vector<std::string> fields;
};

class SplitTabFieldsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTabFieldsTest, CutsInPlace) {
  // The split writes into the text it is given, so it works on a copy of the constant parameter.
  // The returned pointers point into that copy, which must live as long as they are used.
  std::string line = GetParam().line;
  char* fields[kMaxTabFields];
  int n = SplitTabFields(line.data(), fields);
  ASSERT_EQ(static_cast<size_t>(n), GetParam().fields.size());
  for (int i = 0; i < n; ++i) EXPECT_EQ(fields[i], GetParam().fields[static_cast<size_t>(i)]) << i;
}

std::string Tabs(int fields) {
  std::string s = "f1";
  for (int i = 2; i <= fields; ++i) s += "\tf" + std::to_string(i);
  return s;
}

// The twentieth field takes everything that is left. For a line of 22 fields it is "f20", "f21"
// and "f22" with the tabs between them and the line feed still at the end, unlike a shorter line,
// where the line feed ends the last field.
std::vector<std::string> Twenty() {
  std::vector<std::string> f;
  for (int i = 1; i <= 19; ++i) f.push_back("f" + std::to_string(i));
  f.push_back("f20\tf21\tf22\n");
  return f;
}

// The count is always one more than the tabs that were cut, so an empty line still gives one field
// and "a\t\tb\t" gives four.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTabFieldsTest,
    ::testing::Values(SplitCase{"empty_line_is_one_empty_field", "", {""}},
                      SplitCase{"three", "a\tb\tc", {"a", "b", "c"}},
                      SplitCase{"empty_middle_and_end", "a\t\tb\t", {"a", "", "b", ""}},
                      SplitCase{"line_feed_ends_the_line", "a\tb\nc\td", {"a", "b"}},
                      SplitCase{"field_twenty_keeps_the_rest", Tabs(22) + "\n", Twenty()}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ParseDecimalTest, ReadsLikeAtofWithAPoint) {
  EXPECT_DOUBLE_EQ(ParseDecimal("2.40"), 2.40);
  EXPECT_DOUBLE_EQ(ParseDecimal("  +12.5xyz"), 12.5);
  EXPECT_DOUBLE_EQ(ParseDecimal("-0.01"), -0.01);
  // A comma is not a decimal sign. Reading stops there like at any other foreign character, and
  // what came before it counts.
  EXPECT_DOUBLE_EQ(ParseDecimal("2,40"), 2.0);
  EXPECT_DOUBLE_EQ(ParseDecimal("abc"), 0.0);
  EXPECT_DOUBLE_EQ(ParseDecimal(""), 0.0);
}

// ---- ItemIndex -------------------------------------------------------------------------------

struct ItemLineCase {
  // One item line and what the index must hold for it. The code is the expected value after
  // shortening, so it can differ from the last field of the line.
  const char* label;
  std::string line;
  std::string name;
  double price;
  char vat;
  std::string code;
};

class ItemLineTest : public ::testing::TestWithParam<ItemLineCase> {
 protected:
  TempFiles files_;
  ItemIndex index_;
};

// The neighbours show that an odd line, even an empty one, takes exactly one slot: the third item
// must still be found at index 2.
TEST_P(ItemLineTest, IndexesOneLine) {
  const ItemLineCase& c = GetParam();
  // The line is item 2, between two other items, with CR LF line ends.
  std::string path = files_.Write("items.txt", "00001\tFirst\t1.00\tA\t0\tPC\t1.000\t0\tFIRSTCODE\r\n" + c.line +
                                                   "\r\n00003\tThird\t3.00\tC\tLASTCODE\r\n");
  // -1 asks for no line's offset, and then the result is -1 although the index has been built.
  ASSERT_EQ(index_.Build(path, -1), -1);
  EXPECT_EQ(index_.Name(1), c.name);
  EXPECT_DOUBLE_EQ(index_.Price(1), c.price);
  EXPECT_EQ(index_.Vat(1), c.vat);
  EXPECT_EQ(index_.Code(1), c.code);
  EXPECT_EQ(index_.Name(2), "Third");
  EXPECT_EQ(index_.Code(2), "LASTCODE");
  EXPECT_EQ(index_.path(), path);
}

// The code comes from the last field, whatever its position: the last 13 characters, of which the
// first 12 are kept. "ABCDEFGHIJKLMNOPQ" has 17, so E to Q remain and the code ends at P. Name and
// price count only when a tab follows them; "Soap\t5.50" therefore has a name, a price of 0 and
// the code "5.50".
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemLineTest,
    ::testing::Values(
        ItemLineCase{"device_line_with_13_digit_bar_code",
                     "00002\tMilk 3.6%\t2.40\tB\t1\tKG\t1.000\t0\t0.000\t0.00\t0.000\t0.00\t3800123456789", "Milk 3.6%",
                     2.40, 'B', "380012345678"},
        ItemLineCase{"seven_fields", "00002\tBread\t1.10\tA\t0\tPC\t0.000", "Bread", 1.10, 'A', "0.000"},
        ItemLineCase{"ending_with_a_tab_has_no_code", "00002\tBread\t1.10\tA\t0\tPC\t0.000\t", "Bread", 1.10, 'A', ""},
        ItemLineCase{"code_leading_spaces_skipped", "00002\tTea\t0.99\tA\t   4711", "Tea", 0.99, 'A', "4711"},
        ItemLineCase{"long_last_field_gives_last_13", "00002\tTea\t0.99\tA\tABCDEFGHIJKLMNOPQ", "Tea", 0.99, 'A',
                     "EFGHIJKLMNOP"},
        ItemLineCase{"empty_line_is_a_free_slot", "", "", 0.0, '\0', ""},
        ItemLineCase{"no_tabs", "loose text", "", 0.0, '\0', "loose text"},
        ItemLineCase{"name_only", "00002\tName only", "", 0.0, '\0', "Name only"},
        ItemLineCase{"price_without_vat", "00002\tSoap\t5.50", "Soap", 0.0, '\0', "5.50"},
        ItemLineCase{"third_tab_at_end", "00002\tSoap\t5.50\t", "Soap", 5.50, '\0', ""},
        ItemLineCase{"price_zero_from_device", "00002\t\t0.00\tA\t0\t  \t0.000\t0", "", 0.0, 'A', "0"},
        ItemLineCase{"name_of_32", "00002\t" + std::string(32, 'N') + "\t7.00\tD\t1", std::string(32, 'N'), 7.0, 'D',
                     "1"}),
    [](const auto& info) { return std::string(info.param.label); });

class ItemIndexTest : public ::testing::Test {
 protected:
  TempFiles files_;
  ItemIndex index_;
};

TEST_F(ItemIndexTest, OffsetOfEachLineAndNoneBeyondTheLast) {
  // Lines: "a" CR LF, "bb" LF, empty LF, "ccc" without a line end.
  std::string path = files_.Write("items.txt", "a\r\nbb\n\nccc");
  EXPECT_EQ(index_.Build(path, 1), 0);
  EXPECT_EQ(index_.Build(path, 2), 3);
  EXPECT_EQ(index_.Build(path, 3), 6);  // the empty line still has its offset
  EXPECT_EQ(index_.Name(2), "");
  EXPECT_EQ(index_.Price(2), 0.0);
  EXPECT_EQ(index_.Build(path, 4), 7);
  EXPECT_EQ(index_.Build(path, 5), -1);
  EXPECT_EQ(index_.Build(path, 30001), -1);
  // Lines are counted from 1, so 0 names no line and gives the same -1 as a number past the end.
  EXPECT_EQ(index_.Build(path, 0), -1);
}

// An index object is used again for each build. Slots that the shorter file does not reach must be
// cleared in all four values, or items of the old file would still be found.
TEST_F(ItemIndexTest, RebuildFromAShorterFileLeavesNothingOld) {
  std::string longer = files_.Write("long.txt", "1\tA\t1.00\tA\tCODEA\n2\tB\t2.00\tB\tCODEB\n3\tC\t3.00\tC\tCODEC\n");
  std::string shorter = files_.Write("short.txt", "1\tZ\t9.00\tZ\tCODEZ\n");
  index_.Build(longer, -1);
  ASSERT_EQ(index_.Name(2), "C");
  index_.Build(shorter, -1);
  EXPECT_EQ(index_.Name(0), "Z");
  for (int i : {1, 2}) {
    EXPECT_EQ(index_.Name(i), "");
    EXPECT_EQ(index_.Price(i), 0.0);
    EXPECT_EQ(index_.Vat(i), '\0');
    EXPECT_EQ(index_.Code(i), "");
  }
  // The path is that of a real file with a suffix added, so the folder exists and only the file is
  // missing.
  EXPECT_EQ(index_.Build(files_.Write("unused", "") + ".missing", -1), -1);
  EXPECT_EQ(index_.Name(0), "") << "a file that cannot be opened empties the index";
  EXPECT_TRUE(index_.path().empty());
}

TEST_F(ItemIndexTest, LongLineStaysOneLine) {
  // A line longer than any fixed read buffer must not shift the items after it.
  std::string path = files_.Write("items.txt", "00001\t" + std::string(300, 'L') + "\t1.00\tA\tCODE1\n00002\tB\t2.00\tB\tCODE2\n");
  // The second line starts after 6 bytes of number and tab, the 300 of the name, and 14 for the
  // price, the tax letter, the code, their three tabs and the line feed: 320.
  EXPECT_EQ(index_.Build(path, 2), 6 + 300 + 14);
  EXPECT_EQ(index_.Name(0), std::string(300, 'L'));
  EXPECT_EQ(index_.Code(0), "CODE1");
  EXPECT_EQ(index_.Name(1), "B");
  EXPECT_EQ(index_.Code(1), "CODE2");
}

// Twelve characters are the longest code that is kept. With two full codes side by side, a missing
// end between them would make the first read on into the second.
TEST_F(ItemIndexTest, FullCodeSlotsDoNotRunIntoEachOther) {
  std::string path = files_.Write("items.txt", "1\tA\t1\tA\t123456789012\n2\tB\t2\tB\t210987654321\n");
  index_.Build(path, -1);
  EXPECT_EQ(index_.Code(0), "123456789012");
  EXPECT_EQ(index_.Code(1), "210987654321");
}

// The file has one line more than the index takes. That line exists, yet asking for it gives -1,
// while the last line within the limit still has its code and its offset.
TEST_F(ItemIndexTest, ReadsAtMost30000Lines) {
  std::string content;
  for (int i = 1; i <= ItemIndex::kCapacity + 1; ++i) content += std::to_string(i) + "\tItem\t1.00\tA\tC" + std::to_string(i) + "\n";
  std::string path = files_.Write("items.txt", content);
  EXPECT_EQ(index_.Build(path, ItemIndex::kCapacity + 1), -1);
  EXPECT_EQ(index_.Code(ItemIndex::kCapacity - 1), "C30000");
  EXPECT_GT(index_.Build(path, ItemIndex::kCapacity), 0);
}

// ---- ClientIndex -----------------------------------------------------------------------------

TEST(ClientIndexTest, FirstClientFieldWithoutTrailingBlanks) {
  TempFiles files;
  std::string path = files.Write("clients.txt",
                                 "0001\tACME LTD     \tStreet 1          \tCity\tX\tY\r\n"
                                 "0002\t             \tempty key\t\t\t\r\n"
                                 "only one field\r\n"
                                 "0004\tLAST\n"
                                 "0005\tBEYOND COUNT\n");
  ClientIndex index;
  // With a count of 4 the fifth line is not read. The key is the second field, so a line without a
  // tab gives an empty entry but still takes its slot. An index outside the count, negative or too
  // large, gives an empty string.
  index.Build(path, 4);
  EXPECT_EQ(index.count(), 4);
  EXPECT_EQ(index.Entry(0), "ACME LTD");
  EXPECT_EQ(index.Entry(1), "");
  EXPECT_EQ(index.Entry(2), "");
  EXPECT_EQ(index.Entry(3), "LAST");
  EXPECT_EQ(index.Entry(4), "");
  EXPECT_EQ(index.Entry(-1), "");

  index.Build(path, 10);  // more slots than lines: the rest are empty
  EXPECT_EQ(index.count(), 10);
  EXPECT_EQ(index.Entry(4), "BEYOND COUNT");
  EXPECT_EQ(index.Entry(9), "");

  index.Build(path, 0);
  EXPECT_EQ(index.count(), 0);
  EXPECT_EQ(index.Entry(0), "");
  // A negative count is taken as none.
  index.Build(path, -5);
  EXPECT_EQ(index.count(), 0);
}

// The count comes from the configuration and can be any number. It is reported as given, but with
// no file nothing may be reserved for it, since two thousand million slots would not fit in
// memory. The last index is in range and simply reads as empty.
TEST(ClientIndexTest, HugeCountWithoutFileAllocatesNothing) {
  ClientIndex index;
  index.Build("", 0x7FFFFFFF);
  EXPECT_EQ(index.count(), 0x7FFFFFFF);
  EXPECT_EQ(index.Entry(0x7FFFFFFE), "");
}

// ---- building from the configuration ---------------------------------------------------------

class ConfiguredIndexesTest : public testing::ServiceTest {
 protected:
  // Puts a serial line in place and configures its port, so that opening the service can succeed
  // in every test here.
  void SetUp() override {
    ServiceTest::SetUp();
    vp.AddLine("/dev/ttyS0", &idle_);
    SetString(u"Port", "COM1");
  }
  // Each byte becomes one UTF-16 unit, which is right for ASCII only; names and paths given here
  // must keep to that.
  void SetString(const std::u16string& name, const std::string& utf8) {
    vp.config.SetString(ConfigHive::kLocalMachine, DeviceKey(u"DEV1"), name, std::u16string(utf8.begin(), utf8.end()));
  }
  void SetDword(const std::u16string& name, uint32_t v) {
    vp.config.SetDword(ConfigHive::kLocalMachine, DeviceKey(u"DEV1"), name, v);
  }
  // The indexes are built while the service opens, so a test writes its settings before calling
  // this. The result starts at -1, so a call that sets nothing does not pass as a success.
  int32_t Open() {
    int32_t rc = -1;
    so->OpenService(u"FiscalPrinter", u"DEV1", &vp.controlObject, &rc);
    return rc;
  }
  TempFiles files_;
  FunctionPeer idle_;
};

TEST_F(ConfiguredIndexesTest, OpenServiceBuildsBothIndexes) {
  SetString(u"SyncItemDB", files_.Write("items.txt", "00001\tMilk\t2.40\tB\t1\tKG\t1.000\t0\t0\t0\t0\t0\t3800123456789\n"));
  SetString(u"SyncClientDB", files_.Write("clients.txt", "0001\tACME   \tA\tB\tC\tD\n"));
  SetDword(u"SyncClientCount", 100);
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(so->Data().itemIndex.Name(0), "Milk");
  EXPECT_EQ(so->Data().itemIndex.Code(0), "380012345678");
  // The count is the configured 100 and not the one line in the file; the slots without a line are
  // empty.
  EXPECT_EQ(so->Data().clientIndex.count(), 100);
  EXPECT_EQ(so->Data().clientIndex.Entry(0), "ACME");
}

TEST_F(ConfiguredIndexesTest, NothingConfiguredGivesEmptyIndexes) {
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(so->Data().BuildItemIndex(1), -1);
  EXPECT_EQ(so->Data().itemIndex.Name(0), "");
  EXPECT_EQ(so->Data().clientIndex.count(), 0);
  SetDword(u"SyncClientCount", 5);  // a count without a file: five empty entries
  // The settings are read again at each build, so the count written after opening takes effect
  // here without opening the service anew.
  so->Data().BuildClientIndex();
  EXPECT_EQ(so->Data().clientIndex.count(), 5);
  EXPECT_EQ(so->Data().clientIndex.Entry(0), "");
}

// The file holds a valid client, so an empty entry can only come from the count of 0.
TEST_F(ConfiguredIndexesTest, ClientCountZeroIgnoresTheFile) {
  SetString(u"SyncClientDB", files_.Write("clients.txt", "0001\tACME\n"));
  SetDword(u"SyncClientCount", 0);
  ASSERT_EQ(Open(), 0);
  so->Data().BuildClientIndex();
  EXPECT_EQ(so->Data().clientIndex.count(), 0);
  EXPECT_EQ(so->Data().clientIndex.Entry(0), "");
}

TEST_F(ConfiguredIndexesTest, BuildItemIndexGivesTheOffsetOfAnItemLine) {
  SetString(u"SyncItemDB", files_.Write("items.txt", "00001\tA\t1.00\tA\n00002\tB\t2.00\tB\n"));
  ASSERT_EQ(Open(), 0);
  // The first line is 5 digits, a tab, "A", a tab, "1.00", a tab, "A" and a line feed, 15 bytes in
  // all, which is where item 2 starts. The same call also builds the whole index, as the name read
  // next shows.
  EXPECT_EQ(so->Data().BuildItemIndex(2), 15);
  EXPECT_EQ(so->Data().itemIndex.Name(1), "B");
  EXPECT_EQ(so->Data().BuildItemIndex(3), -1);
}

}  // namespace
}  // namespace fptr
