// The state file: what a restart keeps, and passwords that never reach the file in the clear.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model_harness.h"
#include "simulator/sha256.h"
#include "support/temp_folder.h"

namespace fptr::sim::testing {
namespace {

// Reads the whole file so that a test can search it. A file that cannot be opened gives an empty
// string, on which a check that some text is absent passes by itself, so each such check needs a
// search for text that must be there beside it.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The three inputs differ in how they fill the 64-byte blocks: nothing, one partly filled block,
// and 1000 bytes, which take 16 blocks with the padding. Only the first 16 hex digits of the last
// one are compared.
TEST(Sha256, KnownVectors) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex(std::string(1000, 'a')).substr(0, 16), "41edece42d63e8d9");
}

// The first harness ends with its inner block, so the second one can know the operator, the item
// and the counters only from the file.
TEST(StateFile, RestartKeepsDatabasesCountersAndPasswords) {
  fptr::testing::TempFolder folder;
  const std::string path = folder.File("state.json");
  {
    ModelHarness h;
    ASSERT_EQ(h.Result(0x4A, "2;Anna                ;7391"), 0);
    ASSERT_EQ(h.Result(0x4B, "00012;Espresso            ;0000001.90;2;" + std::string(1, '\x81')), 0);
    ASSERT_EQ(h.Result(0x52, "P;0003;ACME;Street;City;BG1;Ann"), 0);
    // Opens as operator 2 with the password set above. The receipt must be paid and closed before
    // the Z report that the checks of zNumber and fiscalMemory look for.
    ASSERT_EQ(h.Result(0x30, "2;7391;0;0;0"), 0);
    ASSERT_EQ(h.Result(0x32, "+00012*000001.000"), 0);
    ASSERT_EQ(h.Result(0x35, "0;0;\";0"), 0);
    ASSERT_EQ(h.Result(0x38), 0);
    ASSERT_EQ(h.Result(0x7C, "Z"), 0);
    std::string error;
    ASSERT_TRUE(h.model.SaveState(path, &error)) << error;
  }
  const std::string text = ReadAll(path);
  // The quotes belong to the search: only the password as a whole JSON string counts, so the
  // digits 7391 inside a hash or a longer number do not fail the test.
  EXPECT_EQ(text.find("\"7391\""), std::string::npos) << "a password in the clear";
  EXPECT_NE(text.find("passwordHash"), std::string::npos);

  ModelHarness h;
  std::string error;
  ASSERT_TRUE(h.model.LoadState(path, &error)) << error;
  const DeviceState s = h.model.State();
  EXPECT_EQ(s.items.at(12).name, "Espresso");
  EXPECT_EQ(s.itemChangeCounter, 1);
  EXPECT_EQ(s.clients.at(3).texts[0], "ACME");
  EXPECT_EQ(s.zNumber, 1u);
  EXPECT_EQ(s.fiscalMemory.size(), 1u);
  EXPECT_EQ(s.receiptNumber, 1u);
  EXPECT_FALSE(s.journal.empty());
  // The refused opening must leave no receipt behind, or the correct password on the next line
  // would be refused too.
  EXPECT_EQ(h.Result(0x30, "2;1111;0;0;0"), 0x92);
  EXPECT_EQ(h.Result(0x30, "2;7391;0;0;0"), 0);   // the hashed password still opens
  EXPECT_EQ(h.Result(0x39), 0);
  EXPECT_EQ(h.Result(0x3B, "2;7391;0;0000005.00"), 0);
  // Saved again without knowing the password: the hash carries over.
  ASSERT_TRUE(h.model.SaveState(path, &error)) << error;
  // A third model, fed by the second save. Had that save dropped the loaded hash or hashed it once
  // more, 7391 would no longer open a receipt here.
  ModelHarness again;
  ASSERT_TRUE(again.model.LoadState(path, &error)) << error;
  EXPECT_EQ(again.Result(0x30, "2;7391;0;0;0"), 0);
}

// One model takes all four refusals in turn, so the last check covers whatever any of them might
// have left in the state.
TEST(StateFile, RefusesFilesThatAreNotStateFiles) {
  fptr::testing::TempFolder folder;
  DeviceModel model;
  std::string error;
  EXPECT_FALSE(model.LoadState(folder.File("missing.json"), &error));
  EXPECT_FALSE(model.LoadState(folder.Write("other.json", "{\"format\": \"something\"}"), &error));
  EXPECT_NE(error.find("not an fptr-sim state file"), std::string::npos);
  // The format text is one that loads elsewhere in these tests, so this refusal has to come from
  // the item entry and not from the header.
  EXPECT_FALSE(model.LoadState(folder.Write("broken.json", "{\"format\": \"fptr-sim state 1\", \"items\": {\"0\": {}}}"),
                               &error));
  EXPECT_FALSE(model.LoadState(folder.Write("garbage.json", "{{{"), &error));
  EXPECT_EQ(model.State().receiptNumber, 0u);
}

}  // namespace
}  // namespace fptr::sim::testing

