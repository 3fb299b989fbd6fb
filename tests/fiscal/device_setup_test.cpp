// Device setup against the virtual fiscal printer: header and trailer lines (also double
// width, and on paper), the VAT rate table edited in the cache and sent whole, the POS
// number and the cashier's name, VerifyItem, the currency and the item-list methods.
#include <algorithm>
#include <fstream>

#include "dataservices/data_services.h"
#include "support/temp_folder.h"

#include "fiscal/device_query_fixture.h"

namespace fptr::testing {
namespace {

using SetupTest = FiscalDeviceTest;

// Matches the text anywhere in a line, so spaces or marks that the printer puts around it do not
// make the test fail.
bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// ---- header and trailer lines -------------------------------------------------------------

struct LineCase {
  const char* name;
  bool trailer;
  // Counted from 1 within the header or within the trailer, not the device's own line number; the
  // number the device gets is the first field of the data in sent.
  int32_t lineNumber;
  std::u16string text;
  bool doubleWidth;
  int32_t rc, ext;
  std::vector<SentFrame> sent;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in its messages;
// without it a failing row would show as a dump of the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineTest : public SetupTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, LineNumberAndText) {
  const LineCase& c = GetParam();
  // Both setters take the same arguments, so one test body serves header and trailer rows, and the
  // trailer flag picks the method.
  const int32_t rc = Call([&](int32_t* pRC) {
    return c.trailer ? so->SetTrailerLine(c.lineNumber, c.text, c.doubleWidth, pRC)
                     : so->SetHeaderLine(c.lineNumber, c.text, c.doubleWidth, pRC);
  });
  EXPECT_EQ(rc, c.rc);
  if (c.rc == OPOS_E_EXTENDED) {
    EXPECT_EQ(ResultCodeExtended(), c.ext);
  }
  EXPECT_EQ(Sent(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineTest,
    ::testing::Values(LineCase{"HeaderZero", false, 0, u"Shop", false, 114, 222, {}},
                      LineCase{"HeaderEightOfSeven", false, 8, u"Shop", false, 114, 222, {}},
                      LineCase{"HeaderOne", false, 1, u"Shop", false, 0, 0, {{'I', "1;Shop"}}},
                      LineCase{"HeaderSeven", false, 7, u"Shop", false, 0, 0, {{'I', "7;Shop"}}},
                      LineCase{"TrailerOneFollowsTheSevenHeaderLines", true, 1, u"Bye", false, 0, 0, {{'I', "8;Bye"}}},
                      LineCase{"TrailerTwoOfOne", true, 2, u"Bye", false, 114, 222, {}},
                      LineCase{"TrailerZero", true, 0, u"Bye", false, 114, 222, {}},
                      LineCase{"DoubleWidthCaretBeforeEachCharacter", false, 2, u"AB", true, 0, 0,
                               {{'I', "2;^A^B"}}},
                      LineCase{"DoubleWidthCaretStaysSingle", false, 2, u"A^B", true, 0, 0, {{'I', "2;^A^^B"}}},
                      LineCase{"EmptyLine", false, 3, u"", false, 0, 0, {{'I', "3;"}}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The data of the last request the I/O log recorded (the text between "[ <code>" and " ]").
std::string LastLoggedRequest(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (line.find("-->") != std::string::npos) last = line;
  // The tab, the bracket, the space and the one-character code take four places, and the closing "
  // ]" two. A line with no data therefore ends at open + 6 and gives the empty string here, and
  // the length computed below is at least 1 and cannot wrap around.
  const size_t open = last.find("\t[ ");
  if (open == std::string::npos || last.size() < open + 7) return "";
  return last.substr(open + 4, last.size() - open - 4 - 2);
}

// Lines longer than one frame carries (220 data bytes) are refused by the frame engine; the
// I/O log shows what the setup method handed to the command.
class LongLineTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    so->Device().SetIoLogPath(folder.File("io.log"));
  }
  TempFolder folder;
};

TEST_F(LongLineTest, DoubleWidthKeepsTheFirst127Characters) {
  std::u16string text;
  // The letters repeat every 26 characters, so a dropped or shifted character shows up in the
  // comparison and not just a wrong length.
  for (int i = 0; i < 200; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetHeaderLine(4, text, 1, rc); }), OPOS_E_EXTENDED);
  std::string expected = "4;";
  // 127 characters with a caret each make 254 bytes, 256 with "4;". That is above the 220 bytes of
  // a frame, hence the extended error and the empty Sent() although the text was already cut from
  // 200 characters.
  for (int i = 0; i < 127; ++i) expected += std::string("^") + static_cast<char>('a' + i % 26);
  EXPECT_EQ(LastLoggedRequest(folder.File("io.log")), expected);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(SetupTest, DoubleWidthLineThatFitsAFrameIsSentWhole) {
  std::u16string text;
  // 100 characters double to 200 bytes, 202 with "5;", which stays below the frame limit, so the
  // cut at 127 characters plays no part here.
  for (int i = 0; i < 100; ++i) text.push_back(static_cast<char16_t>(u'0' + i % 10));
  // The result is left unchecked on purpose, since a refusal by the device would not change what
  // was sent.
  Call([&](int32_t* rc) { return so->SetHeaderLine(5, text, 1, rc); });  // the device decides on its width
  std::string expected = "5;";
  for (int i = 0; i < 100; ++i) expected += std::string("^") + static_cast<char>('0' + i % 10);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'I', expected}}));
}

