// The Printer: a receipt as one transaction on the virtual fiscal printer.
#include "printer_fixture.h"

namespace fptr::testing {
namespace {

// Follows one mixed receipt from the item list to the frames, the paper and the result. Milk at
// 10.00 less 10% is 9.00, two breads at 1.50 are 3.00, and the discount takes off 1.00, so the
// receipt comes to 11.00.
TEST_F(PrinterTest, PrintsAWholeReceiptInTheOrderTheLinesCome) {
  ConfigString(u"PaymentType card", u"1");
  ConfigString(u"FiscalMemorySerialNumber", u"FM123456");
  ASSERT_NO_FATAL_FAILURE(Open());
  Receipt r = Sale("USN-0001", 10.00);
  r.items[0].priceModifierType = PriceModifierType::kDiscountPercent;
  r.items[0].priceModifierValue = 10;
  ReceiptLine bread;
  bread.text = "Bread";
  bread.unitPrice = 1.50;
  bread.quantity = 2;
  bread.taxGroup = 5;  // ignored: sold in department 3
  bread.department = 3;
  ReceiptLine comment;
  comment.type = LineType::kComment;
  comment.text = "Thank you";
  ReceiptLine footer;
  footer.type = LineType::kFooterComment;
  footer.text = "See you soon";
  ReceiptLine discount;
  discount.type = LineType::kDiscountAmount;
  discount.amount = 1.00;
  // Put at the front on purpose: the footer has to print late because of its type, not because of
  // its place in the list. The insertion shifts the indexes, which is why the discount on items[0]
  // is set earlier.
  r.items.insert(r.items.begin(), footer);
  r.items.push_back(bread);
  r.items.push_back(comment);
  r.items.push_back(discount);
  r.payments.push_back(Payment{5.00, "card"});
  // A payment without an amount takes what is left: 11.00 less 5.00 by card gives the 6.00 checked
  // below.
  r.payments.push_back(Payment{std::nullopt, "cash"});

  const Result result = printer->PrintReceipt(r);
  ASSERT_TRUE(result.ok) << Messages(result);
  EXPECT_FALSE(result.receiptCancelled);
  ASSERT_TRUE(result.counterBefore.known);
  // The counter read after the receipt must be exactly one higher, which shows that the device
  // closed one fiscal receipt.
  EXPECT_EQ(result.counterAfter.receipts, result.counterBefore.receipts + 1);
  ASSERT_TRUE(result.receiptAmount);
  EXPECT_DOUBLE_EQ(*result.receiptAmount, 9.00 + 3.00 - 1.00);
  EXPECT_EQ(result.receiptNumber, std::to_string(model->State().lastReceiptNumber));
  ASSERT_TRUE(result.receiptDateTime);
  // Nineteen characters is the length of a date and time such as 2026-01-01T10:00:00.
  EXPECT_EQ(result.receiptDateTime->size(), 19u);
  EXPECT_EQ(result.fiscalMemorySerialNumber, "FM123456");

  // The item line carries its discount; the department sale sends no group; the reference
  // is the unique sale number; card is the device's payment type 1, then cash pays the rest.
  const std::vector<std::string> sales = SentData('1');
  // The single frame of this command carries Milk's discount, so Bread, sold by department, went
  // out with a different command.
  ASSERT_EQ(sales.size(), 1u);
  EXPECT_NE(sales[0].find("-10.00%"), std::string::npos) << sales[0];
  ASSERT_EQ(SentData('4').size(), 1u);
  ASSERT_EQ(SentData('0').size(), 1u);
  EXPECT_NE(SentData('0')[0].find("USN-0001"), std::string::npos) << SentData('0')[0];
  const std::vector<std::string> payments = SentData('5');
  ASSERT_EQ(payments.size(), 2u);
  EXPECT_TRUE(payments[0].starts_with("1;")) << payments[0];
  EXPECT_NE(payments[1].find("0000006.00"), std::string::npos) << payments[1];
  // The footer comes after the payments, on this receipt only.
  const std::string paper = Printed();
  ASSERT_NE(paper.find("See you soon"), std::string::npos) << paper;
  EXPECT_GT(paper.find("See you soon"), paper.find("Thank you"));
  // Moves the paper mark, so the search below sees only the second receipt and would catch a
  // footer carried over from the first.
  Mark();
  ASSERT_TRUE(printer->PrintReceipt(Sale("USN-0002")).ok);
  EXPECT_EQ(Printed().find("See you soon"), std::string::npos);
}

// The first item is accepted and the second fails, so a receipt is open on the device when the
// error comes. The Printer has to cancel it, report how far it got and leave the device with no
// open document.
TEST_F(PrinterTest, AFailureInsideCancelsTheReceiptAndSaysWhatWasPrinted) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Receipt r = Sale("USN-1");
  ReceiptLine bad;
  bad.text = "Too dear";
  bad.unitPrice = 1e9;  // beyond what the sale command takes
  r.items.push_back(bad);
  const Result result = printer->PrintReceipt(r);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.receiptCancelled);
  EXPECT_TRUE(HasMessage(result, code::kReceiptCancelled)) << Messages(result);
  // Counts the items done before the failure: Milk went through, the second one did not.
  EXPECT_NE(Messages(result).find("after 1 of 2 items"), std::string::npos) << Messages(result);
  EXPECT_NE(result.resultCode, 0);
  EXPECT_FALSE(result.resultCodeName.empty());
  // A cancelled receipt does not raise the counter, so before and after are equal.
  EXPECT_EQ(result.counterAfter.receipts, result.counterBefore.receipts);
  EXPECT_EQ(model->State().document.kind, sim::DocumentKind::kNone);
  // Nothing of it is merged into the next receipt.
  Mark();
  const Result next = printer->PrintReceipt(Sale("USN-2"));
  ASSERT_TRUE(next.ok) << Messages(next);
  // One sale frame means that only the new item was sent; the Milk of the cancelled receipt does
  // not come along.
  EXPECT_EQ(SentData('1').size(), 1u);
}

