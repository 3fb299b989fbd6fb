// The computed properties and property side effects on the virtual fiscal printer: the
// enabling steps, RemainingFiscalMemory, the two description texts and the predefined
// payment lines before any claim.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/lifecycle_fixture.h"

namespace fptr::testing {
namespace {

using ::testing::ElementsAre;

constexpr uint8_t kReadIdentification = 0x21;
constexpr uint8_t kReadExtendedStatus = 0x66;
constexpr uint8_t kReadFreeFiscalMemory = 0x74;

class ComputedTest : public DeviceTest {
 protected:
  // A claimed polling device without a monitor: only the test uses the line.
  void ClaimQuiet() {
    ConfigDword(u"StatusPingPeriod", 0);
    OpenAndClaim();
  }
};

// ---- enabling ----------------------------------------------------------------------------------

TEST_F(ComputedTest, EnablingWhileAReceiptIsOpenStoresTheFlagButLeavesWrongState) {
  Open();
  Set(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT);
  Set(PIDX_DeviceEnabled, 1);
  EXPECT_EQ(Number(PIDX_DeviceEnabled), 1);
  EXPECT_EQ(Number(PIDX_ResultCode), OPOS_E_EXTENDED);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), OPOS_EFPTR_WRONG_STATE);
  EXPECT_EQ(Number(PIDXFptr_FiscalReceiptType), 0);
}

TEST_F(ComputedTest, EnablingAPollingDeviceSendsNothingAndSelectsSales) {
  ClaimQuiet();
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
  StopMonitor();
  model->SetCoverOpen(true);
  model->SetPaperOut(true);
  const size_t frames = FrameCount();
  Set(PIDX_DeviceEnabled, 1);
  EXPECT_THAT(Commands(frames), ElementsAre(kReadExtendedStatus));
  EXPECT_EQ(Number(PIDXFptr_CoverOpen), 1);
  EXPECT_EQ(Number(PIDXFptr_RecEmpty), 1);
  EXPECT_THAT(StatusEvents(), ElementsAre(FPTR_SUE_COVER_OPEN, FPTR_SUE_REC_EMPTY));
}

TEST_F(ComputedTest, DisablingSendsNothing) {
  options.autoStatus = true;
  OpenAndClaim();
  StopMonitor();
  Set(PIDX_DeviceEnabled, 1);
  const size_t frames = FrameCount();
  Set(PIDX_DeviceEnabled, 0);
  EXPECT_EQ(FrameCount(), frames);
  EXPECT_EQ(Number(PIDX_DeviceEnabled), 0);
}

// ---- RemainingFiscalMemory ---------------------------------------------------------------------

TEST_F(ComputedTest, RemainingMemoryWhileDisabledIsZeroAndStored) {
  ClaimQuiet();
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
  ConfigString(u"Description", u"");
  Open();
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Quelta Fiscal Printer");
}

TEST_F(ComputedTest, TheIdentificationFillsTheTemplateWithoutItsSemicolonAndBlanks) {
  ConfigString(u"Description", u"Printer %s");
  ClaimQuiet();
  Set(PIDX_DeviceEnabled, 1);
  line->AnswerData(kReadIdentification, "FP-55 1234 ;");
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer FP-55 1234");
}

TEST_F(ComputedTest, TheIdentificationIsReadOnceWhileEnabledAndKept) {
  ConfigString(u"Description", u"Printer %s");
  ConfigString(u"ServiceObjectDescription", u"SO for %s.");
  ClaimQuiet();
  line->AnswerData(kReadIdentification, "FP-55;");
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer ");  // disabled: not asked
  EXPECT_TRUE(line->Taken().empty());
  Set(PIDX_DeviceEnabled, 1);
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer FP-55");
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer FP-55");
  EXPECT_EQ(Text(PIDX_ServiceObjectDescription), u"SO for FP-55.");
  Set(PIDX_DeviceEnabled, 0);
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer FP-55");
  EXPECT_THAT(line->Taken(), ElementsAre(kReadIdentification));
}

TEST_F(ComputedTest, AFailedIdentificationIsTriedAgainAtTheNextRead) {
  ConfigString(u"Description", u"Printer %s");
  ClaimQuiet();
  Set(PIDX_DeviceEnabled, 1);
  line->AnswerShort(kReadIdentification, 0x25);
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer ");
  line->AnswerData(kReadIdentification, "FP-55");
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Printer FP-55");
}

TEST_F(ComputedTest, OnlyTheFirstPlaceholderIsFilled) {
  ConfigString(u"Description", u"%s and %s, 100%");
  ClaimQuiet();
  Set(PIDX_DeviceEnabled, 1);
  line->AnswerData(kReadIdentification, "FP");
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"FP and %s, 100%");
}

TEST_F(ComputedTest, LongTextsAreCut) {
  ConfigString(u"Description", std::u16string(250, u'x') + u"%s");
  ClaimQuiet();
  Set(PIDX_DeviceEnabled, 1);
  line->AnswerData(kReadIdentification, std::string(60, 'I'));
  const std::u16string text = Text(PIDX_DeviceDescription);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(250), u"IIIII");
}

TEST_F(ComputedTest, TheIdentificationKeepsAtMost39Characters) {
  ConfigString(u"Description", u"[%s]");
  ClaimQuiet();
  Set(PIDX_DeviceEnabled, 1);
  line->AnswerData(kReadIdentification, std::string(45, 'I'));
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"[" + std::u16string(39, u'I') + u"]");
}

TEST_F(ComputedTest, ATemplateTooLongForItsBufferCountsAsAbsent) {
  ConfigString(u"Description", std::u16string(256, u'x'));
  Open();
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Quelta Fiscal Printer");
}

// ---- PredefinedPaymentLines before a claim ---------------------------------------------------

TEST_F(ComputedTest, PaymentLinesBeforeAnyClaimAreEmptyWithoutConfiguration) {
  Open();
  EXPECT_EQ(Text(PIDXFptr_PredefinedPaymentLines), u"");
}

TEST_F(ComputedTest, PaymentLinesBeforeAnyClaimComeFromTheConfiguration) {
  ConfigString(u"PredefinedPaymentLines", u"Cash,Card");
  Open();
  EXPECT_EQ(Text(PIDXFptr_PredefinedPaymentLines), u"Cash,Card");
}

TEST_F(ComputedTest, WrittenComputedSlotsAreNeverShown) {
  Open();
  so->SetPropertyString(PIDX_DeviceDescription, u"written");
  so->SetPropertyString(PIDXFptr_PredefinedPaymentLines, u"written");
  EXPECT_EQ(Text(PIDX_DeviceDescription), u"Quelta Fiscal Printer");
  EXPECT_EQ(Text(PIDXFptr_PredefinedPaymentLines), u"");
}

}  // namespace
}  // namespace fptr::testing
