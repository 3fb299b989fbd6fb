// Complete documents against the virtual fiscal printer, checked command by command, on the
// device's own state and on its paper roll.
#include <functional>

#include "dataservices/data_services.h"
#include "support/so_fixture.h"

namespace fptr::testing {
namespace {

// Runs whole receipts, invoices, refunds, cash movements and non-fiscal documents through the
// printer object and compares the frames sent, the log, the text on paper and the simulated
// device's state. The fixture programs item 15 and the ## prefix, and its helpers open a document,
// run calls that must succeed and close it. The second half is a table of state transitions: a row
// brings the receipt to a starting state, may inject a fault, calls one method and checks
// PrinterState afterwards. Amounts passed in carry four decimal places and quantities three, while
// the device counts in cents.
class DocumentTest : public EnabledDeviceTest {
 protected:
  void Configure() override {
    // An empty country leaves the setting out altogether, so the printer object falls back on its
    // own default; a derived fixture fills the field in its constructor.
    if (!country.empty()) ConfigString(u"Country", country);
    ConfigString(u"ItemCodePrefix", u"##");
  }
  void SetUp() override {
    EnabledDeviceTest::SetUp();
    // The device holds prices in cents, so 1250 is 12.50. A description of ##15 reaches this item
    // through the prefix set in Configure.
    model->EditState([](sim::DeviceState& s) {
      s.items[15].name = "Coffee beans";
      s.items[15].price = 1250;
      s.items[15].taxGroup = '1';
    });
  }
  // Runs one interface call and expects it to succeed.
  void Ok(const char* what, const std::function<int32_t(int32_t*)>& call) {
    // Starts at -1, which is not the success code, so a method that returns without writing its
    // result fails the check.
    int32_t rc = -1;
    call(&rc);
    EXPECT_EQ(rc, OPOS_SUCCESS) << what << " ext " << ResultCodeExtended();
  }
  void Begin(int32_t type) {
    // The type must be in place before the call, since BeginFiscalReceipt has no argument for it
    // and the opening frame depends on it: a sale opens with '0', cash in with '.'.
    Set(PIDXFptr_FiscalReceiptType, type);
    Ok("BeginFiscalReceipt", [&](int32_t* rc) { return so->BeginFiscalReceipt(1, rc); });
  }
  void End() { Ok("EndFiscalReceipt", [&](int32_t* rc) { return so->EndFiscalReceipt(0, rc); }); }
  // Searches the whole printed text, so a match left by an earlier document of the same test
  // counts too.
  bool OnPaper(const std::string& text) const { return PrintedText().find(text) != std::string::npos; }

  std::u16string country;
};

class RoDocumentTest : public DocumentTest {
 protected:
  // gtest constructs the fixture before SetUp, so the country is already there when Configure
  // reads it.
  RoDocumentTest() { country = u"RO"; }
};

// The frames line up with the code string: index 0 opens, 1 to 3 are the items, 4 and 5 the
// subtotal and its adjustment, 7 and 10 the payments, 12 the end. The '3' frames at 6, 8, 9 and 11
// come around the payments and are checked by code alone.
TEST_F(DocumentTest, SalesReceiptWithEveryKindOfLineAdjustmentsTwoPaymentsAndChange) {
  Begin(FPTR_RT_SALES);
  // 48000 is 4.80 for the whole line and 2000 is 2.000 pieces, so the frame carries a unit price
  // of 2.40. The unit is joined to the text as Milk/l, and VAT 2 becomes group 1.
  Ok("free text", [&](int32_t* rc) { return so->PrintRecItem(u"Milk", 48000, 2000, 2, 0, u"l", rc); });
  // Type 3 is a percentage discount, here 10 %. It sends nothing itself but waits for the next
  // item, so it ends up at the tail of the Apples frame and not on Milk.
  Ok("percentage", [&](int32_t* rc) { return so->PrintRecItemAdjustment(3, u"", 100000, 0, rc); });
  // A negative VAT value sells in a department: -2 goes out with command '4' and the byte 0x82,
  // which is 0x80 plus 2, where a free-text line has its group digit.
  Ok("department", [&](int32_t* rc) { return so->PrintRecItem(u"Apples", 30000, 1000, -2, 0, u"", rc); });
  Ok("amount", [&](int32_t* rc) { return so->PrintRecItemAdjustment(1, u"", 10000, 0, rc); });
  // With price and unit price both zero the frame names no price and the device sells at its own
  // 12.50. The waiting amount discount of 1.00 follows the quantity as :-000001.00.
  Ok("programmed", [&](int32_t* rc) { return so->PrintRecItem(u"##15", 0, 2000, 2, 0, u"", rc); });
  Ok("subtotal", [&](int32_t* rc) { return so->PrintRecSubtotal(0, rc); });
  Ok("subtotal adjustment", [&](int32_t* rc) { return so->PrintRecSubtotalAdjustment(3, u"", 50000, rc); });
  // 20.00 does not cover the 29.93 due, so the receipt stays in the payment state and takes
  // another PrintRecTotal. The text picks the payment type: Card is sent as 1, Cash as 0.
  Ok("card", [&](int32_t* rc) { return so->PrintRecTotal(0, 200000, u"Card", rc); });
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_TOTAL);
  // The second 20.00 brings the sum to 40.00, above the total, which moves the state on to ending
  // and leaves 10.07 as change.
  Ok("cash", [&](int32_t* rc) { return so->PrintRecTotal(0, 200000, u"Cash", rc); });
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_ENDING);
  // Copied before the end because closing the receipt resets the device's document to kNone, and
  // the totals are needed further down.
  const sim::Document paid = Document();
  End();