// A failing closing command: the counter tells what happened.
struct CloseCase {
  const char* name;
  std::set<uint8_t> lost;  // answers lost
  bool refused;            // the device refuses the close without running it
  // The expected flags of the Result. The cases fill the struct by position, so the order of the
  // fields must match the lists below.
  bool ok, uncertain, cancelled;
  const char* code;
};

class CloseFailure : public PrinterTest, public ::testing::WithParamInterface<CloseCase> {};

// Breaks the closing command in different ways and checks the verdict, then shows that the printer
// is still usable.
TEST_P(CloseFailure, IsSettledByTheCounter) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const CloseCase& c = GetParam();
  // Switches the faults on from the observer's callback. By then the counter before the receipt
  // has been read, so losing 'q' affects only the reading after the close, and the opening of the
  // printer is undisturbed.
  struct LoseAtClose : ReceiptObserver {
    LossyLine* line;
    const CloseCase* c;
    bool BeforeFirstCommand(const ReceiptCounter&) override {
      line->Lose(c->lost);
      if (c->refused) line->RefuseOnce('8', 0x42);
      // Returning true lets the receipt go on.
      return true;
    }
  } observer;
  observer.line = lossy.get();
  observer.c = &c;
  const Result result = printer->PrintReceipt(Sale("USN-C"), &observer);
  EXPECT_EQ(result.ok, c.ok) << Messages(result);
  EXPECT_EQ(result.uncertain, c.uncertain);
  EXPECT_EQ(result.receiptCancelled, c.cancelled) << Messages(result) << SentCodes();
  EXPECT_TRUE(HasMessage(result, c.code)) << Messages(result);
  // A receipt number is given only when the receipt is known to be printed; an uncertain or
  // cancelled one has none.
  EXPECT_EQ(result.receiptNumber.has_value(), c.ok);
  // Ends the losses first, otherwise the recovery and the next receipt would lose their answers
  // too.
  lossy->Lose({});
  // Whatever happened, the printer takes the next receipt.
  bool wasOpen = false;
  // Succeeds whether or not a receipt is open, so one call serves all the cases.
  ASSERT_TRUE(printer->CancelOpenReceipt(&wasOpen).ok);
  EXPECT_TRUE(printer->PrintReceipt(Sale("USN-D")).ok);
}

// With only the answer to '8' lost, the counter has gone up, so the receipt counts as printed.
// With 'q' lost as well, nothing can settle it and the result is uncertain, neither ok nor
// cancelled. A refused close never reaches the device, so the counter stays and the receipt is
// cancelled.
INSTANTIATE_TEST_SUITE_P(Cases, CloseFailure,
                         ::testing::Values(CloseCase{"AnswerLost", {'8'}, false, true, false, false,
                                                     code::kPrintedAnswerLost},
                                           CloseCase{"AnswerAndCounterLost", {'8', 'q'}, false, false, true, false,
                                                     code::kUncertain},
                                           CloseCase{"Refused", {}, true, false, false, true, code::kNotPrinted}),
                         [](const auto& info) { return std::string(info.param.name); });

