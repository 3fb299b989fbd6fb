// Reports and date against the virtual fiscal printer: the X and Z reports (with the
// operator report), the fiscal-memory reports by numbers and by dates, the duplicate,
// ResetPrinter and the device clock, checked command by command, on the paper roll and in
// the operation log; PrinterState during and after each report.
#include <algorithm>

#include "dataservices/data_services.h"
#include "fiscal/device_query_fixture.h"
#include "fiscal/receipt_state.h"

namespace fptr::testing {
namespace {

// Matches a substring, so the padding and centring of a paper line don't matter. It also means
// that "Block 1" would match "Block 10", so a check that something is absent needs a text that
// can't be part of a longer one on the same paper.
bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

using ReportTest = FiscalDeviceTest;

// ---- daily reports -------------------------------------------------------------------------

TEST_F(ReportTest, XReportSendsTheDailyReportWithoutZeroingAndLogsNothing) {
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintXReport(rc); }), OPOS_SUCCESS);
  // The whole list of frames is compared, each as command byte and data, so an extra command sent
  // before or after the report fails the test as well.
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'|', "X"}}));
  EXPECT_TRUE(HasLine(Printed(), "X REPORT"));
  EXPECT_TRUE(HasLine(Printed(), "NON-FISCAL REPORT"));
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  // An X report writes no block, which is what separates it from the Z report below on the device
  // side.
  EXPECT_TRUE(model->State().fiscalMemory.empty());
}

TEST_F(ReportTest, ZReportZeroesTheDayLogsAndEndsTheFiscalDay) {
  Set(PIDXFptr_DayOpened, 1);
  // The sale is put straight into the model's day totals, so no receipt has to be issued first.
  // Amounts there are in hundredths: 1250 comes out on the paper as 12.50 and must turn up
  // unchanged in the fiscal-memory block.
  model->EditState([](sim::DeviceState& s) { s.day.sales[0] = 1250; });
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintZReport(rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'|', "Z"}}));
  EXPECT_TRUE(HasLine(Printed(), "Z REPORT"));
  EXPECT_TRUE(HasLine(Printed(), "FISCAL MEMORY BLOCK 1 WRITTEN"));
  EXPECT_TRUE(HasLine(Printed(), "12.50"));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"PrintZReport"}));
  EXPECT_EQ(Number(PIDXFptr_DayOpened), 0);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  // A fatal check, because the next line indexes the block and would read past the end of an empty
  // list.
  ASSERT_EQ(model->State().fiscalMemory.size(), 1u);
  EXPECT_EQ(model->State().fiscalMemory[0].sales[0], 1250);
}

// Turns on the operator report and makes the virtual device stay busy after it has answered the Z
// report. A driver that sent the second command straight away would be caught by the time check in
// the first test.
class OperatorReportTest : public ReportTest {
 protected:
  void Configure() override {
    ConfigDword(u"IncludeOperatorReport", 1);
    options.reportBusyMs = 4000;  // the device prints the Z report for a while after answering
  }
};

TEST_F(OperatorReportTest, ZReportIsFollowedByTheOperatorReportOnceTheDeviceIsReady) {
  // Taken before the call and on the virtual clock, so the 4000 ms cost no real time. The last
  // frame received is the operator report, and its arrival time is measured against this.
  const uint64_t start = vp.clock.NowMs();
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintZReport(rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'|', "Z"}, {'}', "Z;0"}}));
  const std::vector<sim::ReceivedFrame> frames = model->Frames();
  EXPECT_GE(frames.back().atMs - start, 4000u);  // waited for the device, on virtual time
  EXPECT_TRUE(HasLine(Printed(), "OPERATOR REPORT WITH ZEROING"));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"PrintZReport"}));
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