TEST_F(SetupTest, ProgrammedLinesArePrintedOnTheNextReport) {
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetHeaderLine(1, u"CORNER SHOP", 0, rc); }), OPOS_SUCCESS);
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetHeaderLine(4, u"OPEN", 1, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(model->State().lines[1], "CORNER SHOP");
  // The device keeps the carets as part of the stored line; they are not turned into an attribute
  // when the line is programmed.
  EXPECT_EQ(model->State().lines[4], "^O^P^E^N");
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetTrailerLine(1, u"SEE YOU", 0, rc); }), OPOS_SUCCESS);
  // The model's lines are indexed by device line number, so the first trailer line stands at 8,
  // after the seven header lines.
  EXPECT_EQ(model->State().lines[8], "SEE YOU");
  Mark();
  ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintXReport(rc); }), OPOS_SUCCESS);
  EXPECT_TRUE(HasLine(Printed(), "CORNER SHOP"));
  EXPECT_FALSE(HasLine(Printed(), "VIRTUAL STORE"));
}

TEST_F(SetupTest, DeviceRefusalOfALineIsMapped) {
  OpenDeviceReceipt({100});  // the device programs no lines while a receipt is open
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetHeaderLine(1, u"Shop", 0, rc); }), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_WRONG_STATE);
  // The request did go out: the service object does not check for an open receipt itself but maps
  // the device's refusal.
  EXPECT_EQ(SentCodes(), "I");
}

// The line counts are plain properties an application may set to anything: a device line
// beyond any line number is refused as bad input, with nothing sent and no overflow.
TEST_F(SetupTest, LineCountsAtTheEndsOfTheRangeNeverOverflow) {
  // With both counts at the maximum, the check of the line number against its count lets every
  // positive number through, so the device line computed from them must be checked on its own.
  Set(PIDXFptr_NumHeaderLines, INT32_MAX);
  Set(PIDXFptr_NumTrailerLines, INT32_MAX);
  // The device line would be INT32_MAX + 1, which does not fit a signed 32-bit number; the sum
  // must not be formed in that type.
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetTrailerLine(1, u"T", 0, rc); }), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_BAD_ITEM_DESCRIPTION);  // 257, bad input
  // The number equals the count and so passes that check; the sum is then twice INT32_MAX, the
  // largest these properties can produce.
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetTrailerLine(INT32_MAX, u"T", 0, rc); }), OPOS_E_EXTENDED);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetHeaderLine(INT32_MAX, u"H", 0, rc); }), OPOS_E_EXTENDED);
  // The other end of the range: INT32_MIN + 1 fits the type but is negative, so a check against an
  // upper limit alone would let it through.
  Set(PIDXFptr_NumHeaderLines, INT32_MIN);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetTrailerLine(1, u"T", 0, rc); }), OPOS_E_EXTENDED);
  EXPECT_TRUE(Sent().empty());
}

class BaSetupTest : public SetupTest {
 protected:
  // The country is the service object's setting and headerLines belongs to the virtual device's
  // options; both must describe the same layout, or the line numbers sent would not fit the
  // device.
  void Configure() override {
    ConfigString(u"Country", u"BA");
    options.headerLines = 6;
  }
};