  // Milk 2 x 2.40 = 4.80; apples 3.00 less 10 % = 2.70; coffee 2 x 12.50 = 25.00 less 1.00
  // = 24.00; subtotal 31.50 less 5 % = 29.925 -> 29.93 (rounded by the device); paid 40.00.
  EXPECT_EQ(SentCodes(), "0142333533538");
  const std::vector<SentFrame> sent = Sent();
  EXPECT_EQ(sent[0].data, "1;0     ;0;0;0");
  EXPECT_EQ(sent[1].data, "Milk/l                              ;1;0000002.40*000002.000");
  EXPECT_EQ(sent[2].data, "Apples                              ;\x82;0000003.00*000001.000,-10.00%");
  EXPECT_EQ(sent[3].data, "+00015*000002.000:-000001.00");
  EXPECT_EQ(sent[4].data, "0;0");
  EXPECT_EQ(sent[5].data, "1;0, -5.00%");
  EXPECT_EQ(sent[7].data, "1;0;0000020.00;0");
  EXPECT_EQ(sent[10].data, "0;0;0000020.00;0");
  EXPECT_GT(paid.change, 0);
  EXPECT_EQ(paid.Paid() - paid.Total(), paid.change);

  for (const char* text : {"Milk/l", "Apples", "Coffee beans", "Card", "Cash", "CHANGE", "FISCAL RECEIPT"})
    EXPECT_TRUE(OnPaper(text)) << text << "\n" << PrintedText();
  // Adjustments and subtotals leave no lines of their own. The discount appears with the
  // programmed item, while the Apples line does not show its 10 %; VatInfo is the value as passed
  // in, sign included.
  EXPECT_EQ(Logged(), (std::vector<std::string>{
                          "BeginFiscalReceipt\tSALES",
                          "PrintRecItem\tItem Milk/l,(free) Qty 2.000, Price 2.40, VatInfo 2.000000",
                          "PrintRecItem\tItem Apples,(dept) Qty 1.000, Price 3.00, VatInfo -2.000000",
                          "PrintRecItem\tItem 15, Qty 2.000, Discount -1.00",
                          "PrintRecTotal\tCard: 20.00",
                          "PrintRecTotal\tCash: 20.00",
                          "EndFiscalReceipt",
                      }));
  const sim::DeviceState state = model->State();
  EXPECT_EQ(state.document.kind, sim::DocumentKind::kNone);
  EXPECT_EQ(state.day.fiscalReceipts, 1u);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

TEST_F(DocumentTest, InvoiceWithClientData) {
  DocumentData& d = so->Data().documentData;
  d.clientText1.Set("Client Ltd");
  d.clientText2.Set("Sofia 1000");
  d.clientId.Set("BG131111111");
  d.clientText4.Set("John Smith");
  d.clientText5.Set("1 Vitosha Blvd");
  d.clientNumber = 7;
  Begin(FPTR_RT_SIMPLE_INVOICE);
  Ok("item", [&](int32_t* rc) { return so->PrintRecItem(u"Consulting", 1000000, 1000, 2, 0, u"h", rc); });
  Ok("pay", [&](int32_t* rc) { return so->PrintRecTotal(0, 1000000, u"2", rc); });
  End();
  EXPECT_EQ(SentCodes(), "01353" "8");
  for (const char* text : {"Client Ltd", "BG131111111", "John Smith", "Consulting/h", "Cheque"})
    EXPECT_TRUE(OnPaper(text)) << text << "\n" << PrintedText();
  EXPECT_EQ(Logged().front(), "BeginFiscalReceipt\tINVOICE, Client BG131111111");
  EXPECT_TRUE(d.clientId.empty());  // the client belongs to this invoice only
  EXPECT_EQ(d.clientNumber, 7);
}

TEST_F(DocumentTest, InvoiceWithClientNumberReference) {
  model->EditState([](sim::DeviceState& s) { s.clients[12].texts = {"BG222222222", "Regular Ltd", "Plovdiv", "", ""}; });
  so->Data().documentData.clientNumberReference.Set("12");
  Begin(FPTR_RT_SIMPLE_INVOICE);
  Ok("item", [&](int32_t* rc) { return so->PrintRecItem(u"Paper", 55000, 1000, 2, 0, u"", rc); });
  Ok("pay", [&](int32_t* rc) { return so->PrintRecTotal(0, 55000, u"", rc); });
  End();
  EXPECT_EQ(Sent().front(), (SentFrame{'0', "1;0     ;0;0;1;#12  "}));
  EXPECT_TRUE(OnPaper("Regular Ltd")) << PrintedText();
  EXPECT_EQ(Logged().front(), "BeginFiscalReceipt\tINVOICE, Client #12");
  EXPECT_TRUE(so->Data().documentData.clientNumberReference.empty());
  EXPECT_TRUE(so->Data().documentData.clientId.empty());
}

TEST_F(DocumentTest, BgRefundWithDocumentData) {
  DocumentData& d = so->Data().documentData;
  d.refundCharacter = 'R';
  d.refundReceiptNumber.Set("0000123");
  d.refundText20.Set("0000001234");
  d.refundText21.Set("DT123456-0001-0000");
  d.refundText22.Set("15-01-26");
  d.documentReference.Set("Damaged goods");
  Begin(FPTR_RT_REFUND);
  ASSERT_EQ(Sent().size(), 1u);
  const std::string open = Sent()[0].data;
  EXPECT_EQ(open.substr(0, 15), "1;0     ;0;0;A;") << open;  // document form with a reference text
  for (const char* field : {"0000123", "DT123456-0001-0000", "0000001234", "15-01-26", "Damaged goods"})
    EXPECT_NE(open.find(field), std::string::npos) << field << " in " << open;
  EXPECT_TRUE(Document().refund);

  Ok("item", [&](int32_t* rc) { return so->PrintRecItem(u"Returned kettle", 359900, 1000, 2, 0, u"", rc); });
  Ok("pay", [&](int32_t* rc) { return so->PrintRecTotal(0, 359900, u"", rc); });
  End();
  EXPECT_EQ(SentCodes(), "013538");
  EXPECT_EQ(Logged(), (std::vector<std::string>{
                          "BeginFiscalReceipt\tREFUND, Rcpt 123",
                          "PrintRecItem\tItem Returned kettle,(free) Qty 1.000, Price 35.99, VatInfo 2.000000",
                          "EndFiscalReceipt",
                      }));
  EXPECT_TRUE(OnPaper("Returned kettle")) << PrintedText();
  EXPECT_EQ(model->State().day.refunds[1], 3599);
  EXPECT_TRUE(d.refundReceiptNumber.empty());
  EXPECT_EQ(d.refundCharacter, '0');
  EXPECT_EQ(d.refundText21.str(), "DT123456-0001-0000");  // refund texts stay
}

TEST_F(DocumentTest, CashInAndCashOut) {
  Begin(FPTR_RT_CASH_IN);
  so->Data().documentData.cashText.Set("Float");
  Ok("cash in", [&](int32_t* rc) { return so->PrintRecCash(1000000, rc); });
  End();
  Begin(FPTR_RT_CASH_OUT);
  Ok("cash out", [&](int32_t* rc) { return so->PrintRecCash(250000, rc); });
  End();
  EXPECT_EQ(SentCodes(), ".;/.;/");
  EXPECT_EQ(Sent()[1].data.substr(0, 20), "1;0   ;0;0000100.00;");
  EXPECT_EQ(Sent()[4].data, "1;0   ;0;-000025.00");
  const sim::DeviceState state = model->State();
  EXPECT_EQ(state.day.cashIn, 10000);
  EXPECT_EQ(state.day.cashOut, 2500);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"BeginFiscalReceipt\tCASH_IN", "PrintRecCash\tFloat: 100.00",
                                                "EndFiscalReceipt", "BeginFiscalReceipt\tCASH_OUT",
                                                "PrintRecCash\t25.00", "EndFiscalReceipt"}));
  EXPECT_TRUE(OnPaper("100.00")) << PrintedText();
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

