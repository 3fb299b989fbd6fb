// The four status bytes -> CoverOpen, RecEmpty, JrnEmpty, RecNearEnd, JrnNearEnd and the
// StatusUpdate events of their changes.
#include <ostream>
#include <string>
#include <vector>

#include "core/service_fixture.h"

namespace fptr::testing {
namespace {

// Flags in the order cover, rec empty, jrn empty, rec near end, jrn near end.
struct Flags {
  // The fields are int32_t and not bool so that a row can hold an odd old value such as 5 or -1.
  // The zero defaults let kClear{} stand for no flag set.
  int32_t cover = 0, recEmpty = 0, jrnEmpty = 0, recNearEnd = 0, jrnNearEnd = 0;
};

// One call of ApplyDeviceStatus: the flags held before it, the four bytes in argument order, then
// the flags and the events expected after it. The events are compared as a whole vector, so their
// order and number count too.
struct StatusCase {
  const char* name;
  Flags before;
  uint8_t s[4];
  Flags after;
  std::vector<int32_t> events;
};
// GoogleTest finds this by argument lookup and prints the row's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class ApplyDeviceStatusTest : public ServiceTestWithParam<StatusCase> {
 protected:
  // Writes all five properties, so a row never depends on what a new service object starts with.
  // The rows count events from here on, so these writes must not fire one: SteadyStateFiresNothing
  // sets five flags and expects an empty list.
  void SetFlags(const Flags& f) {
    Set(PIDXFptr_CoverOpen, f.cover);
    Set(PIDXFptr_RecEmpty, f.recEmpty);
    Set(PIDXFptr_JrnEmpty, f.jrnEmpty);
    Set(PIDXFptr_RecNearEnd, f.recNearEnd);
    Set(PIDXFptr_JrnNearEnd, f.jrnNearEnd);
  }
  // Goes through every recorded call, not just the status ones, so a call of another name fails
  // the row instead of being passed over.
  std::vector<int32_t> StatusEvents() {
    std::vector<int32_t> out;
    for (const RecordedCall& c : vp.controlObject.Calls()) {
      EXPECT_EQ(c.name, u"SOStatusUpdate");
      EXPECT_EQ(c.numbers.size(), 1u);
      // EXPECT_EQ does not stop the test, so without this guard a call with no number would be
      // read out of bounds.
      if (!c.numbers.empty()) out.push_back(c.numbers[0]);
    }
    return out;
  }
};

TEST_P(ApplyDeviceStatusTest, UpdatesPropertiesAndFiresOneEventPerChange) {
  const StatusCase& c = GetParam();
  SetFlags(c.before);
  so->ApplyDeviceStatus(c.s[0], c.s[1], c.s[2], c.s[3]);
  EXPECT_EQ(Number(PIDXFptr_CoverOpen), c.after.cover);
  EXPECT_EQ(Number(PIDXFptr_RecEmpty), c.after.recEmpty);
  EXPECT_EQ(Number(PIDXFptr_JrnEmpty), c.after.jrnEmpty);
  EXPECT_EQ(Number(PIDXFptr_RecNearEnd), c.after.recNearEnd);
  EXPECT_EQ(Number(PIDXFptr_JrnNearEnd), c.after.jrnNearEnd);
  EXPECT_EQ(StatusEvents(), c.events);
}

const Flags kClear{};
const Flags kAllSet{1, 1, 1, 1, 1};

// The rows fix the bits: 0x20 of the first byte is the cover; 0x08, 0x04, 0x02 and 0x01 of the
// third are receipt empty, journal empty, receipt near end and journal near end. So 0x0F sets all
// four paper flags, while 0xDF and 0xF0 are the bits left over. Empty and near end share one
// PAPEROK event per paper, which is why EverythingClears expects each of the two twice, once for
// each flag that falls.
INSTANTIATE_TEST_SUITE_P(
    Rows, ApplyDeviceStatusTest,
    ::testing::Values(
        StatusCase{"NothingChanges", kClear, {0, 0, 0, 0}, kClear, {}},
        StatusCase{"CoverOpens", kClear, {0x20, 0, 0, 0}, {1, 0, 0, 0, 0}, {FPTR_SUE_COVER_OPEN}},
        StatusCase{"CoverCloses", {1, 0, 0, 0, 0}, {0, 0, 0, 0}, kClear, {FPTR_SUE_COVER_OK}},
        StatusCase{"ReceiptPaperOut", kClear, {0, 0, 0x08, 0}, {0, 1, 0, 0, 0}, {FPTR_SUE_REC_EMPTY}},
        StatusCase{"ReceiptPaperBack", {0, 1, 0, 0, 0}, {0, 0, 0, 0}, kClear, {FPTR_SUE_REC_PAPEROK}},
        StatusCase{"JournalPaperOut", kClear, {0, 0, 0x04, 0}, {0, 0, 1, 0, 0}, {FPTR_SUE_JRN_EMPTY}},
        StatusCase{"JournalPaperBack", {0, 0, 1, 0, 0}, {0, 0, 0, 0}, kClear, {FPTR_SUE_JRN_PAPEROK}},
        StatusCase{"ReceiptNearEnd", kClear, {0, 0, 0x02, 0}, {0, 0, 0, 1, 0}, {FPTR_SUE_REC_NEAREMPTY}},
        StatusCase{"ReceiptNearEndGone", {0, 0, 0, 1, 0}, {0, 0, 0, 0}, kClear, {FPTR_SUE_REC_PAPEROK}},
        StatusCase{"JournalNearEnd", kClear, {0, 0, 0x01, 0}, {0, 0, 0, 0, 1}, {FPTR_SUE_JRN_NEAREMPTY}},
        StatusCase{"JournalNearEndGone", {0, 0, 0, 0, 1}, {0, 0, 0, 0}, kClear, {FPTR_SUE_JRN_PAPEROK}},
        StatusCase{"CoverAndPaperCleared", {1, 1, 0, 0, 0}, {0, 0, 0, 0}, kClear,
                   {FPTR_SUE_COVER_OK, FPTR_SUE_REC_PAPEROK}},
        // Events come cover, receipt empty, journal empty, journal near end, receipt near end.
        StatusCase{"EverythingArrives", kClear, {0x20, 0, 0x0F, 0}, kAllSet,
                   {FPTR_SUE_COVER_OPEN, FPTR_SUE_REC_EMPTY, FPTR_SUE_JRN_EMPTY, FPTR_SUE_JRN_NEAREMPTY,
                    FPTR_SUE_REC_NEAREMPTY}},
        StatusCase{"EverythingClears", kAllSet, {0, 0, 0, 0}, kClear,
                   {FPTR_SUE_COVER_OK, FPTR_SUE_REC_PAPEROK, FPTR_SUE_JRN_PAPEROK, FPTR_SUE_JRN_PAPEROK,
                    FPTR_SUE_REC_PAPEROK}},
        StatusCase{"SteadyStateFiresNothing", kAllSet, {0x20, 0, 0x0F, 0}, kAllSet, {}},
        // Other bits and the bytes S1 and S3 mean nothing here.
        StatusCase{"OtherBitsIgnored", kClear, {0xDF, 0xFF, 0xF0, 0xFF}, kClear, {}},
        // A nonzero value other than 1 counts as set: it becomes 1 without an event.
        StatusCase{"OddOldValueCountsAsSet", {5, 0, 0, 0, 0}, {0x20, 0, 0, 0}, {1, 0, 0, 0, 0}, {}},
        StatusCase{"OddOldValueClears", {0, -1, 0, 0, 0}, {0, 0, 0, 0}, kClear, {FPTR_SUE_REC_PAPEROK}}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// Both bytes carry a change that would fire an event. With no object to receive it, the call must
// still store the flags and return.
TEST_F(ServiceTest, StatusEventsWithoutControlObjectStillUpdateProperties) {
  so->AttachControlObject(nullptr);
  so->ApplyDeviceStatus(0x20, 0, 0x08, 0);
  EXPECT_EQ(Number(PIDXFptr_CoverOpen), 1);
  EXPECT_EQ(Number(PIDXFptr_RecEmpty), 1);
}

}  // namespace
}  // namespace fptr::testing
