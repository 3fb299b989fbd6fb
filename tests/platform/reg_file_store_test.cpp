// The .reg configuration store: reading values of every kind, problems reported with their
// line numbers, reloading on change, and atomic writes of the user file.
#include "platform/posix/reg_file_store.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fptr {
namespace {

// Tests a configuration store that keeps values in .reg text files: a machine file it reads and a
// user file it also writes. The fixture points a store at both paths inside a temporary folder and
// collects the store's problem reports in a list. A typical test writes raw bytes to a file, asks
// the store for a value, then checks the answer, the reports, or the counters of reads, parses and
// byte comparisons. The write tests compare the resulting user file byte for byte and look at its
// inode, mode and folder. Later tests use threads and killed child processes to check that writers
// neither lose values nor leave a partial file.
const std::u16string kDev1 = u"SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\DEV1";
const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";
const std::string kKeyLine = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\DEV1]\n";

// Puts the FF FE mark first, then each unit low byte first: U+0416 becomes 16 04. Units are copied
// without checking pairs, so a lone surrogate reaches the file unchanged.
std::string Utf16LeWithBom(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

using testing::TempFolder;

// Rewrites the file in place, which keeps its inode, and in binary mode, so the line endings given
// are the ones stored. The folder must already exist; a failed open goes unreported here.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, so a missing file fails the caller's
// comparison instead of raising an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names come in the order the file system gives them, so a caller that expects several must sort
// first. A missing folder gives an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  return names;
}

class RegStoreTest : public ::testing::Test {
 protected:
  RegStoreTest()
      : store_(folder_.File("machine.reg"), folder_.File("user/opos/user.reg"),
               [this](const std::string& line) { reports_.push_back(line); }) {}

  void Machine(const std::string& bytes) { WriteFile(store_.machinePath(), bytes); }
  bool ReadMachine(const std::u16string& key, const std::u16string& name, ConfigValue* value) {
    return store_.Read(ConfigHive::kLocalMachine, key, name, value);
  }

  // The order of these members matters. The store's paths are built from the folder and its
  // callback appends to the reports, so both are declared first: they are constructed before the
  // store and destroyed after it.
  TempFolder folder_;
  std::vector<std::string> reports_;
  RegFileStore store_;
};

// ---- reading -------------------------------------------------------------------------------

struct ReadCase {
  const char* label;
  std::string file;
  std::u16string key;
  std::u16string name;
  // When false, the test stops after checking that nothing was found and nothing reported; the
  // remaining fields are then unused.
  bool found;
  ConfigType type;
  uint32_t dword;
  std::u16string text;
  // For text this counts UTF-16 units plus a terminating zero, two bytes each: COM3 gives (4 + 1)
  // * 2 = 10 and an empty string 2. A dword is 4, and hex data counts its bytes.
  uint32_t sizeBytes;
};

class RegStoreRead : public RegStoreTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(RegStoreRead, FindsValueWithTypeAndSize) {
  const ReadCase& c = GetParam();
  Machine(c.file);
  ConfigValue value;
  ASSERT_EQ(ReadMachine(c.key, c.name, &value), c.found);
  // The report is streamed only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(reports_.empty()) << reports_.front();
  if (!c.found) return;
  EXPECT_EQ(value.type, c.type);
  EXPECT_EQ(value.sizeBytes, c.sizeBytes);
  if (c.type == ConfigType::kDword) {
    EXPECT_EQ(value.dword, c.dword);
  }
  if (c.type == ConfigType::kString) {
    EXPECT_TRUE(value.text == c.text);
  }
}

// C++ escaping lies on top of the file's own. The Path line in the file reads "C:\\logs\\io
// \"x\".log" and decodes to 18 characters, hence 38 bytes. The Multi value ends its first line
// with a backslash and continues on the next.
const std::string kDev1Values = kHeader + kKeyLine +
                                "\"Port\"=\"COM3\"\n"
                                "\"BaudRate\"=dword:00002580\n"
                                "\"Path\"=\"C:\\\\logs\\\\io \\\"x\\\".log\"\n"
                                "\"Blob\"=hex:01,02,03\n"
                                "\"Multi\"=hex(7):41,00,00,00,\\\n"
                                "  00,00\n"
                                "@=\"default\"\n"
                                "\"Empty\"=\"\"\n"
                                "\"Short\"=dword:a\n";

// A hex value of n bytes, 25 to a line with continuation lines (as the registry editor writes it).
std::string LongHex(size_t n) {
  // The line breaks after the byte with i % 25 == 24, that is after the 25th, 50th and so on. The
  // last byte gets neither comma nor break: with n = 100000, i = 99999 would be due a break, but i
  // + 1 < n is false.
  std::string data = "\"Blob\"=hex:";
  for (size_t i = 0; i < n; ++i) {
    data += "a5";
    if (i + 1 < n) data += (i % 25 == 24) ? ",\\\n  " : ",";
  }
  return kHeader + kKeyLine + data + "\n";
}

// A string value longer than the blocks the file is read in.
const std::u16string kLongText(150000, u'w');