// With this country neither the opening nor the closing sends a frame, so two movements give two
// ';' frames. The opening also leaves no log line, though the end still does.
TEST_F(RoDocumentTest, CashInAndCashOutOnRoSendOnlyTheAmounts) {
  Begin(FPTR_RT_CASH_IN);
  Ok("cash in", [&](int32_t* rc) { return so->PrintRecCash(1000000, rc); });
  End();
  Begin(FPTR_RT_CASH_OUT);
  Ok("cash out", [&](int32_t* rc) { return so->PrintRecCash(250000, rc); });
  End();
  EXPECT_EQ(SentCodes(), ";;");
  const sim::DeviceState state = model->State();
  EXPECT_EQ(state.day.cashIn, 10000);
  EXPECT_EQ(state.day.cashOut, 2500);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"PrintRecCash\t100.00", "EndFiscalReceipt", "PrintRecCash\t25.00",
                                                "EndFiscalReceipt"}));
}

// Two items of 1.20 and 9.90 are part paid with 5.00 and then voided. After 'r' two further '1'
// frames follow and the day's sales come to zero, so the sold lines are taken back and not merely
// dropped.
TEST_F(DocumentTest, VoidedReceipt) {
  Begin(FPTR_RT_SALES);
  Ok("item", [&](int32_t* rc) { return so->PrintRecItem(u"Bread", 12000, 1000, 2, 0, u"", rc); });
  Ok("item", [&](int32_t* rc) { return so->PrintRecItem(u"Wine", 99000, 1000, 3, 0, u"", rc); });
  Ok("part payment", [&](int32_t* rc) { return so->PrintRecTotal(0, 50000, u"", rc); });
  Ok("void", [&](int32_t* rc) { return so->PrintRecVoid(u"CANCELLED", rc); });
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT_ENDING);
  End();
  EXPECT_EQ(SentCodes(), "011353r511" "5" "8");
  EXPECT_TRUE(OnPaper("CANCELLED")) << PrintedText();
  const sim::DeviceState state = model->State();
  EXPECT_EQ(state.document.kind, sim::DocumentKind::kNone);
  sim::Cents net = 0;
  for (int g = 0; g < sim::kTaxGroups; ++g) net += state.day.sales[static_cast<size_t>(g)];
  EXPECT_EQ(net, 0);
  EXPECT_EQ(Logged().back(), "EndFiscalReceipt");
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

