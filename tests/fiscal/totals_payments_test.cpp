// Subtotal, subtotal adjustments, payments, the void of a whole receipt and cash amounts.
#include <functional>

#include "dataservices/data_services.h"
#include "support/so_fixture.h"

namespace fptr::testing {
namespace {

// Helpers that open a receipt and make one call each. Those that return the result leave the
// checking to the test; Open and OpenWithItem check it themselves and are therefore wrapped in
// ASSERT_NO_FATAL_FAILURE by their callers.
class TotalsTest : public EnabledDeviceTest {
 protected:
  void Configure() override {
    // An empty country leaves the setting out of the configuration altogether, so most tests run
    // with the driver's default.
    if (!country.empty()) ConfigString(u"Country", country);
  }
  void Open(int32_t type = FPTR_RT_SALES) {
    // The type has to be in place before the receipt is begun, because BeginFiscalReceipt takes no
    // argument for it.
    Set(PIDXFptr_FiscalReceiptType, type);
    int32_t rc = -1;
    so->BeginFiscalReceipt(1, &rc);
    ASSERT_EQ(rc, OPOS_SUCCESS);
  }
  // Opens a sales receipt with one line of the amount (CY) in VAT group 1 and marks.
  void OpenWithItem(int64_t amount = 100000, int32_t vatInfo = 2) {
    // Amounts carry four decimals, so 100000 is 10.00. The VAT argument is one above the group it
    // selects: 2 sells in group 1 and 4 in group 3, as the void test further down shows.
    ASSERT_NO_FATAL_FAILURE(Open());
    int32_t rc = -1;
    so->PrintRecItem(u"Tea", amount, 1000, vatInfo, 0, u"", &rc);
    ASSERT_EQ(rc, OPOS_SUCCESS);
    Mark();
  }
  int32_t Total(int64_t payment, const std::u16string& description = u"") {
    int32_t rc = -1;
    // The first argument, the total claimed by the application, is always 0 here, and the tests
    // rely only on the payment.
    so->PrintRecTotal(0, payment, description, &rc);
    return rc;
  }
  int32_t Subtotal(int64_t amount) {
    int32_t rc = -1;
    so->PrintRecSubtotal(amount, &rc);
    return rc;
  }
  int32_t SubtotalAdjustment(int32_t type, int64_t amount) {
    int32_t rc = -1;
    so->PrintRecSubtotalAdjustment(type, u"", amount, &rc);
    return rc;
  }
  // The payment frames sent since the last Mark().
  std::vector<std::string> Payments() const {
    std::vector<std::string> data;
    // Leaves out the subtotal readouts that surround each payment, so tests can look at the
    // payment data alone.
    for (const SentFrame& f : Sent())
      if (f.command == '5') data.push_back(f.data);
    return data;
  }
  std::u16string country;
};

class RoTotalsTest : public TotalsTest {
 protected:
  // Set in the constructor because Configure() reads it, and GoogleTest constructs the fixture
  // before it calls SetUp().
  RoTotalsTest() { country = u"RO"; }
};

// ---- payment types -------------------------------------------------------------------------

struct PaymentCase {
  const char* name;
  std::u16string description;
  // The first field is the payment type, the third the amount and the last one the change type.
  std::string payment;  // the payment command's data
};

class PaymentTypeTest : public TotalsTest, public ::testing::WithParamInterface<PaymentCase> {};

TEST_P(PaymentTypeTest, DescriptionChoosesThePaymentType) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem());
  ASSERT_EQ(Total(100000, GetParam().description), OPOS_SUCCESS);
  // The subtotal is read, the payment sent, and the subtotal read once more.
  EXPECT_EQ(SentCodes(), "353");
  EXPECT_EQ(Payments(), std::vector<std::string>{GetParam().payment});
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_ENDING);
}