// The order matters for the till: once a Z report has been tried, the day counts as ended and the
// operator report goes out, even though the caller gets the error of the Z report. Only the log
// line depends on success.
TEST_F(OperatorReportTest, FailedZReportStillEndsTheDayAndSendsTheOperatorReport) {
  // Starts at 1 so that the 0 checked at the end can only come from the Z report call.
  Set(PIDXFptr_DayOpened, 1);
  // The line answers this command itself and keeps it from the model. Such a command shows up in
  // Taken() and not in Sent(), which is why the two lists are checked separately below.
  line->AnswerShort('|', 0x84);  // fiscal memory full: 114 / 212
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintZReport(rc); }), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_FISCAL_TOTALS_ERROR);
  EXPECT_EQ(SentCodes(), "}");  // the refused report never reached the model
  EXPECT_EQ(line->Taken(), (std::vector<uint8_t>{'|'}));
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(Number(PIDXFptr_DayOpened), 0);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

TEST_F(OperatorReportTest, FailedOperatorReportLeavesTheResultOfTheZReport) {
  line->AnswerShort('}', 0x42);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintZReport(rc); }), OPOS_SUCCESS);
  // The ResultCode property is checked besides the returned value, because the failed second
  // command could have left its own error there after the Z report had succeeded.
  EXPECT_EQ(ResultCode(), OPOS_SUCCESS);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"PrintZReport"}));
}

// ---- fiscal-memory reports -------------------------------------------------------------------

struct RangeCase {
  // One row of the table: the arguments of a range report and what must come of them, either the
  // frame sent or the refusal.
  const char* name;
  int32_t reportType;  // 0: PrintPeriodicTotalsReport
  std::u16string start, end;
  // ext is compared only when rc is 114, the extended error. In the row that expects 106 its 0 is
  // a filler that nothing checks.
  int32_t rc, ext;
  // Empty when the driver must refuse the arguments itself, before anything goes to the device.
  std::vector<SentFrame> sent;
};

// GoogleTest finds this overload by the type of its argument and prints the row's name in failure
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeReportTest : public ReportTest, public ::testing::WithParamInterface<RangeCase> {};

// The driver checks and rewrites both arguments before sending: block numbers are padded to four
// digits, and dates given as day, month and four-digit year lose the century. No Z report has run
// here, so the accepted rows also show that a range holding no blocks still succeeds.
TEST_P(RangeReportTest, ArgumentsBecomeTheCommandFields) {
  const RangeCase& c = GetParam();
  const int32_t rc = Call([&](int32_t* pRC) {
    return c.reportType == 0 ? so->PrintPeriodicTotalsReport(c.start, c.end, pRC)
                             : so->PrintReport(c.reportType, c.start, c.end, pRC);
  });
  EXPECT_EQ(rc, c.rc);
  if (c.rc == OPOS_E_EXTENDED) {
    EXPECT_EQ(ResultCodeExtended(), c.ext);
  }
  EXPECT_EQ(Sent(), c.sent);
  // Holds for the refused rows too: a bad argument must not leave the printer stuck in the report
  // state.
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

// Types 1 and 3 take block numbers and type 2 takes dates. A number is read up to the first
// character that isn't a digit, so "7x" becomes 0007, while "first" and an empty text have no
// number and are refused. 10000 doesn't fit the four digits. Dates are stricter: 15062001 becomes
// 150601, but a short text or a letter among the digits is refused. The row names become parts of
// test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeReportTest,
    ::testing::Values(
        RangeCase{"OrdinalBlocks", 1, u"1", u"12", 0, 0, {{'y', "0001;0012"}}},
        RangeCase{"EndOfDayOrdinalBlocks", 3, u"1", u"12", 0, 0, {{'y', "0001;0012"}}},
        RangeCase{"BlockNumberTrailingTextIgnored", 1, u"7x", u"9", 0, 0, {{'y', "0007;0009"}}},
        RangeCase{"BlockAbove9999Refused", 1, u"1", u"10000", 114, 215, {}},
        RangeCase{"UnreadableBlockNumberRefused", 1, u"first", u"5", 114, 215, {}},
        RangeCase{"EmptyEndNumberRefused", 3, u"1", u"", 114, 215, {}},
        RangeCase{"NegativeBlockNumberRefused", 1, u"-1", u"5", 114, 215, {}},
        RangeCase{"DatesOfJanuary", 2, u"01012024", u"31012024", 0, 0, {{'{', "010124;310124"}}},
        RangeCase{"FourDigitYearsSentAsTwo", 2, u"15062001", u"02012026", 0, 0, {{'{', "150601;020126"}}},
        RangeCase{"ShortDateRefused", 2, u"0101", u"31012024", 114, 215, {}},
        RangeCase{"DateWithLettersRefused", 2, u"01012024", u"3l012024", 114, 215, {}},
        RangeCase{"UnknownReportType", 4, u"1", u"2", 106, 0, {}},
        RangeCase{"PeriodicDates", 0, u"01032024", u"31032024", 0, 0, {{'z', "010324;310324"}}},
        RangeCase{"PeriodicShortDateRefused", 0, u"01032024", u"3103", 114, 215, {}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

class FiscalMemoryReportTest : public ReportTest {
 protected:
  // Three Z reports on 15 January 2026 (the device clock's start).
  void WriteBlocks() {
    // The blocks get 1.00, 2.00 and 3.00 in turn, so the sum on a report tells which of them it
    // covered: 5.00 can only be blocks 2 and 3, and 6.00 only all three.
    for (int i = 0; i < 3; ++i) {
      model->EditState([&](sim::DeviceState& s) { s.day.sales[0] = 100 * (i + 1); });
      ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintZReport(rc); }), OPOS_SUCCESS);
    }
    // Without this the frames, paper and log of the three Z reports would be mixed with those of
    // the report under test.
    Mark();
  }
};