TEST_F(BaSetupTest, SixHeaderAndSixTrailerLines) {
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetHeaderLine(7, u"H", 0, rc); }), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_BAD_LENGTH);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetTrailerLine(1, u"T1", 0, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetTrailerLine(6, u"T6", 0, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetTrailerLine(7, u"T7", 0, rc); }), OPOS_E_EXTENDED);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'I', "7;T1"}, {'I', "<;T6"}}));
}

// ---- VAT rate table -------------------------------------------------------------------------

TEST_F(SetupTest, EditedRateIsSentWithAllEightRatesAndReadBack) {
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetVatValue(3, u"20", rc); }), OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), "b");  // the cache was loaded first; nothing else is sent
  int32_t rate = 0;
  // The second argument chooses the form of the rate: 2 gives it with two decimals, so 20 % reads
  // as 2000, while the tests below that pass 0 get the whole percent.
  EXPECT_EQ(Call([&](int32_t* rc) { return so->GetVatEntry(3, 2, &rate, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(rate, 2000);  // already returned before it is sent
  Mark();
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetVatTable(rc); }), OPOS_SUCCESS);
  // The device takes the table as a whole, so the unedited groups must be sent with their cached
  // rates; group 3 held 9.00% before the edit. The 'b' that follows is the read-back which
  // refreshes the cache.
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'B', "VATSET;20.00%;20.00%;20.00%;0.00%;0.00%;0.00%;0.00%;0.00%"},
                                            {'b', ""}}));
  EXPECT_EQ(model->State().vatRates[2], 2000);
  EXPECT_TRUE(HasLine(Printed(), "VAT RATES"));
  // Groups at 0.00% count as rates; a group leaves the count only by being switched off with -1,
  // as the next test shows.
  EXPECT_EQ(Number(PIDXFptr_NumVatRates), 8);
}

TEST_F(SetupTest, SwitchedOffGroupIsSentAsMinusOneAndNoLongerCounted) {
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetVatValue(8, u"-1", rc); }), OPOS_SUCCESS);
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetVatTable(rc); }), OPOS_SUCCESS);
  // Entry 0 is the 'b' that loaded the cache. Using at() makes a missing request fail the test
  // with an exception instead of reading past the end.
  EXPECT_EQ(Sent().at(1), (SentFrame{'B', "VATSET;20.00%;20.00%;9.00%;0.00%;0.00%;0.00%;0.00%;-1.00%"}));
  // The model holds rates in hundredths of a percent, so the switched-off mark -1.00% is stored as
  // -100.
  EXPECT_EQ(model->State().vatRates[7], -100);
  EXPECT_EQ(Number(PIDXFptr_NumVatRates), 7);
}

TEST_F(SetupTest, ConfiguredAccessCodeIsSent) {
  so->Device().SetVatAccessCode("ABC123");  // as OpenService takes it from "VatAccessCode"
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetVatValue(1, u"19", rc); }), OPOS_SUCCESS);
  EXPECT_NE(Call([&](int32_t* rc) { return so->SetVatTable(rc); }), OPOS_SUCCESS);  // the device wants its own
  EXPECT_EQ(Sent().at(1).data.substr(0, 7), "ABC123;");
}

struct VatValueCase {
  const char* name;
  int32_t vatId;
  std::u16string value;
  int32_t rc;
};

void PrintTo(const VatValueCase& c, std::ostream* os) { *os << c.name; }

class VatValueTest : public SetupTest, public ::testing::WithParamInterface<VatValueCase> {};

// Every row expects a single 'b', the refused ones too: the rates are loaded before the value and
// the VAT id are judged, and an accepted value changes the cache without sending the table.
TEST_P(VatValueTest, AcceptedOrRefusedWithoutSendingTheTable) {
  const VatValueCase& c = GetParam();
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetVatValue(c.vatId, c.value, rc); }), c.rc);
  EXPECT_EQ(SentCodes(), "b");
}

