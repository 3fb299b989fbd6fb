// Paper and busy results on an automatic-status device: the mapping reads a fresh extended
// status from the device, applies it and judges paper and cover from it.
#include <ostream>
#include <string>
#include <vector>

#include "core/service_fixture.h"
#include "device/scripted_device.h"

namespace fptr::testing {
namespace {

// An extended-status answer: byte 0 is not examined, S0 needs bit 7.
Reply ExtendedStatus(uint8_t s0, uint8_t s2) {
  return DataAnswer(std::string{'\x01', static_cast<char>(s0 | 0x80), '\x80', static_cast<char>(s2), '\x00'});
}

struct AutoCase {
  const char* name;
  int32_t result;
  Reply answer;
  int32_t rc, ext;
  std::vector<int32_t> events;
};
void PrintTo(const AutoCase& c, std::ostream* os) { *os << c.name; }

class AutoStatusMappingTest : public ServiceTestWithParam<AutoCase> {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    vp.AddLine("/dev/ttyS0", &device);
    ASSERT_EQ(so->Device().serial().Open(9600, 1), 1);
    so->Device().SetGeneration(0);
    so->Session().AutoStatusDevice = true;
  }
  std::vector<int32_t> StatusEvents() {
    std::vector<int32_t> out;
    for (const RecordedCall& c : vp.controlObject.CallsOf(u"SOStatusUpdate")) out.push_back(c.numbers.at(0));
    return out;
  }
  ScriptedDevice device;
};

TEST_P(AutoStatusMappingTest, JudgesFromFreshExtendedStatus) {
  const AutoCase& c = GetParam();
  device.frameReplies.push_back(c.answer);
  const auto r = so->MapDeviceResult(c.result);
  EXPECT_EQ(r.rc, c.rc);
  EXPECT_EQ(r.ext, c.ext);
  EXPECT_EQ(StatusEvents(), c.events);
  ASSERT_EQ(device.frames().size(), 1u);
  EXPECT_EQ(device.frames()[0].bytes.at(3), 0x66);  // the read-extended-status command
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AutoStatusMappingTest,
    ::testing::Values(
        AutoCase{"PaperOutShowsReceiptEmpty", 0x11, ExtendedStatus(0, 0x08), 114, OPOS_EFPTR_REC_EMPTY,
                 {FPTR_SUE_REC_EMPTY}},
        AutoCase{"PaperOutShowsJournalEmpty", 0x10, ExtendedStatus(0, 0x04), 114, OPOS_EFPTR_JRN_EMPTY,
                 {FPTR_SUE_JRN_EMPTY}},
        AutoCase{"PaperOutShowsCoverOpen", 0x18, ExtendedStatus(0x20, 0), 114, OPOS_EFPTR_COVER_OPEN,
                 {FPTR_SUE_COVER_OPEN}},
        AutoCase{"PaperOutShowsNothing", 0x11, ExtendedStatus(0, 0), 111, 0, {}},
        AutoCase{"PaperOutNearEndOnly", 0x11, ExtendedStatus(0, 0x02), 111, 0, {FPTR_SUE_REC_NEAREMPTY}},
        AutoCase{"PaperOutReadFails", 0x11, ShortAnswer(0x22), 111, 0, {}},
        AutoCase{"BusyShowsReceiptEmpty", 266, ExtendedStatus(0, 0x08), 114, OPOS_EFPTR_REC_EMPTY,
                 {FPTR_SUE_REC_EMPTY}},
        AutoCase{"BusyShowsNothing", 266, ExtendedStatus(0, 0), 111, 0, {}},
        AutoCase{"BusyReadFails", 266, ShortAnswer(0x22), 112, 0, {}}),
    [](const ::testing::TestParamInfo<AutoCase>& info) { return std::string(info.param.name); });

TEST_F(ServiceTest, PropertiesAlreadySetNeedNoDeviceRead) {
  // No line is open: a device read would fail, and the flags decide without one.
  so->Session().AutoStatusDevice = true;
  Set(PIDXFptr_RecEmpty, 1);
  const auto r = so->MapDeviceResult(0x11);
  EXPECT_EQ(r.rc, 114);
  EXPECT_EQ(r.ext, OPOS_EFPTR_REC_EMPTY);
  EXPECT_TRUE(vp.controlObject.Calls().empty());
}

}  // namespace
}  // namespace fptr::testing
