// Item and client synchronisation through DirectIO against the virtual printer: reading the
// databases into the PC files, programming the files back, the single-record rewrite, the
// item list, AddOrUpdateClient, and the change counter kept in step with the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "dataservices/data_services.h"
#include "dataservices/sync_fixture.h"

namespace fptr {
namespace {

using testing::SyncTest;

// Takes one set of items through the whole loop: read into the file (261), change a price there,
// program the file back (263), read again. The stored change counter is checked after both the
// first read and the programming, since programming itself moves the device's counter.
TEST_F(SyncTest, ItemRoundTripKeepsDeviceFileAndCounterInStep) {
  DeviceItems({{1, {"Milk", 250}}, {2, {"Bread", 120}}, {3, {"Cheese with a long name 1234567", 1999}}});
  RefreshCounters();
  Result r = Call(261);
  ASSERT_EQ(r.rc, OPOS_SUCCESS) << Narrow(r.text);
  std::vector<std::string> lines = FileLines(itemsPath);
  ASSERT_EQ(lines.size(), 3u) << "the device's item count: its highest item number";
  // The device holds prices in cents and the file has them with two decimals, so 250 becomes 2.50.
  // The item number is padded to five digits.
  EXPECT_EQ(lines[0], "00001\tMilk\t2.50\t2\t3\tkg\t5.000\t0\t0.000\t0.00\t0.000\t0.00\t380001");
  EXPECT_EQ(Fields(lines[2])[1], "Cheese with a long name 1234567");
  EXPECT_EQ(StoredSyncItemID(), model->State().itemChangeCounter) << "a complete read adopts the device's counter";
  // The index counts from 0 while item numbers count from 1, so entry 1 is item 2.
  EXPECT_EQ(so->Data().itemIndex.Name(1), "Bread") << "the index follows the new file";
  EXPECT_TRUE(EveryLineEndsWithCrLf(itemsPath));

  // New prices in the file, programmed back in update mode.
  for (std::string& line : lines) {
    // Only the price of item 2 changes. All other fields go back exactly as they were read, so the
    // comparison after the second read also shows that programming kept them.
    auto f = Fields(line);
    f[2] = f[0] == "00002" ? "1.35" : f[2];
    line = Join(f);
  }
  WriteLines(itemsPath, lines);
  r = Call(263);
  ASSERT_EQ(r.rc, OPOS_SUCCESS) << Narrow(r.text);
  // The 1.35 of the file arrives as 135 cents. The bar code was not edited and must survive the
  // programming of the whole line.
  EXPECT_EQ(model->State().items.at(2).price, 135);
  EXPECT_EQ(model->State().items.at(2).barcode, "380002");
  EXPECT_EQ(StoredSyncItemID(), model->State().itemChangeCounter);

  // The second read replaces the file, so the lines compared next come from the device and not
  // from what the test wrote.
  ASSERT_EQ(Call(261).rc, OPOS_SUCCESS);
  EXPECT_EQ(FileLines(itemsPath), lines) << "device and file agree";
  EXPECT_EQ(so->Data().CheckItemDatabaseSync(), 0);
}

// The client counterpart of the item round trip: read with 265, edit one field, program with 267,
// read again. Client lines differ from item lines in that the number has four digits and the texts
// come back padded with spaces.
TEST_F(SyncTest, ClientRoundTrip) {
  DeviceClients({{1, "ACME"}, {2, "Globex"}, {4, "Initech"}});
  Result r = Call(265);
  ASSERT_EQ(r.rc, OPOS_SUCCESS) << Narrow(r.text);
  std::vector<std::string> lines = FileLines(clientsPath);
  // The highest client number is 4, yet ten lines are expected: a client read also writes lines
  // for empty slots, unlike the item read, which ends at the highest item number.
  ASSERT_EQ(lines.size(), 10u);
  // The name is padded to 13 characters and the other four texts to 18. An empty text is therefore
  // 18 spaces, not an empty field.
  EXPECT_EQ(lines[0], "0001\tACME         \tStreet ACME       \tTown              \tIDACME            \t" +
                          std::string(18, ' '));
  // Entry 3 is client 4, counted from 0, and the index gives the name without the padding that the
  // file has.
  EXPECT_EQ(so->Data().clientIndex.Entry(3), "Initech");
  EXPECT_TRUE(EveryLineEndsWithCrLf(clientsPath));
  auto f = Fields(lines[1]);
  f[2] = "New street";
  lines[1] = Join(f);
  WriteLines(clientsPath, lines);
  ASSERT_EQ(Call(267).rc, OPOS_SUCCESS);
  EXPECT_EQ(model->State().clients.at(2).texts[1], "New street");
  ASSERT_EQ(Call(265).rc, OPOS_SUCCESS);
  const auto again = FileLines(clientsPath);
  // The street was written into the file without padding. It comes back from the device filled to
  // 18 characters: 10 of text and 8 spaces.
  EXPECT_EQ(Fields(again[1])[2], "New street" + std::string(8, ' '));
  EXPECT_EQ(again[0], lines[0]);
}

// A read of the items into the file, then the file programmed back (update mode), leaves the
// device's saved state as it was: the whole name, the unit code and the item code of every
// length come back as they went out.
struct RoundTripCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and hold only
  // letters, digits and underscores.
  const char* label;
  std::string name;
  // The intended length, written out separately and compared with the name before the test starts.
  // A miscounted name then fails at once instead of quietly testing another length.
  size_t nameLength;
  std::string barCode;
};

class SyncRoundTripTest : public SyncTest, public ::testing::WithParamInterface<RoundTripCase> {
 protected:
  // The saved items, without the time of their last change (programming sets it anew).
  nlohmann::json SavedItems() {
    // The state goes through a file in the test's folder and is parsed back as JSON, so two
    // snapshots can be compared as a whole, with every saved item field included and not just
    // those a test thinks of.
    const std::string path = folder.File("state.json");
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(model->SaveState(path, &error)) << error;
    nlohmann::json items = nlohmann::json::parse(Slurp(path)).at("items");
    for (auto& item : items) item.erase("changed");
    return items;
  }
};

// Compares JSON snapshots of the saved items from before the read and after the programming.
// Nothing edits the file in between, so any difference comes from a value that the read wrote
// wrongly or that the programming took wrongly.
TEST_P(SyncRoundTripTest, ReadThenProgramLeavesTheDeviceAsItWas) {
  const RoundTripCase& c = GetParam();
  ASSERT_EQ(c.name.size(), c.nameLength);
  model->EditState([&](sim::DeviceState& s) {
    // Item 1 carries the name and code of the case. Item 2 is the same in each case, with a short
    // name and a seven-digit code, and shows whether an unusual first line disturbs the one after
    // it.
    for (uint32_t number : {1u, 2u}) {
      sim::ItemRecord& r = s.items[number];
      r.name = number == 1 ? c.name : "Plain";
      r.price = 1999;
      r.taxGroup = '2';
      r.subgroup = 7;
      r.unit = "kg";
      r.flag = 3;
      r.stock = 12500;
      r.barcode = number == 1 ? c.barCode : "4006381";
    }
  });
  // Must be taken after the edit and before the read, as it is the state that the programming has
  // to restore.
  const nlohmann::json before = SavedItems();
  RefreshCounters();
  Result r = Call(261);
  ASSERT_EQ(r.rc, OPOS_SUCCESS) << Narrow(r.text);
  r = Call(263);
  ASSERT_EQ(r.rc, OPOS_SUCCESS) << Narrow(r.text);
  EXPECT_EQ(SavedItems(), before) << Slurp(itemsPath);
}

// Crosses name lengths from 20 to 32 with bar codes of 8, 12 and 13 digits. The names marked solid
// have no spaces, so a split or trim at a space cannot hide a lost character in them.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncRoundTripTest,
    ::testing::Values(RoundTripCase{"name20_code8", "Chocolate bar dark 1", 20, "40063813"},
                      RoundTripCase{"name20_solid_code13", "ChocolateBarDark100g", 20, "4006381333931"},
                      RoundTripCase{"name21_code12", "Chocolate bar dark 10", 21, "400638133393"},
                      RoundTripCase{"name21_solid_code13", "ChocolateBarDark100gX", 21, "4006381333931"},
                      RoundTripCase{"name28_code13", "Chocolate bar dark 100 g ext", 28, "4006381333931"},
                      RoundTripCase{"name31_code8", "Chocolate bar dark 100 g extras", 31, "40063813"},
                      RoundTripCase{"name31_solid_code12", "ChocolateBarDark100gExtraBitter", 31, "400638133393"},
                      RoundTripCase{"name32_code13", "Chocolate bar dark 100 g bitter!", 32, "4006381333931"},
                      RoundTripCase{"name32_solid_code8", "ChocolateBarDark100gExtraBitter1", 32, "40063813"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- single record ------------------------------------------------------------------------

TEST_F(SyncTest, OneRecordBecomesItsLineOfTheFile) {
  // Only item 7 exists, so whatever stands in the other lines of the file comes from the file
  // itself and not from the device.
  DeviceItems({{7, {"Tea", 300}}});
  const std::string record = "00007\tTea\t3.00\t2\t3\tkg\t5.000\t0\t0.000\t0.00\t0.000\t0.00\t380007\r\n";
  // A file of three complete lines: three empty lines follow, then the record as line 7.
  // The file is written with CR LF line ends throughout.
  WriteLines(itemsPath, {"a", "b", "c"});
  ASSERT_EQ(Call(260, u"#7").rc, OPOS_SUCCESS);
  EXPECT_EQ(Slurp(itemsPath), "a\r\nb\r\nc\r\n\r\n\r\n\r\n" + record);
  // A progress window is created for a single record too, so it has to be destroyed even though it
  // was never shown.
  EXPECT_TRUE(vp.progress.windows.at(0).destroyed);
  EXPECT_FALSE(vp.progress.windows.at(0).shown) << "a single record never shows the window";
  // A file of ten lines: line 7 replaced, lines 8 to 10 kept.
  WriteLines(itemsPath, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  ASSERT_EQ(Call(260, u"#7").rc, OPOS_SUCCESS);
  EXPECT_EQ(Slurp(itemsPath), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n" + record + "8\r\n9\r\n10\r\n");
  // A file with CR LF already keeps one CR per line.
  ASSERT_EQ(Call(260, u"#7").rc, OPOS_SUCCESS);
  EXPECT_EQ(Slurp(itemsPath), "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n" + record + "8\r\n9\r\n10\r\n");
  // Item 7 is entry 6 of the index, which a single-record rewrite has to update just as a whole
  // read does.
  EXPECT_EQ(so->Data().itemIndex.Name(6), "Tea");
}

// Into a file that does not exist or is empty, the record still becomes line n: n - 1 empty
// lines go before it.
struct EmptyFileCase {
  const char* label;
  bool clients;
  // When true, the test creates the file with no lines in it; when false, it creates none.
  bool fileExists;
};

class SyncSingleIntoEmptyTest : public SyncTest, public ::testing::WithParamInterface<EmptyFileCase> {};

TEST_P(SyncSingleIntoEmptyTest, TheRecordBecomesItsLine) {
  const EmptyFileCase& c = GetParam();
  // Both databases get a record in slot 4, so one test body serves items and clients, and only the
  // function number and the path differ.
  DeviceItems({{4, {"Tea", 300}}});
  DeviceClients({{4, "ACME"}});
  const std::string& path = c.clients ? clientsPath : itemsPath;
  if (c.fileExists) WriteLines(path, {});
  ASSERT_EQ(Call(c.clients ? 264 : 260, u"#4").rc, OPOS_SUCCESS);
  const std::vector<std::string> lines = FileLines(path);
  ASSERT_EQ(lines.size(), 4u) << Slurp(path);
  // The joined text is empty only if each of the three lines is empty.
  EXPECT_EQ(lines[0] + lines[1] + lines[2], "");
  // Only the start of the field is compared, because client names are padded with spaces in the
  // file.
  EXPECT_EQ(Fields(lines[3])[1].substr(0, c.clients ? 4 : 3), c.clients ? "ACME" : "Tea");
  if (!c.clients) EXPECT_EQ(so->Data().itemIndex.Name(3), "Tea");
  else EXPECT_EQ(so->Data().clientIndex.Entry(3), "ACME");
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncSingleIntoEmptyTest,
                         ::testing::Values(EmptyFileCase{"items_missing", false, false},
                                           EmptyFileCase{"items_empty", false, true},
                                           EmptyFileCase{"clients_missing", true, false},
                                           EmptyFileCase{"clients_empty", true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SyncTest, AFailedSingleReadLeavesTheFileAsItWas) {
  WriteLines(itemsPath, {"1", "2", "3", "4", "5", "6", "7", "8"});
  // The device stays silent for ten frames, which is enough for the call to end in a timeout and
  // not recover by repeating the request.
  model->Faults([](sim::FaultPlan& f) { f.silentFrames = 10; });
  const Result r = Call(260, u"#7");
  EXPECT_EQ(r.rc, OPOS_E_TIMEOUT);
  // The plain LF line ends matter as well: a rewrite would have turned them into CR LF, so they
  // show that the file was not written at all.
  EXPECT_EQ(Slurp(itemsPath), "1\n2\n3\n4\n5\n6\n7\n8\n") << "line 7 is not lost";
}

TEST_F(SyncTest, AFileOfFiftyMegabytesIsRefusedAndLeftAlone) {
  WriteLines(itemsPath, {"1"});
  // Grows the one-line file to exactly 50,000,000 bytes, the size at which the refusal is
  // expected.
  std::filesystem::resize_file(itemsPath, 50'000'000);
  const Result r = Call(260, u"#1");
  EXPECT_EQ(r.rc, OPOS_E_FAILURE);
  EXPECT_EQ(r.text, u"File I/O error");
  EXPECT_EQ(std::filesystem::file_size(itemsPath), 50'000'000u);
  // The size is checked before the device is asked, so a refused file costs no traffic.
  EXPECT_TRUE(Sent().empty());
}

// ---- refusals and failures ------------------------------------------------------------------

struct RefusalCase {
  const char* label;
  int32_t function;
  std::u16string text;
  // Passed on as the third argument of Call, which asks for progress through events instead of a
  // window. A single-record read refuses it.
  bool events;
  int32_t rc;
  std::u16string resultText;  // empty: pString unchanged
};

class SyncRefusalTest : public SyncTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SyncRefusalTest, RefusedBeforeAnythingIsSent) {
  const RefusalCase& c = GetParam();
  // Removed in each case, though only the client read depends on it. The item functions have to
  // reach their own refusals without it.
  vp.config.Remove(ConfigHive::kLocalMachine, testing::kDeviceKey, u"SyncClientDB");
  const Result r = Call(c.function, c.text, c.events);
  EXPECT_EQ(r.rc, c.rc);
  EXPECT_EQ(r.text, c.resultText.empty() ? c.text : c.resultText);
  EXPECT_TRUE(Sent().empty());
}

// Record numbers must have the form #n and run from 1 up to the item count, so "1", "#0" and "#21"
// are illegal. These leave the text as it was, while a missing setting or file replaces it with a
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncRefusalTest,
    ::testing::Values(RefusalCase{"no_client_file", 265, u"", false, OPOS_E_FAILURE,
                                  u"OPOS Registry value SyncClientDB not set."},
                      RefusalCase{"single_with_events", 260, u"#1", true, OPOS_E_ILLEGAL, u""},
                      RefusalCase{"single_without_number", 260, u"1", false, OPOS_E_ILLEGAL, u""},
                      RefusalCase{"single_beyond_count", 260, u"#21", false, OPOS_E_ILLEGAL, u""},
                      RefusalCase{"single_zero", 260, u"#0", false, OPOS_E_ILLEGAL, u""},
                      RefusalCase{"program_missing_file", 262, u"+/no/such/file", false, OPOS_E_FAILURE,
                                  u"Cannot open file: /no/such/file"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SyncTest, ReadingNoRecordsReadsNoItemAndLeavesTheFile) {
  WriteLines(itemsPath, {"kept"});
  // With no items on the device the count is zero. That is a success and not an error, and it must
  // not empty the existing file.
  EXPECT_EQ(Call(261).rc, OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), "a") << "only the device's item count is asked";
  EXPECT_EQ(Slurp(itemsPath), "kept\n");
}

// The count of a whole item read is the device's count at the time of the read: items
// programmed after the claim are read too; without the device's count the configured one
// stands.
TEST_F(SyncTest, AWholeItemReadTakesTheDevicesCurrentCount) {
  DeviceItems({{1, {"A", 100}}, {2, {"B", 200}}, {3, {"C", 300}}, {4, {"D", 400}}, {5, {"E", 500}}});
  RefreshCounters();
  const std::string more = folder.File("more.txt");
  WriteLines(more, {"00006\tF\t6.00\t2\t0\tkg\t1.000\t0\t0\t0\t0\t0\t", "00007\tG\t7.00\t2\t0\tkg\t1.000\t0\t0\t0\t0\t0\t",
                    "00008\tH\t8.00\t2\t0\tkg\t1.000\t0\t0\t0\t0\t0\t"});
  ASSERT_EQ(Call(262, Wide("+" + more)).rc, OPOS_SUCCESS);
  ASSERT_EQ(Call(261).rc, OPOS_SUCCESS);
  const std::vector<std::string> lines = FileLines(itemsPath);
  // Eight lines, not five: the count was asked again for this read.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(Fields(lines[7])[1], "H");
  EXPECT_EQ(StoredSyncItemID(), model->State().itemChangeCounter);

  // The user key holds no counter the device can be compared with: the configured count.
  vp.config.SetString(ConfigHive::kCurrentUser, UserSyncKey(u"DEV1"), u"SyncItemID", u"x");
  ASSERT_EQ(Call(261).rc, OPOS_SUCCESS);
  EXPECT_EQ(FileLines(itemsPath).size(), itemCount);
}

TEST_F(SyncTest, StopDuringAReadKeepsTheRecordsReadSoFar) {
  DeviceItems({{1, {"A", 100}}, {2, {"B", 200}}, {3, {"C", 300}}, {4, {"D", 400}}});
  RefreshCounters();
  vp.progress.stopAfterTexts = 2;
  const Result r = Call(261);
  EXPECT_EQ(r.rc, OPOS_E_FAILURE);
  EXPECT_EQ(r.text, u"User break at line 3");
  EXPECT_EQ(FileLines(itemsPath).size(), 3u);
  const auto& w = vp.progress.windows.at(0);
  EXPECT_EQ(w.caption, u"Reading items from device");
  EXPECT_EQ(w.range, 4);
  // In whole numbers with a count of 4: r = 1 gives 105 / 4 = 26, and r = 2 gives 205 / 4 = 51.
  EXPECT_EQ(w.texts, (std::vector<std::u16string>{u"26%", u"51%"})) << "(r * 100 + 5) / count";
  EXPECT_TRUE(w.destroyed);
}

TEST_F(SyncTest, TheApplicationStopsAProgrammingRun) {
  WriteLines(clientsPath, {"0001\tA\tb\tc\td\te", "0002\tB\tb\tc\td\te", "0003\tC\tb\tc\td\te"});
  // The handler answers through the reference argument: when it holds 2, for the second record,
  // the value -1 written into it asks the run to stop.
  vp.controlObject.SetHandler([](const std::u16string& name, ControlObjectArg* args, size_t) {
    if (name == u"SODirectIO" && args[0].value == 2 && *args[1].int32Ref == 2) *args[1].int32Ref = -1;
  });
  const Result r = Call(267, u"", true);
  EXPECT_EQ(r.rc, OPOS_E_FAILURE);
  EXPECT_EQ(r.text, u"User break at line 2");
  // The stop takes effect after the second client is programmed, so clients 1 and 2 are on the
  // device and client 3 is not. Nothing is rolled back.
  EXPECT_EQ(model->State().clients.size(), 2u) << "what was programmed stays programmed";
  const auto events = Events(u"SODirectIO");
  ASSERT_GE(events.size(), 1u);
  EXPECT_EQ(events[0].strings[0], u"0;10;0");
  // Progress went to the application as events, so no window is created.
  EXPECT_TRUE(vp.progress.windows.empty());
}

TEST_F(SyncTest, AFailedCounterStoreAfterACompleteReadIsTheResult) {
  DeviceItems({{1, {"A", 100}}});
  RefreshCounters();
  // The store refuses writes: a read-only user store.
  struct RefusingStore : ConfigStore {
    explicit RefusingStore(ConfigStore& inner) : inner(inner) {}
    // Reads pass through to the real store, so the file paths and counts are still found and only
    // the write of the counter fails.
    bool Read(ConfigHive h, const std::u16string& k, const std::u16string& n, ConfigValue* v) override {
      return inner.Read(h, k, n, v);
    }
    bool WriteUserDword(const std::u16string&, const std::u16string&, uint32_t) override { return false; }
    std::string LastWriteError() const override { return "read-only store"; }
    ConfigStore& inner;
  } store(vp.config);
  // The store is a local object, so the platform must get its own store back before the test ends;
  // otherwise it would keep a pointer to a destroyed object.
  vp.platform().config = &store;
  const Result r = Call(261);
  vp.platform().config = &vp.config;
  EXPECT_EQ(r.rc, OPOS_E_FAILURE);
  // The failed counter write must also show in the control's result code, not only in the return
  // value of the call.
  EXPECT_EQ(ResultCode(), OPOS_E_FAILURE);
  EXPECT_EQ(r.text, u"Can't update SyncItemID: read-only store");
  EXPECT_EQ(FileLines(itemsPath).size(), 1u) << "the records themselves were read";
}

// ---- programming into free slots ------------------------------------------------------------

TEST_F(SyncTest, LinesWithoutANumberGoToFreeSlotsOfTheMirror) {
  // The mirror: slot 1 taken, slot 2 free (price 0), slot 3 taken.
  WriteLines(itemsPath, {"00001\tA\t1.00\t2\t0\t  \t0.000", "00002\tFree\t0.00\t2\t0\t  \t0.000",
                         "00003\tC\t3.00\t2\t0\t  \t0.000"});
  const std::string input = folder.File("new.txt");
  // Both "0" and "00000" mean that the line has no number yet. The empty line between them is
  // skipped and does not end the programming.
  WriteLines(input, {"0\tNew one\t4.50\t1\t2\tpc\t1.000", "", "00000\tNew two\t5.50\t1\t2\tpc\t1.000"});
  so->Config().Country = u"ME";  // seven-field lines are taken outside "BA"
  const Result r = Call(262, Wide("+" + input));
  ASSERT_EQ(r.rc, OPOS_SUCCESS) << Narrow(r.text);
  // The search starts in the mirror file: slot 2 has a line, but its price of 0.00 makes it free.
  // The second new item finds slots 1 to 3 taken and gets number 4, one past the end of the
  // mirror.
  EXPECT_EQ(model->State().items.at(2).name, "New one");
  EXPECT_EQ(model->State().items.at(4).name, "New two");
  EXPECT_EQ(FileLines(input), (std::vector<std::string>{"00002\tNew one\t4.50\t1\t2\tpc\t1.000"}))
      << "the input file holds the lines up to the first one not taken, with their numbers";
  const auto mirror = FileLines(itemsPath);
  ASSERT_EQ(mirror.size(), 4u);
  EXPECT_EQ(mirror[1], "00002\tNew one\t4.50\t1\t2\tpc\t1.000");
  EXPECT_EQ(mirror[3], "00004\tNew two\t5.50\t1\t2\tpc\t1.000");
  EXPECT_TRUE(EveryLineEndsWithCrLf(input));
  EXPECT_TRUE(EveryLineEndsWithCrLf(itemsPath));
}

TEST_F(SyncTest, AFullDatabaseStopsAtTheLineThatFindsNoSlot) {
  itemCount = 2;
  // The configured count is what limits the search for free slots. With 2, and slot 1 taken by the
  // mirror, there is room for one new item.
  ConfigDword(u"SyncItemCount", 2);
  WriteLines(itemsPath, {"00001\tA\t1.00\t2\t0\t  \t0.000\t0\t0\t0\t0\t0\t"});
  const std::string input = folder.File("new.txt");
  // The trailing tab adds an empty bar code, which makes 13 fields. The country is not changed
  // here, so shorter seven-field lines would be refused.
  const std::string rest = "\t1\t2\tpc\t1.000\t0\t0\t0\t0\t0\t";
  WriteLines(input, {"0\tX\t1.00" + rest, "0\tY\t2.00" + rest});
  const Result r = Call(262, Wide("+" + input));
  EXPECT_EQ(r.rc, OPOS_E_FAILURE);
  EXPECT_EQ(r.text, u"PLU database is full. Cannot add item line 2");
  EXPECT_EQ(model->State().items.at(2).name, "X") << "what was programmed before stays";
}

struct LineCase {
  const char* label;
  std::string line;
  std::u16string text;  // the failure text, or empty for success
  // The default of -1 means that the subgroup is not checked, which suits the cases that never
  // reach the device's item 2.
  int subgroup = -1;    // the subgroup item 2 gets on the device, where it is checked
};

class SyncLineTest : public SyncTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SyncLineTest, UpdateModeChecksEachLine) {
  WriteLines(itemsPath, {"00001\tA\t1.00\t2\t0\tkg\t1.000\t0\t0\t0\t0\t0\t123", GetParam().line});
  const Result r = Call(263);
  EXPECT_EQ(r.text, GetParam().text.empty() ? u"" : GetParam().text);
  if (GetParam().text.empty()) EXPECT_EQ(r.rc, OPOS_SUCCESS);
  else EXPECT_NE(r.rc, OPOS_SUCCESS) << "the device's refusal or the file error, as mapped";
  EXPECT_EQ(model->State().items.at(1).name, "A") << "line 1 is programmed in any case";
  if (GetParam().subgroup >= 0) {
    EXPECT_EQ(model->State().items.at(2).subgroup, GetParam().subgroup);
  }
}

// A field count other than 13 is refused with a message about the line, while a bad subgroup fails
// as a programming error. Only the low 16 bits of the subgroup count: 65541 is 65536 + 5 and is
// taken as 5, but 99999999 leaves 57599 and is refused just as 100 is.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncLineTest,
    ::testing::Values(LineCase{"empty_line_skipped", "", u""},
                      LineCase{"twelve_fields", "00002\tB\t1\t2\t0\tkg\t1\t0\t0\t0\t0\t0",
                               u"Invalid number of fields at line 2"},
                      LineCase{"seven_fields_on_ba", "00002\tB\t1\t2\t0\tkg\t1",
                               u"Invalid number of fields at line 2"},
                      LineCase{"subgroup_out_of_range", "00002\tB\t1\t2\t100\tkg\t1\t0\t0\t0\t0\t0\t",
                               u"Error programming PLU 2"},
                      LineCase{"subgroup_beyond_16_bits", "00002\tB\t1\t2\t99999999\tkg\t1\t0\t0\t0\t0\t0\t",
                               u"Error programming PLU 2"},
                      LineCase{"subgroup_negative", "00002\tB\t1\t2\t-1\tkg\t1\t0\t0\t0\t0\t0\t",
                               u"Error programming PLU 2"},
                      LineCase{"subgroup_low_16_bits", "00002\tB\t1\t2\t65541\tkg\t1\t0\t0\t0\t0\t0\t",
                               u"", 5},
                      LineCase{"subgroup_of_a_hundred_digits",
                               "00002\tB\t1\t2\t" + std::string(100, '9') + "\tkg\t1\t0\t0\t0\t0\t0\t",
                               u"Error programming PLU 2"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SyncTest, ABarCodeStartingWithASpaceIsZeroFilled) {
  WriteLines(itemsPath, {"00001\tA\t1.00\t2\t0\tkg\t1.000\t0\t0\t0\t0\t0\t  12345"});
  ASSERT_EQ(Call(263).rc, OPOS_SUCCESS);
  // Each leading space becomes a zero, so two spaces and 12345 give a code of seven digits.
  EXPECT_EQ(model->State().items.at(1).barcode, "0012345");
  // The quantity is kept in thousandths, so 1.000 in the file is 1000 on the device.
  EXPECT_EQ(model->State().items.at(1).stock, 1000) << "the quantity record";
}

TEST_F(SyncTest, UpdateModeWaitsForTheDaysItemSalesToBeReported) {
  // A single unreported sale is enough to hold back the update. The refusal comes before any item
  // is sent, so the device's items stay as they were.
  model->EditState([](sim::DeviceState& s) { s.dayItemSales = 1; });
  WriteLines(itemsPath, {"00001\tA\t1.00\t2\t0\tkg\t1.000\t0\t0\t0\t0\t0\t"});
  const Result r = Call(263);
  EXPECT_EQ(r.rc, OPOS_E_EXTENDED);
  EXPECT_EQ(SentCodes(), " ") << "only the status is read";
}

// ---- item list and clients ------------------------------------------------------------------

TEST_F(SyncTest, TheItemListPrintsEachPricedItemWithItsPriceAtTheRight) {
  DeviceItems({{1, {"Milk", 1250}}, {2, {"Nothing", 0}}});
  RefreshCounters();
  Result r = Call(269);
  ASSERT_EQ(r.rc, OPOS_SUCCESS) << Narrow(r.text);
  EXPECT_EQ(r.data, 261);
  size_t openings = 0;
  for (const testing::SentFrame& f : Sent()) {
    // Looks only at the frames with this command and checks below that exactly one was sent, so
    // the whole list is printed under one opening.
    if (f.command != 0x2E) continue;
    ++openings;
    EXPECT_EQ(std::count(f.data.begin(), f.data.end(), ';'), 1) << "operator and password only, no \";0\": " << f.data;
  }
  EXPECT_EQ(openings, 1u);
  const std::string paper = PrintedText();
  // The width is taken from the control's own property, so the expected padding follows the line
  // length of the printer model.
  const int32_t width = Number(PIDXFptr_MessageLength);
  const std::string price = "12,50";
  EXPECT_NE(paper.find("0001"), std::string::npos);
  EXPECT_NE(paper.find("Milk"), std::string::npos);
  EXPECT_NE(paper.find("380001"), std::string::npos);
  // The label takes 7 characters and the price 5, and spaces fill the rest so that the price ends
  // at the right edge. A width of 42 would need 30 spaces. The paper has a decimal comma, while
  // the files have a point.
  EXPECT_NE(paper.find("Cijena:" + std::string(static_cast<size_t>(width) - price.size() - 7, ' ') + price),
            std::string::npos)
      << paper;
  EXPECT_EQ(paper.find("Nothing"), std::string::npos) << "an item without a price is not listed";
  EXPECT_EQ(vp.progress.windows.at(0).caption, u"Printing item list");
  EXPECT_EQ(Slurp(itemsPath), "") << "the file is not written";
}

TEST_F(SyncTest, AddOrUpdateClientFindsTheClientByItsFirstField) {
  DeviceClients({{1, "ACME"}, {3, "Initech"}});
  ASSERT_EQ(Call(265).rc, OPOS_SUCCESS);
  // The text holds five fields separated by tabs and no number. The name Initech matches client 3,
  // so that record is updated, and its number comes back as the text.
  Result r = Call(271, u"Initech\tNew street\tTown\tID9\t");
  ASSERT_EQ(r.rc, OPOS_SUCCESS);
  EXPECT_EQ(r.text, u"3");
  EXPECT_EQ(model->State().clients.at(3).texts[1], "New street");
  EXPECT_EQ(Fields(FileLines(clientsPath)[2])[2], "New street" + std::string(8, ' ')) << "read back into its line";
  // No client is called Hooli, so it is added. Slots 1 and 3 are taken, which leaves 2 as the
  // first empty one.
  r = Call(271, u"Hooli\ta\tb\tc\td");
  ASSERT_EQ(r.rc, OPOS_SUCCESS);
  EXPECT_EQ(r.text, u"2") << "the first empty slot";
  r = Call(271, u"too\tfew");
  EXPECT_EQ(r.rc, OPOS_E_FAILURE);
  EXPECT_EQ(r.data, 2);
}

}  // namespace
}  // namespace fptr