// Ids run from 1 to 8. A value must be exactly -1 or lie from 0 to below 100, so 99.99 passes
// while 100, -0.5 and -2 do not. Text after a leading number is ignored, but a text with no number
// at the start, the empty one included, is refused instead of being taken as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, VatValueTest,
    ::testing::Values(VatValueCase{"Twenty", 3, u"20", 0}, VatValueCase{"SwitchOff", 3, u"-1", 0},
                      VatValueCase{"Zero", 1, u"0", 0}, VatValueCase{"JustBelowHundred", 8, u"99.99", 0},
                      VatValueCase{"TrailingTextIgnored", 2, u"7.5%", 0}, VatValueCase{"Hundred", 3, u"100", 106},
                      VatValueCase{"NegativeOtherThanMinusOne", 3, u"-2", 106},
                      VatValueCase{"SmallNegative", 3, u"-0.5", 106}, VatValueCase{"NotANumber", 3, u"abc", 106},
                      VatValueCase{"Empty", 3, u"", 106}, VatValueCase{"VatIdNine", 9, u"5", 106},
                      VatValueCase{"VatIdZero", 0, u"5", 106}),
    [](const ::testing::TestParamInfo<VatValueCase>& info) { return std::string(info.param.name); });

TEST_F(SetupTest, VatValueNeedsBothCapabilities) {
  Set(PIDXFptr_CapSetVatTable, 0);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetVatValue(1, u"5", rc); }), OPOS_E_ILLEGAL);
  // Set back so that the second refusal can come only from the other capability. Both are checked
  // before the rates are loaded, which is why not even a 'b' is sent.
  Set(PIDXFptr_CapSetVatTable, 1);
  Set(PIDXFptr_CapHasVatTable, 0);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetVatValue(1, u"5", rc); }), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(SetupTest, VatTableBeforeTheRatesAreLoadedSendsNothing) {
  // SetVatTable does not load the rates itself; a call that fills the cache, such as SetVatValue,
  // has to come first. Otherwise there would be no known rates to send for the other groups.
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetVatTable(rc); }), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(SetupTest, RefusedVatTableKeepsTheEditedRates) {
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetVatValue(2, u"18", rc); }), OPOS_SUCCESS);
  model->EditState([](sim::DeviceState& s) { s.dayOpen = true; });  // no new rates during the day
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetVatTable(rc); }), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_DAY_END_REQUIRED);
  // No second 'b' follows: the read-back happens after a successful table only, since after a
  // refusal it would overwrite the edit.
  EXPECT_EQ(SentCodes(), "bB");
  int32_t rate = 0;
  EXPECT_EQ(Call([&](int32_t* rc) { return so->GetVatEntry(2, 0, &rate, rc); }), OPOS_SUCCESS);
  // 18 can only come from the cache, because the device still holds 2000, which is 20 %. The
  // application can therefore call SetVatTable again later without repeating its edits.
  EXPECT_EQ(rate, 18);
  EXPECT_EQ(model->State().vatRates[1], 2000);
}

TEST_F(SetupTest, SuccessfulVatTableReloadsWhatTheDeviceHolds) {
  // The edit comes before the scripted answer below. The other way round, the first loading of the
  // cache would use up that answer and the read-back would get the model's rates.
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetVatValue(2, u"18", rc); }), OPOS_SUCCESS);
  // The device reports other rates than those sent: its rates win.
  line->AnswerData('b', "5.00%;5.00%;5.00%;5.00%;5.00%;5.00%;5.00%;-1.00%");
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetVatTable(rc); }), OPOS_SUCCESS);
  int32_t rate = 0;
  EXPECT_EQ(Call([&](int32_t* rc) { return so->GetVatEntry(2, 0, &rate, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(rate, 5);
  // Seven groups at 5 % and one switched off, so the count follows the read-back too, not the
  // eight rates that were sent.
  EXPECT_EQ(Number(PIDXFptr_NumVatRates), 7);
  EXPECT_EQ(line->Taken(), (std::vector<uint8_t>{'b'}));  // read back once, then from the cache
}

// ---- POS number and cashier -------------------------------------------------------------------

TEST_F(SetupTest, CashierOnlyChangesTheOperatorNameAndOnlyWhenItDiffers) {
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetPOSID(u"", u"Anna", rc); }), OPOS_SUCCESS);
  // An empty POS id skips the parameter read and write altogether. The name is filled up with
  // spaces to 20 characters and the password to 4.
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'j', "1"}, {'J', "1;Anna                ;0   "}}));
  EXPECT_EQ(model->State().operators[0].name, "Anna");
  Mark();
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetPOSID(u"", u"Anna", rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'j', "1"}}));
}

