// The receipt state machine against the virtual fiscal printer: openings of every receipt
// type and Country rule, closing, non-fiscal receipts, free text, PreLine / PostLine, the
// refused methods and the end-of-receipt command.
#include <functional>

#include "dataservices/data_services.h"
#include "support/so_fixture.h"

namespace fptr::testing {
namespace {

// Passes the method an rc of -1 and returns what the method left there. A method that never writes
// its result therefore shows up as -1 and cannot pass for OPOS_SUCCESS, which is 0. The method's
// own return value is ignored.
int32_t Call(const std::function<int32_t(int32_t*)>& method) {
  int32_t rc = -1;
  method(&rc);
  return rc;
}

// A device configured for one Country.
class CountryTest : public EnabledDeviceTest {
 protected:
  // Reads country, so a derived fixture has to fill it before this runs; those below do so in
  // their constructors. An empty country writes no key at all, which leaves the configuration's
  // default in force.
  void Configure() override {
    if (!country.empty()) ConfigString(u"Country", country);
  }
  // BeginFiscalReceipt has no argument for the receipt type; it takes the type from the property,
  // so the property has to be set first.
  int32_t Begin(int32_t type) {
    Set(PIDXFptr_FiscalReceiptType, type);
    return Call([&](int32_t* rc) { return so->BeginFiscalReceipt(1, rc); });
  }
  int32_t End() { return Call([&](int32_t* rc) { return so->EndFiscalReceipt(0, rc); }); }
  // Sells one line and pays it, so that the receipt can be closed.
  void SellAndPay() {
    // The amount carries four implied decimals and the quantity three: 10000 is 1.00 and 1000 is
    // 1.000. A failing ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintRecItem(u"Tea", 10000, 1000, 1, 0, u"", rc); }), OPOS_SUCCESS);
    // Total and payment are both 10000, so the line is paid in full. That moves the receipt to
    // FPTR_PS_FISCAL_RECEIPT_ENDING, the state in which a sales receipt can be closed.
    ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintRecTotal(10000, 10000, u"", rc); }), OPOS_SUCCESS);
  }
  std::u16string country;
};

// Leaves country empty, so these tests run with no Country key written.
class BgReceiptTest : public CountryTest {};

class RoReceiptTest : public CountryTest {
 protected:
  RoReceiptTest() { country = u"RO"; }
};

class BaReceiptTest : public CountryTest {
 protected:
  BaReceiptTest() { country = u"BA"; }
};

class DeReceiptTest : public CountryTest {
 protected:
  DeReceiptTest() { country = u"DE"; }
};

// ---- refusals before anything is sent ----------------------------------------------------

TEST_F(BgReceiptTest, BeginFiscalReceiptRefusesWhenDisabledOrNotIdle) {
  Set(PIDX_DeviceEnabled, 0);
  Mark();
  EXPECT_EQ(Begin(FPTR_RT_SALES), OPOS_E_DISABLED);
  Set(PIDX_DeviceEnabled, 1);
  Set(PIDXFptr_PrinterState, FPTR_PS_NONFISCAL);
  // Starts the record again after the device was re-enabled, so the empty check at the end
  // concerns the wrong-state call alone.
  Mark();
  EXPECT_EQ(Begin(FPTR_RT_SALES), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_WRONG_STATE);
  EXPECT_EQ(PrinterState(), FPTR_PS_NONFISCAL);
  EXPECT_TRUE(Sent().empty());
}

// ---- openings by type and Country ----------------------------------------------------------

TEST_F(BgReceiptTest, SalesOpeningSendsTheDocumentReferenceAndPrintsTheAdditionalHeader) {
  so->Data().documentData.documentReference.Set("ORDER-7");
  so->SetPropertyString(PIDXFptr_AdditionalHeader, u"Welcome\nback");
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  const std::vector<SentFrame> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  // The reference follows the last field after a "$". The header's line break makes two text
  // frames after the opening, hence three frames in all.
  EXPECT_EQ(sent[0], (SentFrame{'0', "1;0     ;0;0;0$ORDER-7"}));
  EXPECT_EQ(sent[1].command, '7');
  // The trailing space is part of the check: text lines are sent padded, so "Welcome" is followed
  // by at least one blank.
  EXPECT_EQ(sent[1].data.substr(0, 8), "Welcome ");
  EXPECT_EQ(sent[2].data.substr(0, 5), "back ");
  EXPECT_EQ(so->PropertyString(PIDXFptr_AdditionalHeader), u"Welcome\nback");  // kept for the next receipt
  EXPECT_EQ(Logged(), std::vector<std::string>{"BeginFiscalReceipt\tSALES"});
}