TEST_F(FiscalMemoryReportTest, ReportByNumbersPrintsTheBlocksInTheRange) {
  WriteBlocks();
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintReport(1, u"2", u"3", rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'y', "0002;0003"}}));
  EXPECT_TRUE(HasLine(Printed(), "FISCAL MEMORY REPORT BY NUMBER"));
  EXPECT_TRUE(HasLine(Printed(), "Block 2"));
  EXPECT_TRUE(HasLine(Printed(), "Block 3"));
  // Checks the lower end of the range. The search is reliable because the memory holds only three
  // blocks, so no two-digit number can match.
  EXPECT_FALSE(HasLine(Printed(), "Block 1"));
  EXPECT_TRUE(HasLine(Printed(), "5.00"));  // 2.00 + 3.00 in group A
}

// All three blocks carry the same date, 15 January 2026. The January range therefore adds up to
// 6.00, while a range that begins on the 16th finds nothing, prints that there are no records and
// still succeeds.
TEST_F(FiscalMemoryReportTest, ReportByDatesAndPeriodicReportCoverTheDaysGiven) {
  WriteBlocks();
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintReport(2, u"01012026", u"31012026", rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'{', "010126;310126"}}));
  EXPECT_TRUE(HasLine(Printed(), "FISCAL MEMORY REPORT BY DATE"));
  EXPECT_TRUE(HasLine(Printed(), "Blocks"));
  EXPECT_TRUE(HasLine(Printed(), "6.00"));

  // Starts afresh, so the frame list below holds the periodic report alone.
  Mark();
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintPeriodicTotalsReport(u"16012026", u"31012026", rc); }),
            OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'z', "160126;310126"}}));
  EXPECT_TRUE(HasLine(Printed(), "PERIODIC REPORT"));
  EXPECT_TRUE(HasLine(Printed(), "NO RECORDS IN THE RANGE"));
}

// The driver doesn't compare start with end: 5 and 2 are both valid block numbers, so the command
// is sent and the refusal comes from the device. That is the difference from the bad arguments in
// the table above, which never leave the driver.
TEST_F(ReportTest, DeviceRefusalOfARangeReportIsMapped) {
  // The device refuses a range that ends before it starts.
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintReport(1, u"5", u"2", rc); }), OPOS_E_ILLEGAL);
  EXPECT_EQ(SentCodes(), "y");
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

// ---- state and training mode -------------------------------------------------------------