TEST_F(SetupTest, PosNumberIsWrittenOnlyWhenItDiffers) {
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetPOSID(u"12", u"Operator 1", rc); }), OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), "eEj");
  EXPECT_EQ(Sent()[1].data.substr(0, 5), "0012;");
  EXPECT_EQ(model->State().parameters.posNumber, 12u);
  EXPECT_EQ(so->Session().deviceParameters.posNumber, 1u);  // the claim's copy stays

  Mark();
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetPOSID(u"12", u"Operator 1", rc); }), OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), "ej");
}

TEST_F(SetupTest, OperatorOfTheDocumentDataIsProgrammed) {
  so->Data().documentData.operatorNumber = 3;
  so->Data().documentData.operatorPassword.Set("77");
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetPOSID(u"", u"Boris", rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'j', "3"}, {'J', "3;Boris               ;77  "}}));
  EXPECT_EQ(model->State().operators[2].name, "Boris");
}

TEST_F(SetupTest, PosIdThatIsNotANumberIsRefusedBeforeAnythingIsSent) {
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetPOSID(u"POS", u"Anna", rc); }), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(SetupTest, PosNumberOutsideTheDeviceRangeIsRefusedAfterTheParameterRead) {
  // 10000 needs a fifth digit, and 65548 is 65536 + 12, which would turn into the valid number 12
  // if it were cut to 16 bits before the range check.
  for (const char16_t* id : {u"10000", u"-3", u"65548"}) {
    Mark();
    EXPECT_EQ(Call([&](int32_t* rc) { return so->SetPOSID(id, u"Anna", rc); }), OPOS_E_EXTENDED);
    EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_BAD_ITEM_DESCRIPTION);
    // The refusal also stops the operator step: without a 'j' the name is neither read nor
    // changed.
    EXPECT_EQ(SentCodes(), "e");
  }
  EXPECT_EQ(model->State().parameters.posNumber, 1u);
}

TEST_F(SetupTest, FailedOperatorStepLeavesTheNewPosNumber) {
  line->AnswerShort('J', 0x92);  // wrong password: 114 / 207
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetPOSID(u"7", u"Anna", rc); }), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_WRONG_STATE);
  // SetPOSID is not atomic. The POS number is written before the operator step, and a failure
  // there does not take it back, so an error result can still mean a changed device.
  EXPECT_EQ(model->State().parameters.posNumber, 7u);
}

TEST_F(SetupTest, FailedParameterReadStopsBeforeTheOperator) {
  line->AnswerShort('e', 0x42);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetPOSID(u"7", u"Anna", rc); }), OPOS_E_EXTENDED);
  // A scripted answer is given by the line itself and the request does not reach the virtual
  // device, so Sent() stays empty and Taken() holds the proof that 'e' was asked.
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(line->Taken(), (std::vector<uint8_t>{'e'}));
}

// ---- VerifyItem ---------------------------------------------------------------------------

struct VerifyCase {
  const char* name;
  // Holds the item number as text; a name such as "Milk" would be refused as not numeric.
  std::u16string itemName;
  int32_t vatId;
  int32_t rc, ext;
  std::vector<SentFrame> sent;
};

void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class VerifyItemTest : public SetupTest, public ::testing::WithParamInterface<VerifyCase> {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    model->EditState([](sim::DeviceState& s) {
      s.items[12].name = "Milk";
      s.items[12].price = 240;
      // The group is kept as a character, so VAT id 2 has to match '2' and not the number 2.
      s.items[12].taxGroup = '2';
    });
  }
};

TEST_P(VerifyItemTest, ItemNumberAndVatGroup) {
  const VerifyCase& c = GetParam();
  // The checks have an order that the rows rely on: the item number is judged before anything is
  // sent, the VAT group only after the item has been read with 'k'. A VAT mismatch therefore
  // leaves one request, a bad number none.
  EXPECT_EQ(Call([&](int32_t* rc) { return so->VerifyItem(c.itemName, c.vatId, rc); }), c.rc);
  if (c.rc == OPOS_E_EXTENDED) {
    EXPECT_EQ(ResultCodeExtended(), c.ext);
  }
  EXPECT_EQ(Sent(), c.sent);
}

