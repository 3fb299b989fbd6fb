// Result steps and the methods that never reach the device: ClearError, COFreezeEvents,
// training mode, Open, and the unsupported, statistics and firmware methods.
#include <functional>
#include <string>

#include "property_fixture.h"

namespace fptr::testing {
namespace {

// Leaves ResultCode, ResultCodeExtended and State at values no step writes.
void Dirty(COPOSFiscalPrinter* so) {
  so->SetPropertyNumber(PIDX_ResultCode, 999);
  so->SetPropertyNumber(PIDX_ResultCodeExtended, 888);
  // A step expected to end idle has to move State away from this value.
  so->SetPropertyNumber(PIDX_State, OPOS_S_ERROR);
}

// The result variable and the three properties after a step. A resultCodeExtended of 888 means
// that the step must not touch what Dirty left there.
struct Outcome {
  int32_t rc;
  int32_t resultCode;
  int32_t resultCodeExtended;
  int32_t state;
};

// The wrapper gives methods with different parameters one signature, so a single test body can run
// them all. The name becomes part of the test name and must be unique and alphanumeric.
struct StepCase {
  const char* name;
  std::function<void(COPOSFiscalPrinter*, int32_t*)> step;
  Outcome outcome;
};

class ResultStepTest : public PropertyTestWithParam<StepCase> {};

// The rows differ mainly in the extended code: ReportSuccess and COFreezeEvents leave it at 888,
// ReportError and ClearError set it to 0, and ReportExtendedError stores its argument, 207, beside
// the result 114.
TEST_P(ResultStepTest, WritesInOrderAndLeavesTheRest) {
  Dirty(so);
  // No step returns -7, so a result variable that was never written is noticed.
  int32_t rc = -7;
  GetParam().step(so, &rc);
  const Outcome& want = GetParam().outcome;
  EXPECT_EQ(rc, want.rc);
  EXPECT_EQ(Number(PIDX_ResultCode), want.resultCode);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), want.resultCodeExtended);
  EXPECT_EQ(Number(PIDX_State), want.state);
}

