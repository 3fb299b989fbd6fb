// A plain sales receipt end to end on the virtual fiscal printer: open, one free-text item,
// payment, close; command by command and on the paper roll.
#include "support/so_fixture.h"

namespace fptr::testing {
namespace {

// Runs one cash sale through the service object and checks it from three sides: the printer state
// after each step, the frames that reached the virtual device, and the paper and log it leaves.
// Each call needs the state left by the one before, so every result code is asserted before the
// next call is made.
class SalesReceiptTest : public EnabledDeviceTest {};

TEST_F(SalesReceiptTest, PlainSalesReceiptOpensSellsPaysAndCloses) {
  int32_t rc = -1;
  Set(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);
  so->BeginFiscalReceipt(1, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
  EXPECT_EQ(Number(PIDXFptr_DayOpened), 1);

  // Prices carry four decimals and quantities three: 24000 becomes 0000002.40 in the frame and
  // 1000 becomes 000001.000. VatInfo 2 goes out as group 1.
  so->PrintRecItem(u"Milk", 24000, 1000, 2, 0, u"", &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  so->PrintRecTotal(24000, 50000, u"", &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_ENDING);
  so->EndFiscalReceipt(0, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);

  const std::vector<SentFrame> sent = Sent();
  ASSERT_GE(sent.size(), 6u);
  EXPECT_EQ(sent[0], (SentFrame{'0', "1;0     ;0;0;0"}));
  EXPECT_EQ(sent[1], (SentFrame{'1', "Milk                                ;1;0000002.40*000001.000"}));
  // The '3' frames before and after the payment are part of PrintRecTotal; the test makes no
  // subtotal call itself.
  EXPECT_EQ(sent[2].command, '3');
  EXPECT_EQ(sent[3], (SentFrame{'5', "0;0;0000005.00;0"}));
  EXPECT_EQ(sent[4].command, '3');
  EXPECT_EQ(sent[5].command, '8');
  EXPECT_EQ(Document().kind, sim::DocumentKind::kNone);

  const std::string paper = PrintedText();
  EXPECT_NE(paper.find("Milk"), std::string::npos) << paper;
  EXPECT_NE(paper.find("2.40"), std::string::npos) << paper;
  EXPECT_EQ(Logged(), (std::vector<std::string>{"BeginFiscalReceipt\tSALES",
                                                "PrintRecItem\tItem Milk,(free) Qty 1.000, Price 2.40, VatInfo 2.000000",
                                                "PrintRecTotal\tCash: 5.00", "EndFiscalReceipt"}));
}

}  // namespace
}  // namespace fptr::testing