TEST_F(BaReceiptTest, SalesOpeningOnBaSendsNoReference) {
  so->Data().documentData.documentReference.Set("ORDER-7");
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  ASSERT_FALSE(Sent().empty());
  // Takes the last frame rather than the first, so anything sent ahead of the opening on this
  // Country does not disturb the check.
  const SentFrame open = Sent().back();
  EXPECT_EQ(open.command, '0');
  EXPECT_EQ(open.data.find("ORDER"), std::string::npos) << open.data;
}

TEST_F(BgReceiptTest, DetailedReceiptAndPrintVatAreReadAtEveryOpening) {
  ConfigDword(u"DetailedReceipt", 1);
  // The 7 goes out as 1 in the fourth field: the option is sent as a flag, not as its number. Both
  // values are set in the test body, after the fixture's own configuration step, so the opening
  // has to pick them up itself.
  ConfigDword(u"PrintVAT", 7);
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).data, "1;0     ;1;1;0");
}

TEST_F(BgReceiptTest, DeferredPrintBitsFollowTheCurrentModesAtEveryOpening) {
  so->Data().documentData.deferredPrintOne = true;
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  // The last field is 2 for the first mode; below, with the first mode off and the second on, it
  // becomes 4. A leftover from the first receipt would give 6.
  EXPECT_EQ(Sent().at(0).data, "1;0     ;0;0;2");
  // The first receipt has to be paid and closed, because the second opening needs the printer back
  // in the monitor state.
  ASSERT_NO_FATAL_FAILURE(SellAndPay());
  ASSERT_EQ(End(), OPOS_SUCCESS);

  // Switched off: the next receipt is printed at once again.
  so->Data().documentData.deferredPrintOne = false;
  so->Data().documentData.deferredPrintTwo = true;
  Mark();
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).data, "1;0     ;0;0;4");
  // Of the two bits in the mask 0x21 only 0x20 may be set, so the device's own flags must have
  // dropped the first mode as well.
  EXPECT_EQ(so->Device().receiptFlags() & 0x21u, 0x20u);
}

class DeferredConfigTest : public CountryTest {
 protected:
  // Replaces CountryTest::Configure without calling it, so country has no effect in this fixture.
  void Configure() override { ConfigDword(u"DeferredPrint", 1); }
};

TEST_F(DeferredConfigTest, ConfiguredDeferredPrintReachesTheOpenings) {
  ASSERT_EQ(Begin(FPTR_RT_CASH_IN), OPOS_SUCCESS);
  // With deferred print the non-fiscal opening gains a fourth field, ";1"; the plain cash-in
  // opening in the next test ends after the third.
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'.', "1;0     ;0;1"}}));
}

TEST_F(BgReceiptTest, CashInOpensANonFiscalReceipt) {
  ASSERT_EQ(Begin(FPTR_RT_CASH_IN), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'.', "1;0     ;0"}}));
  // The device gets a non-fiscal opening, yet the control reports a fiscal receipt.
  // EndFiscalReceipt therefore has to remember the type: it closes with "/" instead of "8" and
  // asks for no payment.
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
  EXPECT_EQ(Logged(), std::vector<std::string>{"BeginFiscalReceipt\tCASH_IN"});
  Mark();
  ASSERT_EQ(End(), OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), "/");
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  EXPECT_EQ(Logged(), std::vector<std::string>{"EndFiscalReceipt"});
}

TEST_F(RoReceiptTest, CashReceiptsSendNothingButStillChangeState) {
  // Cleared once, ahead of the loop: the first pass shows that Begin sets DayOpened although
  // nothing is sent, the second that it stays set.
  Set(PIDXFptr_DayOpened, 0);
  for (int32_t type : {FPTR_RT_CASH_IN, FPTR_RT_CASH_OUT}) {
    Mark();
    ASSERT_EQ(Begin(type), OPOS_SUCCESS);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
    EXPECT_EQ(Number(PIDXFptr_DayOpened), 1);
    ASSERT_EQ(End(), OPOS_SUCCESS);
    EXPECT_TRUE(Sent().empty());
    // The opening leaves no log entry here, but the close is logged even though it sends nothing
    // either.
    EXPECT_EQ(Logged(), std::vector<std::string>{"EndFiscalReceipt"});
    EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  }
}

