#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"
#include "support/temp_path.h"

#include "command_case.h"
#include "device/command_codes.h"
#include "device/programming_commands.h"
#include "device/report_commands.h"

namespace fptr {
namespace {

using test::BuildCase;

std::string Sp(size_t n) { return std::string(n, ' '); }
// Fills up with spaces on the right and never cuts. The size comparison is needed because both
// sizes are unsigned: subtracting a longer length would wrap to a huge count instead of giving
// zero.
std::string Pad(const std::string& s, size_t n) { return s + Sp(n > s.size() ? n - s.size() : 0); }

// Block numbers take four digits, so 9999 is the last one accepted. Years may be 0 to 99, or four
// digits that are reduced to two: 2024 gives "24", while 1999 and 100 are refused. The day is not
// range checked: day 100 prints as three digits, which would make "1000324;310324", 14 characters,
// and the data is cut at 13. A memory key fills exactly six characters, padded or cut, and an
// empty key is refused.
const BuildCase kReportCases[] = {
    {"X report", [](CommandData* d) { return BuildDailyReport(false, d); }, 0, "X"},
    {"Z report", [](CommandData* d) { return BuildDailyReport(true, d); }, 0, "Z"},
    {"operator report", [](CommandData* d) { return BuildOperatorReport(d); }, 0, "Z;0"},
    {"blocks 1 to 25", [](CommandData* d) { return BuildReportByBlocks(1, 25, d); }, 0, "0001;0025"},
    {"blocks 0 to 9999", [](CommandData* d) { return BuildReportByBlocks(0, 9999, d); }, 0, "0000;9999"},
    {"blocks first 10000 refused", [](CommandData* d) { return BuildReportByBlocks(10000, 1, d); }, 257, ""},
    {"blocks last 10000 refused", [](CommandData* d) { return BuildReportByBlocks(1, 10000, d); }, 257, ""},
    {"dates March 2024", [](CommandData* d) { return BuildReportByDates(1, 3, 24, 31, 3, 24, d); }, 0, "010324;310324"},
    {"dates year 0 and 99", [](CommandData* d) { return BuildReportByDates(1, 1, 0, 31, 12, 99, d); }, 0, "010100;311299"},
    {"dates four-digit year read as two digits", [](CommandData* d) { return BuildReportByDates(1, 3, 2024, 31, 3, 2025, d); },
     0, "010324;310325"},
    {"dates year 1999 refused", [](CommandData* d) { return BuildReportByDates(1, 3, 1999, 31, 3, 24, d); }, 257, ""},
    {"dates year 100 refused", [](CommandData* d) { return BuildReportByDates(1, 3, 24, 31, 3, 100, d); }, 257, ""},
    {"dates data is 13 bytes", [](CommandData* d) { return BuildReportByDates(100, 3, 24, 31, 3, 24, d); }, 0, "1000324;31032"},
    {"journal parameters unchanged", [](CommandData* d) { return BuildJournalTransfer("J;0001;0002", d); }, 0, "J;0001;0002"},
    {"memory dump", [](CommandData* d) { return BuildMemoryDump('F', kDefaultMemoryReadKey, d); }, 0,
     std::string("F;") + kDefaultMemoryReadKey},
    {"memory dump short key padded", [](CommandData* d) { return BuildMemoryDump('A', "AB", d); }, 0, "A;AB    "},
    {"memory dump long key cut to 6", [](CommandData* d) { return BuildMemoryDump('O', "ABCDEFGH", d); }, 0, "O;ABCDEF"},
    {"memory dump without key refused", [](CommandData* d) { return BuildMemoryDump('P', "", d); }, 257, ""},
};
FPTR_BUILD_CASE_TEST(ReportData)
FPTR_BUILD_CASES(ReportData, kReportCases);

// The mask has one character per data byte, 's' for secret and '.' for the rest. "F;KEY123" is 8
// bytes: two open ones for the memory letter and the separator, then the six of the key.
TEST(ReportData, DatesCodeAndSecretKey) {
  EXPECT_EQ(ReportByDatesCode(true), cmd::kPeriodicReportByDates);
  EXPECT_EQ(ReportByDatesCode(false), cmd::kReportByDates);
  CommandData d;
  ASSERT_EQ(BuildMemoryDump('F', "KEY123", &d), 0);
  EXPECT_EQ(test::SecretMask(d), "..ssssss");
}

// Five characters longer than the 20-character name field, so an item carries "UVWXY" over into
// its continuation field, while an operator name simply loses them. Objects at namespace scope in
// one file are initialised in order of definition, so both names must stay above the table that
// uses them.
const std::string kName25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
// 25 + 15 = 40 characters, more than the name field and its continuation hold together. The first
// 20 go into the name, the next 12, "UVWXYZ123456", into the continuation, and the last 8,
// "789abcde", are dropped.
const std::string kName40 = kName25 + "Z123456789abcde";

// Some fields are one computed byte. A line index is added to '0': 0x30 + 0xCF = 0xFF is the
// highest that fits, and 0xD0 would need a second byte. An item's subgroup is added to 0x80, so 99
// gives 0xE3. An item whose name fits in 20 characters and which has no unit code ends right after
// the subgroup, even when an extra value was passed. A quantity record always shows 1.00 as its
// price here and moves the amount, 12.5, to the last field as "000012.500".
const BuildCase kProgrammingCases[] = {
    {"date and time example", [](CommandData* d) { return BuildSetDateTime(5, 3, 24, 14, 7, d); }, 0, "05-03-24 14:07:00"},
    {"date and time limits", [](CommandData* d) { return BuildSetDateTime(31, 12, 99, 23, 59, d); }, 0, "31-12-99 23:59:00"},
    {"date year 2024 refused", [](CommandData* d) { return BuildSetDateTime(5, 3, 2024, 14, 7, d); }, 257, ""},
    {"date day 0 refused", [](CommandData* d) { return BuildSetDateTime(0, 3, 24, 14, 7, d); }, 257, ""},
    {"date day 32 refused", [](CommandData* d) { return BuildSetDateTime(32, 3, 24, 14, 7, d); }, 257, ""},
    {"date month 0 refused", [](CommandData* d) { return BuildSetDateTime(5, 0, 24, 14, 7, d); }, 257, ""},
    {"date month 13 refused", [](CommandData* d) { return BuildSetDateTime(5, 13, 24, 14, 7, d); }, 257, ""},
    {"time hour 24 refused", [](CommandData* d) { return BuildSetDateTime(5, 3, 24, 24, 7, d); }, 257, ""},
    {"time minute 60 refused", [](CommandData* d) { return BuildSetDateTime(5, 3, 24, 14, 60, d); }, 257, ""},

    {"header line", [](CommandData* d) { return BuildProgramLine(0, "Header", d); }, 0, "0;Header"},
    {"line text unchanged", [](CommandData* d) { return BuildProgramLine(9, " long  text ", d); }, 0, "9; long  text "},
    {"line highest index", [](CommandData* d) { return BuildProgramLine(0xCF, "", d); }, 0, "\xFF;"},
    {"line index past one byte refused", [](CommandData* d) { return BuildProgramLine(0xD0, "", d); }, 257, ""},

    {"operator", [](CommandData* d) { return BuildProgramOperator(1, "Ann", "12345", d); }, 0, "1;" + Pad("Ann", 20) + ";1234"},
    {"operator name cut", [](CommandData* d) { return BuildProgramOperator(9, kName25, "", d); }, 0,
     "9;" + kName25.substr(0, 20) + ";    "},
    {"operator 0 refused", [](CommandData* d) { return BuildProgramOperator(0, "Ann", "1", d); }, 257, ""},
    {"operator 10 refused", [](CommandData* d) { return BuildProgramOperator(10, "Ann", "1", d); }, 257, ""},

    {"item short name without unit code ends after the subgroup",
     [](CommandData* d) { return BuildProgramItem(42, "Chocolates", 2, 1, "", kItemNoExtra, 2.5, d); }, 0,
     "00042;" + Pad("Chocolates", 20) + ";0000002.50;2;\x81"},
    {"item 25-character name without unit code",
     [](CommandData* d) { return BuildProgramItem(42, kName25, 2, 1, "", kItemNoExtra, 2.5, d); }, 0,
     "00042;" + kName25.substr(0, 20) + ";0000002.50;2;\x81;  ;" + Pad("UVWXY", 12)},
    {"item long name continuation is 12 characters",
     [](CommandData* d) { return BuildProgramItem(1, kName40, 0, 0, "kg", 3, 1, d); }, 0,
     "00001;" + kName40.substr(0, 20) + ";0000001.00;0;\x80;kg;" + kName40.substr(20, 12) + ";3"},
    {"item short name with unit code",
     [](CommandData* d) { return BuildProgramItem(99999, "Milk", 9, 99, "kg", kItemNoExtra, 1.2, d); }, 0,
     "99999;" + Pad("Milk", 20) + ";0000001.20;9;\xE3;kg;" + Sp(12)},
    {"item one unit character padded", [](CommandData* d) { return BuildProgramItem(5, "Milk", 1, 2, "l", 0, 1.2, d); }, 0,
     "00005;" + Pad("Milk", 20) + ";0000001.20;1;\x82;l ;" + Sp(12) + ";0"},
    {"item quantity record",
     [](CommandData* d) { return BuildProgramItem(42, "Milk", kItemQuantityRecord, 1, "l", 7, 12.5, d); }, 0,
     "00042;" + Pad("Milk", 20) + ";0000001.00;#;\x81;l ;" + Sp(12) + ";000012.500"},
    {"item quantity record of a short name without unit code",
     [](CommandData* d) { return BuildProgramItem(42, "Milk", kItemQuantityRecord, 1, "", 7, 12.5, d); }, 0,
     "00042;" + Pad("Milk", 20) + ";0000001.00;#;\x81"},
    {"item extra record",
     [](CommandData* d) { return BuildProgramItem(42, "3800000000001", kItemExtraRecord, 1, "ko", 1, 99, d); }, 0,
     "00042;" + Pad("3800000000001", 20) + ";0000001.00;&;\x81;ko;" + Sp(12) + ";1"},
    {"item price above range refused",
     [](CommandData* d) { return BuildProgramItem(1, "A", 1, 1, "", kItemNoExtra, 10000000000.5, d); }, 257, ""},
    {"item price below range refused",
     [](CommandData* d) { return BuildProgramItem(1, "A", 1, 1, "", kItemNoExtra, -1000000000.5, d); }, 257, ""},
    {"item number above 99999 refused",
     [](CommandData* d) { return BuildProgramItem(100000, "A", 1, 1, "", kItemNoExtra, 1, d); }, 257, ""},
    {"item subgroup 100 refused", [](CommandData* d) { return BuildProgramItem(1, "A", 1, 100, "", kItemNoExtra, 1, d); }, 257, ""},

    {"VAT rates",
     [](CommandData* d) { const double r[8] = {20, 9, 0, 0, 150, 0, 0, 0}; return BuildProgramVatRates("VATSET", r, d); }, 0,
     "VATSET;20.00%;9.00%;0.00%;0.00%;150.00%;0.00%;0.00%;0.00%"},
    {"VAT short code padded",
     [](CommandData* d) { const double r[8] = {100, 0, 0, 0, 0, 0, 0, 12.345}; return BuildProgramVatRates("AB", r, d); }, 0,
     "AB    ;100.00%;0.00%;0.00%;0.00%;0.00%;0.00%;0.00%;12.35%"},
    {"VAT first rate 100.5 refused",
     [](CommandData* d) { const double r[8] = {100.5, 0, 0, 0, 0, 0, 0, 0}; return BuildProgramVatRates("VATSET", r, d); }, 257, ""},
    {"VAT third rate above 100 refused",
     [](CommandData* d) { const double r[8] = {0, 0, 100.01, 0, 0, 0, 0, 0}; return BuildProgramVatRates("VATSET", r, d); }, 257, ""},
    {"VAT without code refused",
     [](CommandData* d) { const double r[8] = {}; return BuildProgramVatRates("", r, d); }, 257, ""},

    {"parameters seven fields",
     [](CommandData* d) { return BuildProgramParameters({12, 1, 0, 1, 0, 0, 0}, d); }, 0, "0012;1;0;1;0;0;0"},
    {"parameters seven fields with extra",
     [](CommandData* d) { return BuildProgramParameters({12, 7, 0, 0, 0, 3, 5}, d); }, 0, "0012;1;0;0;0;1;1"},
    {"parameters eight fields",
     [](CommandData* d) { return BuildProgramParameters({12, 1, 0, 1, 0, 0, 0x8001}, d); }, 0, "0012;1;0;1;0;0;1;0"},
    {"parameters ten fields",
     [](CommandData* d) { return BuildProgramParameters({9999, 0, 0, 0, 0, 0, 0xC008}, d); }, 0, "9999;0;0;0;0;0;0;0;0;1"},
    {"parameters ten fields bit 2",
     [](CommandData* d) { return BuildProgramParameters({1, 1, 1, 1, 1, 1, 0xC006}, d); }, 0, "0001;1;1;1;1;1;0;1;1;0"},
    {"parameters POS number 10000 refused",
     [](CommandData* d) { return BuildProgramParameters({10000, 0, 0, 0, 0, 0, 0}, d); }, 257, ""},

    {"client", [](CommandData* d) { return BuildProgramClient(5, "Firm", "A", "B", "C", "D", d); }, 0,
     "P;0005;" + Pad("Firm", 13) + ";" + Pad("A", 18) + ";" + Pad("B", 18) + ";" + Pad("C", 18) + ";" + Pad("D", 18)},
    {"client long texts whole",
     [](CommandData* d) { return BuildProgramClient(9999, kName25, kName25, "", "", "", d); }, 0,
     "P;9999;" + kName25 + ";" + kName25 + ";" + Sp(18) + ";" + Sp(18) + ";" + Sp(18)},
    {"client 0 refused", [](CommandData* d) { return BuildProgramClient(0, "", "", "", "", "", d); }, 257, ""},
    {"client 10000 refused", [](CommandData* d) { return BuildProgramClient(10000, "", "", "", "", "", d); }, 257, ""},
};
// More rules that the rows above fix: setting the clock takes a two-digit year only, unlike the
// date reports, and sends the seconds as 00. The limit of 100 is shown for the first and third VAT
// rates, while 150 passes as the fifth. In the parameters, nonzero flags become 1. The last value
// supplies fields seven to ten from its bits 0 to 3: bit 15 adds the eighth field, and bits 15 and
// 14 together add three, so 0xC006 ends in "0;1;1;0". Client texts are padded but not cut.
FPTR_BUILD_CASE_TEST(ProgrammingData)
FPTR_BUILD_CASES(ProgrammingData, kProgrammingCases);

// Operator data is "1;" + 20 name characters + ";", 23 open bytes, followed by four password
// bytes, 27 in all. The password "12" is padded to four, and the padding is masked too, so that
// the mask does not give away the real length.
TEST(ProgrammingData, SecretFields) {
  CommandData d;
  ASSERT_EQ(BuildProgramOperator(1, "Ann", "12", &d), 0);
  EXPECT_EQ(d.length(), 27u);
  EXPECT_EQ(test::SecretMask(d), std::string(23, '.') + "ssss");
  // The same object is used for the second command, so it is emptied first to keep the operator's
  // bytes and secret marks out of the check.
  d.Clear();
  const double r[8] = {};
  ASSERT_EQ(BuildProgramVatRates("VATSET", r, &d), 0);
  // Compares the six bytes of the code and the separator after them; the marks on the rates are
  // not looked at.
  EXPECT_EQ(test::SecretMask(d).substr(0, 7), "ssssss.");
}

// Logo files on disk.
class LogoMessage : public ::testing::Test {
 protected:
  std::string path_ = fptr::testing::TestTempPath("logo_message.bmp");
  // Runs after a failed test as well, so no bitmap is left behind for the next test, which uses
  // the same path.
  void TearDown() override { std::remove(path_.c_str()); }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the builder reads it. Opening it also empties the old contents, so a short bitmap
  // can follow a longer one. Binary mode keeps the length equal to the string's on every platform.
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  // Makes a file that starts with "BM" and has the stated size in bytes 2 to 5, lowest byte first:
  // 300 is 0x012C and is stored as 2C 01 00 00. The stated and real sizes are separate so that a
  // test can make them differ. The real size must be at least 6, as those bytes are written
  // without a check.
  static std::string Bitmap(uint32_t stated, size_t size) {
    std::string b(size, 'x');
    b[0] = 'B';
    b[1] = 'M';
    for (int k = 0; k < 4; ++k) b[2 + k] = static_cast<char>((stated >> (8 * k)) & 0xFF);
    return b;
  }
};

TEST_F(LogoMessage, SendsTheHeaderAndTheWholeFile) {
  std::string bmp = Bitmap(300, 300);
  Write(bmp);
  std::vector<uint8_t> message;
  ASSERT_EQ(BuildLogoMessage(path_, 7, &message), 0);
  // The message is five bytes, 0x02, "97", 'M' and the digit of the logo line, and then the file
  // unchanged. The literal is split after \x02 because the digits 9 and 7 would otherwise be read
  // as part of the hex escape.
  EXPECT_EQ(std::string(message.begin(), message.end()), std::string("\x02" "97M7") + bmp);
}

// A good bitmap is on disk before the argument checks, so those refusals can come only from the
// arguments. A bad argument or a file that cannot be found gives 257; a file that is there but is
// not a proper bitmap gives 264.
TEST_F(LogoMessage, RefusesBadInputAndBadBitmaps) {
  std::vector<uint8_t> message;
  Write(Bitmap(300, 300));
  EXPECT_EQ(BuildLogoMessage("", 1, &message), 257);
  // The line number becomes one digit in the message, so -1 and 10 are the nearest values outside
  // 0 to 9.
  EXPECT_EQ(BuildLogoMessage(path_, -1, &message), 257);
  EXPECT_EQ(BuildLogoMessage(path_, 10, &message), 257);
  EXPECT_EQ(BuildLogoMessage(path_ + ".missing", 1, &message), 257);
  Write(Bitmap(301, 300));
  EXPECT_EQ(BuildLogoMessage(path_, 1, &message), 264) << "stated size differs from the file";
  std::string notBm = Bitmap(300, 300);
  notBm[1] = 'X';
  Write(notBm);
  EXPECT_EQ(BuildLogoMessage(path_, 1, &message), 264);
  Write("BM\x06");
  EXPECT_EQ(BuildLogoMessage(path_, 1, &message), 264) << "shorter than 7 bytes";
  // Checked once after all the refusals: none of them may leave part of a message in the caller's
  // vector.
  EXPECT_TRUE(message.empty());
  Write(Bitmap(7, 7));
  EXPECT_EQ(BuildLogoMessage(path_, 0, &message), 0);
  EXPECT_EQ(message.size(), 12u);
}

// Names that are not regular files are refused before anything is opened (a FIFO would block
// the open, /dev/zero never ends); sizes are checked before the file is read.
TEST_F(LogoMessage, RefusesWhatIsNotARegularFileAndFilesAboveTheBound) {
  fptr::testing::TempFolder folder;
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Row {
    std::string path;
    uint64_t size;    // a sparse file of this size with a header stating it (0: path as it is)
    int32_t code;
  };
  const Row rows[] = {
      {"/dev/zero", 0, 257},
      {folder.path(), 0, 257},
      {fifo, 0, 257},
      {folder.File("3g.bmp"), 3221225472u, 264},
      {folder.File("over.bmp"), kMaxLogoFileBytes + 1, 264},
      {folder.File("bound.bmp"), kMaxLogoFileBytes, 0},
  };
  for (const Row& row : rows) {
    if (row.size > 0) {
      std::ofstream(row.path, std::ios::binary) << Bitmap(static_cast<uint32_t>(row.size), 7);
      std::filesystem::resize_file(row.path, row.size);
    }
    std::vector<uint8_t> message;
    EXPECT_EQ(BuildLogoMessage(row.path, 1, &message), row.code) << row.path;
    EXPECT_EQ(message.size(), row.code == 0 ? row.size + 5 : 0u) << row.path;
  }
}

}  // namespace
}  // namespace fptr
