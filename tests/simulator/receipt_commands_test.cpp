// Receipts driven with hand-built command data, checked by the answers, the receipt
// readouts (read with the host's own layouts) and the paper.
#include <gtest/gtest.h>

#include <cstdio>

#include "model_harness.h"

namespace fptr::sim::testing {
namespace {

// Drives whole receipts and single refusals through the model and checks result bytes, readouts,
// stored sums and paper. SellData() builds the data of a sale, command 0x31, with the text cut or
// padded to 36 characters, the tax group, and then price, quantity and optional adjustment as
// given. Most flows follow one order: open with 0x30, sell, pay with 0x35, close with 0x38, or
// cancel with 0x39 before a payment. Sums in the state are whole hundredths, while commands and
// readouts use decimals.
std::string SellData(const std::string& text, char group, const std::string& priceQuantity) {
  std::string t = text.substr(0, 36);
  t.resize(36, ' ');
  return t + ";" + group + ";" + priceQuantity;
}

// Googletest builds a new fixture for every test, so each one starts with its own model and an
// empty paper roll.
class Receipt : public ::testing::Test {
 protected:
  std::string Paper() { return h.model.paper().Text(); }
  // Reads the amount still due through the subtotal command. An answer that cannot be parsed fails
  // the test here and leaves -1, which matches no expected amount.
  double Due() {
    double due = -1;
    EXPECT_EQ(std::sscanf(h.Data(0x33, "0;0").c_str(), "%le", &due), 1);
    return due;
  }
  ModelHarness h;
};

TEST_F(Receipt, SaleFromOpeningToCloseOnPaper) {
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(h.Result(0x31, SellData("Milk", '2', "0000002.40*000001.000")), 0);
  ASSERT_EQ(h.Result(0x31, SellData("Bread", '1', "0000001.50*000002.000")), 0);
  // 2.40 in group 2 and 2 x 1.50 = 3.00 in group 1 make 5.40.
  EXPECT_DOUBLE_EQ(Due(), 5.40);
  ASSERT_EQ(h.Result(0x35, "0;0;0000010.00;0"), 0);
  EXPECT_DOUBLE_EQ(Due(), 0.0);
  ASSERT_EQ(h.Result(0x38), 0);
  const std::string paper = Paper();
  for (const char* text : {"VIRTUAL STORE", "Operator 1", "Milk", "2.40 C", "2.000 x 1.50", "Bread", "3.00 B",
                           "TOTAL", "5.40", "Cash", "10.00", "CHANGE", "4.60", "THANK YOU", "FISCAL RECEIPT"})
    EXPECT_NE(paper.find(text), std::string::npos) << text << "\n" << paper;
  const DeviceState s = h.model.State();
  EXPECT_EQ(s.document.kind, DocumentKind::kNone);
  // The day's sums are kept per tax group: 3.00 of bread in group 1 and 2.40 of milk in group 2.
  // On paper the groups appear as the letters B and C.
  EXPECT_EQ(s.day.sales[1], 300);
  EXPECT_EQ(s.day.sales[2], 240);
  EXPECT_EQ(s.day.fiscalReceipts, 1u);
  // The drawer keeps the cash less the change, 10.00 - 4.60 = 5.40.
  EXPECT_EQ(s.cashInDrawer, 540);
  EXPECT_TRUE(s.dayOpen);
}

TEST_F(Receipt, CurrentReceiptReadsWithTheHostsLayout) {
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(h.Result(0x31, SellData("Milk", '1', "0000010.00*000001.000")), 0);
  ASSERT_EQ(h.Result(0x31, SellData("Tea", '2', "0000002.50*000001.000")), 0);
  ASSERT_EQ(h.Result(0x35, "0;0;0000005.00;0"), 0);
  const std::string r = h.Data(0x72);
  ASSERT_EQ(r[0], '1');
  unsigned counter = 0, last = 0;
  double g[8] = {}, amount = 0;
  char f[7] = {};
  int digit = 0;
  // The +2 steps over the open flag and its separator. The nineteen conversions are the counter,
  // eight group sums, seven one-character flags, the amount, a digit and a last number.
  ASSERT_EQ(std::sscanf(r.c_str() + 2, "%u;%le;%le;%le;%le;%le;%le;%le;%le;%1c;%1c;%1c;%1c;%1c;%1c;%1c;%le;%1d;%u",
                        &counter, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &f[0], &f[1], &f[2], &f[3],
                        &f[4], &f[5], &f[6], &amount, &digit, &last),
            19)
      << r;
  EXPECT_EQ(counter, 2u);
  EXPECT_DOUBLE_EQ(g[1], 10.0);
  EXPECT_DOUBLE_EQ(g[2], 2.5);
  EXPECT_EQ(f[3], '1');  // payment begun, amount still due
  EXPECT_EQ(f[4], '0');
  EXPECT_EQ(f[6], '0');
  // The amount is the receipt's total, 10.00 + 2.50, and not the 7.50 still due after the payment
  // of 5.00.
  EXPECT_DOUBLE_EQ(amount, 12.5);
  EXPECT_EQ(digit, 1);
  // The quotation mark stands for the exact remainder, 12.50 - 5.00 = 7.50.
  ASSERT_EQ(h.Result(0x35, "1;0;\";0"), 0);  // the rest by card, exactly
  const std::string paid = h.Data(0x72);
  ASSERT_EQ(std::sscanf(paid.c_str() + 2, "%u;%le;%le;%le;%le;%le;%le;%le;%le;%1c;%1c;%1c;%1c;%1c;%1c;%1c", &counter,
                        &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &f[0], &f[1], &f[2], &f[3], &f[4],
                        &f[5], &f[6]),
            16);
  EXPECT_EQ(f[3], '0');
  EXPECT_EQ(f[4], '1');  // fully paid
  ASSERT_EQ(h.Result(0x38), 0);
  const std::string closed = h.Data(0x72);
  // After the close the first character turns to 0, yet the answer still carries the total and the
  // digit, which has gone from 1 to 2 with the second payment.
  ASSERT_EQ(closed[0], '0');
  ASSERT_GT(closed.size(), 56u);
  ASSERT_EQ(std::sscanf(closed.c_str() + 56, "%le;%1d", &amount, &digit), 2) << closed;
  EXPECT_DOUBLE_EQ(amount, 12.5);
  EXPECT_EQ(digit, 2);
}

// Uses its own harness with the country option instead of the fixture's. This layout has nine
// sums, one more than the other, so the flags and the amount come one field later.
TEST_F(Receipt, CountryLayoutOfTheCurrentReceipt) {
  ModelOptions options;
  options.countryLayout = true;
  ModelHarness ro(options);
  ASSERT_EQ(ro.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(ro.Result(0x31, SellData("Milk", '0', "0000003.00*000001.000")), 0);
  const std::string r = ro.Data(0x72);
  unsigned counter = 0;
  double g[9] = {}, amount = 0;
  char f[7] = {};
  int digit = 0;
  ASSERT_EQ(std::sscanf(r.c_str() + 2, "%u;%le;%le;%le;%le;%le;%le;%le;%le;%le;%1c;%1c;%1c;%1c;%1c;%1c;%1c;%le;%1d",
                        &counter, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8], &f[0], &f[1], &f[2],
                        &f[3], &f[4], &f[5], &f[6], &amount, &digit),
            19)
      << r;
  EXPECT_DOUBLE_EQ(g[0], 3.0);
  EXPECT_DOUBLE_EQ(amount, 3.0);
}

// One refusal: the commands that bring a new model into a state, then the command that must be
// turned down there and the exact result byte.
struct RefusalCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Pairs of command and data, sent in this order; every one of them must succeed.
  std::vector<std::pair<uint8_t, std::string>> before;
  uint8_t command;
  std::string data;
  uint8_t result;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// In the receipt cases the low four bits give the reason and the high bits the state. Selling at
// the wrong moment ends in 2: 0x02 without a receipt, 0x52 after a part payment. The ASSERT on the
// preparing commands keeps a broken setup from passing as the expected refusal.
TEST_P(Refusals, CarryPrinterStateAndReason) {
  ModelHarness h;
  for (const auto& [command, data] : GetParam().before) ASSERT_EQ(h.Result(command, data), 0) << data;
  EXPECT_EQ(h.Result(GetParam().command, GetParam().data), GetParam().result);
}

// A sale of 2.00 in group 1. The cases rely on this sum: 1.00 in cash pays it in part, 2.00 in
// full, and 5.00 by card is too much.
const std::string kMilk = SellData("Milk", '1', "0000002.00*000001.000");

// Cases that look alike differ in one condition. Cash above the amount due gives change, but a
// card payment above it is refused. Voids are checked against the sum sold in the same group, so
// taking back 3.00 fails after a sale of 2.00, and so does 2.00 in group 2 when the milk was sold
// in group 1.
INSTANTIATE_TEST_SUITE_P(
    ReceiptStates, Refusals,
    ::testing::Values(
        RefusalCase{"SellWithoutReceipt", {}, 0x31, kMilk, 0x02},
        RefusalCase{"WrongPassword", {}, 0x30, "1;9999;0;0;0", 0x92},
        RefusalCase{"OperatorZero", {}, 0x30, "0;1   ;0;0;0", 0x04},
        RefusalCase{"OpenTwice", {{0x30, kOpenSale}}, 0x30, kOpenSale, 0x42},
        RefusalCase{"NonFiscalInsideFiscal", {{0x30, kOpenSale}}, 0x2E, "1;0   ;0", 0x42},
        RefusalCase{"CloseUnpaid", {{0x30, kOpenSale}, {0x31, kMilk}}, 0x38, "", 0x48},
        RefusalCase{"ClosePartlyPaid", {{0x30, kOpenSale}, {0x31, kMilk}, {0x35, "0;0;0000001.00;0"}}, 0x38, "", 0x58},
        RefusalCase{"SellAfterPayment", {{0x30, kOpenSale}, {0x31, kMilk}, {0x35, "0;0;0000001.00;0"}}, 0x31, kMilk,
                    0x52},
        RefusalCase{"CardOverpays", {{0x30, kOpenSale}, {0x31, kMilk}}, 0x35, "1;0;0000005.00;0", 0x42},
        RefusalCase{"PayAfterFullPayment", {{0x30, kOpenSale}, {0x31, kMilk}, {0x35, "0;0;0000002.00;0"}}, 0x35,
                    "0;0;0000001.00;0", 0x72},
        RefusalCase{"ZeroPaymentWithAmountDue", {{0x30, kOpenSale}, {0x31, kMilk}}, 0x35, "0;0;0000000.00;0", 0x42},
        RefusalCase{"UnknownPaymentType", {{0x30, kOpenSale}, {0x31, kMilk}}, 0x35, "7;0;0000002.00;0", 0x41},
        RefusalCase{"ZeroQuantity", {{0x30, kOpenSale}}, 0x31, SellData("Milk", '1', "0000002.00*000000.000"), 0x46},
        RefusalCase{"VoidMoreThanSold", {{0x30, kOpenSale}, {0x31, kMilk}}, 0x31,
                    SellData("Milk", '1', "-000003.00*000001.000"), 0x47},
        RefusalCase{"VoidInAnotherGroup", {{0x30, kOpenSale}, {0x31, kMilk}}, 0x31,
                    SellData("Milk", '2', "-000002.00*000001.000"), 0x47},
        RefusalCase{"TaxGroupBeyondSeven", {{0x30, kOpenSale}}, 0x31, SellData("Milk", '8', "0000002.00*000001.000"),
                    0x41},
        RefusalCase{"CancelAfterPayment", {{0x30, kOpenSale}, {0x31, kMilk}, {0x35, "0;0;0000001.00;0"}}, 0x39, "",
                    0x52},
        RefusalCase{"CancelWithoutReceipt", {}, 0x39, "", 0x02},
        RefusalCase{"CloseNonFiscalWithoutOne", {}, 0x2F, "", 0x02},
        RefusalCase{"SubtotalWithoutReceipt", {}, 0x33, "0;0", 0x02},
        RefusalCase{"DiscountAfterPayment", {{0x30, kOpenSale}, {0x31, kMilk}, {0x35, "0;0;0000001.00;0"}}, 0x33,
                    "1;0,-10.00%", 0x52},
        RefusalCase{"LineBeyondTheReceiptLimit", {{0x30, kOpenSale}}, 0x31,
                    SellData("Gold", '1', "99999999*999999.999"), 0x45},
        RefusalCase{"CashBeyondTheLimit", {}, 0x3B, "1;0   ;0;99999999999.00", 0x05},
        RefusalCase{"UnknownCommand", {}, 0x99, "", 0x01}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The refused sale must not harm the open receipt: the readout still reports it open, and the same
// sale succeeds once paper is back.
TEST(ReceiptPaper, PaperOutRefusesPrintingButNotReadouts) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  h.model.SetPaperOut(true);
  EXPECT_EQ(h.Result(0x31, kMilk), 0x10);
  EXPECT_EQ(h.Data(0x72)[0], '1');
  h.model.SetPaperOut(false);
  EXPECT_EQ(h.Result(0x31, kMilk), 0);
}

// Follows the sums through each kind of adjustment: 2.40 less 10% is 2.16, three teas at 1.00 plus
// 0.50 are 3.50, and one tea taken back leaves 2.50. Together that is 4.66.
TEST(ReceiptLines, AdjustmentsVoidsAndSubtotalDiscount) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(h.Result(0x31, SellData("Milk", '1', "0000002.40*000001.000,-10.00%")), 0);  // 2.16
  ASSERT_EQ(h.Result(0x31, SellData("Tea", '2', "0000001.00*000003.000:0000000.50")), 0);  // 3.50
  ASSERT_EQ(h.Result(0x31, SellData("Tea", '2', "-000001.00*000001.000")), 0);           // 2.50
  std::string due = h.Data(0x33, "0;0");
  EXPECT_EQ(due, "4.66");
  // Takes half off the whole receipt, 4.66 / 2 = 2.33, and answers with the new amount.
  due = h.Data(0x33, "1;0,-50.00%");
  EXPECT_EQ(due, "2.33");
  const DeviceState s = h.model.State();
  // The subtotal discount is spread over the tax groups, so it is their sum that must come to
  // 2.33.
  EXPECT_EQ(s.document.groups[1] + s.document.groups[2], 233);
  // One discount on the milk line and one on the subtotal.
  EXPECT_EQ(s.document.discountCount, 2u);
  EXPECT_EQ(s.document.surchargeCount, 1u);
  EXPECT_EQ(s.document.voidCount, 1u);
  const std::string paper = h.model.paper().Text();
  EXPECT_NE(paper.find("DISCOUNT -10.00%"), std::string::npos) << paper;
  EXPECT_NE(paper.find("VOID Tea"), std::string::npos);
  EXPECT_NE(paper.find("SUBTOTAL"), std::string::npos);
}

// A correction repeats the original line with a negative price and the same adjustment, sign
// included. Milk then takes back 2.16 and not 2.40, and tea 0.50 and not 1.00.
TEST(ReceiptLines, CorrectionTakesBackTheLinesAdjustment) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(h.Result(0x31, SellData("Milk", '1', "0000002.40*000001.000,-10.00%")), 0);  // 2.16
  ASSERT_EQ(h.Result(0x31, SellData("Tea", '1', "0000001.00*000001.000:-000000.50")), 0);  // 0.50
  ASSERT_EQ(h.Result(0x31, SellData("Milk", '1', "-000002.40*000001.000,-10.00%")), 0);
  ASSERT_EQ(h.Result(0x31, SellData("Tea", '1', "-000001.00*000001.000:-000000.50")), 0);
  const DeviceState s = h.model.State();
  EXPECT_EQ(s.document.groups[1], 0);
  // The discounts of 0.24 and 0.50 are taken back from the sum, but the count stays at 2:
  // corrections raise voidCount and do not undo what was counted.
  EXPECT_EQ(s.document.discounts, 0);
  EXPECT_EQ(s.document.discountCount, 2u);
  EXPECT_EQ(s.document.voidCount, 2u);
}

TEST(ReceiptLines, LongTextContinuesBehindTheQuantity) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  const std::string text(36, 'L');
  // The text field is already full with 36 characters; "#" behind the quantity introduces more
  // text, and the sale must still be accepted.
  ASSERT_EQ(h.Result(0x31, text + ";1;0000001.00*000001.000#MORE"), 0);
  EXPECT_NE(h.model.paper().Text().find(std::string(30, 'L')), std::string::npos);
}