TEST_F(BgReceiptTest, InvoiceWithClientDataSendsTheClientForm) {
  DocumentData& d = so->Data().documentData;
  d.clientText1.Set("Client Ltd");
  d.clientText2.Set("123456789");
  d.clientId.Set("BG123456789");
  d.clientText4.Set("Sofia");
  d.clientText5.Set("1 Main Street");
  d.clientNumber = 42;
  // The single frame expected below shows that the additional header is left out for this receipt
  // type.
  so->SetPropertyString(PIDXFptr_AdditionalHeader, u"not on invoices");
  ASSERT_EQ(Begin(FPTR_RT_SIMPLE_INVOICE), OPOS_SUCCESS);
  const std::vector<SentFrame> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].command, '0');
  // The fifth field is 1 for an invoice, where a plain sales opening has 0. The client data
  // follows it, and the client number ends the frame.
  EXPECT_EQ(sent[0].data.substr(0, 15), "1;0     ;0;0;1;");
  EXPECT_NE(sent[0].data.find("Client Ltd"), std::string::npos);
  EXPECT_NE(sent[0].data.find("BG123456789"), std::string::npos);
  EXPECT_EQ(sent[0].data.substr(sent[0].data.size() - 3), ";42");
  EXPECT_EQ(Logged(), std::vector<std::string>{"BeginFiscalReceipt\tINVOICE, Client BG123456789"});
  EXPECT_TRUE(Document().invoice);
}

TEST_F(BgReceiptTest, InvoiceWithClientNumberReferenceUsesTheHashClient) {
  // Gives the virtual device a client 12 for the "#12" form to refer to.
  model->EditState([](sim::DeviceState& s) { s.clients[12].texts = {"Regular Ltd", "", "", "", ""}; });
  so->Data().documentData.clientNumberReference.Set("12");
  ASSERT_EQ(Begin(FPTR_RT_SIMPLE_INVOICE), OPOS_SUCCESS);
  // The reference replaces the client texts and is padded to five characters in the frame, while
  // the log shows it without the padding.
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'0', "1;0     ;0;0;1;#12  "}}));
  EXPECT_EQ(Logged(), std::vector<std::string>{"BeginFiscalReceipt\tINVOICE, Client #12"});
}

TEST_F(BgReceiptTest, InvoiceKeepsAGivenClientIdentifierOverTheReference) {
  so->Data().documentData.clientNumberReference.Set("12");
  so->Data().documentData.clientId.Set("ID77");
  so->Data().documentData.clientText1.Set("Named Client");
  ASSERT_EQ(Begin(FPTR_RT_SIMPLE_INVOICE), OPOS_SUCCESS);
  EXPECT_EQ(Logged(), std::vector<std::string>{"BeginFiscalReceipt\tINVOICE, Client ID77"});
}

TEST_F(BaReceiptTest, ItemDatabaseOutOfStepRefusesSalesInvoiceAndRefundOpenings) {
  // The first opening adopts the device's change counter; then the device's items change.
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  // Puts the state back by hand instead of closing the receipt, so that the refusals below come
  // from the item counter and not from a wrong state.
  so->SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  // The cast keeps the sum in the counter's 16 bits, so a value near the top wraps round and still
  // differs from the adopted one.
  model->EditState([](sim::DeviceState& s) { s.itemChangeCounter = static_cast<uint16_t>(s.itemChangeCounter + 3); });
  // The client and the refund number are filled in because an invoice or a refund without them is
  // refused anyway, which would hide the reason under test.
  so->Data().documentData.clientId.Set("C1");
  so->Data().documentData.refundReceiptNumber.Set("5");
  for (int32_t type : {FPTR_RT_SALES, FPTR_RT_SIMPLE_INVOICE, FPTR_RT_REFUND}) {
    Mark();
    EXPECT_NE(Begin(type), OPOS_SUCCESS) << type;
    // Looks for the opening command alone, since checking the counter may itself send frames.
    EXPECT_EQ(SentCodes().find('0'), std::string::npos) << type;
    EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  }
  // A refusal before the opening is sent keeps the refund number, so the caller can try again.
  // Once the opening has been sent and fails, the number is emptied; see
  // FailedOpeningLeavesTheStateAndEmptiesTheRefundNumber.
  EXPECT_EQ(so->Data().documentData.refundReceiptNumber.str(), "5");
}

