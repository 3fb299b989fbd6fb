// CheckHealth on the virtual fiscal printer: internal, external and interactive levels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/lifecycle_fixture.h"
#include "device/command_codes.h"

namespace fptr::testing {
namespace {

using namespace cmd;

using ::testing::ElementsAre;

// Runs CheckHealth at its three levels against the simulated printer and judges each outcome by
// result code, health text, frames sent and virtual time spent. A typical test claims the device
// first, then plants a fault, a canned answer or a prompt reply, because the claim itself talks to
// the printer and would meet the fault too. Frame counts and clock readings taken after the claim
// serve as baselines, so later comparisons cover the check alone. The derived fixtures repeat the
// calls for a released port and for levels outside the valid range.
class CheckHealthTest : public DeviceTest {
 protected:
  // Whether the virtual printer has printed its diagnostics page.
  bool DiagnosticsPrinted() const { return model->paper().Text().find("DIAGNOSTICS") != std::string::npos; }
  int32_t Check(int32_t level) {
    // Starts at a value that no expected result uses, so a call that leaves the out parameter
    // unwritten shows up.
    int32_t rc = -1;
    so->CheckHealth(level, &rc);
    // The out parameter and the ResultCode property must agree on success and failure alike, so
    // callers compare only the returned value.
    EXPECT_EQ(rc, Number(PIDX_ResultCode));
    return rc;
  }
};

TEST_F(CheckHealthTest, InternalCheckFindsTheDevice) {
  OpenAndClaim();
  const size_t frames = FrameCount();
  EXPECT_EQ(Check(OPOS_CH_INTERNAL), OPOS_SUCCESS);
  EXPECT_EQ(Text(PIDX_CheckHealthText), u"Internal HCheck: Successful");
  EXPECT_EQ(FrameCount(), frames);  // only the presence enquiry
}

TEST_F(CheckHealthTest, InternalCheckOfASilentDeviceReportsNoHardware) {
  OpenAndClaim();
  model->Faults([](sim::FaultPlan& f) { f.silent = true; });
  const uint64_t before = vp.clock.NowMs();
  EXPECT_EQ(Check(OPOS_CH_INTERNAL), OPOS_E_NOHARDWARE);  // 265
  EXPECT_EQ(Text(PIDX_CheckHealthText), u"Internal HCheck: Not Responding");
  EXPECT_EQ(vp.clock.NowMs() - before, 20u * 200u);  // twenty enquiries of 200 ms
}

TEST_F(CheckHealthTest, InternalCheckOfAStatusPollDeviceOnlyForgetsThePollStatus) {
  options.generation = 2;
  OpenAndClaim();
  model->Faults([](sim::FaultPlan& f) { f.silent = true; });
  // Success from a silent device shows that with this handshake the internal check does not depend
  // on an answer.
  EXPECT_EQ(Check(OPOS_CH_INTERNAL), OPOS_SUCCESS);
  EXPECT_EQ(so->Device().pollStatus(), 0);
}

// After ReleaseDevice or Close the port is closed: both checks find no device, at once,
// whatever the handshake generation (a status-poll device's presence check would otherwise
// pass without asking the line).
class ClosedPortHealthTest : public CheckHealthTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClosedPortHealthTest, ChecksOfAReleasedDeviceFailAtOnce) {
  options.generation = GetParam();
  OpenAndClaim();
  ASSERT_EQ(Release(), OPOS_SUCCESS);
  const size_t frames = FrameCount();
  // One reading spans both checks: neither may spend any time, whereas a silent device on an open
  // port costs 20 x 200 = 4000 ms.
  const uint64_t before = vp.clock.NowMs();
  EXPECT_EQ(Check(OPOS_CH_INTERNAL), OPOS_E_NOHARDWARE);
  EXPECT_EQ(Text(PIDX_CheckHealthText), u"Internal HCheck: Not Responding");
  EXPECT_EQ(Check(OPOS_CH_EXTERNAL), OPOS_E_NOHARDWARE);
  EXPECT_EQ(Text(PIDX_CheckHealthText), u"External HCheck: Not Responding");
  EXPECT_EQ(vp.clock.NowMs(), before);
  EXPECT_EQ(FrameCount(), frames);
  EXPECT_FALSE(PortOpen());
}

INSTANTIATE_TEST_SUITE_P(Generations, ClosedPortHealthTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "EnquiryHandshake" : "StatusPoll"; });

TEST_F(CheckHealthTest, ExternalCheckPrintsTheDiagnostics) {
  OpenAndClaim();
  const size_t frames = FrameCount();
  EXPECT_EQ(Check(OPOS_CH_EXTERNAL), OPOS_SUCCESS);
  EXPECT_EQ(Text(PIDX_CheckHealthText), u"External HCheck: Successful");
  // Commands(frames) skips what the claim sent, so one diagnostics command is all the check may
  // add.
  EXPECT_THAT(Commands(frames), ElementsAre(kPrintDiagnostics));
  EXPECT_TRUE(DiagnosticsPrinted());
}