// Refused before the printer is touched: nothing is sent after the state refresh.
struct RefusalCase {
  const char* name;
  // An empty configName means that the case adds no setting of its own.
  std::u16string configName, configValue;
  std::string paymentType;
  bool reversal;
  const char* code;
  const char* named;  // the text names it
};

class Refusal : public PrinterTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each case has one fault that can be found without printing. The message must carry the expected
// code and also name the offending value, so that the user knows which setting or payment to
// correct.
TEST_P(Refusal, NamesTheFaultAndSendsNothing) {
  const RefusalCase& c = GetParam();
  if (!c.configName.empty()) ConfigString(c.configName, c.configValue);
  ASSERT_NO_FATAL_FAILURE(Open());
  Receipt r = Sale("USN-R");
  r.payments.push_back(Payment{std::nullopt, c.paymentType});
  // Only the country case asks for a reversal. It names no serial number and leaves the reason at
  // its default.
  if (c.reversal) r.reversal = Reversal{"0000123", "2026-01-01T10:00:00", "FM123456", std::nullopt, {}};
  const Result result = printer->PrintReceipt(r);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(HasMessage(result, c.code)) << Messages(result);
  EXPECT_NE(Messages(result).find(c.named), std::string::npos) << Messages(result);
  // Neither the opening command '0' nor the counter command 'q' may appear. Other frames are
  // allowed, because the state refresh sends some.
  EXPECT_EQ(SentCodes().find_first_of("0q"), std::string::npos) << SentCodes();
}

// The payment cases differ in where the mapping breaks: "check" has no setting, "bank" is set to
// 7, which is out of range, and "bitcoin" is not a known type. The last case pays in cash, so only
// the reversal in country RO can be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(RefusalCase{"Unmapped", u"", u"", "check", false, code::kPaymentType, "check"},
                      RefusalCase{"OutOfRange", u"PaymentType bank", u"7", "bank", false, code::kPaymentType, "bank"},
                      RefusalCase{"Unknown", u"", u"", "bitcoin", false, code::kPaymentType, "bitcoin"},
                      RefusalCase{"RefundOutsideBgBa", u"Country", u"RO", "cash", true, code::kRefundCountry, "RO"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterTest, APaymentTypeWhosePrinterNameIsEmptyIsRefused) {
  // Empties the name at the same index that the setting below maps "damage" to. The mapping itself
  // is valid, so the refusal can come only from the device's state, which Open() edits before the
  // Printer reads it.
  deviceState = [](sim::DeviceState& s) { s.paymentNames[5].clear(); };
  ConfigString(u"PaymentType damage", u"5");
  ASSERT_NO_FATAL_FAILURE(Open());
  Receipt r = Sale("USN-E");
  r.payments.push_back(Payment{std::nullopt, "damage"});
  const Result result = printer->PrintReceipt(r);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(HasMessage(result, code::kPaymentType)) << Messages(result);
  EXPECT_NE(Messages(result).find("empty"), std::string::npos) << Messages(result);
  EXPECT_TRUE(SentData('0').empty());
}