TEST_F(BaReceiptTest, InvoiceWithoutClientIsIllegalBeforeAnythingIsSent) {
  EXPECT_EQ(Begin(FPTR_RT_SIMPLE_INVOICE), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

TEST_F(BgReceiptTest, RefundLogsTheReceiptNumberAndEmptiesIt) {
  so->Data().documentData.refundReceiptNumber.Set("0000123");
  so->Data().documentData.clientNumberReference.Set("5");
  ASSERT_EQ(Begin(FPTR_RT_REFUND), OPOS_SUCCESS);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].command, '0');
  // The number is logged as a value, not as text: "0000123" loses its leading zeros.
  EXPECT_EQ(Logged(), std::vector<std::string>{"BeginFiscalReceipt\tREFUND, Rcpt 123"});
  EXPECT_TRUE(so->Data().documentData.refundReceiptNumber.empty());
  EXPECT_TRUE(so->Data().documentData.clientNumberReference.empty());
  EXPECT_TRUE(Document().refund);
}

// The receipt number only has to be non-empty for the refund to open. Text that does not convert
// to a number is logged as 0 and does not stop the receipt.
TEST_F(BgReceiptTest, RefundNumberThatIsNoNumberLogsZero) {
  so->Data().documentData.refundReceiptNumber.Set("N/A");
  ASSERT_EQ(Begin(FPTR_RT_REFUND), OPOS_SUCCESS);
  EXPECT_EQ(Logged(), std::vector<std::string>{"BeginFiscalReceipt\tREFUND, Rcpt 0"});
}