TEST_F(DocumentTest, NonFiscalDocument) {
  Ok("begin", [&](int32_t* rc) { return so->BeginNonFiscal(rc); });
  // The breaks make five lines, two of them blank, and the message adds a sixth. Five '7' frames
  // go out, so the run of line feeds does not get a frame for each blank line; the carriage return
  // before a line feed adds none either.
  Ok("text", [&](int32_t* rc) { return so->PrintNormal(2, u"Order 77\r\nTable 4\n\n\nThank you", rc); });
  Ok("message", [&](int32_t* rc) { return so->PrintRecMessage(u"Come again", rc); });
  Ok("end", [&](int32_t* rc) { return so->EndNonFiscal(rc); });
  EXPECT_EQ(SentCodes(), ".77777/");
  for (const char* text : {"NON-FISCAL RECEIPT", "Order 77", "Table 4", "Thank you", "Come again"})
    EXPECT_TRUE(OnPaper(text)) << text << "\n" << PrintedText();
  EXPECT_EQ(model->State().day.nonFiscalReceipts, 1u);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"BeginNonFiscal", "EndNonFiscal"}));
}

// ---- PrinterState transitions ----------------------------------------------------------------

class TransitionTest;
using Step = std::function<void(TransitionTest&)>;

struct Transition {
  // Becomes part of the gtest name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  int32_t type;                                        // FiscalReceiptType before the document
  Step prepare;                                        // brings the receipt to the starting state
  std::function<int32_t(COPOSFiscalPrinter*)> method;  // the method under test; returns its rc
  Step fault;                                          // makes the method fail (nullptr: none)
  // Plain PrinterState values: 1 monitor, 2 receipt open, 3 partly paid, 4 ending, 9 non-fiscal
  // document. The test asserts this one before it calls the method, so a broken preparation is not
  // mistaken for a failed transition.
  int32_t from;
  int32_t to;  // after success; a failure leaves `from`
};