// Keys and value names match without regard to case, Cyrillic included. In
// "later_line_wins_across_sections" A is 1 under K, 5 under Other, then 2 under "software\k", so K
// yields 2: sections of the same key merge and the last line counts. A doubled or trailing
// backslash in a key line is accepted. The surrogate case has four units, a, D800 and the emoji's
// pair, so its size is (4 + 1) * 2 = 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegStoreRead,
    ::testing::Values(
        ReadCase{"string", kDev1Values, kDev1, u"Port", true, ConfigType::kString, 0, u"COM3", 10},
        ReadCase{"dword", kDev1Values, kDev1, u"BaudRate", true, ConfigType::kDword, 9600, u"", 4},
        ReadCase{"short_dword", kDev1Values, kDev1, u"Short", true, ConfigType::kDword, 10, u"", 4},
        ReadCase{"escapes", kDev1Values, kDev1, u"Path", true, ConfigType::kString, 0, u"C:\\logs\\io \"x\".log", 38},
        ReadCase{"empty_string", kDev1Values, kDev1, u"Empty", true, ConfigType::kString, 0, u"", 2},
        ReadCase{"binary_is_other", kDev1Values, kDev1, u"Blob", true, ConfigType::kOther, 0, u"", 3},
        ReadCase{"typed_hex_over_two_lines", kDev1Values, kDev1, u"Multi", true, ConfigType::kOther, 0, u"", 6},
        ReadCase{"default_value", kDev1Values, kDev1, u"", true, ConfigType::kString, 0, u"default", 16},
        ReadCase{"value_name_case", kDev1Values, kDev1, u"bAUDrATE", true, ConfigType::kDword, 9600, u"", 4},
        ReadCase{"key_case", kDev1Values, u"software\\oleforretail\\serviceopos\\fiscalprinter\\dev1", u"Port", true,
                 ConfigType::kString, 0, u"COM3", 10},
        ReadCase{"missing_value", kDev1Values, kDev1, u"Columns", false, ConfigType::kOther, 0, u"", 0},
        ReadCase{"missing_key", kDev1Values, kDev1 + u"X", u"Port", false, ConfigType::kOther, 0, u"", 0},
        ReadCase{"parent_key_has_no_values", kDev1Values, u"SOFTWARE\\OLEforRetail", u"Port", false,
                 ConfigType::kOther, 0, u"", 0},
        ReadCase{"regedit4_crlf", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n\"A\"=\"b\"\r\n",
                 u"SOFTWARE\\K", u"A", true, ConfigType::kString, 0, u"b", 4},
        ReadCase{"utf8_bom_and_cyrillic",
                 "\xEF\xBB\xBF" + kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\n\"T\"=\"\xD0\x96\xD0\xB0\"\n",
                 u"SOFTWARE\\K", u"T", true, ConfigType::kString, 0, u"\u0416\u0430", 6},
        ReadCase{"utf16le_bom",
                 Utf16LeWithBom(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n"
                                u"\"T\"=\"\u0416\"\r\n\"N\"=dword:00000007\r\n"),
                 u"SOFTWARE\\K", u"T", true, ConfigType::kString, 0, u"\u0416", 4},
        ReadCase{"cyrillic_name_case", kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\n\"\xD0\xB6\"=dword:1\n",
                 u"SOFTWARE\\K", u"\u0416", true, ConfigType::kDword, 1, u"", 4},
        ReadCase{"later_line_wins_across_sections",
                 kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\n\"A\"=dword:1\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n"
                           "\"A\"=dword:5\n[HKEY_LOCAL_MACHINE\\software\\k]\n\"a\"=dword:2\n",
                 u"SOFTWARE\\K", u"A", true, ConfigType::kDword, 2, u"", 4},
        ReadCase{"comments_blanks_and_doubled_backslash",
                 kHeader + "; comment\n\n  [HKEY_LOCAL_MACHINE\\SOFTWARE\\\\K\\]  \n  \"A\" = \"b\"  \n",
                 u"SOFTWARE\\K", u"A", true, ConfigType::kString, 0, u"b", 4},
        ReadCase{"no_final_newline", kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\n\"A\"=dword:ffffffff",
                 u"SOFTWARE\\K", u"A", true, ConfigType::kDword, 0xFFFFFFFFu, u"", 4},
        ReadCase{"long_hex_over_lines", LongHex(100000), kDev1, u"Blob", true, ConfigType::kOther, 0, u"", 100000},
        ReadCase{"long_text_across_read_blocks",
                 kHeader + kKeyLine + "\"Long\"=\"" + std::string(kLongText.begin(), kLongText.end()) + "\"\n",
                 kDev1, u"Long", true, ConfigType::kString, 0, kLongText, 300002},
        ReadCase{"utf16le_unpaired_surrogate_kept",
                 Utf16LeWithBom(u"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n\"T\"=\"a\xD800\U0001F600\"\r\n"),
                 u"SOFTWARE\\K", u"T", true, ConfigType::kString, 0, u"a\xD800\U0001F600", 10}),
    [](const auto& info) { return std::string(info.param.label); });

// The second read must add no report: a file that stays missing is one problem, not one per
// lookup. The user file is optional, so its absence gives no report at all.
TEST_F(RegStoreTest, MissingMachineFileIsReportedOnceAndReadsNothing) {
  ConfigValue value;
  EXPECT_FALSE(ReadMachine(kDev1, u"Port", &value));
  EXPECT_FALSE(ReadMachine(kDev1, u"Port", &value));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("machine.reg: cannot read"), std::string::npos) << reports_[0];
  EXPECT_FALSE(store_.Read(ConfigHive::kCurrentUser, kDev1, u"Port", &value));
  EXPECT_EQ(reports_.size(), 1u) << "a missing user file is normal";
}

