// Device result codes -> ResultCode / ResultCodeExtended, and ReportDeviceResult.
#include <ostream>
#include <string>
#include <vector>

#include "core/service_fixture.h"

namespace fptr::testing {
namespace {

// One device result with the ResultCode (rc) and ResultCodeExtended (ext) it must map to. In the
// tables here ext differs from 0 just where rc is 114. A result up to 255 is read as two nibbles,
// printer state high and command result low; other values are looked up whole.
struct MappingCase {
  int32_t result;
  int32_t rc;
  int32_t ext;
};
void PrintTo(const MappingCase& c, std::ostream* os) { *os << "result " << c.result; }

// GoogleTest allows no minus sign in a test name, so -1 becomes "minus1", while 0x58 becomes "r88"
// in decimal. Names must be unique, so a result may occur only once in each table.
std::string CaseName(const ::testing::TestParamInfo<MappingCase>& info) {
  const int32_t r = info.param.result;
  return r < 0 ? "minus" + std::to_string(-r) : "r" + std::to_string(r);
}

// ---- results that need no paper or cover state ---------------------------------------------

class PlainMappingTest : public ServiceTestWithParam<MappingCase> {};

TEST_P(PlainMappingTest, MapsToResultPair) {
  const MappingCase& c = GetParam();
  const auto r = so->MapDeviceResult(c.result);
  EXPECT_EQ(r.rc, c.rc);
  EXPECT_EQ(r.ext, c.ext);
  EXPECT_TRUE(vp.controlObject.Calls().empty());  // no status event from a plain mapping
}

// These values lie outside one byte, apart from 0. Code 266 is left to the paper tests because its
// mapping depends on the paper and cover state. Unlisted values such as 300 and -1 fall back to
// 111.
INSTANTIATE_TEST_SUITE_P(ServiceResults, PlainMappingTest,
                         ::testing::Values(MappingCase{0, 0, 0}, MappingCase{256, 111, 0},
                                           MappingCase{257, 114, OPOS_EFPTR_BAD_ITEM_DESCRIPTION},
                                           MappingCase{258, 112, 0}, MappingCase{259, 111, 0},
                                           MappingCase{262, 111, 0}, MappingCase{265, 107, 0},
                                           MappingCase{267, 111, 0}, MappingCase{268, 111, 0},
                                           MappingCase{269, 112, 0}, MappingCase{272, 111, 0},
                                           MappingCase{300, 111, 0}, MappingCase{-1, 111, 0}),
                         CaseName);

// The printer state (high nibble) decides first, whatever the command result says.
std::vector<MappingCase> PrinterStateRows() {
  struct Hi {
    int hi;
    int32_t rc;
    int32_t ext;
  };
  // State 1 is absent because it is judged from the paper and cover properties, as
  // PaperMappingTest shows.
  const Hi his[] = {{2, 114, OPOS_EFPTR_BAD_ITEM_AMOUNT},     {3, 114, OPOS_EFPTR_CLOCK_ERROR},
                    {4, 114, OPOS_EFPTR_WRONG_STATE},         {6, 114, OPOS_EFPTR_WRONG_STATE},
                    {8, 114, OPOS_EFPTR_FISCAL_TOTALS_ERROR}, {9, 114, OPOS_EFPTR_WRONG_STATE},
                    {10, 114, OPOS_EFPTR_MISSING_DEVICES},    {12, 111, 0},
                    {14, 114, OPOS_EFPTR_DAY_END_REQUIRED}};
  std::vector<MappingCase> rows;
  for (const Hi& h : his) {
    // The shift binds tighter than the or, so state 8 with command result 10 gives 0x8A. The low
    // nibbles include 8 and 10, which have extended codes of their own in CommandResultRows; here
    // they must make no difference. Nine states with five low nibbles give 45 rows.
    for (int lo : {0, 1, 8, 10, 15}) rows.push_back({h.hi << 4 | lo, h.rc, h.ext});
  }
  return rows;
}
INSTANTIATE_TEST_SUITE_P(PrinterState, PlainMappingTest, ::testing::ValuesIn(PrinterStateRows()), CaseName);

// The command result (low nibble) decides for printer states 0, 5, 7, 11, 13 and 15.
std::vector<MappingCase> CommandResultRows() {
  // In this table the first number is only the low nibble; the loop below joins it with each
  // printer state.
  const MappingCase los[16] = {
      {0, 111, 0},  {1, 109, 0},
      {2, 106, 0},  {3, 114, OPOS_EFPTR_DAY_END_REQUIRED},
      {4, 106, 0},  {5, 114, OPOS_EFPTR_RECEIPT_TOTAL_OVERFLOW},
      {6, 114, OPOS_EFPTR_BAD_ITEM_AMOUNT}, {7, 109, 0},
      {8, 114, OPOS_EFPTR_BAD_PRICE}, {9, 111, 0},
      {10, 114, OPOS_EFPTR_BAD_VAT}, {11, 111, 0},
      {12, 111, 0}, {13, 111, 0},
      {14, 111, 0}, {15, 111, 0}};
  std::vector<MappingCase> rows;
  // Together with the states in PrinterStateRows and state 1, these six cover all sixteen high
  // nibbles.
  for (int hi : {0, 5, 7, 11, 13, 15}) {
    for (const MappingCase& lo : los) {
      // Only the whole value 0 means success. A low nibble of 0 under another state, such as 0x50,
      // is still an error and maps to 111.
      if (hi == 0 && lo.result == 0) continue;  // 0 is success
      // State 5 with command result 8 gives 0x58, which must map to 114 with the bad price code.
      rows.push_back({hi << 4 | lo.result, lo.rc, lo.ext});
    }
  }
  return rows;
}
INSTANTIATE_TEST_SUITE_P(CommandResult, PlainMappingTest, ::testing::ValuesIn(CommandResultRows()), CaseName);

// ---- paper and cover ------------------------------------------------------------------------

struct PaperCase {
  const char* name;
  int32_t result;
  int32_t recEmpty, jrnEmpty, coverOpen;
  // Not a property but a flag of the serial port; the test turns any nonzero value into true.
  int32_t seen07;
  int32_t rc, ext;
};
void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.name; }

class PaperMappingTest : public ServiceTestWithParam<PaperCase> {};

TEST_P(PaperMappingTest, JudgesFromPaperAndCoverProperties) {
  const PaperCase& c = GetParam();
  Set(PIDXFptr_RecEmpty, c.recEmpty);
  Set(PIDXFptr_JrnEmpty, c.jrnEmpty);
  Set(PIDXFptr_CoverOpen, c.coverOpen);
  so->Device().serial().SetSeen07(c.seen07 != 0);
  const auto r = so->MapDeviceResult(c.result);
  EXPECT_EQ(r.rc, c.rc);
  EXPECT_EQ(r.ext, c.ext);
  // Without an automatic-status device nothing is read from the device and nothing changes.
  EXPECT_TRUE(vp.controlObject.Calls().empty());
  EXPECT_EQ(Number(PIDXFptr_RecEmpty), c.recEmpty);
  EXPECT_EQ(Number(PIDXFptr_CoverOpen), c.coverOpen);
}

// The order of judgement is receipt paper, journal paper, cover: 0x11 with all three set reports
// receipt paper. With nothing set, 0x10 to 0x1F still mean receipt paper out, while 266 is a plain
// 112. The seen07 flag makes 266 report receipt paper out even when the cover is open, but leaves
// 0x25 to its printer state 2.
INSTANTIATE_TEST_SUITE_P(
    PollingDevice, PaperMappingTest,
    ::testing::Values(
        PaperCase{"PaperOutNoFlags", 0x11, 0, 0, 0, 0, 114, OPOS_EFPTR_REC_EMPTY},
        PaperCase{"PaperOutRecEmpty", 0x11, 1, 0, 0, 0, 114, OPOS_EFPTR_REC_EMPTY},
        PaperCase{"PaperOutJrnEmpty", 0x10, 0, 1, 0, 0, 114, OPOS_EFPTR_JRN_EMPTY},
        PaperCase{"PaperOutCoverOpen", 0x18, 0, 0, 1, 0, 114, OPOS_EFPTR_COVER_OPEN},
        PaperCase{"RecEmptyBeforeJrnEmpty", 0x11, 1, 1, 1, 0, 114, OPOS_EFPTR_REC_EMPTY},
        PaperCase{"JrnEmptyBeforeCover", 0x11, 0, 1, 1, 0, 114, OPOS_EFPTR_JRN_EMPTY},
        PaperCase{"BusyNoFlags", 266, 0, 0, 0, 0, 112, 0},
        PaperCase{"BusyRecEmpty", 266, 1, 0, 0, 0, 114, OPOS_EFPTR_REC_EMPTY},
        PaperCase{"BusyJrnEmpty", 266, 0, 1, 0, 0, 114, OPOS_EFPTR_JRN_EMPTY},
        PaperCase{"BusyCoverOpen", 266, 0, 0, 1, 0, 114, OPOS_EFPTR_COVER_OPEN},
        PaperCase{"BusyAfterPaperOutEnquiry", 266, 0, 0, 0, 1, 114, OPOS_EFPTR_REC_EMPTY},
        PaperCase{"PaperOutEnquiryWinsOverCover", 266, 0, 0, 1, 1, 114, OPOS_EFPTR_REC_EMPTY},
        PaperCase{"PaperOutEnquiryOnlyFor266", 0x25, 0, 0, 0, 1, 114, OPOS_EFPTR_BAD_ITEM_AMOUNT}),
    [](const ::testing::TestParamInfo<PaperCase>& info) { return std::string(info.param.name); });

TEST_F(ServiceTest, PaperFlagsDoNotChangeOtherMappings) {
  // Both flags would change the mapping of 0x11 or 266, so they show that a timeout, a price error
  // and success are mapped without looking at them.
  Set(PIDXFptr_RecEmpty, 1);
  Set(PIDXFptr_CoverOpen, 1);
  EXPECT_EQ(so->MapDeviceResult(258).rc, OPOS_E_TIMEOUT);
  EXPECT_EQ(so->MapDeviceResult(0x58).ext, OPOS_EFPTR_BAD_PRICE);
  EXPECT_EQ(so->MapDeviceResult(0).rc, OPOS_SUCCESS);
}

TEST_F(ServiceTest, CheckPaperAndCoverLeavesFallbackWhenNothingIsWrong) {
  COPOSFiscalPrinter::OposResult r;
  // The first argument is the ResultCode to use when no flag is set: false comes back and the pair
  // holds 112 and 0. Once a flag is set, the same 112 gives way to 114.
  EXPECT_FALSE(so->CheckPaperAndCover(112, &r));
  EXPECT_EQ(r.rc, 112);
  EXPECT_EQ(r.ext, 0);
  Set(PIDXFptr_JrnEmpty, 7);  // any nonzero value counts
  EXPECT_TRUE(so->CheckPaperAndCover(112, &r));
  EXPECT_EQ(r.rc, 114);
  EXPECT_EQ(r.ext, OPOS_EFPTR_JRN_EMPTY);
}

// ---- the first device error is kept -----------------------------------------------------------

TEST_F(ServiceTest, MappingKeepsTheFirstDeviceError) {
  // Success is not recorded, so the place stays free for the first real error.
  so->MapDeviceResult(0);
  EXPECT_EQ(so->Device().lastDeviceError(), 0);
  so->MapDeviceResult(0x58);
  EXPECT_EQ(so->Device().lastDeviceError(), 0x58);
  // Neither a later error (258) nor a later success replaces or clears the stored 0x58.
  so->MapDeviceResult(258);
  so->MapDeviceResult(0);
  EXPECT_EQ(so->Device().lastDeviceError(), 0x58);
  // Clearing frees the place, and the next error, 265, is then kept.
  so->Device().ClearLastDeviceError();
  so->MapDeviceResult(265);
  EXPECT_EQ(so->Device().lastDeviceError(), 265);
}

// ---- ReportDeviceResult -------------------------------------------------------------------------

struct ReportCase {
  int32_t result;
  int32_t rc, ext;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << "result " << c.result; }

class ReportDeviceResultTest : public ServiceTestWithParam<ReportCase> {};

TEST_P(ReportDeviceResultTest, ReportsMappedPairAndLeavesState) {
  const ReportCase& c = GetParam();
  // Values that no row expects are put in place first, so a result that is not written shows up.
  // For rows with ext 0 this also proves that an old extended code is reset.
  Set(PIDX_ResultCodeExtended, 999);
  // The error state must survive every row, even the successful one: reporting a result does not
  // touch State.
  Set(PIDX_State, OPOS_S_ERROR);
  int32_t pRC = -5;
  so->ReportDeviceResult(&pRC, c.result);
  EXPECT_EQ(pRC, c.rc);
  EXPECT_EQ(Number(PIDX_ResultCode), c.rc);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), c.ext);
  EXPECT_EQ(Number(PIDX_State), OPOS_S_ERROR);
}

// 0xE1 shows the printer state deciding: state 14 gives the day-end code, although command result
// 1 alone would give 109. In 0x0A the state is 0, so command result 10 decides and gives the VAT
// code.
INSTANTIATE_TEST_SUITE_P(Rows, ReportDeviceResultTest,
                         ::testing::Values(ReportCase{0, 0, 0}, ReportCase{0x58, 114, OPOS_EFPTR_BAD_PRICE},
                                           ReportCase{0xE1, 114, OPOS_EFPTR_DAY_END_REQUIRED},
                                           ReportCase{0x59, 111, 0}, ReportCase{265, 107, 0},
                                           ReportCase{0x0A, 114, OPOS_EFPTR_BAD_VAT}));

TEST_F(ServiceTest, ReportDeviceResultWithoutResultPlace) {
  // The caller may pass no place for the result; both properties are still set. In 0x25 printer
  // state 2 decides, so the bad amount code appears and not the total overflow of command result
  // 5.
  so->ReportDeviceResult(nullptr, 0x25);
  EXPECT_EQ(Number(PIDX_ResultCode), 114);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), OPOS_EFPTR_BAD_ITEM_AMOUNT);
}

}  // namespace
}  // namespace fptr::testing