// Prints two reversals on one Printer. The second changes the serial number and the reason, so a
// value left over from the first would show in its opening frame.
TEST_F(PrinterTest, AReversalReceiptCarriesTheOriginalAndResetsWhatItUses) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Receipt r = Sale("USN-REF");
  r.reversal = Reversal{"0000123", "2026-01-01T10:00:00", "FM123456", "SN000042", ReversalReason::kTaxBaseReduction};
  const Result result = printer->PrintReceipt(r);
  ASSERT_TRUE(result.ok) << Messages(result);
  const std::vector<std::string> opening = SentData('0');
  ASSERT_EQ(opening.size(), 1u);
  // The opening frame has to carry every reference to the original. The tax base reduction appears
  // as the separate field 2, which is why the search includes the semicolons.
  for (const char* field : {"0000123", "2026-01-01T10:00:00", "FM123456", "SN000042", ";2;"}) {
    EXPECT_NE(opening[0].find(field), std::string::npos) << field << " in " << opening[0];
  }
  const std::string paper = Printed();
  EXPECT_NE(paper.find("REFUND"), std::string::npos) << paper;
  for (const char* field : {"0000123", "2026-01-01T10:00:00", "FM123456", "SN000042"}) {
    EXPECT_NE(paper.find(field), std::string::npos) << field << " on " << paper;
  }
  // Without a serial number of its own, the original is this printer's; the reason is set
  // again (refund: '1').
  Mark();
  r.reversal->serialNumber.reset();
  r.reversal->reason = ReversalReason::kRefund;
  ASSERT_TRUE(printer->PrintReceipt(r).ok);
  std::string serial;
  // The expected serial number is read from the printer itself, so the test does not depend on the
  // model's value.
  ASSERT_EQ(core().Data(9, &serial), 0);
  ASSERT_EQ(SentData('0').size(), 1u);
  EXPECT_NE(SentData('0')[0].find(serial), std::string::npos) << SentData('0')[0];
  EXPECT_NE(SentData('0')[0].find(";1;"), std::string::npos) << SentData('0')[0];
}

// Both texts are too long, the sale number with 30 characters and the item text with 80. The
// receipt still succeeds, with one warning for each cut.
TEST_F(PrinterTest, TextsLongerThanThePrinterTakesAreCutWithAWarning) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Receipt r = Sale(std::string(30, 'U'));
  r.items[0].text = std::string(80, 'M');
  const Result result = printer->PrintReceipt(r);
  ASSERT_TRUE(result.ok) << Messages(result);
  size_t cuts = 0;
  // Adds 1 for a message that has both the code and the type "warning", and 0 for others.
  for (const Message& m : result.messages) cuts += m.code == code::kTextCut && m.type == "warning";
  EXPECT_EQ(cuts, 2u) << Messages(result);
  // Finding 24 letters but not 25 pins the cut at exactly 24 characters.
  EXPECT_NE(SentData('0')[0].find(std::string(24, 'U')), std::string::npos);
  EXPECT_EQ(SentData('0')[0].find(std::string(25, 'U')), std::string::npos);
}

TEST_F(PrinterTest, AReceiptLeftOpenIsNeverMergedIntoTheNextSale) {
  ASSERT_NO_FATAL_FAILURE(Open());
  int32_t rc = 0;
  // Opens a receipt directly on the service object, behind the Printer's back, as if an earlier
  // sale had been left unfinished.
  COPOSFiscalPrinter& so = *core().so;
  so.SetPropertyNumber(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);
  so.BeginFiscalReceipt(1, &rc);
  ASSERT_EQ(rc, 0);
  // The sale is refused rather than added to the open receipt, and the open one is not cancelled
  // silently: the first cancel below still finds it.
  const Result refused = printer->PrintReceipt(Sale("USN-O"));
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(HasMessage(refused, code::kReceiptOpen)) << Messages(refused);
  bool wasOpen = false;
  ASSERT_TRUE(printer->CancelOpenReceipt(&wasOpen).ok);
  EXPECT_TRUE(wasOpen);
  // Cancelling again succeeds too and reports that nothing was open, so a caller need not check
  // first.
  ASSERT_TRUE(printer->CancelOpenReceipt(&wasOpen).ok);
  EXPECT_FALSE(wasOpen);
  EXPECT_TRUE(printer->PrintReceipt(Sale("USN-O")).ok);
}

// The observer gets the counter before the receipt starts, and its false ends the job. The counter
// must already be known at that point, while the opening command '0' must not have been sent.
TEST_F(PrinterTest, AnObserverThatSaysNoStopsBeforeAnythingIsPrinted) {
  ASSERT_NO_FATAL_FAILURE(Open());
  struct No : ReceiptObserver {
    ReceiptCounter seen;
    bool BeforeFirstCommand(const ReceiptCounter& before) override {
      seen = before;
      return false;
    }
  } no;
  const Result result = printer->PrintReceipt(Sale("USN-N"), &no);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(HasMessage(result, code::kStopped));
  EXPECT_TRUE(no.seen.known);
  EXPECT_EQ(SentData('0').size(), 0u);
}