// COM1 and COM2 have equal length, so size cannot reveal the first change. After the unlink the
// old values must go too: a store that kept answering from memory would return the last port.
TEST_F(RegStoreTest, ChangedFileIsReadAgain) {
  Machine(kHeader + kKeyLine + "\"Port\"=\"COM1\"\n");
  ConfigValue value;
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  EXPECT_TRUE(value.text == u"COM1");
  Machine(kHeader + kKeyLine + "\"Port\"=\"COM2\"\n");  // same size, same moment
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  EXPECT_TRUE(value.text == u"COM2");
  Machine(kHeader + kKeyLine + "\"Port\"=\"/dev/ttyUSB0\"\n");
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  EXPECT_TRUE(value.text == u"/dev/ttyUSB0");
  ::unlink(store_.machinePath().c_str());
  EXPECT_FALSE(ReadMachine(kDev1, u"Port", &value));
}

// Trusting the file's state alone: an unchanged file is neither parsed nor read again.
TEST_F(RegStoreTest, UnchangedFileIsNotReadAgain) {
  // With a window of zero no file counts as recent, so the byte comparison is out of play and the
  // counters show what the file's state alone decides.
  store_.SetRecentChangeWindowNs(0);
  Machine(kHeader + kKeyLine + "\"Port\"=\"COM1\"\n");
  ConfigValue value;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
    EXPECT_TRUE(value.text == u"COM1");
  }
  // Counts looks at the file, not parses: five lookups make five reads, yet the text is parsed
  // once.
  EXPECT_EQ(store_.machineCounts().reads, 5u);
  EXPECT_EQ(store_.machineCounts().parses, 1u);
  EXPECT_EQ(store_.machineCounts().compares, 0u);
}