struct RefusalCase {
  const char* name;
  // Wraps the call because the report methods take different arguments; the tests below can then
  // run all of them in the same way.
  std::function<void(COPOSFiscalPrinter*, int32_t*)> call;
  bool refusedInTraining;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Shared by the state, training and transition tests, so a report method added here is covered by
// all three. The ranges only have to pass the driver's argument checks; the memory is empty in
// these tests.
const RefusalCase kReportMethods[] = {
    {"XReport", [](COPOSFiscalPrinter* so, int32_t* rc) { so->PrintXReport(rc); }, false},
    {"ZReport", [](COPOSFiscalPrinter* so, int32_t* rc) { so->PrintZReport(rc); }, false},
    {"ReportByNumbers", [](COPOSFiscalPrinter* so, int32_t* rc) { so->PrintReport(1, u"1", u"2", rc); }, true},
    {"ReportByDates",
     [](COPOSFiscalPrinter* so, int32_t* rc) { so->PrintReport(2, u"01012026", u"31012026", rc); }, true},
    {"PeriodicReport",
     [](COPOSFiscalPrinter* so, int32_t* rc) { so->PrintPeriodicTotalsReport(u"01012026", u"31012026", rc); }, true},
};

class ReportRefusalTest : public ReportTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ReportRefusalTest, AReportStartsOnlyFromMonitorState) {
  // Every state is forced through the property on the same device, with no document opened, so the
  // refusal must come from the property alone. Setting it again in each round also keeps one round
  // from affecting the next.
  for (int32_t state : {FPTR_PS_FISCAL_RECEIPT, FPTR_PS_FISCAL_RECEIPT_TOTAL, FPTR_PS_FISCAL_RECEIPT_ENDING,
                        FPTR_PS_NONFISCAL, FPTR_PS_REPORT}) {
    Set(PIDXFptr_PrinterState, state);
    Set(PIDXFptr_DayOpened, 1);
    Mark();
    // A value that differs from the result codes expected here, so a method that returned without
    // writing its result would be noticed.
    int32_t rc = -1;
    GetParam().call(so, &rc);
    EXPECT_EQ(rc, OPOS_E_EXTENDED) << state;
    EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_WRONG_STATE) << state;
    EXPECT_EQ(PrinterState(), state);
    EXPECT_EQ(Number(PIDXFptr_DayOpened), 1);  // a refused Z report ends nothing
    EXPECT_TRUE(Sent().empty()) << state;
  }
}

// X and Z reports still go out as one command each in training mode. The range reports, by numbers
// as well as by dates, are refused with the same error as in a wrong state.
TEST_P(ReportRefusalTest, TrainingModeRefusesOnlyTheFiscalMemoryReports) {
  Set(PIDXFptr_TrainingModeActive, 1);
  int32_t rc = -1;
  GetParam().call(so, &rc);
  if (GetParam().refusedInTraining) {
    EXPECT_EQ(rc, OPOS_E_EXTENDED);
    EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_WRONG_STATE);
    EXPECT_TRUE(Sent().empty());
  } else {
    EXPECT_EQ(rc, OPOS_SUCCESS);
    EXPECT_EQ(Sent().size(), 1u);
  }
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

INSTANTIATE_TEST_SUITE_P(Methods, ReportRefusalTest, ::testing::ValuesIn(kReportMethods),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// PrinterState transitions of the reports: 10 while the report command runs, then 1,
// whether the device accepted the report or refused it.
class ReportTransitionTest : public ReportTest,
                             public ::testing::WithParamInterface<std::tuple<RefusalCase, bool>> {};

TEST_P(ReportTransitionTest, ReportStateDuringTheCommandThenMonitor) {
  const auto& [method, refused] = GetParam();
  // A fatal failure inside a helper returns only from that helper. The wrapper stops the test
  // here, before it uses a tap that was never set up.
  ASSERT_NO_FATAL_FAILURE(TapPrinterState());
  // The parameter doesn't say which command its method sends, so all four are prepared. Only the
  // one really sent is used up.
  for (uint8_t code : {'|', 'y', '{', 'z'})
    if (refused) line->AnswerShort(code, 0x31);  // clock error: 114 / 209
  int32_t rc = -1;
  method.call(so, &rc);
  EXPECT_EQ(rc, refused ? OPOS_E_EXTENDED : OPOS_SUCCESS);
  if (refused) {
    EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_CLOCK_ERROR);
  }
  // A refused command is found in Taken() and an accepted one in Sent(), so the sum shows that
  // exactly one was sent on either path. It also makes the access to the first element on the next
  // line valid.
  ASSERT_EQ(Sent().size() + line->Taken().size(), 1u);
  const uint8_t code = refused ? line->Taken().at(0) : Sent().at(0).command;
  // One entry is expected: the command went over the line once, and PrinterState already read as
  // report at that moment.
  EXPECT_EQ(tap->StatesAt(code), (std::vector<int32_t>{FPTR_PS_REPORT}));
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

// Each of the five methods runs once accepted and once refused, ten tests in all, with names such
// as XReportRefused.
INSTANTIATE_TEST_SUITE_P(Methods, ReportTransitionTest,
                         ::testing::Combine(::testing::ValuesIn(kReportMethods), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<RefusalCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Refused" : "Accepted");
                         });

TEST_F(ReportTest, UnknownReportTypeIsRefusedAfterABriefReportState) {
  ASSERT_NO_FATAL_FAILURE(TapPrinterState());
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintReport(4, u"1", u"2", rc); }), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

