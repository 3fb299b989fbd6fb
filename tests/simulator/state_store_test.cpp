// The state file: what a restart keeps, and passwords that never reach the file in the clear.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model_harness.h"
#include "simulator/sha256.h"
#include "support/temp_folder.h"

namespace fptr::sim::testing {
namespace {

// A file that cannot be opened yields an empty string and no error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Sha256, KnownVectors) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 1000 bytes with padding fill sixteen 64-byte blocks, so this also exercises the carrying of
  // the hash state from block to block, which the two short inputs do not.
  EXPECT_EQ(Sha256Hex(std::string(1000, 'a')).substr(0, 16), "41edece42d63e8d9");
}

TEST(StateFile, RestartKeepsDatabasesCountersAndPasswords) {
  fptr::testing::TempFolder folder;
  const std::string path = folder.File("state.json");
  {
    // The inner scope destroys this model before the file is read, so the second one can know
    // these values only from the file.
    ModelHarness h;
    ASSERT_EQ(h.Result(0x4A, "2;Anna                ;7391"), 0);
    ASSERT_EQ(h.Result(0x4B, "00012;Espresso            ;0000001.90;2;" + std::string(1, '\x81')), 0);
    ASSERT_EQ(h.Result(0x52, "P;0003;ACME;Street;City;BG1;Ann"), 0);
    ASSERT_EQ(h.Result(0x30, "2;7391;0;0;0"), 0);
    // Sells the item by its number, so it depends on item 12 having been programmed above.
    ASSERT_EQ(h.Result(0x32, "+00012*000001.000"), 0);
    ASSERT_EQ(h.Result(0x35, "0;0;\";0"), 0);
    ASSERT_EQ(h.Result(0x38), 0);
    ASSERT_EQ(h.Result(0x7C, "Z"), 0);
    std::string error;
    ASSERT_TRUE(h.model.SaveState(path, &error)) << error;
  }
  const std::string text = ReadAll(path);
  EXPECT_EQ(text.find("\"7391\""), std::string::npos) << "a password in the clear";
  // Also fails on an empty text, for which the search above would pass without proving anything.
  EXPECT_NE(text.find("passwordHash"), std::string::npos);

  ModelHarness h;
  std::string error;
  ASSERT_TRUE(h.model.LoadState(path, &error)) << error;
  const DeviceState s = h.model.State();
  // The name was sent padded with spaces to 20 characters and is kept without them.
  EXPECT_EQ(s.items.at(12).name, "Espresso");
  // One item was programmed; selling it afterwards did not count as a change.
  EXPECT_EQ(s.itemChangeCounter, 1);
  EXPECT_EQ(s.clients.at(3).texts[0], "ACME");
  EXPECT_EQ(s.zNumber, 1u);
  EXPECT_EQ(s.fiscalMemory.size(), 1u);
  EXPECT_EQ(s.receiptNumber, 1u);
  EXPECT_FALSE(s.journal.empty());
  // The wrong password must leave no receipt open, or the opening on the next line would be
  // refused.
  EXPECT_EQ(h.Result(0x30, "2;1111;0;0;0"), 0x92);
  EXPECT_EQ(h.Result(0x30, "2;7391;0;0;0"), 0);   // the hashed password still opens
  EXPECT_EQ(h.Result(0x39), 0);
  EXPECT_EQ(h.Result(0x3B, "2;7391;0;0000005.00"), 0);
  // Saved again without knowing the password: the hash carries over.
  ASSERT_TRUE(h.model.SaveState(path, &error)) << error;
  ModelHarness again;
  ASSERT_TRUE(again.model.LoadState(path, &error)) << error;
  EXPECT_EQ(again.Result(0x30, "2;7391;0;0;0"), 0);
}

TEST(StateFile, RefusesFilesThatAreNotStateFiles) {
  fptr::testing::TempFolder folder;
  DeviceModel model;
  std::string error;
  EXPECT_FALSE(model.LoadState(folder.File("missing.json"), &error));
  EXPECT_FALSE(model.LoadState(folder.Write("other.json", "{\"format\": \"something\"}"), &error));
  // Has to come before the next load, which is handed the same error string.
  EXPECT_NE(error.find("not an fptr-sim state file"), std::string::npos);
  // The right format marker is not enough: an item numbered 0 with no fields makes the load fail.
  EXPECT_FALSE(model.LoadState(folder.Write("broken.json", "{\"format\": \"fptr-sim state 1\", \"items\": {\"0\": {}}}"),
                               &error));
  EXPECT_FALSE(model.LoadState(folder.Write("garbage.json", "{{{"), &error));
  // After four failed loads the model still has the receipt number of a new device.
  EXPECT_EQ(model.State().receiptNumber, 0u);
}

}  // namespace
}  // namespace fptr::sim::testing