// A file changed lately may change again within one tick of a coarse file-system clock: its
// bytes are compared on each look until it is older than the window, then trusted.
TEST_F(RegStoreTest, RecentlyChangedFileHasItsBytesComparedUntilItIsOlder) {
  store_.SetRecentChangeWindowNs(int64_t{3600} * 1'000'000'000);  // the file stays recent
  Machine(kHeader + kKeyLine + "\"Port\"=\"COM1\"\n");
  ConfigValue value;
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  // The first lookup parses and has nothing to compare with; the second finds the file still
  // recent and compares its bytes. They are equal, so the parse count stays at 1.
  EXPECT_EQ(store_.machineCounts().compares, 1u);
  EXPECT_EQ(store_.machineCounts().parses, 1u);
  store_.SetRecentChangeWindowNs(0);  // as if the window had passed
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  // The last look was made while the file still counted as recent, so one more comparison is
  // needed to settle it. The lookup after that relies on the file's state, which leaves the total
  // at 2.
  EXPECT_EQ(store_.machineCounts().compares, 2u) << "compared once more, then trusted";
  EXPECT_EQ(store_.machineCounts().parses, 1u);
}

// Changes that keep the file's size within the same second, seen by the file's state alone.
struct ChangeCase {
  const char* label;
  bool replace;            // a new file renamed over the old (a new inode), else written in place
  long nanosecondsLater;   // the new modification time: the old one's second and nanoseconds + this
};
// With the modification time put back as it was, only the status-change time, which the
// kernel sets on every write, tells the in-place change.

class RegStoreChange : public RegStoreTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(RegStoreChange, SameSizeChangeInTheSameSecondIsSeen) {
  const ChangeCase& c = GetParam();
  store_.SetRecentChangeWindowNs(0);
  Machine(kHeader + kKeyLine + "\"Port\"=\"COM1\"\n");
  ConfigValue value;
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  struct stat before{};
  ASSERT_EQ(::stat(store_.machinePath().c_str(), &before), 0);
  const std::string path = c.replace ? folder_.File("new.reg") : store_.machinePath();
  WriteFile(path, kHeader + kKeyLine + "\"Port\"=\"COM2\"\n");
  // utimensat takes the access time first and the modification time second. Both start from the
  // old file's values, and only the second is moved.
  timespec times[2] = {before.st_atim, before.st_mtim};
  // The remainder keeps the nanoseconds in range and the second unchanged: 999999999 + 1 becomes 0
  // rather than carrying over, which would make the change easier to see than the test intends.
  times[1].tv_nsec = (times[1].tv_nsec + c.nanosecondsLater) % 1000000000;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // The times are set before the rename because a rename keeps the file's modification time. The
  // replacement then has the old size and modification time but another inode.
  if (c.replace) {
    ASSERT_EQ(::rename(path.c_str(), store_.machinePath().c_str()), 0);
  }
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  EXPECT_TRUE(value.text == u"COM2");
  EXPECT_EQ(store_.machineCounts().parses, 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegStoreChange,
                         ::testing::Values(ChangeCase{"in_place_one_nanosecond_later", false, 1},
                                           ChangeCase{"in_place_same_modification_time", false, 0},
                                           ChangeCase{"renamed_over_with_the_old_times", true, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

// The parsed values take at most twice the memory of the file's text, even with the shortest
// lines, where the bookkeeping of each value weighs most.
TEST_F(RegStoreTest, ParsedValuesTakeAtMostTwiceTheFile) {
  // Writes 20000 short lines, the worst ratio of bookkeeping to text. The value of V19999 is 19999
  // % 97 = 17, since 97 * 206 = 19982.
  std::string file = kHeader + kKeyLine;
  for (int i = 0; i < 20000; ++i) file += "\"V" + std::to_string(i) + "\"=\"" + std::to_string(i % 97) + "\"\n";
  Machine(file);
  ConfigValue value;
  ASSERT_TRUE(ReadMachine(kDev1, u"V19999", &value));
  EXPECT_TRUE(value.text == u"17");
  EXPECT_LE(store_.machineTableBytes(), 2 * file.size());
}

// A batch fixes the machine file as first read, while the store's own writes to the user file stay
// visible. Batches are counted, so the inner End changes nothing and the file is looked at afresh
// only after the outer one.
TEST_F(RegStoreTest, ReadBatchReadsEachFileOnceAndSeesItsOwnWrites) {
  Machine(kHeader + kKeyLine + "\"Port\"=\"COM1\"\n\"Columns\"=dword:14\n");
  ConfigValue value;
  store_.BeginReadBatch();
  store_.BeginReadBatch();  // batches nest
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
    ASSERT_TRUE(ReadMachine(kDev1, u"Columns", &value));
    // A missing value is also answered from the batch's single reading and does not send the store
    // back to the file.
    EXPECT_FALSE(ReadMachine(kDev1, u"Missing", &value));
  }
  Machine(kHeader + kKeyLine + "\"Port\"=\"COM2\"\n");
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  EXPECT_TRUE(value.text == u"COM1") << "the batch answers from its one reading";
  ASSERT_TRUE(store_.WriteUserDword(kDev1, u"SyncItemID", 7));
  ASSERT_TRUE(store_.Read(ConfigHive::kCurrentUser, kDev1, u"SyncItemID", &value));
  EXPECT_EQ(value.dword, 7u) << "a write inside the batch is seen at once";
  ASSERT_TRUE(store_.WriteUserDword(kDev1, u"SyncItemID", 8));
  ASSERT_TRUE(store_.Read(ConfigHive::kCurrentUser, kDev1, u"SyncItemID", &value));
  EXPECT_EQ(value.dword, 8u);
  store_.EndReadBatch();
  EXPECT_EQ(store_.machineCounts().reads, 1u);
  EXPECT_EQ(store_.machineCounts().parses, 1u);
  // One reading after each of the two writes. A write makes the earlier reading of the user file
  // stale even inside a batch; otherwise the second lookup would still give 7.
  EXPECT_EQ(store_.userCounts().reads, 2u);

  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  EXPECT_TRUE(value.text == u"COM1") << "still inside the outer batch";
  store_.EndReadBatch();
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  EXPECT_TRUE(value.text == u"COM2");
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  // One read for the whole batch and one for each of the two lookups after it. The first of those
  // finds COM2 and parses, the second finds no change, so parses stop at 2.
  EXPECT_EQ(store_.machineCounts().reads, 3u) << "outside a batch every read looks at the file";
  EXPECT_EQ(store_.machineCounts().parses, 2u) << "and parses only what changed";
}

// ---- problems --------------------------------------------------------------------------------

struct ProblemCase {
  const char* label;
  std::string body;                 // after the header and key line (which are lines 1 to 3)
  // The header, a blank line and the key line come first, so the first line of the body is number
  // 4.
  std::vector<size_t> lines;        // lines reported, in order
  const char* words;                // part of the first report
};

class RegStoreProblems : public RegStoreTest, public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(RegStoreProblems, ReportsFileAndLineSkipsOnlyThatLine) {
  const ProblemCase& c = GetParam();
  // A valid section follows the bad body. Finding Good there, 2a hex = 42, shows that the parser
  // recovered and did not drop the rest of the file.
  Machine(kHeader + kKeyLine + c.body + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\After]\n\"Good\"=dword:2a\n");
  ConfigValue value;
  // The rest of the file is still read.
  ASSERT_TRUE(ReadMachine(u"SOFTWARE\\After", u"Good", &value));
  EXPECT_EQ(value.dword, 42u);
  ASSERT_EQ(reports_.size(), c.lines.size());
  for (size_t i = 0; i < c.lines.size(); ++i) {
    std::string where = store_.machinePath() + ":" + std::to_string(c.lines[i]) + ": ";
    // rfind with position 0 can match only at the start, so this checks that the report begins
    // with the path and line number.
    EXPECT_EQ(reports_[i].rfind(where, 0), 0u) << reports_[i];
    EXPECT_NE(reports_[i].find("skipped"), std::string::npos) << reports_[i];
  }
  EXPECT_NE(reports_[0].find(c.words), std::string::npos) << reports_[0];
  // Reported once per load, not once per read.
  ReadMachine(kDev1, u"Port", &value);
  // Port is looked up in a file already parsed, so the parser must not run again and repeat its
  // reports.
  EXPECT_EQ(reports_.size(), c.lines.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegStoreProblems,
    ::testing::Values(
        ProblemCase{"unknown_escape", "\"Ok\"=\"1\"\n\"P\"=\"C:\\temp\"\n", {5}, "escape"},
        ProblemCase{"no_closing_quote", "\"P\"=\"abc\n", {4}, "closing quote"},
        ProblemCase{"text_after_string", "\"P\"=\"abc\" x\n", {4}, "after the closing quote"},
        ProblemCase{"dword_nine_digits", "\"N\"=dword:000000001\n", {4}, "dword"},
        ProblemCase{"dword_not_hex", "\"N\"=dword:12g4\n", {4}, "dword"},
        ProblemCase{"bad_hex_byte", "\"B\"=hex:01,2x3\n", {4}, "hex"},
        ProblemCase{"unknown_data", "\"N\"=1234\n", {4}, "unknown value data"},
        ProblemCase{"value_deletion", "\"N\"=-\n", {4}, "deletions"},
        ProblemCase{"no_equals", "\"N\" \"x\"\n", {4}, "'='"},
        ProblemCase{"garbage", "Port=COM1\n", {4}, "expected a [KEY] line"},
        ProblemCase{"bad_utf8", "\"N\"=\"\xC3\x28\"\n", {4}, "UTF-8"},
        ProblemCase{"unknown_hive_skips_its_values", "[HKEY_USERS\\X]\n\"A\"=\"1\"\n\"B\"=\"2\"\n", {4}, "hive"},
        ProblemCase{"key_without_bracket", "[HKEY_LOCAL_MACHINE\\X\n\"A\"=\"1\"\n", {4}, "']'"},
        ProblemCase{"key_deletion", "[-HKEY_LOCAL_MACHINE\\X]\n", {4}, "deletions"},
        ProblemCase{"user_key_in_machine_file", "[HKEY_CURRENT_USER\\X]\n\"A\"=\"1\"\n", {4}, "HKEY_CURRENT_USER"},
        ProblemCase{"hex_continues_into_a_value", "\"B\"=hex:01,\\\n\"C\"=dword:1\n\"D\"=zz\n", {4, 6}, "not hex data"},
        ProblemCase{"several", "\"A\"=\"1\n\"B\"=dword:1\n\"C\"=zz\n", {4, 6}, "closing quote"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegStoreTest, MissingHeaderIsReportedAndTheRestIsRead) {
  Machine(kKeyLine + "\"Port\"=\"COM2\"\n");
  ConfigValue value;
  ASSERT_TRUE(ReadMachine(kDev1, u"Port", &value));
  EXPECT_TRUE(value.text == u"COM2");
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find(":1: the first line must be"), std::string::npos) << reports_[0];
}

TEST_F(RegStoreTest, ValueBeforeAnyKeyIsReported) {
  Machine(kHeader + "\"Port\"=\"COM2\"\n" + kKeyLine);
  ConfigValue value;
  EXPECT_FALSE(ReadMachine(kDev1, u"Port", &value));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find(":3: value outside a [KEY] section"), std::string::npos) << reports_[0];
}

TEST_F(RegStoreTest, HexContinuationPastEndOfFileIsReported) {
  Machine(kHeader + kKeyLine + "\"B\"=hex:01,\\");
  ConfigValue value;
  EXPECT_FALSE(ReadMachine(kDev1, u"B", &value));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find(":4: hex value continues past the end"), std::string::npos) << reports_[0];
}

TEST_F(RegStoreTest, BrokenHexContinuationDoesNotSwallowTheNextValue) {
  Machine(kHeader + kKeyLine + "\"B\"=hex:01,\\\n\"C\"=dword:7\n");
  ConfigValue value;
  ASSERT_TRUE(ReadMachine(kDev1, u"C", &value));
  EXPECT_EQ(value.dword, 7u);
  EXPECT_FALSE(ReadMachine(kDev1, u"B", &value));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find(":4: hex value continues into a line that is not hex data"), std::string::npos);
}

TEST_F(RegStoreTest, BigEndianFileIsReportedAndSkipped) {
  // FE FF at the start marks UTF-16 with the high byte first. The store does not decode that form,
  // so it reports the file once and finds no values in it.
  Machine("\xFE\xFF\x00R");
  ConfigValue value;
  EXPECT_FALSE(ReadMachine(kDev1, u"Port", &value));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("big endian"), std::string::npos);
}

// ---- writing the user file -------------------------------------------------------------------

const std::u16string kUserKey = u"SOFTWARE\\Quelta\\OPOS\\FiscalPrinter\\DEV1";

// The folders user and opos do not exist yet, so the write has to create them. 17 is stored as
// eight hex digits, 00000011, and read back under a name in other letter case.
TEST_F(RegStoreTest, FirstWriteCreatesFolderAndFile) {
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"SyncItemID", 17));
  EXPECT_EQ(ReadFile(store_.userPath()),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Quelta\\OPOS\\FiscalPrinter\\DEV1]\n"
            "\"SyncItemID\"=dword:00000011\n");
  ConfigValue value;
  ASSERT_TRUE(store_.Read(ConfigHive::kCurrentUser, kUserKey, u"syncitemid", &value));
  EXPECT_EQ(value.type, ConfigType::kDword);
  EXPECT_EQ(value.dword, 17u);
  EXPECT_FALSE(ReadMachine(kUserKey, u"SyncItemID", &value)) << "the machine file is another hive";
  EXPECT_TRUE(reports_.size() <= 1u);  // at most the missing machine file
}