// The group is not sent with a department sale; the model takes it from the department. The
// department number travels in a byte with bit 7 set, so 0x83 means department 3.
TEST(ReceiptLines, DepartmentSaleUsesTheDepartmentsTaxGroup) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  std::string data = std::string(36, ' ') + ";" + static_cast<char>(0x83) + ";0000001.00*000001.000";
  ASSERT_EQ(h.Result(0x34, data), 0);
  // Byte 0x81 alone carries 1, the low seven bits of 257; the "&A" behind the quantity supplies
  // the rest of the number.
  data = std::string(36, ' ') + ";" + static_cast<char>(0x81) + ";0000002.00*000001.000&A";  // department 257
  ASSERT_EQ(h.Result(0x34, data), 0);
  const DeviceState s = h.model.State();
  EXPECT_EQ(s.document.groups[2], 100);  // department 3: group 2
  EXPECT_EQ(s.document.groups[0], 200);  // department 257: group 0
  EXPECT_NE(h.model.paper().Text().find("DEPARTMENT 257"), std::string::npos);
}

TEST(ReceiptVoid, NegativeLinesAndExactPaymentCloseAReceipt) {
  // The way a host voids a receipt: cancel the payment, sell each group's sum negative,
  // pay the zero total exactly, close.
  ModelHarness h;
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(h.Result(0x31, SellData("Milk", '1', "0000002.00*000001.000")), 0);
  ASSERT_EQ(h.Result(0x31, SellData("Tea", '3', "0000001.00*000001.000")), 0);
  ASSERT_EQ(h.Result(0x35, "0;0;0000001.00;0"), 0);
  // "-" in place of the amount takes the payment back. Without this step the negative lines would
  // be refused with 0x52, like any sale after a payment.
  ASSERT_EQ(h.Result(0x35, "0;0;-"), 0);
  ASSERT_EQ(h.Result(0x31, SellData("(void)", '1', "-000002.00*000001.000")), 0);
  ASSERT_EQ(h.Result(0x31, SellData("(void)", '3', "-000001.00*000001.000")), 0);
  // Nothing is due any more, so the exact payment is one of zero, and the model accepts it in this
  // form.
  ASSERT_EQ(h.Result(0x35, "0;0;\";1"), 0);
  ASSERT_EQ(h.Result(0x38), 0);
  EXPECT_EQ(h.model.State().day.sales[1], 0);
}