// Every step must accept a null result pointer and still set ResultCode.
TEST_P(ResultStepTest, WithoutResultVariable) {
  Dirty(so);
  GetParam().step(so, nullptr);
  EXPECT_EQ(Number(PIDX_ResultCode), GetParam().outcome.resultCode);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ResultStepTest,
    ::testing::Values(
        StepCase{"ReportSuccess", [](COPOSFiscalPrinter* so, int32_t* rc) { so->ReportSuccess(rc); },
                 {0, 0, 888, OPOS_S_IDLE}},
        StepCase{"ReportError", [](COPOSFiscalPrinter* so, int32_t* rc) { so->ReportError(rc, 106); },
                 {106, 106, 0, OPOS_S_ERROR}},
        StepCase{"ReportExtendedError",
                 [](COPOSFiscalPrinter* so, int32_t* rc) { so->ReportExtendedError(rc, 207); },
                 {114, 114, 207, OPOS_S_ERROR}},
        StepCase{"ClearError", [](COPOSFiscalPrinter* so, int32_t* rc) { so->ClearError(rc); },
                 {0, 0, 0, OPOS_S_IDLE}},
        StepCase{"COFreezeEvents", [](COPOSFiscalPrinter* so, int32_t* rc) { so->COFreezeEvents(1, rc); },
                 {0, 0, 888, OPOS_S_IDLE}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// ---- training ----------------------------------------------------------------------------

struct TrainingCase {
  // True runs BeginTraining, false EndTraining.
  bool begin;
  int32_t capTrainingMode;
  int32_t printerState;
  int32_t rc;
  // 888 marks a success, which leaves the earlier extended code in place; refusals write 0 or 207.
  int32_t resultCodeExtended;
  int32_t activeAfter;  // TrainingModeActive, which starts at the opposite value
};

class TrainingTest : public PropertyTestWithParam<TrainingCase> {};

// The order of the two checks shows in the row with no capability and printer state 2. Both
// conditions fail there, and the answer is 106 with 0, not 114 with 207.
TEST_P(TrainingTest, ChecksCapabilityThenState) {
  const TrainingCase& c = GetParam();
  Set(PIDXFptr_CapTrainingMode, c.capTrainingMode);
  Set(PIDXFptr_PrinterState, c.printerState);
  // Starting from the opposite value separates the outcomes: a successful begin moves the flag
  // from 0 to 1, while a refused one leaves it at 0.
  Set(PIDXFptr_TrainingModeActive, c.begin ? 0 : 1);
  Set(PIDX_ResultCodeExtended, 888);
  int32_t rc = -7;
  if (c.begin) {
    so->BeginTraining(&rc);
  } else {
    so->EndTraining(&rc);
  }
  EXPECT_EQ(rc, c.rc);
  EXPECT_EQ(Number(PIDX_ResultCode), c.rc);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), c.resultCodeExtended);
  EXPECT_EQ(Number(PIDXFptr_TrainingModeActive), c.activeAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrainingTest,
                         ::testing::Values(TrainingCase{true, 1, 1, 0, 888, 1},
                                           TrainingCase{false, 1, 1, 0, 888, 0},
                                           // no capability: 106 even in the monitor state
                                           TrainingCase{true, 0, 1, 106, 0, 0},
                                           TrainingCase{false, 0, 1, 106, 0, 1},
                                           TrainingCase{true, 0, 2, 106, 0, 0},
                                           TrainingCase{true, 1, 2, 114, 207, 0},
                                           TrainingCase{false, 1, 9, 114, 207, 1}));

// ---- Open --------------------------------------------------------------------------------

TEST_F(PropertyTest, OpenClearsAsyncModeOnly) {
  Set(PIDXFptr_AsyncMode, 1);
  // Open returns its result through rc alone, so this 999 has to survive the call.
  Set(PIDX_ResultCode, 999);
  int32_t rc = -7;
  so->Open(u"DEV1", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Number(PIDXFptr_AsyncMode), 0);
  EXPECT_EQ(Number(PIDX_ResultCode), 999);
  // The name passed to Open does not appear in the property at this point.
  EXPECT_EQ(Text(PIDX_DeviceName), u"");
}

// ---- unsupported, statistics and firmware methods -------------------------------------------

struct UnsupportedCase {
  const char* name;
  // Wraps one method with fixed arguments; a wrapper may also check that the method's output
  // argument was left alone.
  std::function<void(COPOSFiscalPrinter*, int32_t*)> call;
  int32_t capability;  // the capability that makes it succeed, 0 for none
};

// No capability turns these on. The 0 is only a filler, since they are run by UnsupportedTest,
// which does not read it.
const UnsupportedCase kUnsupported[] = {
    {"BeginFiscalDocument", [](COPOSFiscalPrinter* so, int32_t* rc) { so->BeginFiscalDocument(100, rc); }, 0},
    {"BeginRemoval", [](COPOSFiscalPrinter* so, int32_t* rc) { so->BeginRemoval(1000, rc); }, 0},
    {"SetStoreFiscalID", [](COPOSFiscalPrinter* so, int32_t* rc) { so->SetStoreFiscalID(u"123", rc); }, 0},
    {"ResetStatistics", [](COPOSFiscalPrinter* so, int32_t* rc) { so->ResetStatistics(u"", rc); }, 0},
    {"RetrieveStatistics",
     [](COPOSFiscalPrinter* so, int32_t* rc) {
       // The method must not touch the caller's buffer. EXPECT macros are non-fatal and so work
       // inside a lambda called from the test body.
       std::u16string buffer = u"keep";
       so->RetrieveStatistics(&buffer, rc);
       EXPECT_EQ(buffer, u"keep");
     },
     0},
};

// These rows run twice: through UnsupportedTest with the capability off, where they are refused,
// and through ByCapabilityTest with it on, where they succeed.
const UnsupportedCase kByCapability[] = {
    {"UpdateStatistics", [](COPOSFiscalPrinter* so, int32_t* rc) { so->UpdateStatistics(u"x", rc); },
     PIDX_CapUpdateStatistics},
    {"CompareFirmwareVersion",
     [](COPOSFiscalPrinter* so, int32_t* rc) {
       int32_t result = -3;
       so->CompareFirmwareVersion(u"fw.bin", &result, rc);
       // Both suites run this wrapper, so the result must stay at -3 on success as well as on
       // refusal.
       EXPECT_EQ(result, -3);
     },
     PIDX_CapCompareFirmwareVersion},
    {"UpdateFirmware", [](COPOSFiscalPrinter* so, int32_t* rc) { so->UpdateFirmware(u"fw.bin", rc); },
     PIDX_CapUpdateFirmware},
};

class UnsupportedTest : public PropertyTestWithParam<UnsupportedCase> {};

TEST_P(UnsupportedTest, IllegalInEveryState) {
  // Claimed and DeviceEnabled change together, which with three printer states gives six rounds on
  // the same object.
  for (int32_t claimedEnabled : {0, 1}) {
    for (int32_t printerState : {0, 1, 2}) {
      Set(PIDX_Claimed, claimedEnabled);
      Set(PIDX_DeviceEnabled, claimedEnabled);
      Set(PIDXFptr_PrinterState, printerState);
      // Set anew in each round; otherwise the 0 written in the first would hide a later round that
      // failed to write it.
      Set(PIDX_ResultCodeExtended, 888);
      int32_t rc = -7;
      GetParam().call(so, &rc);
      EXPECT_EQ(rc, OPOS_E_ILLEGAL);
      EXPECT_EQ(Number(PIDX_ResultCode), OPOS_E_ILLEGAL);
      EXPECT_EQ(Number(PIDX_ResultCodeExtended), 0);
    }
  }
}

class ByCapabilityTest : public PropertyTestWithParam<UnsupportedCase> {};

// With the capability on, the method answers success and returns State to idle, which the error
// state set beforehand makes visible.
TEST_P(ByCapabilityTest, SucceedsWithoutDoingAnythingWhenCapable) {
  Set(GetParam().capability, 1);
  Set(PIDX_State, OPOS_S_ERROR);
  int32_t rc = -7;
  GetParam().call(so, &rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(Number(PIDX_State), OPOS_S_IDLE);
}

// Shared by the three instantiations below; GoogleTest needs the names to be unique within each of
// them.
std::string MethodName(const ::testing::TestParamInfo<UnsupportedCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Unsupported, UnsupportedTest, ::testing::ValuesIn(kUnsupported), MethodName);
// The capabilities stay 0, so these answer 106 too.
INSTANTIATE_TEST_SUITE_P(ByCapability, UnsupportedTest, ::testing::ValuesIn(kByCapability), MethodName);
// The prefix repeats the one above, but the full test names still differ because the suite class
// is another.
INSTANTIATE_TEST_SUITE_P(ByCapability, ByCapabilityTest, ::testing::ValuesIn(kByCapability), MethodName);

}  // namespace
}  // namespace fptr::testing