// Leading digits are taken as the type number and the text after them is ignored. Only the low
// eight bits count, so 261, which is 256 + 5, selects type 5. Numbers above 6 fall back to type 0.
// Without digits the text is compared with the payment names regardless of case, and an unknown
// name also ends up as type 0.
INSTANTIATE_TEST_SUITE_P(Types, PaymentTypeTest,
                         ::testing::Values(PaymentCase{"Empty", u"", "0;0;0000010.00;0"},
                                           PaymentCase{"Digit", u"1", "1;0;0000010.00;0"},
                                           PaymentCase{"DigitsThenText", u"6 transfer", "6;0;0000010.00;0"},
                                           PaymentCase{"SevenIsTooHigh", u"7", "0;0;0000010.00;0"},
                                           PaymentCase{"Twelve", u"12", "0;0;0000010.00;0"},
                                           PaymentCase{"LowEightBits", u"261", "5;0;0000010.00;0"},
                                           PaymentCase{"NameIgnoringCase", u"cHEQUE", "2;0;0000010.00;0"},
                                           PaymentCase{"FurtherName", u"Transfer", "6;0;0000010.00;0"},
                                           PaymentCase{"UnknownName", u"Bitcoin", "0;0;0000010.00;0"}),
                         [](const ::testing::TestParamInfo<PaymentCase>& info) { return info.param.name; });

TEST_F(TotalsTest, MatchPaymentNameComparesWithTheDeviceNamesInOrder) {
  EXPECT_EQ(so->MatchPaymentName(u"cash"), 0u);
  EXPECT_EQ(so->MatchPaymentName(u"CARD"), 1u);
  EXPECT_EQ(so->MatchPaymentName(u"Coupon"), 5u);
  // The whole text has to match, so a trailing space is enough to miss. 255 means no match; it is
  // not a payment type.
  EXPECT_EQ(so->MatchPaymentName(u"Cash "), 255u);
  EXPECT_EQ(so->MatchPaymentName(u""), 255u);
}

TEST_F(TotalsTest, PaymentLogNamesTheType) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem());
  // The three payments add up to exactly 10.00, so each of them is really sent. A type chosen by
  // name is logged by that name, one chosen by number as "type" and the number, even when the
  // device has a name for it.
  ASSERT_EQ(Total(20000, u"Card"), OPOS_SUCCESS);
  ASSERT_EQ(Total(30000, u"5"), OPOS_SUCCESS);
  ASSERT_EQ(Total(50000, u"6"), OPOS_SUCCESS);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"PrintRecTotal\tCard: 2.00", "PrintRecTotal\ttype5: 3.00",
                                                "PrintRecTotal\ttype6: 5.00"}));
}

// ---- payments and state ----------------------------------------------------------------------

TEST_F(TotalsTest, PartialPaymentsThenThePaidReceiptSendsNoFurtherPayment) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem(100000));
  // 4.00 of 10.00 leaves the receipt in the total state; the 6.00 that follow settle it and move
  // it to ending.
  ASSERT_EQ(Total(40000), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_TOTAL);
  ASSERT_EQ(Total(60000), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_ENDING);
  Mark();
  // The receipt is already paid, so the two readouts go out with no payment between them. The call
  // still succeeds and is still logged.
  ASSERT_EQ(Total(10000), OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), "33");
  EXPECT_EQ(Logged(), std::vector<std::string>{"PrintRecTotal\tCash: 1.00"});
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_ENDING);
}

TEST_F(TotalsTest, OverpaymentLeavesChangeToTheDevice) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem(37500));
  ASSERT_EQ(Total(50000), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_ENDING);
  // 5.00 paid on 3.75 gives 1.25. The model counts in hundredths, not in the four decimals of the
  // driver's arguments.
  EXPECT_EQ(Document().change, 125);
}

TEST_F(TotalsTest, RefundReceiptPaymentWritesNoLogLine) {
  so->Data().documentData.refundReceiptNumber.Set("12");
  ASSERT_NO_FATAL_FAILURE(Open(FPTR_RT_REFUND));
  int32_t rc = -1;
  so->PrintRecItem(u"Returned", 10000, 1000, 2, 0, u"", &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  Mark();
  ASSERT_EQ(Total(10000), OPOS_SUCCESS);
  // The payment itself does go to the device; only the log line is left out for a refund receipt.
  EXPECT_EQ(Payments().size(), 1u);
  EXPECT_TRUE(Logged().empty());
}

TEST_F(TotalsTest, IllegalPaymentIsReportedAsBadAmountAndDropsThePostLine) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem());
  // The post line is used up by the attempt: it must be empty after a refused payment too, or it
  // would turn up on a later one.
  so->SetPropertyString(PIDXFptr_PostLine, u"after");
  line->AnswerShort('5', 0x02);
  EXPECT_EQ(Total(100000), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_BAD_ITEM_AMOUNT);
  EXPECT_TRUE(so->PropertyString(PIDXFptr_PostLine).empty());
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
  EXPECT_TRUE(Logged().empty());
}