TEST_F(BgReceiptTest, RefundWithoutReceiptNumberIsIllegal) {
  EXPECT_EQ(Begin(FPTR_RT_REFUND), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(DeReceiptTest, RefundOutsideBaAndBgIsIllegalEvenWithAReceiptNumber) {
  so->Data().documentData.refundReceiptNumber.Set("55");
  EXPECT_EQ(Begin(FPTR_RT_REFUND), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(so->Data().documentData.refundReceiptNumber.str(), "55");
}

TEST_F(BaReceiptTest, RefundOnBaSendsTheShortFormWithTheReceiptNumber) {
  so->Data().documentData.refundReceiptNumber.Set("77");
  ASSERT_EQ(Begin(FPTR_RT_REFUND), OPOS_SUCCESS);
  const SentFrame open = Sent().back();
  EXPECT_EQ(open.command, '0');
  // The second field is padded with three blanks here, against five in the other openings, and the
  // fifth field is 4 for the refund.
  EXPECT_EQ(open.data.substr(0, 13), "1;0   ;0;0;4;");
  EXPECT_NE(open.data.find("77"), std::string::npos) << open.data;
  EXPECT_EQ(Logged(), std::vector<std::string>{"BeginFiscalReceipt\tREFUND, Rcpt 77"});
  EXPECT_TRUE(so->Data().documentData.refundReceiptNumber.empty());
}

TEST_F(BgReceiptTest, FailedOpeningLeavesTheStateAndEmptiesTheRefundNumber) {
  model->SetPaperOut(true);
  so->Data().documentData.refundReceiptNumber.Set("9");
  EXPECT_NE(Begin(FPTR_RT_REFUND), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  EXPECT_TRUE(so->Data().documentData.refundReceiptNumber.empty());
  EXPECT_NE(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  // Entries are written after a successful opening, so neither of the two failures leaves one.
  EXPECT_TRUE(Logged().empty());
}

// ---- closing -------------------------------------------------------------------------------

TEST_F(BgReceiptTest, EndFiscalReceiptBeforePaymentIsWrongStateButEmptiesTheDocumentData) {
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  so->Data().documentData.clientId.Set("C1");
  so->Data().documentData.refundReceiptNumber.Set("12");
  Mark();
  EXPECT_EQ(End(), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_WRONG_STATE);
  EXPECT_TRUE(Sent().empty());
  // The document data is emptied before the state check refuses the call, but the refund number is
  // not part of what gets emptied. The receipt itself stays open.
  EXPECT_TRUE(so->Data().documentData.clientId.empty());
  EXPECT_EQ(so->Data().documentData.refundReceiptNumber.str(), "12");
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
}

TEST_F(BgReceiptTest, AdditionalTrailerIsPrintedBeforeTheClose) {
  so->SetPropertyString(PIDXFptr_AdditionalTrailer, u"See you");
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  ASSERT_NO_FATAL_FAILURE(SellAndPay());
  Mark();
  ASSERT_EQ(End(), OPOS_SUCCESS);
  // The trailer text ("7") has to go out before the close ("8") to appear on the receipt it
  // belongs to.
  EXPECT_EQ(SentCodes(), "78");
  EXPECT_EQ(Sent()[0].data.substr(0, 8), "See you ");
  EXPECT_NE(PrintedText().find("See you"), std::string::npos) << PrintedText();
}

TEST_F(BgReceiptTest, FailedCloseLeavesTheReceiptPaid) {
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  ASSERT_NO_FATAL_FAILURE(SellAndPay());
  line->AnswerShort('8', 0x1E);  // paper out, command not executed
  EXPECT_NE(End(), OPOS_SUCCESS);
  // The state moves on only after the device has accepted the close. Staying in the ending state
  // lets the caller repeat EndFiscalReceipt without paying again.
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_ENDING);
  line->Clear('8');
  EXPECT_EQ(End(), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

TEST_F(BgReceiptTest, EndOfReceiptCommandFollowsTheCloseWhenTheParametersAskForIt) {
  // Both settings are needed for the command: a POS number other than 0 and param3 equal to 0. The
  // next test breaks one of them at a time.
  so->Session().deviceParameters.posNumber = 3;
  so->Session().deviceParameters.param3 = 0;
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  ASSERT_NO_FATAL_FAILURE(SellAndPay());
  Mark();
  line->AnswerShort(')', 0x02);  // its result does not matter
  ASSERT_EQ(End(), OPOS_SUCCESS);
  // A command answered by the line script is recorded in Taken and does not reach Sent, so the ")"
  // is missing here and is checked on the next line.
  EXPECT_EQ(SentCodes(), "8");
  EXPECT_EQ(line->Taken(), std::vector<uint8_t>{')'});

  // Non-fiscal receipts end the same way.
  ASSERT_EQ(Call([&](int32_t* rc) { return so->BeginNonFiscal(rc); }), OPOS_SUCCESS);
  ASSERT_EQ(Call([&](int32_t* rc) { return so->EndNonFiscal(rc); }), OPOS_SUCCESS);
  // Taken still holds the entry from the fiscal receipt, so the second ")" is the one sent by
  // EndNonFiscal.
  EXPECT_EQ(line->Taken(), (std::vector<uint8_t>{')', ')'}));
}

TEST_F(BgReceiptTest, NoEndOfReceiptCommandWithoutPosNumberOrWithTheOptionSet) {
  // The first pair has no POS number, the second has one but sets the option; either is enough to
  // suppress the command. No answer is scripted here, so a ")" would show in SentCodes.
  for (auto [pos, option] : {std::pair<uint16_t, uint32_t>{0, 0}, {3, 1}}) {
    so->Session().deviceParameters.posNumber = pos;
    so->Session().deviceParameters.param3 = option;
    ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(SellAndPay());
    Mark();
    ASSERT_EQ(End(), OPOS_SUCCESS);
    EXPECT_EQ(SentCodes(), "8");
  }
}

// ---- non-fiscal receipts -------------------------------------------------------------------

TEST_F(BgReceiptTest, NonFiscalReceiptOpensPrintsAndCloses) {
  ASSERT_EQ(Call([&](int32_t* rc) { return so->BeginNonFiscal(rc); }), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_NONFISCAL);
  ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintNormal(2, u"Opening hours 9-18", rc); }), OPOS_SUCCESS);
  ASSERT_EQ(Call([&](int32_t* rc) { return so->EndNonFiscal(rc); }), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  EXPECT_EQ(SentCodes(), ".7/");
  EXPECT_EQ(Sent()[0].data, "1;0     ;0");
  EXPECT_NE(PrintedText().find("Opening hours 9-18"), std::string::npos) << PrintedText();
  EXPECT_EQ(Logged(), (std::vector<std::string>{"BeginNonFiscal", "EndNonFiscal"}));
}

TEST_F(BgReceiptTest, NonFiscalRefusals) {
  Set(PIDXFptr_CapNonFiscalMode, 0);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->BeginNonFiscal(rc); }), OPOS_E_ILLEGAL);
  // The capability is checked ahead of the state: the same call in the same monitor state is
  // illegal now and a wrong state once the capability is back.
  EXPECT_EQ(Call([&](int32_t* rc) { return so->EndNonFiscal(rc); }), OPOS_E_ILLEGAL);
  Set(PIDXFptr_CapNonFiscalMode, 1);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->EndNonFiscal(rc); }), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_WRONG_STATE);
  Set(PIDX_DeviceEnabled, 0);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->BeginNonFiscal(rc); }), OPOS_E_DISABLED);
  Set(PIDX_DeviceEnabled, 1);
  Set(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->BeginNonFiscal(rc); }), OPOS_E_EXTENDED);
  EXPECT_TRUE(Sent().empty());
}

