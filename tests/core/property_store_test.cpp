// The property store: initial values, index ranges of the four accessors and the
// FiscalReceiptType rules.
#include <climits>
#include <map>
#include <thread>

#include "property_fixture.h"

namespace fptr::testing {
namespace {

struct Initial {
  int32_t pidx;
  int32_t value;
};

// Numeric indexes form two ranges, 0 to 505 and 16000 to 16556. A property that gets a nonzero
// start value must be entered here, or the test of the unlisted indexes fails; entries with value
// 0 are checked one by one as well.
const Initial kExpectedInitial[] = {
    {PIDX_Claimed, 0}, {PIDX_DeviceEnabled, 0}, {PIDX_OutputID, 0}, {PIDX_ResultCode, 0},
    {PIDX_ResultCodeExtended, 0}, {PIDX_ServiceObjectVersion, 1012332}, {PIDX_State, 2},
    {PIDX_PowerNotify, 0}, {PIDX_PowerState, 2000}, {PIDX_CapPowerReporting, 0},
    {PIDX_CapStatisticsReporting, 0}, {PIDX_CapUpdateStatistics, 0}, {PIDX_CapCompareFirmwareVersion, 0},
    {PIDX_CapUpdateFirmware, 0},
    {16001, 2}, {16002, 0}, {16004, 1073742208}, {16005, 0}, {16006, 0}, {16007, 36}, {16009, 0},
    {16010, 0}, {16014, 0}, {16015, 0}, {16016, 0}, {16017, 0}, {16018, 0}, {16019, 0}, {16020, 0},
    {16021, 3}, {16022, 9}, {16023, 0}, {16024, 0}, {16025, 0}, {16028, 1}, {16029, 0}, {16030, 2},
    {16031, 3}, {16032, 4}, {16033, 1}, {16034, 0}, {16035, 0}, {16036, 2},
    {16501, 1}, {16502, 1}, {16504, 0}, {16505, 1}, {16507, 1}, {16508, 0}, {16509, 1}, {16512, 1},
    {16513, 1}, {16514, 1}, {16515, 1}, {16516, 1}, {16517, 1}, {16518, 1}, {16520, 1}, {16521, 0},
    {16522, 1}, {16523, 1}, {16524, 1}, {16525, 1}, {16526, 0}, {16527, 1}, {16528, 1}, {16529, 0},
    {16530, 1}, {16531, 1}, {16533, 0}, {16536, 0}, {16538, 1}, {16539, 1}, {16540, 1}, {16541, 1},
    {16543, 1}, {16544, 1}, {16545, 0}, {16546, 0}, {16547, 1}, {16549, 1}, {16550, 0}, {16552, 0},
    {16553, 1}, {16554, 1}, {16555, 1}, {16556, 1},
};

using InitialValueTest = PropertyTestWithParam<Initial>;

TEST_P(InitialValueTest, StartsWithItsValue) {
  // The index is added to the message because the generated test name shows just the position in
  // the table.
  EXPECT_EQ(Number(GetParam().pidx), GetParam().value) << "PIDX " << GetParam().pidx;
}

INSTANTIATE_TEST_SUITE_P(Listed, InitialValueTest, ::testing::ValuesIn(kExpectedInitial));

TEST_F(PropertyTest, EveryIndexNotListedStartsAtZero) {
  std::map<int32_t, int32_t> listed;
  for (const Initial& initial : kExpectedInitial) listed[initial.pidx] = initial.value;
  // Walks both ranges in one loop: after 505 the next index is 16000, which skips the gap where a
  // read would give no stored value. The last index checked is 16556.
  for (int32_t pidx = 0; pidx <= 16556; pidx = (pidx == 505 ? 16000 : pidx + 1)) {
    if (!listed.count(pidx)) {
      EXPECT_EQ(Number(pidx), 0) << "PIDX " << pidx;
    }
  }
}

TEST_F(PropertyTest, ConstructionLeavesNoResultBehind) {
  // FiscalReceiptType starts at 0 without the refusal of a 0 write being recorded.
  EXPECT_EQ(Number(PIDX_ResultCode), 0);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), 0);
  // A text slot is checked too, since an error during construction could leave more than the two
  // result codes behind.
  EXPECT_EQ(Text(PIDXFptr_PostLine), u"");
}

// ---- index ranges ---------------------------------------------------------------------

class OutOfRangeNumberTest : public PropertyTestWithParam<int32_t> {};