TEST_F(ReportTest, PowerLossReportIsNotSupported) {
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintPowerLossReport(rc); }), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
}

// ---- duplicate ------------------------------------------------------------------------------

TEST_F(ReportTest, DuplicatePrintsTheLastReceiptOnce) {
  // Plants a finished receipt in the model in place of selling one. The flag has to be false,
  // because the device refuses a duplicate that has already been printed.
  model->EditState([](sim::DeviceState& s) {
    s.lastReceipt = {"VIRTUAL STORE", "Milk          2.40 B", "TOTAL         2.40"};
    s.duplicatePrinted = false;
  });
  Set(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT);  // no property is consulted
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintDuplicateReceipt(rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{':', ""}}));
  EXPECT_TRUE(HasLine(Printed(), "DUPLICATE"));
  EXPECT_TRUE(HasLine(Printed(), "Milk          2.40 B"));
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);

  // The device prints one duplicate per receipt.
  Mark();
  // The driver keeps no count of duplicates: the command is sent again, the device refuses it and
  // nothing is printed.
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintDuplicateReceipt(rc); }), OPOS_E_ILLEGAL);
  EXPECT_EQ(SentCodes(), ":");
  EXPECT_TRUE(Printed().empty());
}

// ---- ResetPrinter ---------------------------------------------------------------------------

TEST_F(ReportTest, ResetPrinterRefusesADisabledDevice) {
  Set(PIDX_DeviceEnabled, 0);
  Mark();
  EXPECT_EQ(Call([&](int32_t* rc) { return so->ResetPrinter(rc); }), OPOS_E_DISABLED);
  EXPECT_TRUE(Sent().empty());
}

// The reset begins by reading the device status and acts on what it finds. With no document open
// and PrinterState already at monitor there is nothing to cancel and nothing to log, yet the
// document data is still cleared.
TEST_F(ReportTest, ResetPrinterWithNoDocumentOpenSendsTheResetProcedureOnly) {
  so->Data().documentData.clientId.Set("CL-1");
  EXPECT_EQ(Call([&](int32_t* rc) { return so->ResetPrinter(rc); }), OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), " ");  // the status readout finds nothing to close
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  EXPECT_TRUE(so->Data().documentData.clientId.empty());
}

TEST_F(ReportTest, ResetPrinterCancelsAnOpenReceiptAndReturnsToMonitor) {
  // Opens the receipt in the device. PrinterState is set separately on the next line, since the
  // property belongs to the driver and doesn't follow from the model's state.
  OpenDeviceReceipt({1000, 250});
  Set(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT_TOTAL);
  // Three values with different fates: the document reference is cleared with the receipt, while
  // the refund receipt number and the pending item adjustment must survive the reset.
  so->Data().documentData.documentReference.Set("ORDER-7");
  so->Data().documentData.refundReceiptNumber.Set("123");
  so->Receipt().PendingItemAdjustment = {1, -5};
  EXPECT_EQ(Call([&](int32_t* rc) { return so->ResetPrinter(rc); }), OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), " 9");  // status readout, cancel
  EXPECT_TRUE(HasLine(Printed(), "RECEIPT CANCELLED"));
  EXPECT_EQ(model->State().document.kind, sim::DocumentKind::kNone);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"ResetPrinter"}));
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  EXPECT_TRUE(so->Data().documentData.documentReference.empty());
  EXPECT_EQ(so->Data().documentData.refundReceiptNumber.str(), "123");  // not part of the document
  EXPECT_EQ(so->Receipt().PendingItemAdjustment.value, -5);  // kept
}