namespace fptr::sim::testing {
namespace {

// Texts in the device's code page (1251 here) are kept in the file as UTF-8 and come back as
// the same bytes.
TEST(StateFile, KeepsCyrillicTextsAsUtf8) {
  fptr::testing::TempFolder folder;
  const std::string path = folder.File("state.json");
  const std::string milk = "\xcc\xeb\xff\xea\xee";  // "Мляко" in 1251
  {
    ModelHarness h;
    // Writes the bytes straight into the state, without commands, so that only saving and loading
    // are tested. Each kind of text gets its own sample because a field left out of the conversion
    // would show up only there.
    h.model.EditState([&](DeviceState& s) {
      s.items[7].name = milk + " 3,6%";
      s.items[7].unit = "\xea\xe3";  // "кг"
      s.clients[2].texts[0] = milk;
      s.lines[1] = milk;
      s.journal.push_back(JournalLine{1, DateTime{}, milk});
      s.lastReceipt = {milk};
    });
    std::string error;
    ASSERT_TRUE(h.model.SaveState(path, &error)) << error;
  }
  const std::string text = ReadAll(path);
  EXPECT_NE(text.find("\"\xd0\x9c\xd0\xbb\xd1\x8f\xd0\xba\xd0\xbe 3,6%\""), std::string::npos) << text;
  EXPECT_NE(text.find("fptr-sim state 2"), std::string::npos);

  ModelHarness h;
  std::string error;
  ASSERT_TRUE(h.model.LoadState(path, &error)) << error;
  const DeviceState s = h.model.State();
  EXPECT_EQ(s.items.at(7).name, milk + " 3,6%");
  EXPECT_EQ(s.items.at(7).unit, "\xea\xe3");
  EXPECT_EQ(s.clients.at(2).texts[0], milk);
  EXPECT_EQ(s.lines[1], milk);
  EXPECT_EQ(s.journal.back().text, milk);
  EXPECT_EQ(s.lastReceipt, std::vector<std::string>{milk});
}

// A file of the earlier form holds the device's bytes as they were; it is read as well.
TEST(StateFile, ReadsTheEarlierFormWithTheDevicesBytes) {
  fptr::testing::TempFolder folder;
  // These bytes are not valid UTF-8: 0xCC needs a following byte from 0x80 to 0xBF, and 0xEB is
  // none. Reading them as the newer form would spoil the name. The entry also shows that an item
  // may come with just a name and a price.
  const std::string path = folder.Write(
      "old.json", "{\"format\": \"fptr-sim state 1\", \"items\": {\"5\": {\"name\": \"\xcc\xeb\xff\xea\xee\", \"price\": 120}}}");
  ModelHarness h;
  std::string error;
  ASSERT_TRUE(h.model.LoadState(path, &error)) << error;
  EXPECT_EQ(h.model.State().items.at(5).name, "\xcc\xeb\xff\xea\xee");
  EXPECT_EQ(h.model.State().items.at(5).price, 120);
}

// A number that does not fit its field refuses the file with an error that names it.
struct BadNumberCase {
  const char* name;
  // One JSON member without the outer braces; the test puts it behind the format member.
  const char* content;
  const char* message;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; a failure then shows the row's name.
void PrintTo(const BadNumberCase& c, std::ostream* os) { *os << c.name; }

class BadNumberTest : public ::testing::TestWithParam<BadNumberCase> {};

TEST_P(BadNumberTest, IsRefusedWithAClearError) {
  fptr::testing::TempFolder folder;
  const std::string path =
      folder.Write("state.json", std::string("{\"format\": \"fptr-sim state 2\", ") + GetParam().content + "}");
  DeviceModel model;
  std::string error;
  EXPECT_FALSE(model.LoadState(path, &error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  // Matters for the price row: the item whose number was refused must not stay in the state half
  // read.
  EXPECT_TRUE(model.State().items.empty());
}

// The messages repeat the number as it was parsed: 5e9 is a floating value and prints as
// 5000000000.0, while -1 stays an integer. For an array the error names the array itself, without
// an index.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadNumberTest,
    ::testing::Values(BadNumberCase{"HugeNegativePrice", "\"items\": {\"1\": {\"price\": -1e20}}", "price: -1e+20 is out of range"},
                      BadNumberCase{"CountAboveItsField", "\"receiptNumber\": 5e9", "receiptNumber: 5000000000.0 is out of range"},
                      BadNumberCase{"NegativeCount", "\"zNumber\": -1", "zNumber: -1 is out of range"},
                      BadNumberCase{"VatRateInAnArray", "\"vatRates\": [1e300]", "vatRates: 1e+300 is out of range"}),
    [](const ::testing::TestParamInfo<BadNumberCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fptr::sim::testing