TEST_F(RegStoreTest, RewriteChangesOnlyTheValueLineAndReplacesTheFile) {
  // This first write is here to create the folder; WriteFile then replaces the content with the
  // text under test. Several tests below begin the same way.
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"Other", 1));
  const std::string before =
      "; kept as written\r\n"
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Quelta\\OPOS\\FiscalPrinter\\DEV1]\r\n"
      "\"SYNCITEMID\"=dword:00000001\r\n"
      "\"Keep\"=\"x\"\r\n"
      "garbage that is kept\r\n";
  WriteFile(store_.userPath(), before);
  ::chmod(store_.userPath().c_str(), 0640);
  struct stat old{};
  ::stat(store_.userPath().c_str(), &old);

  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"SyncItemID", 0xFFFF));
  std::string after = before;
  // The 14 characters are "dword:" plus eight digits, and 0xFFFF becomes 0000ffff. The name stays
  // SYNCITEMID as the file spells it, and CRLF endings, the comment and the unreadable line stay
  // as they were.
  after.replace(after.find("dword:00000001"), 14, "dword:0000ffff");
  EXPECT_EQ(ReadFile(store_.userPath()), after);
  struct stat now{};
  ::stat(store_.userPath().c_str(), &now);
  EXPECT_NE(now.st_ino, old.st_ino) << "written through a new file renamed over the old";
  // A new file would get its mode from the process defaults, so the old mode has to be carried
  // over to it before or after the rename.
  EXPECT_EQ(now.st_mode & 0777, 0640u);
  EXPECT_EQ(FolderEntries(folder_.File("user/opos")), std::vector<std::string>{"user.reg"});
}