// The sale of 2.00 must be gone from the day's sums, and both receipt bits in the status must be
// clear, so a new receipt can be opened.
TEST(ReceiptCancel, CancelLeavesNoTotals) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(h.Result(0x31, kMilk), 0);
  ASSERT_EQ(h.Result(0x39), 0);
  const std::string status = h.Data(0x20);
  EXPECT_EQ(status[2] & 0x03, 0);
  EXPECT_EQ(h.model.State().day.sales[1], 0);
  EXPECT_NE(h.model.paper().Text().find("RECEIPT CANCELLED"), std::string::npos);
}

TEST(NonFiscal, TextLinesInsideANonFiscalReceipt) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x2E, "1;0   ;0"), 0);
  EXPECT_EQ(h.Data(0x20)[2] & 0x01, 0x01);
  ASSERT_EQ(h.Result(0x37, "Hello from the host" + std::string(15, ' ')), 0);
  // The same reason as a sale without a receipt, 2, but with the state bits of an open non-fiscal
  // receipt.
  EXPECT_EQ(h.Result(0x31, kMilk), 0x62);
  ASSERT_EQ(h.Result(0x2F), 0);
  const auto lines = h.model.paper().Lines();
  bool found = false;
  // Compares whole lines, so the 15 blanks sent behind the text must not appear in the stored
  // line.
  for (const auto& line : lines) found = found || line == "Hello from the host";
  EXPECT_TRUE(found);
  EXPECT_NE(h.model.paper().Text().find("NON-FISCAL RECEIPT"), std::string::npos);
}

