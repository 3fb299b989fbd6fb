// The computed properties and property side effects on the virtual fiscal printer: the
// enabling steps, RemainingFiscalMemory, the two description texts and the predefined
// payment lines before any claim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/lifecycle_fixture.h"
#include "device/command_codes.h"

namespace fptr::testing {
namespace {

using namespace cmd;

using ::testing::ElementsAre;

class ComputedTest : public DeviceTest {
 protected:
  // A claimed polling device without a monitor: only the test uses the line.
  void ClaimQuiet() {
    // Set before the open and claim, so the monitor is already off when the claim ends and never
    // puts frames of its own between those a test counts.
    ConfigDword(u"StatusPingPeriod", 0);
    OpenAndClaim();
  }
};

// ---- enabling ----------------------------------------------------------------------------------

TEST_F(ComputedTest, EnablingWhileAReceiptIsOpenStoresTheFlagButLeavesWrongState) {
  Open();
  // Written straight into the property, with no claim and no device involved; the enabling check
  // looks at the stored printer state.
  Set(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT);
  Set(PIDX_DeviceEnabled, 1);
  EXPECT_EQ(Number(PIDX_DeviceEnabled), 1);
  EXPECT_EQ(Number(PIDX_ResultCode), OPOS_E_EXTENDED);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), OPOS_EFPTR_WRONG_STATE);
  // The flag is stored before the state is checked, but the step that selects the sales receipt is
  // not reached, so the type stays 0.
  EXPECT_EQ(Number(PIDXFptr_FiscalReceiptType), 0);
}

TEST_F(ComputedTest, EnablingAPollingDeviceSendsNothingAndSelectsSales) {
  ClaimQuiet();
  // Set to refund so that the return to sales is visible. Enabling resets the type without regard
  // to its value, whereas a claim keeps one that is already set.
  Set(PIDXFptr_FiscalReceiptType, FPTR_RT_REFUND);
  const size_t frames = FrameCount();
  Set(PIDX_DeviceEnabled, 1);
  EXPECT_EQ(FrameCount(), frames);
  EXPECT_EQ(Number(PIDX_DeviceEnabled), 1);
  EXPECT_EQ(Number(PIDXFptr_FiscalReceiptType), FPTR_RT_SALES);
}

TEST_F(ComputedTest, EnablingAnAutomaticStatusDeviceReadsItsStatus) {
  options.autoStatus = true;
  OpenAndClaim();
  // Stopped so that its own status polls neither add frames nor raise the events before the
  // enabling step does.
  StopMonitor();
  // Conditions that leave the device ready for commands.
  model->SetNearEnd(true);
  model->SetJournalPaper(false, true);
  const size_t frames = FrameCount();
  Set(PIDX_DeviceEnabled, 1);
  EXPECT_THAT(Commands(frames), ElementsAre(kReadExtendedStatus));
  EXPECT_EQ(Number(PIDXFptr_RecNearEnd), 1);
  EXPECT_EQ(Number(PIDXFptr_JrnNearEnd), 1);
  // The order counts: the journal event comes before the receipt event, although the receipt
  // condition was set first.
  EXPECT_THAT(StatusEvents(), ElementsAre(FPTR_SUE_JRN_NEAREMPTY, FPTR_SUE_REC_NEAREMPTY));
}

TEST_F(ComputedTest, DisablingSendsNothing) {
  options.autoStatus = true;
  OpenAndClaim();
  StopMonitor();
  Set(PIDX_DeviceEnabled, 1);
  // Counted after enabling, because enabling an automatic-status device sends a status readout of
  // its own.
  const size_t frames = FrameCount();
  Set(PIDX_DeviceEnabled, 0);
  EXPECT_EQ(FrameCount(), frames);
  EXPECT_EQ(Number(PIDX_DeviceEnabled), 0);
}

// ---- RemainingFiscalMemory ---------------------------------------------------------------------