// The fixture members are made public because the steps are free functions and lambdas, which
// cannot reach protected ones.
class TransitionTest : public DocumentTest, public ::testing::WithParamInterface<std::tuple<Transition, bool>> {
 public:
  using DocumentTest::line;
  using DocumentTest::model;
  using DocumentTest::Ok;
  using DocumentTest::so;
};

int32_t Rc(const std::function<void(int32_t*)>& call) {
  int32_t rc = -1;
  call(&rc);
  return rc;
}

// Order matters: the type is set before the preparation opens a receipt with it, and the fault
// comes after the starting state is confirmed, so it hits the method under test and not the calls
// leading up to it.
TEST_P(TransitionTest, HoldsOnSuccessAndFailureLeavesTheState) {
  const Transition& tr = std::get<0>(GetParam());
  const bool failing = std::get<1>(GetParam());
  Set(PIDXFptr_FiscalReceiptType, tr.type);
  if (tr.prepare) tr.prepare(*this);
  ASSERT_EQ(PrinterState(), tr.from);
  // Needs no null check, since Runs builds a failing case just for rows that have a fault.
  if (failing) tr.fault(*this);
  const int32_t rc = tr.method(so);
  if (failing) {
    EXPECT_NE(rc, OPOS_SUCCESS);
    EXPECT_EQ(PrinterState(), tr.from);
  } else {
    EXPECT_EQ(rc, OPOS_SUCCESS) << ResultCodeExtended();
    EXPECT_EQ(PrinterState(), tr.to);
  }
}

int32_t Begin(COPOSFiscalPrinter* so) { return Rc([&](int32_t* rc) { so->BeginFiscalReceipt(1, rc); }); }
int32_t EndReceipt(COPOSFiscalPrinter* so) { return Rc([&](int32_t* rc) { so->EndFiscalReceipt(0, rc); }); }
void Opened(TransitionTest& t) { t.Ok("begin", [&](int32_t* rc) { return t.so->BeginFiscalReceipt(1, rc); }); }
// The item costs 1.00, which is what makes 5000 in the table a part payment and 10000 a full one.
void OpenedWithItem(TransitionTest& t) {
  Opened(t);
  t.Ok("item", [&](int32_t* rc) { return t.so->PrintRecItem(u"Tea", 10000, 1000, 2, 0, u"", rc); });
}
void Paid(TransitionTest& t) {
  OpenedWithItem(t);
  t.Ok("pay", [&](int32_t* rc) { return t.so->PrintRecTotal(0, 10000, u"", rc); });
}
void PaperOut(TransitionTest& t) { t.model->SetPaperOut(true); }
// The command is captured by value because the step runs long after this function has returned.
Step Refuse(uint8_t command) {
  return [command](TransitionTest& t) { t.line->AnswerShort(command, 0x32); };
}