// Moves cash in both situations: 50.00 in as part of an open non-fiscal receipt, then 20.00 out
// with no document open. The drawer ends at 50.00 - 20.00 = 30.00, while the day keeps both
// movements apart.
TEST(NonFiscal, CashInAndOutInsideAndOutsideAReceipt) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x2E, "1;0   ;0"), 0);
  ASSERT_EQ(h.Result(0x3B, "1;0   ;0;0000050.00;@Float"), 0);
  ASSERT_EQ(h.Result(0x2F), 0);
  ASSERT_EQ(h.Result(0x3B, "1;0   ;0;-000020.00"), 0);  // no document open: its own slip
  const DeviceState s = h.model.State();
  EXPECT_EQ(s.cashInDrawer, 3000);
  EXPECT_EQ(s.day.cashIn, 5000);
  EXPECT_EQ(s.day.cashOut, 2000);
  // The separate slip ends by itself and leaves no document open.
  EXPECT_EQ(s.document.kind, DocumentKind::kNone);
  EXPECT_NE(h.model.paper().Text().find("Float"), std::string::npos);
  // Cash movements check the operator's password too, with the same result as an opening with a
  // wrong one.
  EXPECT_EQ(h.Result(0x3B, "1;9999;0;0000010.00"), 0x92);
}