TEST_F(ReportTest, ResetPrinterClosesAPaidReceiptTheDeviceWillNotCancel) {
  OpenDeviceReceipt({1000, 250});
  // Marks the receipt as partly paid, the condition under which the device refuses to cancel and
  // the driver has to close the receipt another way.
  model->EditState([](sim::DeviceState& s) {
    s.document.paymentStarted = true;
    s.document.payments = {{0, 500}};
  });
  Set(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT_TOTAL);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->ResetPrinter(rc); }), OPOS_SUCCESS);
  // Only the beginning and the last command are fixed. The void and payment commands between them
  // can change without breaking this test.
  const std::string codes = SentCodes();
  EXPECT_EQ(codes.substr(0, 2), " 9");  // the cancel is refused once a payment has begun
  EXPECT_EQ(codes.back(), '8');         // ... so the receipt is voided, paid and closed
  EXPECT_EQ(model->State().document.kind, sim::DocumentKind::kNone);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"ResetPrinter"}));
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

TEST_F(ReportTest, ResetPrinterClosesAnOpenNonFiscalReceipt) {
  // Starts from a fresh document, so nothing else is set but its kind. A non-fiscal receipt is
  // closed with its own command and no cancel is tried first.
  model->EditState([](sim::DeviceState& s) {
    s.document = sim::Document();
    s.document.kind = sim::DocumentKind::kNonFiscal;
  });
  Set(PIDXFptr_PrinterState, FPTR_PS_NONFISCAL);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->ResetPrinter(rc); }), OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), " /");
  EXPECT_EQ(model->State().document.kind, sim::DocumentKind::kNone);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"ResetPrinter"}));
}

TEST_F(ReportTest, FailedResetLeavesPrinterStateAndLogsNothing) {
  Set(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT);
  // The status readout gets no answer, so the reset fails at its first step. The driver then
  // doesn't know the state of the device and must not claim that it is back in monitor.
  line->Silence(' ');
  EXPECT_EQ(Call([&](int32_t* rc) { return so->ResetPrinter(rc); }), OPOS_E_TIMEOUT);
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
  EXPECT_TRUE(Logged().empty());
}

class ResetTransitionTest : public ReportTest, public ::testing::WithParamInterface<int32_t> {};

// No document is open on the device here, only the property says otherwise. The reset is logged
// all the same, unlike the one that starts from monitor, so the log line doesn't depend on a
// document having been closed.
TEST_P(ResetTransitionTest, ResetPrinterReturnsToMonitorFromAnyState) {
  Set(PIDXFptr_PrinterState, GetParam());
  EXPECT_EQ(Call([&](int32_t* rc) { return so->ResetPrinter(rc); }), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"ResetPrinter"}));
}

INSTANTIATE_TEST_SUITE_P(States, ResetTransitionTest,
                         ::testing::Values(FPTR_PS_FISCAL_RECEIPT, FPTR_PS_FISCAL_RECEIPT_TOTAL,
                                           FPTR_PS_FISCAL_RECEIPT_ENDING, FPTR_PS_NONFISCAL, FPTR_PS_REPORT));

// ---- date and time --------------------------------------------------------------------------

std::u16string GetDateText(COPOSFiscalPrinter* so, int32_t* rc) {
  // A marker that is no valid date. If it comes back, GetDate left the caller's string untouched,
  // which is what the failure tests look for.
  std::u16string date = u"unchanged";
  so->GetDate(&date, rc);
  return date;
}