// C joins the section of its key, after A and before the blank line, though another section was
// added in between. A key not yet in the file gets a new section at the end, set off by a blank
// line.
TEST_F(RegStoreTest, NewValueGoesIntoItsKeyAndNewKeyAtTheEnd) {
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"A", 1));
  ASSERT_TRUE(store_.WriteUserDword(u"SOFTWARE\\Other", u"B", 2));
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"C", 3));
  EXPECT_EQ(ReadFile(store_.userPath()),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Quelta\\OPOS\\FiscalPrinter\\DEV1]\n"
            "\"A\"=dword:00000001\n"
            "\"C\"=dword:00000003\n"
            "\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n"
            "\"B\"=dword:00000002\n");
}

// N is given twice and the later line is the one a read returns, so that one must change; editing
// the first would have no effect. Its two physical lines shrink to one, and the earlier N and the
// Z line stay as they are.
TEST_F(RegStoreTest, ReplacesTheValueInForceEvenWhenWrittenAsHexOverLines) {
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"X", 1));
  WriteFile(store_.userPath(),
            kHeader + "[HKEY_CURRENT_USER\\SOFTWARE\\Quelta\\OPOS\\FiscalPrinter\\DEV1]\n\"N\"=dword:1\n"
                      "\"N\"=hex(4):01,\\\n  00,00,00\n\"Z\"=dword:9\n");
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"n", 5));
  EXPECT_EQ(ReadFile(store_.userPath()),
            kHeader + "[HKEY_CURRENT_USER\\SOFTWARE\\Quelta\\OPOS\\FiscalPrinter\\DEV1]\n\"N\"=dword:1\n"
                      "\"N\"=dword:00000005\n\"Z\"=dword:9\n");
}

// The added line takes over the file's encoding and its CRLF endings. Plain bytes appended to a
// UTF-16 file would make it unreadable.
TEST_F(RegStoreTest, Utf16UserFileStaysUtf16) {
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"X", 1));
  WriteFile(store_.userPath(), Utf16LeWithBom(u"Windows Registry Editor Version 5.00\r\n\r\n"
                                              u"[HKEY_CURRENT_USER\\SOFTWARE\\Quelta\\OPOS\\FiscalPrinter\\DEV1]\r\n"
                                              u"\"Name\"=\"\u0416\"\r\n"));
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"SyncItemID", 2));
  EXPECT_EQ(ReadFile(store_.userPath()),
            Utf16LeWithBom(u"Windows Registry Editor Version 5.00\r\n\r\n"
                           u"[HKEY_CURRENT_USER\\SOFTWARE\\Quelta\\OPOS\\FiscalPrinter\\DEV1]\r\n"
                           u"\"Name\"=\"\u0416\"\r\n\"SyncItemID\"=dword:00000002\r\n"));
}

TEST_F(RegStoreTest, InvalidBytesOfOtherLinesSurviveARewrite) {
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"X", 1));
  const std::string odd = "\"Legacy\"=\"\xC0\xE0\"\n";  // a text in a single-byte code page
  WriteFile(store_.userPath(), kHeader + odd);
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"X", 2));
  // Compares only the part up to the odd line. The replaced file has no section for the key, so
  // the write adds one after it, and C0 E0, which is not valid UTF-8, must come through untouched.
  EXPECT_EQ(ReadFile(store_.userPath()).substr(0, kHeader.size() + odd.size()), kHeader + odd);
}

// The store cannot tell what such a file holds, so the write fails and the bytes stay. Starting a
// fresh file instead would destroy the user's settings.
TEST_F(RegStoreTest, UndecodableUserFileIsNotReplaced) {
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"X", 1));
  WriteFile(store_.userPath(), "\xFE\xFF\x00R");
  EXPECT_FALSE(store_.WriteUserDword(kUserKey, u"X", 2));
  EXPECT_EQ(ReadFile(store_.userPath()), "\xFE\xFF\x00R");
}