TEST(OpenForms, InvoiceRefundAndReferences) {
  ModelHarness h;
  // Invoice with the five client texts.
  ASSERT_EQ(h.Result(0x30, "1;0   ;0;0;1;Client Ltd                ;123456789       ;BG123456789  ;Sofia        ;"
                           "Main street 1                 ;0"),
            0);
  DeviceState s = h.model.State();
  EXPECT_TRUE(s.document.invoice);
  // Every form is cancelled before the next one, because a second opening inside a receipt is
  // refused with 0x42.
  EXPECT_EQ(h.Result(0x39), 0);
  // Sale with a reference note, refund in the short form.
  ASSERT_EQ(h.Result(0x30, "1;0   ;1;1;0$REF-42"), 0);
  EXPECT_NE(h.model.paper().Text().find("Ref: REF-42"), std::string::npos);
  ASSERT_EQ(h.Result(0x39), 0);
  // The 4 in the fifth field makes this a refund; a client code and a seven-digit number follow.
  ASSERT_EQ(h.Result(0x30, "1;0   ;0;0;4;CLIENT1      ;0000123"), 0);
  s = h.model.State();
  EXPECT_TRUE(s.document.refund);
  EXPECT_EQ(h.Data(0x20)[2] & 0x20, 0x20);
  ASSERT_EQ(h.Result(0x39), 0);
  // Refund that refers to another document.
  ASSERT_EQ(h.Result(0x30, "1;0   ;0;0;@;O;000123;01-03-24 10:00;FM000001"), 0);
  EXPECT_TRUE(h.model.State().document.refund);
  ASSERT_EQ(h.Result(0x39), 0);
  // The "@" form needs the fields of the document it refers to. With the type letter alone the
  // data is malformed and no receipt is opened.
  EXPECT_EQ(h.Result(0x30, "1;0   ;0;0;@;O"), 0x04);
}

// With this option at 0, closing the receipt leaves the paper uncut, and the cut mark appears only
// after the separate command 0x29.
TEST(EndOfReceipt, WaitsForTheEndCommandWhenTheDeviceDoesNotCutItself) {
  ModelHarness h;
  h.model.EditState([](DeviceState& s) { s.parameters.options[2] = 0; });
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(h.Result(0x31, kMilk), 0);
  ASSERT_EQ(h.Result(0x35, "0;0;\";0"), 0);
  ASSERT_EQ(h.Result(0x38), 0);
  EXPECT_EQ(h.model.paper().Text().find(PaperRoll::CutMark()), std::string::npos);
  ASSERT_EQ(h.Result(0x29), 0);
  EXPECT_NE(h.model.paper().Text().find(PaperRoll::CutMark()), std::string::npos);
}

}  // namespace
}  // namespace fptr::sim::testing