// ---- free text -------------------------------------------------------------------------------

struct TextCase {
  // Becomes part of the test's name, so it has to be unique and made of letters and digits.
  const char* name;
  std::u16string data;
  std::vector<std::string> lines;  // the print-text lines sent, without their padding
};

class PrintTextBlockTest : public CountryTest, public ::testing::WithParamInterface<TextCase> {};

// Strips trailing blanks only. A line of nothing but padding comes back as "", which is how the
// expected empty lines match.
std::string Unpadded(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST_P(PrintTextBlockTest, CutsTheTextIntoLines) {
  ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintNormal(2, GetParam().data, rc); }), OPOS_SUCCESS);
  std::vector<std::string> lines;
  for (const SentFrame& f : Sent()) {
    EXPECT_EQ(f.command, '7');
    // Holds for empty and cut lines too: short text is filled up to the width and long text is
    // shortened to it.
    EXPECT_EQ(f.data.size(), 34u);  // MessageLength
    lines.push_back(Unpadded(f.data));
  }
  EXPECT_EQ(lines, GetParam().lines);
}

// Two LFs count as one break, so in "a\n\n\nb" the first two end "a" and the third ends an empty
// line. A single LF at the start still gives an empty line, whereas two CRs alone print nothing.
// Of the 40 digits in the last case 34 are printed; the rest is dropped, not wrapped to another
// line.
INSTANTIATE_TEST_SUITE_P(
    Lines, PrintTextBlockTest,
    ::testing::Values(TextCase{"OneLine", u"Hello", {"Hello"}}, TextCase{"CrLf", u"a\r\nb", {"a", "b"}},
                      TextCase{"TwoLfAreOneBreak", u"a\n\nb", {"a", "b"}},
                      TextCase{"ThreeLfGiveAnEmptyLine", u"a\n\n\nb", {"a", "", "b"}},
                      TextCase{"TwoCrPrintNothing", u"\r\r", {}}, TextCase{"Empty", u"", {}},
                      TextCase{"TrailingLf", u"a\n", {"a"}}, TextCase{"LeadingLf", u"\nb", {"", "b"}},
                      TextCase{"LoneCrEndsALine", u"a\rb", {"a", "b"}},
                      TextCase{"LongLineIsCut", u"0123456789012345678901234567890123456789",
                               {"0123456789012345678901234567890123"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// Station 4 is the slip; the receipt station used by the other tests is 2.
TEST_F(BgReceiptTest, PrintNormalOnTheSlipIsIllegal) {
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintNormal(4, u"x", rc); }), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(BgReceiptTest, PrintRecMessagePrintsLikePrintNormal) {
  ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintRecMessage(u"Thanks\nBye", rc); }), OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), "77");
}

TEST_F(BgReceiptTest, FailedTextLineStopsTheBlockWithItsResult) {
  line->AnswerShort('7', 0x1E);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->PrintNormal(0, u"a\nb\nc", rc); }), OPOS_E_EXTENDED);
  // One "7" taken means that "b" and "c" were never tried after "a" failed.
  EXPECT_EQ(line->Taken(), std::vector<uint8_t>{'7'});
}

// ---- PreLine and PostLine --------------------------------------------------------------------