// The first two names carry line breaks that would start lines of their own in the file, such as a
// forged section or value. The third holds a zero character, and its length of 3 is passed because
// the literal would otherwise end at that zero. No file may be created by a refused write.
TEST_F(RegStoreTest, RefusesNamesThatWouldBreakTheFile) {
  EXPECT_FALSE(store_.WriteUserDword(u"SOFTWARE\\X]\n[HKEY_CURRENT_USER\\Y", u"A", 1));
  EXPECT_FALSE(store_.WriteUserDword(kUserKey, u"A\"=dword:1\r\n\"B", 1));
  EXPECT_FALSE(store_.WriteUserDword(kUserKey, std::u16string(u"A\0B", 3), 1));
  EXPECT_EQ(::access(store_.userPath().c_str(), F_OK), -1);
}

// A quote or backslash can be escaped, so such names are accepted. The name a"b\c is stored as
// a\"b\\c and found again without regard to case.
TEST_F(RegStoreTest, QuotesAndBackslashesInNamesAreEscaped) {
  ASSERT_TRUE(store_.WriteUserDword(u"SOFTWARE\\K", u"a\"b\\c", 7));
  EXPECT_NE(ReadFile(store_.userPath()).find("\"a\\\"b\\\\c\"=dword:00000007"), std::string::npos);
  ConfigValue value;
  ASSERT_TRUE(store_.Read(ConfigHive::kCurrentUser, u"SOFTWARE\\K", u"A\"B\\C", &value));
  EXPECT_EQ(value.dword, 7u);
}

// Renaming a new file over the link itself would replace the link and leave real.reg with the old
// value. The write must resolve the link first and replace the file it points to.
TEST_F(RegStoreTest, WritesThroughASymbolicLink) {
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"X", 1));
  std::string real = folder_.File("real.reg");
  ::rename(store_.userPath().c_str(), real.c_str());
  ASSERT_EQ(::symlink(real.c_str(), store_.userPath().c_str()), 0);
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"X", 2));
  struct stat st{};
  ASSERT_EQ(::lstat(store_.userPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(ReadFile(real).find("dword:00000002"), std::string::npos);
}

// Every write rewrites the whole file from what it read before. Without mutual exclusion, A could
// read, B could replace the file, and A's rename would then drop B's value. All 80 values must be
// there at the end.
TEST_F(RegStoreTest, ConcurrentWritersLoseNoValue) {
  // Two stores on the same user file stand for two processes; each writes its own values.
  RegFileStore other(store_.machinePath(), store_.userPath(), [](const std::string&) {});
  constexpr int kValues = 40;
  auto writer = [](RegFileStore* store, const char16_t* prefix) {
    for (int i = 0; i < kValues; ++i) {
      std::u16string name = prefix;
      for (char c : std::to_string(i)) name.push_back(static_cast<char16_t>(c));
      EXPECT_TRUE(store->WriteUserDword(kUserKey, name, static_cast<uint32_t>(i)));
    }
  };
  std::thread a(writer, &store_, u"A");
  std::thread b(writer, &other, u"B");
  a.join();
  b.join();
  for (const char16_t* prefix : {u"A", u"B"}) {
    for (int i = 0; i < kValues; ++i) {
      std::u16string name = prefix;
      for (char c : std::to_string(i)) name.push_back(static_cast<char16_t>(c));
      ConfigValue value;
      ASSERT_TRUE(store_.Read(ConfigHive::kCurrentUser, kUserKey, name, &value)) << i;
      EXPECT_EQ(value.dword, static_cast<uint32_t>(i));
    }
  }
}

// A writer killed between creating its temporary file and renaming it leaves the file behind;
// the next write removes it once its process is gone, and leaves every other file alone.
TEST_F(RegStoreTest, NextWriteRemovesTheTemporaryFilesOfDeadWriters) {
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"SyncItemID", 1));
  const pid_t dead = ::fork();
  // The child leaves through _exit, so it runs no test code or exit handlers inherited from the
  // parent.
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  // Waiting also removes the child's process entry. Until then the number would still name an
  // existing process, and its temporary file would rightly be left alone.
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string folder = folder_.File("user/opos");
  const std::string deadFile = ".user.reg.tmp." + std::to_string(dead) + ".0";
  const std::vector<std::string> kept = {
      ".user.reg.tmp." + std::to_string(::getpid()) + ".5",  // this process: still running
      ".user.reg.tmp.1.0",                                   // a process that exists
      ".user.reg.tmp." + std::to_string(dead) + ".x",        // not the writer's name form
      ".other.reg.tmp." + std::to_string(dead) + ".0",       // another file's
  };
  // The name carries the writer's process number and a counter, which lets a later writer work out
  // who left it.
  WriteFile(folder + "/" + deadFile, "half a fi");
  for (const std::string& name : kept) WriteFile(folder + "/" + name, "");

  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"SyncItemID", 2));
  std::vector<std::string> entries = FolderEntries(folder);
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> expected = kept;
  expected.push_back("user.reg");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);
}