TEST_P(OutOfRangeNumberTest, ReadLeavesCallerVariableAlone) {
  // A marker that is not a plausible default, so a read that stored 0 for a bad index would be
  // noticed.
  int32_t value = 0x5A5A;
  so->GetPropertyNumber(GetParam(), &value);
  EXPECT_EQ(value, 0x5A5A);
}

TEST_P(OutOfRangeNumberTest, WriteIsIgnoredAndTouchesNoNeighbour) {
  so->SetPropertyNumber(GetParam(), 77);
  // These are the first and last entries of the two ranges. A write to 506 or 15999 that slipped
  // by one place would land in one of them and show up as 77.
  for (int32_t edge : {0, 505, 16000, 16556}) EXPECT_NE(Number(edge), 77) << "PIDX " << edge;
  // A bad index is dropped silently; it is not reported as an illegal value.
  EXPECT_EQ(Number(PIDX_ResultCode), 0);
}

// The values lie just outside the ranges (-1, 506, 15999, 16557), inside the gap (600), in the
// string indexes (1000001) and at the limits of int32_t, where subtracting a range's base from
// INT_MIN would overflow before a comparison.
INSTANTIATE_TEST_SUITE_P(Indexes, OutOfRangeNumberTest,
                         ::testing::Values(-1, 506, 600, 15999, 16557, 1000001, INT_MIN, INT_MAX));

class InRangeNumberTest : public PropertyTestWithParam<int32_t> {};

TEST_P(InRangeNumberTest, StoresAnyValueWithoutCheck) {
  // A negative number, zero and the largest value show that the store applies no range of its own
  // to these properties. FiscalReceiptType is left out of the list because its writes are judged.
  for (int32_t value : {-5, 0, INT_MAX}) {
    so->SetPropertyNumber(GetParam(), value);
    EXPECT_EQ(Number(GetParam()), value);
  }
  EXPECT_EQ(Number(PIDX_ResultCode), 0);
}

// Edges of both tables and read-only looking properties (no read-only check exists).
INSTANTIATE_TEST_SUITE_P(Indexes, InRangeNumberTest,
                         ::testing::Values(0, 505, 16000, 16556, PIDX_ServiceObjectVersion,
                                           PIDXFptr_CapTrainingMode, PIDXFptr_PrinterState));

struct StringCase {
  int32_t pidx;
  // When false, the write is dropped and the read gives an empty text.
  bool stored;  // a written text reads back
};

class StringIndexTest : public PropertyTestWithParam<StringCase> {};

TEST_P(StringIndexTest, WriteThenRead) {
  so->SetPropertyString(GetParam().pidx, u"Текст 1");
  // Reading after the write covers both accessors: an index refused by either of them gives an
  // empty text here.
  EXPECT_EQ(Text(GetParam().pidx), GetParam().stored ? u"Текст 1" : u"");
}

// The refused indexes surround the two groups of slots: 999999 and 1000005 around the first,
// 1015999 and 1016009 around the second. Index 5 is valid for numbers but not for texts.
// DeviceName stays empty since the fixture creates the object without opening it.
INSTANTIATE_TEST_SUITE_P(Indexes, StringIndexTest,
                         ::testing::Values(StringCase{1000000, true}, StringCase{1000001, true},
                                           StringCase{1016000, true}, StringCase{1016001, true},
                                           StringCase{1016003, true}, StringCase{1016004, true},
                                           StringCase{1016005, true}, StringCase{1016006, true},
                                           StringCase{1016007, true}, StringCase{1016008, true},
                                           // DeviceName reads the name given to OpenService
                                           StringCase{PIDX_DeviceName, false},
                                           StringCase{999999, false}, StringCase{1000005, false},
                                           StringCase{1015999, false}, StringCase{1016009, false},
                                           StringCase{5, false}, StringCase{-1, false}));

TEST_F(PropertyTest, EmptyStringEmptiesSlot) {
  so->SetPropertyString(PIDXFptr_PostLine, u"Post");
  so->SetPropertyString(PIDXFptr_PostLine, u"");
  // Starts with other text, so the test also shows that reading an empty slot overwrites the
  // caller's string instead of leaving it alone.
  std::u16string text = u"old";
  so->GetPropertyString(PIDXFptr_PostLine, &text);
  EXPECT_EQ(text, u"");
}