TEST_F(ComputedTest, RemainingMemoryWhileDisabledIsZeroAndStored) {
  ClaimQuiet();
  // A value other than 0, so that the read below proves it does not simply return what was stored.
  Set(PIDXFptr_RemainingFiscalMemory, 77);
  const size_t frames = FrameCount();
  EXPECT_EQ(Number(PIDXFptr_RemainingFiscalMemory), 0);
  EXPECT_EQ(FrameCount(), frames);
}

TEST_F(ComputedTest, RemainingMemoryIsAskedAtEveryReadWhileEnabled) {
  ClaimQuiet();
  Set(PIDX_DeviceEnabled, 1);
  line->AnswerData(kReadFreeFiscalMemory, "1234;");
  EXPECT_EQ(Number(PIDXFptr_RemainingFiscalMemory), 1234);
  // A different answer for the second read: a kept value would still give 1234. The missing
  // semicolon shows that the number is accepted with or without its terminator.
  line->AnswerData(kReadFreeFiscalMemory, "1233");
  EXPECT_EQ(Number(PIDXFptr_RemainingFiscalMemory), 1233);
  EXPECT_THAT(line->Taken(), ElementsAre(kReadFreeFiscalMemory, kReadFreeFiscalMemory));
}

TEST_F(ComputedTest, RemainingMemoryComesFromTheSimulator) {
  ClaimQuiet();
  Set(PIDX_DeviceEnabled, 1);
  EXPECT_GT(Number(PIDXFptr_RemainingFiscalMemory), 0);
}

TEST_F(ComputedTest, AFailedRemainingMemoryReadGivesZero) {
  ClaimQuiet();
  Set(PIDX_DeviceEnabled, 1);
  line->AnswerShort(kReadFreeFiscalMemory, 0x25);
  // The failure is swallowed: the caller gets 0, the same value as on a disabled device, and
  // ResultCode does not tell the two apart.
  EXPECT_EQ(Number(PIDXFptr_RemainingFiscalMemory), 0);
  EXPECT_EQ(Number(PIDX_ResultCode), OPOS_SUCCESS);  // the read reports nothing
}

// ---- description texts -------------------------------------------------------------------------

TEST_F(ComputedTest, DescriptionsWithoutConfigurationAreTheBuiltInTexts) {
  Open();
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Quelta Fiscal Printer");
  EXPECT_EQ(Text(PIDX_ServiceObjectDescription), u"OPOS FiscalPrinter Service 1.12.332 [Quelta Ltd.]");
}

TEST_F(ComputedTest, AnEmptyTemplateCountsAsAbsent) {
  // An empty setting must not lead to an empty description; it falls back to the built-in text
  // just as a missing one does.
  ConfigString(u"Description", u"");
  Open();
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Quelta Fiscal Printer");
}

TEST_F(ComputedTest, TheIdentificationIsReadOnceWhileEnabledAndKept) {
  ConfigString(u"Description", u"Printer %s");
  ConfigString(u"ServiceObjectDescription", u"SO for %s.");
  ClaimQuiet();
  line->AnswerData(kReadIdentification, "FP-55;");
  // The placeholder is filled with nothing and that empty result is not kept, or the enabled read
  // below could not show "FP-55".
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer ");  // disabled: not asked
  EXPECT_TRUE(line->Taken().empty());
  Set(PIDX_DeviceEnabled, 1);
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer FP-55");
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer FP-55");
  EXPECT_EQ(Text(PIDX_ServiceObjectDescription), u"SO for FP-55.");
  Set(PIDX_DeviceEnabled, 0);
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer FP-55");
  // One command served both properties and four reads, the last of them with the device disabled
  // again. Unlike the remaining fiscal memory, the identification is kept once it has been read.
  EXPECT_THAT(line->Taken(), ElementsAre(kReadIdentification));
}