TEST_F(TotalsTest, NegativePaymentIsRefusedBeforeSending) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem());
  EXPECT_EQ(Total(-10000), OPOS_E_EXTENDED);
  // The subtotal is read before the amount is checked, so one readout still goes out, but no
  // payment follows.
  EXPECT_EQ(SentCodes(), "3");
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
}

struct ChangeCase {
  const char* name;
  int32_t changeType;  // -2: not configured
  int32_t currency;
  // The last character of the payment data, where the change type is sent.
  char sent;
};

class ChangeTypeTest : public TotalsTest, public ::testing::WithParamInterface<ChangeCase> {
 protected:
  void Configure() override {
    if (GetParam().changeType != -2) ConfigDword(u"ChangeType", static_cast<uint32_t>(GetParam().changeType));
  }
};

TEST_P(ChangeTypeTest, IsSentWithThePayment) {
  // Changed after the device has been configured, so the currency must be looked up when the
  // payment is made.
  Set(PIDXFptr_ActualCurrency, GetParam().currency);
  ASSERT_NO_FATAL_FAILURE(OpenWithItem());
  ASSERT_EQ(Total(100000), OPOS_SUCCESS);
  ASSERT_EQ(Payments().size(), 1u);
  EXPECT_EQ(Payments()[0].back(), GetParam().sent);
}

// A configured 0, 1 or 2 is sent as it is, whatever the currency. When the setting is absent or
// out of range the currency decides: 3 gives '2', while 2 gives '0'.
INSTANTIATE_TEST_SUITE_P(Types, ChangeTypeTest,
                         ::testing::Values(ChangeCase{"AbsentEuro", -2, 3, '2'}, ChangeCase{"AbsentOther", -2, 2, '0'},
                                           ChangeCase{"OneWhateverCurrency", 1, 3, '1'},
                                           ChangeCase{"TwoOther", 2, 2, '2'}, ChangeCase{"ZeroEuro", 0, 3, '0'},
                                           ChangeCase{"OutOfRangeEuro", 7, 3, '2'}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// ---- subtotal ------------------------------------------------------------------------------

TEST_F(TotalsTest, SubtotalChecksTheTotalOnlyWithTheCapability) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem(100000));
  // The application claims 10.02 for a receipt of 10.00. Without the capability the difference is
  // ignored and only a plain readout is sent.
  ASSERT_EQ(Subtotal(100200), OPOS_SUCCESS);
  EXPECT_EQ(SentCodes(), "3");
  EXPECT_EQ(Sent()[0].data, "0;0");
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);

  Set(PIDXFptr_CapCheckTotal, 1);
  ASSERT_EQ(Subtotal(100100), OPOS_SUCCESS);  // exactly 0.01 apart
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
  ASSERT_EQ(Subtotal(100000), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
  // Even a mismatch returns success; the caller can tell it only from PrinterState.
  ASSERT_EQ(Subtotal(100200), OPOS_SUCCESS);  // 0.02 apart: the receipt is taken as ending
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_ENDING);
}

struct AdjustmentCase {
  const char* name;
  int32_t type;
  // Percentages use the same four decimals as amounts, so 1200000 means 120.00 percent.
  int64_t amount;
  const char* data;  // the subtotal command's data, or nullptr when refused before sending
};

class SubtotalAdjustmentTest : public TotalsTest, public ::testing::WithParamInterface<AdjustmentCase> {};

TEST_P(SubtotalAdjustmentTest, SendsTheAdjustmentOrRefusesIt) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem(1000000));
  const int32_t rc = SubtotalAdjustment(GetParam().type, GetParam().amount);
  if (GetParam().data) {
    EXPECT_EQ(rc, OPOS_SUCCESS);
    EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'3', GetParam().data}}));
  } else {
    EXPECT_EQ(rc, OPOS_E_EXTENDED);
    EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_BAD_ITEM_DESCRIPTION);  // bad input
    EXPECT_TRUE(Sent().empty());
  }
}