// Every row once as it succeeds and, when it has a fault, once as it fails.
std::vector<std::tuple<Transition, bool>> Runs(const std::vector<Transition>& rows) {
  std::vector<std::tuple<Transition, bool>> runs;
  for (const Transition& row : rows) {
    runs.emplace_back(row, false);
    if (row.fault) runs.emplace_back(row, true);
  }
  return runs;
}

// A row with a fault gives two tests, one without gives one. In the last row the method turns the
// expected OPOS_E_EXTENDED into success, so the refusal counts as the passing outcome with the
// state still 2.
INSTANTIATE_TEST_SUITE_P(
    Table, TransitionTest,
    ::testing::ValuesIn(Runs({
            Transition{"BeginSales", FPTR_RT_SALES, nullptr, Begin, PaperOut, 1, 2},
            Transition{"BeginCashIn", FPTR_RT_CASH_IN, nullptr, Begin, PaperOut, 1, 2},
            Transition{"PartPayment", FPTR_RT_SALES, OpenedWithItem,
                       [](auto* so) { return Rc([&](int32_t* rc) { so->PrintRecTotal(0, 5000, u"", rc); }); },
                       Refuse('5'), 2, 3},
            Transition{"FullPayment", FPTR_RT_SALES, OpenedWithItem,
                       [](auto* so) { return Rc([&](int32_t* rc) { so->PrintRecTotal(0, 10000, u"", rc); }); },
                       Refuse('5'), 2, 4},
            Transition{"SubtotalMismatch", FPTR_RT_SALES,
                       [](TransitionTest& t) {
                         OpenedWithItem(t);
                         // With this on, the row's subtotal of 5.00 is compared with the 1.00
                         // sold. The call still returns success, and the mismatch shows as a move
                         // to state 4.
                         t.so->SetPropertyNumber(PIDXFptr_CapCheckTotal, 1);
                       },
                       [](auto* so) { return Rc([&](int32_t* rc) { so->PrintRecSubtotal(50000, rc); }); },
                       Refuse('3'), 2, 4},
            Transition{"Void", FPTR_RT_SALES, OpenedWithItem,
                       [](auto* so) { return Rc([&](int32_t* rc) { so->PrintRecVoid(u"VOID", rc); }); },
                       Refuse('r'), 2, 4},
            Transition{"EndSales", FPTR_RT_SALES, Paid, EndReceipt, Refuse('8'), 4, 1},
            Transition{"EndCashFromAnyState", FPTR_RT_CASH_OUT, Opened, EndReceipt, Refuse('/'), 2, 1},
            Transition{"BeginNonFiscal", FPTR_RT_SALES, nullptr,
                       [](auto* so) { return Rc([&](int32_t* rc) { so->BeginNonFiscal(rc); }); }, PaperOut, 1, 9},
            Transition{"EndNonFiscal", FPTR_RT_SALES,
                       [](TransitionTest& t) { t.Ok("begin", [&](int32_t* rc) { return t.so->BeginNonFiscal(rc); }); },
                       [](auto* so) { return Rc([&](int32_t* rc) { so->EndNonFiscal(rc); }); }, Refuse('/'), 9, 1},
            Transition{"ItemKeepsTheState", FPTR_RT_SALES, Opened,
                       [](auto* so) { return Rc([&](int32_t* rc) { so->PrintRecItem(u"Tea", 10000, 1000, 2, 0, u"", rc); }); },
                       Refuse('1'), 2, 2},
            Transition{"EndBeforePaymentIsWrongState", FPTR_RT_SALES, OpenedWithItem,
                       [](auto* so) { return EndReceipt(so) == OPOS_E_EXTENDED ? OPOS_SUCCESS : -1; }, nullptr, 2,
                       2},
    })),
    [](const ::testing::TestParamInfo<std::tuple<Transition, bool>>& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Fails" : "Succeeds");
    });

}  // namespace
}  // namespace fptr::testing