// The text is day, month, year, hour and minute without separators. The driver adds the seconds as
// 00 and sends a two-digit year; on reading back it restores the century, so 24 becomes 2024
// again.
TEST_F(ReportTest, SetDateSetsTheDeviceClockAndGetDateReadsItBack) {
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetDate(u"311220242359", rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'H', "31-12-24 23:59:00"}}));
  int32_t rc = -1;
  EXPECT_EQ(GetDateText(so, &rc), u"311220242359");
  EXPECT_EQ(rc, OPOS_SUCCESS);
}

struct SetDateCase {
  const char* name;
  std::u16string text;
};

void PrintTo(const SetDateCase& c, std::ostream* os) { *os << c.name; }

class SetDateRefusalTest : public ReportTest, public ::testing::WithParamInterface<SetDateCase> {};

// All rows end in the same extended error, and the clock is left alone because the text is checked
// before anything is sent.
TEST_P(SetDateRefusalTest, RefusedWithNothingSent) {
  EXPECT_EQ(Call([&](int32_t* rc) { return so->SetDate(GetParam().text, rc); }), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_BAD_ITEM_DESCRIPTION);  // bad input to the command
  EXPECT_TRUE(Sent().empty());
}

// The first four rows each push one field just past its range (day 32, month 13, hour 24, minute
// 60) and leave the others valid, so no other check can cause the refusal. The remaining rows
// break the form of the text.
INSTANTIATE_TEST_SUITE_P(Table, SetDateRefusalTest,
                         ::testing::Values(SetDateCase{"Day32", u"321220242359"}, SetDateCase{"Month13", u"311320242359"},
                                           SetDateCase{"Hour24", u"311220242459"},
                                           SetDateCase{"Minute60", u"311220242360"},
                                           SetDateCase{"MissingMinute", u"3112202423"},
                                           SetDateCase{"DateOnly", u"31122024"}, SetDateCase{"Empty", u""},
                                           SetDateCase{"Letters", u"3112202423a9"},
                                           SetDateCase{"Signed", u"-1122024235"}),
                         [](const ::testing::TestParamInfo<SetDateCase>& info) { return std::string(info.param.name); });

TEST_F(ReportTest, GetDateOfTheLastClosureEndsWithZeroTime) {
  // Sets 5 March 2024, 14:07, as the moment of the closure. The result keeps the date and has 0000
  // in place of 1407.
  ASSERT_EQ(Call([&](int32_t* rc) { return so->SetDate(u"050320241407", rc); }), OPOS_SUCCESS);
  ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintZReport(rc); }), OPOS_SUCCESS);
  Set(PIDXFptr_DateType, 2);  // FPTR_DT_EOD
  Mark();
  int32_t rc = -1;
  EXPECT_EQ(GetDateText(so, &rc), u"050320240000");
  EXPECT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), "s");
}

TEST_F(ReportTest, GetDateRefusesOtherDateTypesAndReportsReadoutFailuresAs106) {
  // An unsupported type is turned down before any command, so there is no readout at all.
  Set(PIDXFptr_DateType, 3);
  int32_t rc = -1;
  EXPECT_EQ(GetDateText(so, &rc), u"unchanged");
  EXPECT_EQ(rc, OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());

  // From here on the type is supported and the readout itself goes wrong. Every such failure is
  // reported as 106 with extended code 0, and the caller's string stays as it was.
  Set(PIDXFptr_DateType, FPTR_DT_RTC);
  line->AnswerShort('h', 0x42);  // a refusal that would otherwise map to 114 / 207
  EXPECT_EQ(GetDateText(so, &rc), u"unchanged");
  EXPECT_EQ(rc, OPOS_E_ILLEGAL);
  EXPECT_EQ(ResultCodeExtended(), 0);

  Set(PIDXFptr_DateType, 2);
  // The device accepts the command this time but its answer can't be read as a date, which must
  // count as a failed readout too.
  line->AnswerData('s', "garbage");
  EXPECT_EQ(GetDateText(so, &rc), u"unchanged");
  EXPECT_EQ(rc, OPOS_E_ILLEGAL);
}

}  // namespace
}  // namespace fptr::testing