// Types 1 and 2 are an amount off and an amount added, types 3 and 4 the same in percent. The
// driver puts the minus sign in front of a discount itself. A percent discount must stay below
// 100: 99.99 is sent, 100.00 is refused. A surcharge may exceed 100 percent, but 1000 is too much.
INSTANTIATE_TEST_SUITE_P(
    Adjustments, SubtotalAdjustmentTest,
    ::testing::Values(AdjustmentCase{"PercentSurcharge", 4, 1200000, "1;0,120.00%"},
                      AdjustmentCase{"PercentSurchargeTooHigh", 4, 10000000, nullptr},
                      AdjustmentCase{"PercentDiscount", 3, 999900, "1;0,-99.99%"},
                      AdjustmentCase{"PercentDiscountOfAll", 3, 1000000, nullptr},
                      AdjustmentCase{"AmountDiscount", 1, 15000, "1;0:-000001.50"},
                      AdjustmentCase{"AmountSurcharge", 2, 20000, "1;0:0000002.00"}),
    [](const ::testing::TestParamInfo<AdjustmentCase>& info) { return info.param.name; });

TEST_F(TotalsTest, SubtotalAdjustmentTypeAndCapabilities) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem());
  // An unknown type has an extended code of its own, different from that of a bad percentage.
  EXPECT_EQ(SubtotalAdjustment(9, 10000), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_BAD_ITEM_QUANTITY);
  Set(PIDXFptr_CapSubAmountAdjustment, 0);
  EXPECT_EQ(SubtotalAdjustment(1, 10000), OPOS_E_ILLEGAL);
  // The two capabilities work separately: with amounts switched off a percentage still goes
  // through. It is the only adjustment sent in this test, hence the single command at the end.
  EXPECT_EQ(SubtotalAdjustment(3, 10000), OPOS_SUCCESS);
  Set(PIDXFptr_CapSubPercentAdjustment, 0);
  EXPECT_EQ(SubtotalAdjustment(3, 10000), OPOS_E_ILLEGAL);
  EXPECT_EQ(SentCodes(), "3");
}

TEST_F(TotalsTest, SubtotalAdjustmentChangesTheAmountDue) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem(100000));
  ASSERT_EQ(SubtotalAdjustment(3, 100000), OPOS_SUCCESS);  // 10 percent off 10.00
  // 9.00 settles the receipt only if the device has really taken the discount off its total.
  ASSERT_EQ(Total(90000), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_ENDING);
}

// ---- void of the receipt -------------------------------------------------------------------

TEST_F(TotalsTest, VoidSellsTheNegativeOfEachGroupAndPaysTheZeroTotal) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem(100000, 2));  // group 1
  int32_t rc = -1;
  so->PrintRecItem(u"Wine", 55000, 1000, 4, 0, u"", &rc);  // group 3
  ASSERT_EQ(rc, OPOS_SUCCESS);
  Mark();
  so->PrintRecVoid(u"VOID", &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  const std::vector<SentFrame> sent = Sent();
  ASSERT_EQ(SentCodes(), "r115");
  EXPECT_EQ(sent[1].data, "VOID                                ;1;-000010.00*000001.000");
  EXPECT_EQ(sent[2].data, "VOID                                ;3;-000005.50*000001.000");
  // A quote mark stands where the amount would be; this is the payment of whatever total is left,
  // zero here.
  EXPECT_EQ(sent[3].data, "0;0;\";1");
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_ENDING);
  EXPECT_EQ(Logged(), std::vector<std::string>{"PrintRecVoid"});
  // The voided receipt stays open, and the application has to end it like any other receipt.
  so->EndFiscalReceipt(0, &rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

TEST_F(TotalsTest, VoidAfterAPaymentBegunCancelsThePaymentFirst) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem(100000));
  ASSERT_EQ(Total(30000), OPOS_SUCCESS);
  Mark();
  int32_t rc = -1;
  so->PrintRecVoid(u"VOID", &rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  ASSERT_GE(Sent().size(), 2u);
  EXPECT_EQ(Sent()[0].command, 'r');
  // The begun payment is withdrawn right after the readout and before any reversing line, with a
  // minus sign in the place of the amount.
  EXPECT_EQ(Sent()[1], (SentFrame{'5', "0;0;-"}));
}