TEST_F(CheckHealthTest, ExternalCheckWithAnOpenCoverReportsIt) {
  OpenAndClaim();
  model->SetCoverOpen(true);
  EXPECT_NE(Check(OPOS_CH_EXTERNAL), OPOS_SUCCESS);
  EXPECT_EQ(Text(PIDX_CheckHealthText), u"External HCheck: Not Responding");
  EXPECT_FALSE(DiagnosticsPrinted());
}

TEST_F(CheckHealthTest, ExternalCheckReportsARefusal) {
  OpenAndClaim();
  // The canned refusal stands in for the printer's own reply; code 0x25 comes back as an extended
  // error.
  line->AnswerShort(kPrintDiagnostics, 0x25);
  EXPECT_EQ(Check(OPOS_CH_EXTERNAL), OPOS_E_EXTENDED);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), OPOS_EFPTR_BAD_ITEM_AMOUNT);
  // A refusal gets the same text as silence, so only the result codes tell the two apart.
  EXPECT_EQ(Text(PIDX_CheckHealthText), u"External HCheck: Not Responding");
}

TEST_F(CheckHealthTest, InteractiveCheckAnsweredOkPrintsTheDiagnostics) {
  OpenAndClaim();
  vp.prompt.SetAnswer(true);
  const size_t frames = FrameCount();
  EXPECT_EQ(Check(OPOS_CH_INTERACTIVE), OPOS_SUCCESS);
  ASSERT_EQ(vp.prompt.questions.size(), 1u);
  EXPECT_EQ(vp.prompt.questions[0].first, u"Run Fiscal Printer diagnostics?");
  EXPECT_EQ(vp.prompt.questions[0].second, u"Interactive Test");
  EXPECT_THAT(Commands(frames), ElementsAre(kPrintDiagnostics));
  EXPECT_TRUE(DiagnosticsPrinted());
  // Once confirmed, the interactive level runs the external diagnostics and leaves that level's
  // text.
  EXPECT_EQ(Text(PIDX_CheckHealthText), u"External HCheck: Successful");
}

TEST_F(CheckHealthTest, InteractiveCheckAnsweredCancelSucceedsAndChangesNothing) {
  OpenAndClaim();
  vp.prompt.SetAnswer(false);
  so->SetPropertyString(PIDX_CheckHealthText, u"earlier");
  // Text and state are seeded with unusual values: the text must survive a cancel, while the state
  // must still return to idle.
  Set(PIDX_State, OPOS_S_ERROR);
  const size_t frames = FrameCount();
  EXPECT_EQ(Check(OPOS_CH_INTERACTIVE), OPOS_SUCCESS);
  EXPECT_EQ(Number(PIDX_State), OPOS_S_IDLE);
  EXPECT_EQ(Text(PIDX_CheckHealthText), u"earlier");
  EXPECT_EQ(FrameCount(), frames);
  EXPECT_FALSE(DiagnosticsPrinted());
}

TEST_F(CheckHealthTest, InteractiveCheckWhoseDiagnosticsFailReportsTheFailure) {
  OpenAndClaim();
  vp.prompt.SetAnswer(true);
  line->AnswerShort(kPrintDiagnostics, 0x25);
  EXPECT_EQ(Check(OPOS_CH_INTERACTIVE), OPOS_E_EXTENDED);
  EXPECT_EQ(Text(PIDX_CheckHealthText), u"External HCheck: Not Responding");
}

TEST_F(CheckHealthTest, InteractiveCheckWithoutAPromptIsCancelled) {
  // With no prompt to ask, the check behaves as if the user had cancelled: success and no frame.
  vp.platform().prompt = nullptr;
  OpenAndClaim();
  const size_t frames = FrameCount();
  EXPECT_EQ(Check(OPOS_CH_INTERACTIVE), OPOS_SUCCESS);
  EXPECT_EQ(FrameCount(), frames);
}

class CheckHealthLevelTest : public CheckHealthTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(CheckHealthLevelTest, OtherLevelsAreIllegalEvenUnopened) {
  // The new object was never opened, so E_ILLEGAL shows that the level is judged before the open
  // state.
  so = COPOSFiscalPrinter::Create(vp.platform());
  EXPECT_EQ(Check(GetParam()), OPOS_E_ILLEGAL);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), 0);
}

// 0 and 4 lie just outside the valid levels 1 to 3.
INSTANTIATE_TEST_SUITE_P(Levels, CheckHealthLevelTest, ::testing::Values(0, 4, -1, 100));

}  // namespace
}  // namespace fptr::testing