TEST_F(ComputedTest, AFailedIdentificationIsTriedAgainAtTheNextRead) {
  ConfigString(u"Description", u"Printer %s");
  ClaimQuiet();
  Set(PIDX_DeviceEnabled, 1);
  line->AnswerShort(kReadIdentification, 0x25);
  // The failed readout leaves the placeholder empty for this one read. Only a successful answer is
  // kept, so the next read asks again.
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer ");
  line->AnswerData(kReadIdentification, "FP-55");
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer FP-55");
}

struct TemplateCase {
  const char* name;
  std::u16string templateText;
  std::string identification;  // the device's answer to the identification readout
  std::u16string description;
};

// Derived from ComputedTest for ClaimQuiet, so the only readout in play is the identification.
class DescriptionTemplateTest : public ComputedTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(DescriptionTemplateTest, FillsTheTemplateWithTheIdentification) {
  ConfigString(u"Description", GetParam().templateText);
  ClaimQuiet();
  Set(PIDX_DeviceEnabled, 1);
  line->AnswerData(kReadIdentification, GetParam().identification);
  EXPECT_EQ(Text(PIDX_DeviceDescription), GetParam().description);
}

// The cases fix the limits of the filling. The semicolon and the blanks at the end go, the blank
// inside "FP-55 1234" stays. Only the first %s is replaced, and a later %s or a lone percent sign
// is plain text. An identification of 45 characters is cut to 39. The whole text ends at 255, so
// after 250 characters of template only five of the identification remain.
INSTANTIATE_TEST_SUITE_P(
    Templates, DescriptionTemplateTest,
    ::testing::Values(
        TemplateCase{"SemicolonAndBlanksRemoved", u"Printer %s", "FP-55 1234 ;", u"Printer FP-55 1234"},
        TemplateCase{"OnlyTheFirstPlaceholder", u"%s and %s, 100%", "FP", u"FP and %s, 100%"},
        TemplateCase{"NoPlaceholder", u"Fixed text", "FP", u"Fixed text"},
        TemplateCase{"IdentificationOf39Characters", u"[%s]", std::string(45, 'I'), u"[" + std::u16string(39, u'I') + u"]"},
        TemplateCase{"ResultOf255Characters", std::u16string(250, u'x') + u"%s", std::string(60, 'I'),
                     std::u16string(250, u'x') + u"IIIII"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComputedTest, ATemplateTooLongForItsBufferCountsAsAbsent) {
  // A template of 256 characters is ignored as a whole and not cut to the 255 that a filled
  // description may have.
  ConfigString(u"Description", std::u16string(256, u'x'));
  Open();
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Quelta Fiscal Printer");
}

// ---- PredefinedPaymentLines before a claim ---------------------------------------------------

TEST_F(ComputedTest, PaymentLinesBeforeAnyClaimAreEmptyWithoutConfiguration) {
  Open();
  // Empty, not ",,,": the commas appear only once a claim has joined the names, even if all of
  // them are empty.
  EXPECT_EQ(Text(PIDXFptr_PredefinedPaymentLines), u"");
}

TEST_F(ComputedTest, PaymentLinesBeforeAnyClaimComeFromTheConfiguration) {
  ConfigString(u"PredefinedPaymentLines", u"Cash,Card");
  Open();
  EXPECT_EQ(Text(PIDXFptr_PredefinedPaymentLines), u"Cash,Card");
}

TEST_F(ComputedTest, WrittenComputedSlotsAreNeverShown) {
  Open();
  // Writing these slots is allowed but has no effect on reading, since the text is worked out anew
  // from the configuration. With none set, that gives the built-in description and empty payment
  // lines.
  so->SetPropertyString(PIDX_DeviceDescription, u"written");
  so->SetPropertyString(PIDXFptr_PredefinedPaymentLines, u"written");
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Quelta Fiscal Printer");
  EXPECT_EQ(Text(PIDXFptr_PredefinedPaymentLines), u"");
}

}  // namespace
}  // namespace fptr::testing