// The user file as the writer below leaves it after writing value v.
std::string UserFileWith(const std::string& pad, uint32_t v) {
  // Eight digits and the terminating zero.
  char dword[9];
  std::snprintf(dword, sizeof dword, "%08x", v);
  return kHeader + "[HKEY_CURRENT_USER\\SOFTWARE\\Quelta\\OPOS\\FiscalPrinter\\DEV1]\n\"Pad\"=\"" + pad +
         "\"\n\"SyncItemID\"=dword:" + dword + "\n";
}

// A writer process killed at random moments while it rewrites the user file: the file is
// always one of the versions written, whole, and the next writer clears what the dead left.
TEST_F(RegStoreTest, WriterKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
  const std::string pad(200000, 'p');  // a file large enough for a kill to land mid-write
  ::mkdir(folder_.File("user").c_str(), 0700);
  ::mkdir(folder_.File("user/opos").c_str(), 0700);
  // Version 0 is written by the test itself, so a child killed before its first rename still
  // leaves a complete file to check.
  WriteFile(store_.userPath(), UserFileWith(pad, 0));
  const std::string folder = folder_.File("user/opos");
  // A fixed seed repeats the same series of delays, though the moment a kill lands still depends
  // on scheduling.
  std::srand(12345);
  uint32_t lastSeen = 0;
  size_t leftovers = 0;
  for (int round = 0; round < 60; ++round) {
    const pid_t writer = ::fork();
    if (writer == 0) {
      RegFileStore own(store_.machinePath(), store_.userPath(), [](const std::string&) {});
      // Runs until the process is killed and never returns to the test. The values rise from
      // lastSeen + 1, so the number found in the file tells which version survived.
      for (uint32_t v = lastSeen + 1;; ++v) own.WriteUserDword(kUserKey, u"SyncItemID", v);
    }
    ASSERT_GT(writer, 0);
    ::usleep(static_cast<useconds_t>(1000 + std::rand() % 20000));
    ::kill(writer, SIGKILL);
    // The child must be gone before the file is read, or it might still replace it, and before the
    // next writer judges whether its temporary files are abandoned.
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);

    const std::string bytes = ReadFile(store_.userPath());
    // SyncItemID is on the last line, so the last "dword:" is its data. Skipping those 6
    // characters leaves 8 hex digits.
    const size_t at = bytes.rfind("dword:");
    ASSERT_NE(at, std::string::npos) << "round " << round;
    const uint32_t v = static_cast<uint32_t>(std::stoul(bytes.substr(at + 6, 8), nullptr, 16));
    // Rebuilds the complete file for the number found and compares all of it, so a cut or mixed
    // file fails even when its number can be read.
    ASSERT_EQ(bytes, UserFileWith(pad, v)) << "round " << round;
    // Equal is allowed: the writer may be killed before it finishes its first version. A smaller
    // number would mean that a finished write had been undone.
    ASSERT_GE(v, lastSeen) << "round " << round;
    lastSeen = v;
    // Everything except user.reg itself is counted. The sum runs over rounds, so a leftover that
    // survives another round is counted again.
    leftovers += FolderEntries(folder).size() - 1;
  }
  ASSERT_TRUE(store_.WriteUserDword(kUserKey, u"SyncItemID", lastSeen + 1));
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"user.reg"}) << leftovers << " left by the dead";
  // Recorded for information, not checked: how many kills land between creating and renaming
  // varies from run to run.
  RecordProperty("temporary_files_left_by_kills", static_cast<int>(leftovers));
}

// ---- default paths ---------------------------------------------------------------------------

class ScopedEnv {
 public:
  // A null value removes the variable for the scope. The name is kept as a pointer, so it must
  // outlive the object, as the literals used here do.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copies the old value before the variable is changed, since the pointer from getenv may not
    // stay valid after setenv. The flag tells a variable that was set to an empty string from one
    // that was not set.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) ::setenv(name_, old_.c_str(), 1); else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// The FPTR variables name the files directly. Without them the user file lies under
// XDG_CONFIG_HOME, or under .config in HOME when that is unset.
TEST(RegFilePathsTest, EnvironmentNamesTheFiles) {
  ScopedEnv home("HOME", "/home/cashier");
  {
    ScopedEnv machine("FPTR_REGISTRY", nullptr);
    ScopedEnv user("FPTR_USER_REGISTRY", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    RegFilePaths paths = DefaultRegFilePaths();
    EXPECT_EQ(paths.machine, "/etc/opos/registry.reg");
    EXPECT_EQ(paths.user, "/home/cashier/.config/opos/user.reg");
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/srv/cfg");
    EXPECT_EQ(DefaultRegFilePaths().user, "/srv/cfg/opos/user.reg");
  }
  {
    // A relative path would depend on the current folder of the process, so it is treated as if
    // the variable were unset.
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(DefaultRegFilePaths().user, "/home/cashier/.config/opos/user.reg");
  }
  {
    ScopedEnv machine("FPTR_REGISTRY", "/opt/pos/machine.reg");
    ScopedEnv user("FPTR_USER_REGISTRY", "/opt/pos/user.reg");
    RegFilePaths paths = DefaultRegFilePaths();
    EXPECT_EQ(paths.machine, "/opt/pos/machine.reg");
    EXPECT_EQ(paths.user, "/opt/pos/user.reg");
  }
}

}  // namespace
}  // namespace fptr