TEST_F(PropertyTest, SlotsAreIndependentAndReadsAreCopies) {
  so->SetPropertyString(PIDXFptr_PreLine, u"Pre");
  so->SetPropertyString(PIDXFptr_PostLine, u"Post");
  std::u16string copy = Text(PIDXFptr_PreLine);
  // Changing the returned string must not reach the store, so a caller may edit what it read.
  copy += u"x";
  EXPECT_EQ(Text(PIDXFptr_PreLine), u"Pre");
  EXPECT_EQ(Text(PIDXFptr_PostLine), u"Post");
  EXPECT_EQ(Text(PIDX_CheckHealthText), u"");
}

// ---- FiscalReceiptType ------------------------------------------------------------------

struct ReceiptTypeCase {
  int32_t printerState;
  int32_t number;
  // When false, the property keeps the 0 it had from construction.
  bool stored;
  int32_t resultCode;          // -1: untouched
  int32_t resultCodeExtended;  // -1: untouched
};

class FiscalReceiptTypeTest : public PropertyTestWithParam<ReceiptTypeCase> {};

TEST_P(FiscalReceiptTypeTest, AppliesTheRules) {
  const ReceiptTypeCase& c = GetParam();
  // Must precede the write under test, because the rules look at the printer state at that moment.
  Set(PIDXFptr_PrinterState, c.printerState);
  // With -1 in both result codes, a code that was not touched can be told from one set to 0.
  // Accepted writes leave both at -1, so success is not recorded either.
  Set(PIDX_ResultCode, -1);
  Set(PIDX_ResultCodeExtended, -1);
  so->SetPropertyNumber(PIDXFptr_FiscalReceiptType, c.number);
  EXPECT_EQ(Number(PIDXFptr_FiscalReceiptType), c.stored ? c.number : 0);
  EXPECT_EQ(Number(PIDX_ResultCode), c.resultCode);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), c.resultCodeExtended);
}

// The value is judged before the state. In state 2 the value 5 gives 106, as it does in state 1,
// while the valid value 4 gives 114 with 207. Accepted values are 1, 2, 4, 6 and 7, and they are
// stored in state 1 alone among the states tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, FiscalReceiptTypeTest,
    ::testing::Values(ReceiptTypeCase{1, 1, true, -1, -1}, ReceiptTypeCase{1, 2, true, -1, -1},
                      ReceiptTypeCase{1, 4, true, -1, -1}, ReceiptTypeCase{1, 6, true, -1, -1},
                      ReceiptTypeCase{1, 7, true, -1, -1},
                      // refused values: ResultCode 106, ResultCodeExtended untouched
                      ReceiptTypeCase{1, 3, false, 106, -1}, ReceiptTypeCase{1, 5, false, 106, -1},
                      ReceiptTypeCase{1, 0, false, 106, -1}, ReceiptTypeCase{1, 8, false, 106, -1},
                      ReceiptTypeCase{1, -4, false, 106, -1}, ReceiptTypeCase{2, 5, false, 106, -1},
                      // a valid value outside the monitor state: wrong state
                      ReceiptTypeCase{2, 4, false, 114, 207}, ReceiptTypeCase{0, 1, false, 114, 207},
                      ReceiptTypeCase{9, 7, false, 114, 207}));

TEST_F(PropertyTest, ZeroDeviceEnabledIsStoredPlainly) {
  // The property starts at 0, so without this write the test would pass even if writing 0 did
  // nothing.
  Set(PIDX_DeviceEnabled, 1);
  Set(PIDX_DeviceEnabled, 0);
  EXPECT_EQ(Number(PIDX_DeviceEnabled), 0);
}

// Numeric entries are shared with the status monitor and completion tasks without a lock;
// the sanitizer build checks that this is race-free.
TEST_F(PropertyTest, EntriesAreSharedBetweenThreads) {
  std::thread writer([this] {
    // Alternates between 0 and 1, so a reader may see no other value.
    for (int32_t i = 0; i < 2000; ++i) so->SetPropertyNumber(PIDXFptr_RecEmpty, i & 1);
  });
  int32_t seen = 0;
  // Gathers all bits except bit 0 over the whole run. A single torn or foreign value, such as 2,
  // leaves a bit set and makes the final check fail.
  for (int32_t i = 0; i < 2000; ++i) seen |= Number(PIDXFptr_RecEmpty) & ~1;
  // Joined before the check and before TearDown releases the object the thread writes to.
  writer.join();
  EXPECT_EQ(seen, 0);
}

}  // namespace
}  // namespace fptr::testing