TEST_F(BgReceiptTest, PreLineAndPostLineFrameTheItemLine) {
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  so->SetPropertyString(PIDXFptr_PreLine, u"before");
  so->SetPropertyString(PIDXFptr_PostLine, u"after");
  Mark();
  ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintRecItem(u"Tea", 10000, 1000, 1, 0, u"", rc); }), OPOS_SUCCESS);
  // The order is text, sale, text. Both properties are emptied afterwards, so they frame one item
  // line and must be set again for the next.
  EXPECT_EQ(SentCodes(), "717");
  EXPECT_EQ(Unpadded(Sent()[0].data), "before");
  EXPECT_EQ(Unpadded(Sent()[2].data), "after");
  EXPECT_TRUE(so->PropertyString(PIDXFptr_PreLine).empty());
  EXPECT_TRUE(so->PropertyString(PIDXFptr_PostLine).empty());
}

TEST_F(BgReceiptTest, PreLineWithoutTheCapabilityIsNotPrintedButEmptied) {
  Set(PIDXFptr_CapPostPreLine, 0);
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  so->SetPropertyString(PIDXFptr_PreLine, u"before");
  Mark();
  ASSERT_EQ(Call([&](int32_t* rc) { return so->PrintRecItem(u"Tea", 10000, 1000, 1, 0, u"", rc); }), OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), "1");
  EXPECT_TRUE(so->PropertyString(PIDXFptr_PreLine).empty());
}

TEST_F(BgReceiptTest, FailedLineDropsThePostLine) {
  ASSERT_EQ(Begin(FPTR_RT_SALES), OPOS_SUCCESS);
  so->SetPropertyString(PIDXFptr_PostLine, u"after");
  Mark();
  // A price the sell command refuses before sending.
  EXPECT_NE(Call([&](int32_t* rc) { return so->PrintRecItem(u"Gold", 20000000000000LL, 1000, 1, 0, u"", rc); }),
            OPOS_SUCCESS);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(so->PropertyString(PIDXFptr_PostLine).empty());
}

// ---- refused methods -------------------------------------------------------------------------

struct RefusedCase {
  const char* name;
  // Takes the control as an argument because the cases are built when the tests are registered,
  // before a fixture and its control exist.
  std::function<int32_t(COPOSFiscalPrinter*, int32_t*)> call;
};

class RefusedMethodTest : public CountryTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedMethodTest, IsIllegalAndSendsNothing) {
  int32_t rc = -1;
  GetParam().call(so, &rc);
  EXPECT_EQ(rc, OPOS_E_ILLEGAL);
  // The result has to arrive both in the out parameter and in the control's ResultCode property.
  EXPECT_EQ(ResultCode(), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
}

// BeginInsertion is listed for a printer without a slip station, which is how the fixture starts.
// It is the one method here that a capability can enable, as the next test shows.
INSTANTIATE_TEST_SUITE_P(
    Methods, RefusedMethodTest,
    ::testing::Values(
        RefusedCase{"PrintFiscalDocumentLine", [](auto* so, auto* rc) { return so->PrintFiscalDocumentLine(u"x", rc); }},
        RefusedCase{"PrintFixedOutput", [](auto* so, auto* rc) { return so->PrintFixedOutput(1, 1, u"x", rc); }},
        RefusedCase{"BeginFixedOutput", [](auto* so, auto* rc) { return so->BeginFixedOutput(2, 1, rc); }},
        RefusedCase{"EndFiscalDocument", [](auto* so, auto* rc) { return so->EndFiscalDocument(rc); }},
        RefusedCase{"EndFixedOutput", [](auto* so, auto* rc) { return so->EndFixedOutput(rc); }},
        RefusedCase{"EndInsertion", [](auto* so, auto* rc) { return so->EndInsertion(rc); }},
        RefusedCase{"EndRemoval", [](auto* so, auto* rc) { return so->EndRemoval(rc); }},
        RefusedCase{"BeginInsertionWithoutSlip", [](auto* so, auto* rc) { return so->BeginInsertion(100, rc); }}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(BgReceiptTest, BeginInsertionSucceedsWithASlipStation) {
  Set(PIDXFptr_CapSlpPresent, 1);
  EXPECT_EQ(Call([&](int32_t* rc) { return so->BeginInsertion(100, rc); }), OPOS_SUCCESS);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace fptr::testing