TEST_F(TotalsTest, VoidRetriesARefusedWholeAmountPaymentWithTheSmallestAmount) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem(100000));
  // This answer applies to each payment command, so the second attempt fails as well. The two
  // entries in Taken() show that the driver tried once more and then gave up, leaving state and
  // log as they were.
  line->AnswerShort('5', 0x32);
  int32_t rc = -1;
  so->PrintRecVoid(u"VOID", &rc);
  EXPECT_NE(rc, OPOS_SUCCESS);  // both payments refused here
  EXPECT_EQ(line->Taken(), (std::vector<uint8_t>{'5', '5'}));
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
  EXPECT_TRUE(Logged().empty());
}

TEST_F(TotalsTest, VoidStopsAtAFailedReadout) {
  ASSERT_NO_FATAL_FAILURE(OpenWithItem());
  so->SetPropertyString(PIDXFptr_PostLine, u"after");
  // Without the group totals there are no amounts to reverse, so the void must end here and send
  // no sale. The post line is dropped as it is after a refused payment.
  line->AnswerShort('r', 0x32);
  int32_t rc = -1;
  so->PrintRecVoid(u"VOID", &rc);
  EXPECT_NE(rc, OPOS_SUCCESS);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(so->PropertyString(PIDXFptr_PostLine).empty());
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
}

// ---- cash in and out -------------------------------------------------------------------------

TEST_F(TotalsTest, CashOutSendsTheNegativeAmountAndLogsThePositive) {
  ASSERT_NO_FATAL_FAILURE(Open(FPTR_RT_CASH_OUT));
  so->Data().documentData.cashText.Set("Bank");
  Mark();
  int32_t rc = -1;
  // 50.00 in four decimals. The receipt type decides the sign: the application passes a positive
  // amount, the device gets -000050.00 and the log keeps the positive value.
  so->PrintRecCash(500000, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].command, ';');
  // Compares only the start, up to and including the separator after the amount; what follows
  // isn't fixed by this test.
  EXPECT_EQ(Sent()[0].data.substr(0, 20), "1;0   ;0;-000050.00;");
  EXPECT_EQ(Logged(), std::vector<std::string>{"PrintRecCash\tBank: 50.00"});
  // The text belongs to this one movement and must not appear on the next.
  EXPECT_TRUE(so->Data().documentData.cashText.empty());
}

TEST_F(TotalsTest, CashRefusals) {
  int32_t rc = -1;
  ASSERT_NO_FATAL_FAILURE(Open(FPTR_RT_SALES));
  Mark();
  so->PrintRecCash(10000, &rc);
  EXPECT_EQ(rc, OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(TotalsTest, NegativeCashAmountIsIllegal) {
  ASSERT_NO_FATAL_FAILURE(Open(FPTR_RT_CASH_IN));
  Mark();
  int32_t rc = -1;
  // The direction comes from the receipt type, so a negative amount is refused and doesn't turn
  // cash in into cash out.
  so->PrintRecCash(-10000, &rc);
  EXPECT_EQ(rc, OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(RoTotalsTest, CashInOnRoSendsOnlyTheAmountLine) {
  ASSERT_NO_FATAL_FAILURE(Open(FPTR_RT_CASH_IN));
  int32_t rc = -1;
  so->PrintRecCash(1234500, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  so->EndFiscalReceipt(0, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  // There is no Mark() after opening, so this also shows that beginning and ending the receipt
  // send nothing in this country. The data ends with the amount, and with no cash text set the log
  // line holds only 123.45.
  EXPECT_EQ(SentCodes(), ";");
  EXPECT_EQ(Sent()[0].data, "1;0   ;0;0000123.45");
  EXPECT_EQ(Logged(), (std::vector<std::string>{"PrintRecCash\t123.45", "EndFiscalReceipt"}));
}

// ---- refused and ignored -------------------------------------------------------------------

TEST_F(TotalsTest, NotPaidAndSubtotalAdjustVoidAreIllegalTaxIdIsIgnored) {
  int32_t rc = -1;
  so->PrintRecNotPaid(u"x", 10000, &rc);
  EXPECT_EQ(rc, OPOS_E_ILLEGAL);
  so->PrintRecSubtotalAdjustVoid(1, 10000, &rc);
  EXPECT_EQ(rc, OPOS_E_ILLEGAL);
  so->PrintRecTaxID(u"123", &rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace fptr::testing