// Numbers from 1 to 1000 are accepted and sent with five digits, so "0012" and "12" ask for the
// same item. 0x12 has 2 in its low four bits and so matches group '2'. 65548 is 65536 + 12; cut to
// 16 bits it would pass as item 12 with the right group, so the range must be checked on the full
// value.
INSTANTIATE_TEST_SUITE_P(
    Table, VerifyItemTest,
    ::testing::Values(VerifyCase{"LeadingZeros", u"0012", 2, 0, 0, {{'k', "00012"}}},
                      VerifyCase{"VatMismatch", u"12", 3, 114, 217, {{'k', "00012"}}},
                      VerifyCase{"OnlyTheLowFourBitsOfVatIdCount", u"12", 0x12, 0, 0, {{'k', "00012"}}},
                      VerifyCase{"NotADigit", u"12a", 2, 114, 215, {}},
                      VerifyCase{"Empty", u"", 2, 114, 215, {}},
                      VerifyCase{"Zero", u"000", 2, 114, 215, {}},
                      VerifyCase{"LargestItem", u"1000", 0, 0, 0, {{'k', "01000"}}},
                      VerifyCase{"AboveTheLargestItem", u"1001", 2, 114, 215, {}},
                      VerifyCase{"NotCutToAnotherItemNumber", u"65548", 2, 114, 215, {}},
                      VerifyCase{"FarTooLong", u"123456789012345678901234567890", 2, 114, 215, {}}),
    [](const ::testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

TEST_F(SetupTest, VerifyItemNeedsAVatTableAndMapsReadFailures) {
  Set(PIDXFptr_CapHasVatTable, 0);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->VerifyItem(u"12", 2, rc); }), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
  // Switched on again so that the second call gets past the capability check and meets the
  // scripted failure of the item read.
  Set(PIDXFptr_CapHasVatTable, 1);
  line->AnswerShort('k', 0x42);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->VerifyItem(u"12", 2, rc); }), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_WRONG_STATE);
}

// ---- currency and item lists ----------------------------------------------------------------

TEST_F(SetupTest, SetCurrencyStoresAnyValueWhenTheCapabilityIsSet) {
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetCurrency(3, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Number(PIDXFptr_ActualCurrency), 3);
  // The value is not compared with the known currency codes, so later code that reads
  // ActualCurrency has to cope with numbers it does not know.
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetCurrency(12345, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Number(PIDXFptr_ActualCurrency), 12345);
  Set(PIDXFptr_CapSetCurrency, 0);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetCurrency(3, rc); }), OPOS_E_ILLEGAL);
  // A refused call must leave the value of the last successful one in place.
  EXPECT_EQ(Number(PIDXFptr_ActualCurrency), 12345);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(SetupTest, EuroSetByCurrencyGivesTheChangeTypeOfTheNextPayment) {
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetCurrency(3, rc); }), OPOS_SUCCESS);  // FPTR_AC_EUR
  Set(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);
  ASSERT_EQ(Call([&](int32_t* rc) { return so->BeginFiscalReceipt(1, rc); }), OPOS_SUCCESS);
  ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintRecItem(u"Tea", 20000, 1000, 1, 0, u"", rc); }), OPOS_SUCCESS);
  Mark();
  // Amounts carry four decimals: the total is 2.00 and 5.00 is paid, so change is due and the
  // change type matters.
  ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintRecTotal(20000, 50000, u"", rc); }), OPOS_SUCCESS);
  std::vector<SentFrame> payments;
  for (const SentFrame& f : Sent())
    if (f.command == '5') payments.push_back(f);
  // An assertion, not an expectation, because the next line reads the first payment and would go
  // out of range on an empty list.
  ASSERT_EQ(payments.size(), 1u);
  // The change type is the last character of the payment data; here it follows from the currency
  // set above.
  EXPECT_EQ(payments[0].data.back(), '2');  // "ChangeType" is not configured
}

TEST_F(SetupTest, ItemListMethodsSucceedWithoutAnyEffect) {
  // The state is set by hand, with no receipt open on the device, to show that neither method
  // checks it or moves it to another state.
  Set(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->BeginItemList(3, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->EndItemList(rc); }), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace fptr::testing