// Follows the counter through a sale, a cash movement and a Z report. The sale adds one and the
// cash movement nothing; the Z report sets the receipts back to 0 and raises its own number by
// one.
TEST_F(PrinterTest, TheCounterCountsClosedFiscalReceiptsSinceTheLastZReport) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ReceiptCounter start;
  ASSERT_TRUE(printer->ReadCounter(&start).ok);
  ASSERT_TRUE(printer->PrintReceipt(Sale("A")).ok);
  ASSERT_TRUE(printer->CashIn(5).ok);  // not a fiscal receipt
  ReceiptCounter after;
  ASSERT_TRUE(printer->ReadCounter(&after).ok);
  EXPECT_EQ(after.receipts, start.receipts + 1);
  EXPECT_EQ(after.lastZReport, start.lastZReport);
  ASSERT_TRUE(printer->ZReport().ok);
  ASSERT_TRUE(printer->ReadCounter(&after).ok);
  EXPECT_EQ(after.receipts, 0);
  EXPECT_EQ(after.lastZReport, start.lastZReport + 1);
}

struct BusyCase {
  const char* name;
  std::optional<uint32_t> configured;
  // The fallback is passed on through OpenOptions, while configured is written to the device key;
  // an empty one is left unset.
  std::optional<int32_t> fallback;
  uint32_t used;
};

class BusyTimeout : public PrinterTest, public ::testing::WithParamInterface<BusyCase> {};

// Reads the timeout the opened device really uses, so the test covers the whole way from the
// configuration and options to the device.
TEST_P(BusyTimeout, TheOpenOptionsApplyWhenTheDeviceKeySetsNone) {
  if (GetParam().configured) ConfigDword(u"BusyTimeout", *GetParam().configured);
  OpenOptions o;
  o.defaultBusyTimeoutMs = GetParam().fallback;
  ASSERT_NO_FATAL_FAILURE(Open(o));
  EXPECT_EQ(core().so->Device().busyTimeoutMs(), GetParam().used);
}

// With both set, the key's 500 beats the fallback of 120000; with neither, the timeout is 0.
INSTANTIATE_TEST_SUITE_P(Cases, BusyTimeout,
                         ::testing::Values(BusyCase{"Fallback", std::nullopt, 120000, 120000},
                                           BusyCase{"DeviceKeyWins", 500u, 120000, 500},
                                           BusyCase{"NeitherWaitsAsConfigured", std::nullopt, std::nullopt, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrinterTest, ReportsStatusInfoAndRawRequests) {
  ConfigString(u"PaymentType card", u"1");
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(printer->XReport().ok);
  PrinterStatus status;
  ASSERT_TRUE(printer->ReadStatus(&status).ok);
  EXPECT_EQ(status.printerState, "monitor");
  EXPECT_EQ(status.paper, "ok");
  EXPECT_FALSE(status.receiptOpen);
  PrinterInfo info;
  ASSERT_TRUE(printer->ReadInfo(&info).ok);
  EXPECT_FALSE(info.serialNumber.empty());
  EXPECT_EQ(info.uri, "serial:/dev/ttyS0");
  // Cash is listed without any setting, and card because it is mapped above; types with no mapping
  // stay out. The comparison also fixes the order.
  EXPECT_EQ(info.supportedPaymentTypes, (std::vector<std::string>{"cash", "card"}));
  std::string answer;
  ASSERT_TRUE(printer->RawRequest("q", &answer).ok);
  EXPECT_NE(answer.find(';'), std::string::npos);
  // Month 13 does not exist, so the call has to fail; the valid date after it shows that the
  // printer still accepts one.
  EXPECT_FALSE(printer->SetDateTime("2026-13-01T00:00:00").ok);
  EXPECT_TRUE(printer->SetDateTime("2026-02-03T04:05:06").ok);
}

// Covers two failures: a device name with no configuration, and a configuration file that does not
// exist. Each message must name what was asked for.
TEST_F(PrinterTest, OpenSaysWhyItFailed) {
  Result error;
  EXPECT_FALSE(OpenPrinterOn(vp.platform(), nullptr, "NOSUCH", {}, &error));
  ASSERT_FALSE(error.messages.empty());
  EXPECT_NE(error.messages[0].text.find("NOSUCH"), std::string::npos) << error.messages[0].text;
  EXPECT_FALSE(Printer::Open("DEV1", "/nonexistent/dev.reg", {}, &error));
  // The same Result is used for both attempts, so the newest message is taken from the end.
  EXPECT_NE(error.messages.back().text.find("/nonexistent/dev.reg"), std::string::npos);
}

}  // namespace
}  // namespace fptr::testing
