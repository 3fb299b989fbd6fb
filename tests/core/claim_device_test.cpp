// ClaimDevice against the virtual fiscal printer on virtual time: the command sequence of
// both handshake generations, what the claim takes from the device, its failure paths, and
// ReleaseDevice / Close.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dataservices/data_services.h"
#include "core/lifecycle_fixture.h"
#include "device/command_codes.h"
#include "fiscal/receipt_state.h"

namespace fptr::testing {
namespace {

using namespace cmd;

using ::testing::ElementsAre;

// Claims, releases and closes the simulated printer and checks the command order, the properties
// filled from its answers, the time spent and the state of the port. Device options and
// configuration values are set before Open, while faults, canned answers and edits of the
// printer's state follow it, so that they meet the claim and not the opening. The initial status
// readout decides whether a claim succeeds; the readouts after it fall back to defaults when they
// fail. A claim that fails leaves the port closed and Claimed at 0. Later tests cover waiting
// limits, repeated claims and destruction of a claimed object.
class ClaimTest : public DeviceTest {};

// The model numbers the handshakes from 1 and the link from 0, so the enquiry handshake is 1 in
// one field and 0 in the other.
struct GenerationCase {
  const char* name;
  int modelGeneration;  // 1 enquiry handshake, 2 status poll
  int16_t generation;   // what the link settles on
};

class ClaimGenerationTest : public DeviceTest, public ::testing::WithParamInterface<GenerationCase> {};

TEST_P(ClaimGenerationTest, ReadsTheDeviceCommandByCommand) {
  options.generation = GetParam().modelGeneration;
  Open();
  ASSERT_EQ(Claim(), OPOS_SUCCESS);

  // status, payment names, extended status, parameters, printer state, device information
  EXPECT_THAT(Commands(), ElementsAre(kReadStatus, kReadPaymentNames, kReadExtendedStatus, kReadParameters,
                                      kReadStatus, kReadDeviceInformation));
  EXPECT_EQ(so->Device().generation(), GetParam().generation);
  EXPECT_EQ(Number(PIDX_Claimed), 1);
  EXPECT_EQ(Number(PIDX_DeviceEnabled), 0);
  EXPECT_EQ(Number(PIDX_PowerState), OPOS_PS_ONLINE);
  EXPECT_EQ(Number(PIDXFptr_PrinterState), FPTR_PS_MONITOR);
  // Nothing was seeded here, so the claim itself supplies the sales type; AKnownReceiptTypeIsKept
  // covers a type that is already set.
  EXPECT_EQ(Number(PIDXFptr_FiscalReceiptType), FPTR_RT_SALES);
  EXPECT_EQ(Number(PIDX_ResultCode), OPOS_SUCCESS);
  // Not an automatic-status device: the three sensors it cannot report are off.
  EXPECT_FALSE(so->Session().AutoStatusDevice);
  EXPECT_EQ(Number(PIDXFptr_CapCoverSensor), 0);
  EXPECT_EQ(Number(PIDXFptr_CapRecNearEndSensor), 0);
  EXPECT_EQ(Number(PIDXFptr_CapJrnNearEndSensor), 0);
  EXPECT_EQ(so->Device().passwordWidth(), 6);  // Country "BG"
  EXPECT_EQ(so->Session().deviceParameters.posNumber, model->State().parameters.posNumber);
  EXPECT_EQ(so->Session().paymentNames.names[0], model->State().paymentNames[0]);
  VirtualLines::Line state;
  ASSERT_TRUE(vp.lines.Inspect("/dev/ttyS0", &state));
  EXPECT_TRUE(state.open);
  EXPECT_EQ(state.baudRate, 9600u);
}

INSTANTIATE_TEST_SUITE_P(Generations, ClaimGenerationTest,
                         ::testing::Values(GenerationCase{"EnquiryHandshake", 1, 0}, GenerationCase{"StatusPoll", 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClaimTest, AutomaticStatusDeviceGetsItsSensorsAndTheShortPeriod) {
  options.autoStatus = true;
  OpenAndClaim();
  EXPECT_TRUE(so->Session().AutoStatusDevice);
  // The extended status read during the claim decides these three flags; for a device without
  // automatic status the same claim leaves them at 0.
  EXPECT_EQ(Number(PIDXFptr_CapCoverSensor), 1);
  EXPECT_EQ(Number(PIDXFptr_CapRecNearEndSensor), 1);
  EXPECT_EQ(Number(PIDXFptr_CapJrnNearEndSensor), 1);
  EXPECT_EQ(so->Config().StatusPingPeriod.load(), 500);
  EXPECT_TRUE(so->Session().StatusMonitorRunning());
}

TEST_F(ClaimTest, DayOpenedFollowsTheDeviceStatus) {
  Open();
  // The explicit length 6 is needed because the answer contains zero bytes: without it the string
  // would end after its second byte.
  line->AnswerData(kReadStatus, std::string("\x80\x08\x00\x00\x00\x00", 6));
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  EXPECT_EQ(Number(PIDXFptr_DayOpened), 1);
}

TEST_F(ClaimTest, TenFieldParametersWithTheTenthOptionOffAreWrittenBackWithItOn) {
  options.parameterFields = 10;
  Open();
  // options[8] travels as the tenth field of the record, and switching it off is what makes the
  // claim write the parameters back.
  model->EditState([](sim::DeviceState& s) { s.parameters.options[8] = 0; });
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  const std::vector<sim::ReceivedFrame> frames = model->Frames();
  // Guards the indexing below: status, payment names, extended status and parameters take places 0
  // to 3, so the write-back must be at 4.
  ASSERT_GE(frames.size(), 5u);
  EXPECT_EQ(frames[3].command, kReadParameters);
  EXPECT_EQ(frames[4].command, kProgramParameters);
  // The record goes back in its ten-field layout with the tenth field on.
  const std::string& data = frames[4].data;
  // Ten fields need nine separators; a record cut to a shorter layout would have fewer.
  EXPECT_EQ(std::count(data.begin(), data.end(), ';'), 9);
  EXPECT_EQ(data.substr(data.size() - 2), ";1");
  // The model took the record over, so the option is on in the device and not only in the data
  // sent.
  EXPECT_EQ(model->State().parameters.options[8], 1);
  EXPECT_EQ(Number(PIDX_Claimed), 1);
}

TEST_F(ClaimTest, TenFieldParametersWithTheTenthOptionOnAreLeftAlone) {
  options.parameterFields = 10;
  Open();
  model->EditState([](sim::DeviceState& s) { s.parameters.options[8] = 1; });
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  for (uint8_t code : Commands()) EXPECT_NE(code, kProgramParameters);
}

// A repeated claim must not read the device again: neither the frame count nor the clock may move.
TEST_F(ClaimTest, ASecondClaimSucceedsAtOnceAndSendsNothing) {
  OpenAndClaim();
  const size_t frames = FrameCount();
  const uint64_t before = vp.clock.NowMs();
  EXPECT_EQ(Claim(), OPOS_SUCCESS);
  EXPECT_EQ(FrameCount(), frames);
  EXPECT_EQ(vp.clock.NowMs(), before);
}

TEST_F(ClaimTest, OperatorSettingsComeFromTheConfiguration) {
  ConfigDword(u"OperatorId", 3);
  ConfigString(u"OperatorPwd", u"4321");
  OpenAndClaim();
  EXPECT_EQ(so->Data().documentData.operatorNumber, 3u);
  EXPECT_EQ(so->Data().documentData.operatorPassword.str(), "4321");
}

TEST_F(ClaimTest, WithoutOperatorSettingsTheBuiltInDefaultsApply) {
  OpenAndClaim();
  EXPECT_EQ(so->Data().documentData.operatorNumber, 1u);
  EXPECT_EQ(so->Data().documentData.operatorPassword.str(), "0");
}

TEST_F(ClaimTest, TheClaimTakesTheConfiguredOperatorAgain) {
  OpenAndClaim();
  ASSERT_EQ(Release(), OPOS_SUCCESS);
  // Changed between release and claim, so the defaults seen afterwards can only come from the
  // second claim.
  so->Data().documentData.operatorNumber = 7;  // as DirectIO sets it
  so->Data().documentData.operatorPassword.Set("7777");
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  EXPECT_EQ(so->Data().documentData.operatorNumber, 1u);
  EXPECT_EQ(so->Data().documentData.operatorPassword.str(), "0");
}

TEST_F(ClaimTest, AnOperatorPasswordTooLongForItsFieldCountsAsAbsent) {
  // Five characters are one too many. The password is dropped whole and not cut to "1234", so the
  // default "0" applies.
  ConfigString(u"OperatorPwd", u"12345");
  OpenAndClaim();
  EXPECT_EQ(so->Data().documentData.operatorPassword.str(), "0");
}

TEST_F(ClaimTest, OutsideBulgariaThePasswordFieldKeepsFourCharacters) {
  ConfigString(u"Country", u"RO");
  OpenAndClaim();
  EXPECT_EQ(so->Device().passwordWidth(), 4);
}

TEST_F(ClaimTest, TrainingModeCapabilityFollowsTheDeviceInformation) {
  Open();
  // A non-empty first field is enough to switch the capability off; the next test sends only the
  // separator and the capability stays on.
  line->AnswerData(kReadDeviceInformation, "ABC1234567;");
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  EXPECT_EQ(Number(PIDXFptr_CapTrainingMode), 0);
}

TEST_F(ClaimTest, TrainingModeCapabilityStaysOnForAnEmptyDeviceInformation) {
  Open();
  line->AnswerData(kReadDeviceInformation, ";");
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  EXPECT_EQ(Number(PIDXFptr_CapTrainingMode), 1);
}

TEST_F(ClaimTest, TrainingModeSwitchedOffInTheConfigurationSkipsTheDeviceInformation) {
  // With the capability already off, the answer could change nothing, so the claim saves the
  // command.
  ConfigDword(u"CapTrainingMode", 0);
  OpenAndClaim();
  for (uint8_t code : Commands()) EXPECT_NE(code, kReadDeviceInformation);
}

TEST_F(ClaimTest, AKnownReceiptTypeIsKept) {
  Open();
  Set(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  // Refund differs from the sales type that a claim fills in by itself, so an overwrite would
  // show.
  Set(PIDXFptr_FiscalReceiptType, FPTR_RT_REFUND);
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  EXPECT_EQ(Number(PIDXFptr_FiscalReceiptType), FPTR_RT_REFUND);
}

// ---- readouts that fail during the claim ---------------------------------------------------

struct FailingReadout {
  const char* name;
  uint8_t command;
};

// Covers the readouts a claim can do without. The status readout is left out because its failure
// ends the claim, as AStatusReadoutWithoutAnswerGivesTheTimeout shows.
class ClaimReadoutFailureTest : public DeviceTest, public ::testing::WithParamInterface<FailingReadout> {};

TEST_P(ClaimReadoutFailureTest, TheClaimGoesOnWithDefaults) {
  Open();
  line->Silence(GetParam().command);
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  EXPECT_EQ(Number(PIDX_Claimed), 1);
  // Each branch checks the default that belongs to the silenced command; for the other commands
  // the claim got real answers.
  if (GetParam().command == kReadPaymentNames) {
    // Four empty names joined by three commas, the same text that a device with seven empty names
    // produces.
    EXPECT_EQ(Text(PIDXFptr_PredefinedPaymentLines), u",,,");
    EXPECT_EQ(so->Session().paymentNames.names[0], "");
  }
  if (GetParam().command == kReadExtendedStatus) {
    EXPECT_FALSE(so->Session().AutoStatusDevice);
    EXPECT_EQ(Number(PIDXFptr_CapCoverSensor), 0);
  }
  if (GetParam().command == kReadParameters) {
    EXPECT_EQ(so->Session().deviceParameters.posNumber, 0);
  }
  if (GetParam().command == kReadDeviceInformation) {
    // Without an answer there is nothing to switch the capability off, so it stays on.
    EXPECT_EQ(Number(PIDXFptr_CapTrainingMode), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Readouts, ClaimReadoutFailureTest,
                         ::testing::Values(FailingReadout{"PaymentNames", kReadPaymentNames},
                                           FailingReadout{"ExtendedStatus", kReadExtendedStatus},
                                           FailingReadout{"Parameters", kReadParameters},
                                           FailingReadout{"DeviceInformation", kReadDeviceInformation}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- PredefinedPaymentLines from the payment names -----------------------------------------

struct PaymentCase {
  const char* name;
  std::array<std::string, 7> names;
  std::u16string lines;
};

class PaymentLinesTest : public DeviceTest, public ::testing::WithParamInterface<PaymentCase> {};

TEST_P(PaymentLinesTest, ClaimJoinsTheDevicePaymentNames) {
  Open();
  const auto& names = GetParam().names;
  // Edited after Open and before Claim, since it is the claim that reads the names.
  model->EditState([&names](sim::DeviceState& s) {
    for (size_t i = 0; i < names.size(); ++i) s.paymentNames[i] = names[i];
  });
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  EXPECT_EQ(Text(PIDXFptr_PredefinedPaymentLines), GetParam().lines);
}

// The joined list has four, five or seven names, never six. A sixth name without a seventh is
// dropped, so Credit ends that list. With the last two present, an empty fifth name keeps its
// place and gives two commas in a row. Empty names among the first four also keep their places,
// which is why seven empty names give ",,,".
INSTANTIATE_TEST_SUITE_P(
    Names, PaymentLinesTest,
    ::testing::Values(
        PaymentCase{"FourThenThreeEmpty", {"Cash", "Card", "Cheque", "Voucher", "", "", ""}, u"Cash,Card,Cheque,Voucher"},
        PaymentCase{"SevenNames", {"Cash", "Card", "Cheque", "Voucher", "Credit", "Coupon", "Transfer"},
                    u"Cash,Card,Cheque,Voucher,Credit,Coupon,Transfer"},
        PaymentCase{"FiveNames", {"Cash", "Card", "Cheque", "Voucher", "Credit", "", ""}, u"Cash,Card,Cheque,Voucher,Credit"},
        PaymentCase{"SixthWithoutSeventh", {"Cash", "Card", "Cheque", "Voucher", "Credit", "Coupon", ""},
                    u"Cash,Card,Cheque,Voucher,Credit"},
        PaymentCase{"GapBeforeTheLastTwo", {"Cash", "Card", "Cheque", "Voucher", "", "Coupon", "Transfer"},
                    u"Cash,Card,Cheque,Voucher,,Coupon,Transfer"},
        PaymentCase{"AllEmpty", {"", "", "", "", "", "", ""}, u",,,"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClaimTest, PaymentLinesOfTheDeviceReplaceTheConfiguredOnes) {
  ConfigString(u"PredefinedPaymentLines", u"A,B");
  Open();
  // Confirms that the configured text was in place before the claim, so the last check really
  // shows a replacement.
  EXPECT_EQ(Text(PIDXFptr_PredefinedPaymentLines), u"A,B");
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  EXPECT_EQ(Text(PIDXFptr_PredefinedPaymentLines), u"Cash,Card,Cheque,Voucher,Credit,Coupon,Transfer");
}

// ---- failure paths ---------------------------------------------------------------------------

TEST_F(ClaimTest, APortThatDoesNotExistGives109AtOnce) {
  Open();
  // Removed only after Open, because OpenService probes the port as well.
  vp.lines.RemoveLine("/dev/ttyS0");
  const uint64_t before = vp.clock.NowMs();
  // The 5000 ms limit goes unused: a missing port is final and is not retried.
  EXPECT_EQ(Claim(5000), OPOS_E_NOEXIST);
  EXPECT_EQ(Number(PIDX_ResultCode), OPOS_E_NOEXIST);
  EXPECT_EQ(Number(PIDX_Claimed), 0);
  EXPECT_EQ(vp.clock.NowMs(), before);
  EXPECT_EQ(Number(PIDX_PowerState), OPOS_PS_UNKNOWN);
}

TEST_F(ClaimTest, APortBusyUntilTheTimeoutGives112) {
  Open();
  // A busy port is worth retrying, unlike a missing one, so the claim keeps trying until its limit
  // has passed and may overrun it by up to 100 ms.
  vp.lines.SetBusy("/dev/ttyS0", true);
  const uint64_t before = vp.clock.NowMs();
  EXPECT_EQ(Claim(1000), OPOS_E_TIMEOUT);
  const uint64_t waited = vp.clock.NowMs() - before;
  EXPECT_GT(waited, 1000u);
  EXPECT_LE(waited, 1100u);
  EXPECT_EQ(Number(PIDX_Claimed), 0);
  EXPECT_EQ(FrameCount(), 0u);
}

TEST_F(ClaimTest, ABaudRateTheLineRefusesEndsAtOnceWith106) {
  // The port exists but refuses this rate. Waiting cannot change that, so even an unlimited claim
  // must return at once.
  ConfigDword(u"BaudRate", 128000);
  Open();
  const uint64_t before = vp.clock.NowMs();
  EXPECT_EQ(Claim(-1), OPOS_E_ILLEGAL);  // no limit, yet no endless retry
  EXPECT_EQ(vp.clock.NowMs(), before);
  EXPECT_EQ(Number(PIDX_Claimed), 0);
}

TEST_F(ClaimTest, ADeviceThatNeverAnswersGives107AndTheClaimClosesThePort) {
  Open();
  model->Faults([](sim::FaultPlan& f) { f.silent = true; });
  const uint64_t before = vp.clock.NowMs();
  // A limit of 0 does not skip the attempt. One whole round still runs, which gives the lower
  // bound 2 x 200 + 50 = 450 ms.
  EXPECT_EQ(Claim(0), OPOS_E_NOHARDWARE);
  // The port opens, one wake-up round of two 200 ms enquiries, then the 50 ms pause.
  const uint64_t waited = vp.clock.NowMs() - before;
  EXPECT_GE(waited, 450u);
  EXPECT_LT(waited, 500u);
  EXPECT_FALSE(PortOpen());
  EXPECT_EQ(Number(PIDX_Claimed), 0);
}

// Answers every readiness enquiry with "wait" and passes everything else to the device.
class ReadinessAlwaysWaits : public LinePeer {
 public:
  // Keeps only a reference, so the wrapped peer must outlive this object.
  explicit ReadinessAlwaysWaits(LinePeer& inner) : inner_(inner) {}
  void OnHostBytes(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink) override {
    // Only the exact two-byte readiness enquiry is intercepted; other traffic reaches the device,
    // so the wake-up before it can still succeed.
    if (count == 2 && data[0] == kEnquiryFirst && data[1] == kEnquiryReadiness) {
      const uint8_t wait = 0x09;
      sink.Send(&wait, 1, nowMs + 5);
      return;
    }
    inner_.OnHostBytes(data, count, nowMs, sink);
  }
  // This call and OnTime hand the clock through to the wrapped device; without them its own timed
  // work would stop.
  uint64_t NextWakeMs() const override { return inner_.NextWakeMs(); }
  void OnTime(uint64_t nowMs, LineSink& sink) override { inner_.OnTime(nowMs, sink); }

 private:
  LinePeer& inner_;
};

TEST_F(ClaimTest, ADeviceThatAnswersWaitForEverFailsTheClaimAtItsTimeout) {
  Open();
  model->Faults([](sim::FaultPlan& f) { f.busyUntilMs = UINT64_MAX; });
  const uint64_t before = vp.clock.NowMs();
  // The port opened but the device never became ready, so the result is "no hardware" even though
  // time ran out; E_TIMEOUT is what a port that stays busy gives.
  EXPECT_EQ(Claim(3000), OPOS_E_NOHARDWARE);
  const uint64_t waited = vp.clock.NowMs() - before;
  EXPECT_GE(waited, 3000u);
  EXPECT_LT(waited, 3300u);
  EXPECT_FALSE(PortOpen());
  EXPECT_EQ(Number(PIDX_Claimed), 0);
}

TEST_F(ClaimTest, ReadinessThatAnswersWaitForEverFailsTheClaimAtItsTimeout) {
  Open();
  ReadinessAlwaysWaits waiting(*line);
  // Takes the place of the peer on the same line name. It goes in after Open, so only the claim
  // meets it.
  vp.AddLine("/dev/ttyS0", &waiting);
  const uint64_t before = vp.clock.NowMs();
  EXPECT_EQ(Claim(2000), OPOS_E_NOHARDWARE);
  const uint64_t waited = vp.clock.NowMs() - before;
  EXPECT_GE(waited, 2000u);
  EXPECT_LT(waited, 2300u);
  EXPECT_TRUE(Commands().empty()) << "no command reached the busy device";
  EXPECT_FALSE(PortOpen());
}

TEST_F(ClaimTest, TheClaimsLimitDoesNotOutliveTheClaim) {
  ConfigDword(u"StatusPingPeriod", 0);
  OpenAndClaim();
  // Busy for 5 s after the claim: a command waits for it (no BusyTimeout is configured).
  const uint64_t readyAt = vp.clock.NowMs() + 5000;
  model->Faults([readyAt](sim::FaultPlan& f) { f.busyUntilMs = readyAt; });
  uint8_t status[kAnswerDataCapacity] = {};
  // Had the claim's limit stayed in force, a wait could end early with a busy result; 0 at or
  // after readyAt means the whole wait was allowed.
  EXPECT_EQ(so->Device().ReadStatus(status, sizeof status), 0);
  EXPECT_GE(vp.clock.NowMs(), readyAt);
}

TEST_F(ClaimTest, BusyTimeoutEndsTheWaitOfACommandWith266) {
  ConfigDword(u"StatusPingPeriod", 0);
  ConfigDword(u"BusyTimeout", 1500);
  OpenAndClaim();
  EXPECT_EQ(so->Device().busyTimeoutMs(), 1500u);
  const size_t frames = FrameCount();
  // Set after the claim, which would otherwise fail on the busy device itself.
  model->Faults([](sim::FaultPlan& f) { f.busyUntilMs = UINT64_MAX; });
  const uint64_t before = vp.clock.NowMs();
  uint8_t status[kAnswerDataCapacity] = {};
  EXPECT_EQ(so->Device().ReadStatus(status, sizeof status), kResultBusy);
  EXPECT_GE(vp.clock.NowMs() - before, 1500u);
  EXPECT_LT(vp.clock.NowMs() - before, 1700u);
  // The wait comes before sending, so a command that gives up has put no frame on the line.
  EXPECT_EQ(FrameCount(), frames);
}

TEST_F(ClaimTest, ANegativeBusyTimeoutMeansNoLimit) {
  // Read as a signed 32-bit number this is -1. It is stored as 0, the value for "no limit", and
  // not as a wait of some 49 days.
  ConfigDword(u"BusyTimeout", 0xFFFFFFFFu);
  Open();
  EXPECT_EQ(so->Device().busyTimeoutMs(), 0u);
}

TEST_F(ClaimTest, ANegativeTimeoutWaitsWithoutLimit) {
  Open();
  // One minute of silence, far beyond a single wake-up round, so the claim has to keep trying; on
  // virtual time the minute is only simulated.
  const uint64_t wakeAt = vp.clock.NowMs() + 60000;
  model->Faults([wakeAt](sim::FaultPlan& f) { f.silentUntilMs = wakeAt; });
  EXPECT_EQ(Claim(-5), OPOS_SUCCESS);
  EXPECT_GE(vp.clock.NowMs(), wakeAt);
}

TEST_F(ClaimTest, AFailingStatusReadoutClosesThePortAndReportsTheDeviceResult) {
  Open();
  line->AnswerShort(kReadStatus, 0x25);  // printer state 2: daily registers overflow
  // The device's refusal is mapped like that of any command, so the caller sees its extended code
  // and not a general claim error.
  EXPECT_EQ(Claim(), OPOS_E_EXTENDED);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), OPOS_EFPTR_BAD_ITEM_AMOUNT);
  EXPECT_EQ(Number(PIDX_Claimed), 0);
  EXPECT_FALSE(PortOpen());
  EXPECT_THAT(Commands(), ElementsAre());  // the status readout was answered by the override
  EXPECT_THAT(line->Taken(), ElementsAre(kReadStatus));
}

TEST_F(ClaimTest, AStatusReadoutWithoutAnswerGivesTheTimeout) {
  Open();
  // Only this command goes unanswered. The handshake still works, so the result is a timeout and
  // not the "no hardware" of a silent device.
  line->Silence(kReadStatus);
  EXPECT_EQ(Claim(), OPOS_E_TIMEOUT);  // 258
  EXPECT_EQ(Number(PIDX_Claimed), 0);
}

// ---- release and close -----------------------------------------------------------------------

TEST_F(ClaimTest, ReleaseDisablesClosesThePortAndUnclaims) {
  OpenAndClaim();
  // Set directly, so that the release has an enabled device to switch off.
  Set(PIDX_DeviceEnabled, 1);
  EXPECT_EQ(Release(), OPOS_SUCCESS);
  EXPECT_EQ(Number(PIDX_DeviceEnabled), 0);
  EXPECT_EQ(Number(PIDX_Claimed), 0);
  EXPECT_FALSE(so->Session().StatusMonitorRunning());
  EXPECT_FALSE(PortOpen());
}

// A claim needs a service that is open: without one no port was configured, and the default
// port may belong to another device.
TEST_F(ClaimTest, ClaimOfAServiceNotOpenIsRefusedAndOpensNoPort) {
  // Counts openings instead of looking at the open flag, because a port opened and closed again
  // within a refused claim would leave the flag unchanged.
  const auto opens = [this] {
    VirtualLines::Line state;
    EXPECT_TRUE(vp.lines.Inspect("/dev/ttyS0", &state));
    return state.opens;
  };
  Open();
  const uint64_t opensAfterOpen = opens();  // the probe of OpenService
  int32_t rc = -1;

  // Never opened.
  COPOSFiscalPrinter* fresh = COPOSFiscalPrinter::Create(vp.platform());
  fresh->ClaimDevice(1000, &rc);
  EXPECT_EQ(rc, OPOS_E_CLOSED);
  // The refused claim has its own result code and leaves the open result at 0.
  fresh->GetOpenResult(&rc);
  EXPECT_EQ(rc, 0);
  // This object does not belong to the fixture, so the test gives it up itself.
  fresh->Release();

  // Closed.
  so->Close(&rc);
  EXPECT_EQ(Claim(), OPOS_E_CLOSED);
  EXPECT_EQ(Number(PIDX_ResultCode), OPOS_E_CLOSED);

  // Opened again, but that OpenService failed.
  vp.config.Remove(ConfigHive::kLocalMachine, kDeviceKey, u"Port");
  so->OpenService(u"FiscalPrinter", u"DEV1", &vp.controlObject, &rc);
  ASSERT_EQ(rc, OPOS_E_ILLEGAL);
  // A failed OpenService leaves the service closed, so the claim is refused just as after Close.
  EXPECT_EQ(Claim(), OPOS_E_CLOSED);
  so->GetOpenResult(&rc);
  // The refused claim must not overwrite the reason the opening failed with.
  EXPECT_EQ(rc, 401);

  // One count covers all three refusals: never opened, closed and failed to open.
  EXPECT_EQ(opens(), opensAfterOpen);
  EXPECT_EQ(FrameCount(), 0u);
  EXPECT_EQ(Number(PIDX_Claimed), 0);
}

TEST_F(ClaimTest, ReleasingAnUnclaimedDeviceSucceeds) {
  Open();
  EXPECT_EQ(Release(), OPOS_SUCCESS);
  EXPECT_EQ(Number(PIDX_State), OPOS_S_IDLE);
}

TEST_F(ClaimTest, ReleaseThenClaimAgainReadsTheDeviceAgain) {
  OpenAndClaim();
  ASSERT_EQ(Release(), OPOS_SUCCESS);
  const size_t frames = FrameCount();
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  // The first claim found device information, so training mode is off and not asked again.
  EXPECT_EQ(Number(PIDXFptr_CapTrainingMode), 0);
  // Five commands instead of the six of a first claim, as the device information is not read
  // again.
  EXPECT_THAT(Commands(frames), ElementsAre(kReadStatus, kReadPaymentNames, kReadExtendedStatus, kReadParameters,
                                            kReadStatus));
  EXPECT_EQ(Number(PIDX_Claimed), 1);
  EXPECT_TRUE(so->Session().StatusMonitorRunning());
}

TEST_F(ClaimTest, CloseForgetsTheItemAdjustmentReleasesAndDropsTheMarker) {
  OpenAndClaim();
  EXPECT_EQ(vp.marker.Count("oposfp_serial"), 1);
  // The first member is the percentage flag and the second the value: minus 10 percent. Close must
  // clear both, or the adjustment would outlast the session.
  so->Receipt().PendingItemAdjustment = {1, -10.0};
  int32_t rc = -1;
  so->Close(&rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Receipt().PendingItemAdjustment.value, 0.0);
  EXPECT_EQ(so->Receipt().PendingItemAdjustment.isPercentage, 0);
  EXPECT_EQ(Number(PIDX_Claimed), 0);
  // The claimed service held one marker; a count left at 1 would mean that Close had kept it.
  EXPECT_EQ(vp.marker.Count("oposfp_serial"), 0);
  EXPECT_FALSE(PortOpen());
}

TEST_F(ClaimTest, ClearOutputForgetsTheItemAdjustmentAndSendsNothing) {
  OpenAndClaim();
  const size_t frames = FrameCount();
  so->Receipt().PendingItemAdjustment = {0, 2.5};
  int32_t rc = -1;
  so->ClearOutput(&rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Receipt().PendingItemAdjustment.value, 0.0);
  EXPECT_EQ(FrameCount(), frames);
}

TEST_F(ClaimTest, DestroyingAClaimedObjectStopsTheMonitorAndClosesThePort) {
  options.autoStatus = true;
  OpenAndClaim();
  ASSERT_TRUE(so->Session().StatusMonitorRunning());
  so->Release();
  // Release gave the object up, so the pointer is cleared to keep later code from using it.
  so = nullptr;
  EXPECT_FALSE(PortOpen());
}

TEST_F(ClaimTest, DestructionWaitsABoundedTimeForACommandInProgress) {
  ConfigDword(u"StatusPingPeriod", 0);
  OpenAndClaim();
  // Taken and never given back, so destruction cannot get the channel however long it waits.
  so->Device().LockChannel();  // a command that never ends
  const uint64_t slept = vp.clock.sleptMs();
  so->Release();
  so = nullptr;
  // Thirty waits of 100 ms, 3000 ms in all; after that destruction goes on and still closes the
  // port.
  EXPECT_EQ(vp.clock.sleptMs() - slept, 30u * 100u);
  EXPECT_FALSE(PortOpen());
}

}  // namespace
}  // namespace fptr::testing
