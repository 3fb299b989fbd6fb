// RefreshPrinterState: PrinterState and FiscalReceiptType from the status readout and the
// current-receipt record, with the device's answers taken over by the test.
#include <gtest/gtest.h>

#include "core/lifecycle_fixture.h"
#include "device/command_codes.h"

namespace fptr::testing {
namespace {

using namespace cmd;

// A status answer with status bytes 1 and 2.
std::string StatusAnswer(uint8_t status1, uint8_t status2) {
  // The list form keeps zero bytes, which matters because status byte 1 is 0 in these tests; text
  // taken from a character pointer would end there. The casts are needed because a braced list
  // does not allow narrowing to char.
  return std::string{'\x80', static_cast<char>(status1), static_cast<char>(status2), '\x80', '\x80', '\x80'};
}

// A current-receipt answer of an open receipt with the seven flag characters (flag k is
// bit k of the record's flags).
std::string OpenReceiptAnswer(const char* flags) {
  // The leading 1 says that a receipt is open, where NoReceiptAnswer starts with 0. Ten fields
  // precede the flags, each closed by its semicolon, so the flags can be appended directly.
  std::string answer = "1;12;1.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;";
  // Exactly seven characters are read, so a shorter string must not be passed. "0000001" becomes
  // "0;0;0;0;0;0;1;", which sets flag 6.
  for (int i = 0; i < 7; ++i) {
    answer += flags[i];
    answer += ';';
  }
  return answer + "1.00;1;0";
}

// A current-receipt answer with no receipt open.
std::string NoReceiptAnswer() { return "0" + std::string(55, ' ') + "0.00;0"; }

// A row pairs what the service believes (typeBefore) with what the device answers (status2 and
// receipt), and gives the state and type that must result.
struct StateCase {
  const char* name;
  int32_t typeBefore;  // FiscalReceiptType before the refresh
  uint8_t status2;
  std::string receipt;  // answer to the current-receipt readout ("" when not asked)
  int32_t printerState;
  int32_t typeAfter;
};

// The service opened and the port opened by hand, so that FiscalReceiptType is still 0 as
// after construction (a claim would set it).
class PortOpenTest : public DeviceTest {
 protected:
  void SetUp() override {
    Open();
    // The serial port reports success as 1, unlike RefreshPrinterState, where 0 is success.
    ASSERT_EQ(so->Device().serial().Open(9600, 1), 1);
  }
};

class PrinterStateTest : public PortOpenTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(PrinterStateTest, FollowsTheDevice) {
  const StateCase& c = GetParam();
  // Starting from monitor state means that any document state found afterwards was set by the
  // refresh.
  Set(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  if (c.typeBefore != 0) Set(PIDXFptr_FiscalReceiptType, c.typeBefore);
  // A typeBefore of 0 is not written above, so this also checks that opening the service and the
  // port left the type at 0.
  ASSERT_EQ(Number(PIDXFptr_FiscalReceiptType), c.typeBefore);
  line->AnswerData(kReadStatus, StatusAnswer(0, c.status2));
  // Rows with status byte 2 at 0x00 or 0x01 expect no receipt readout and so prepare no answer;
  // with 0x02 the receipt record is read as well.
  if (!c.receipt.empty()) line->AnswerData(kReadCurrentReceipt, c.receipt);
  EXPECT_EQ(so->RefreshPrinterState(), 0);
  EXPECT_EQ(Number(PIDXFptr_PrinterState), c.printerState);
  EXPECT_EQ(Number(PIDXFptr_FiscalReceiptType), c.typeAfter);
}

// With 0x01 the type already known decides: cash in and cash out count as a fiscal receipt, sales
// as a non-fiscal document. With 0x02 the record decides. Flag 3 gives the total state and flag 4
// the ending state, and flag 3 wins when both are set ("0001100"). Flag 6 turns an unknown or
// sales type into a simple invoice but leaves a refund alone.
INSTANTIATE_TEST_SUITE_P(
    States, PrinterStateTest,
    ::testing::Values(StateCase{"NothingOpen", FPTR_RT_SALES, 0x00, "", FPTR_PS_MONITOR, FPTR_RT_SALES},
                      StateCase{"NonFiscalDocument", FPTR_RT_SALES, 0x01, "", FPTR_PS_NONFISCAL, FPTR_RT_SALES},
                      StateCase{"CashInDocument", FPTR_RT_CASH_IN, 0x01, "", FPTR_PS_FISCAL_RECEIPT, FPTR_RT_CASH_IN},
                      StateCase{"CashOutDocument", FPTR_RT_CASH_OUT, 0x01, "", FPTR_PS_FISCAL_RECEIPT, FPTR_RT_CASH_OUT},
                      StateCase{"FiscalFlagWithoutReceipt", FPTR_RT_SALES, 0x02, NoReceiptAnswer(), FPTR_PS_MONITOR,
                                FPTR_RT_SALES},
                      StateCase{"SalesReceiptOfUnknownType", 0, 0x02, OpenReceiptAnswer("0000000"),
                                FPTR_PS_FISCAL_RECEIPT, FPTR_RT_SALES},
                      StateCase{"InvoiceOfUnknownType", 0, 0x02, OpenReceiptAnswer("0000001"), FPTR_PS_FISCAL_RECEIPT,
                                FPTR_RT_SIMPLE_INVOICE},
                      StateCase{"InvoiceTakenForSales", FPTR_RT_SALES, 0x02, OpenReceiptAnswer("0000001"),
                                FPTR_PS_FISCAL_RECEIPT, FPTR_RT_SIMPLE_INVOICE},
                      StateCase{"RefundStaysRefund", FPTR_RT_REFUND, 0x02, OpenReceiptAnswer("0000001"),
                                FPTR_PS_FISCAL_RECEIPT, FPTR_RT_REFUND},
                      StateCase{"TotalState", FPTR_RT_SALES, 0x02, OpenReceiptAnswer("0001000"),
                                FPTR_PS_FISCAL_RECEIPT_TOTAL, FPTR_RT_SALES},
                      StateCase{"EndingState", FPTR_RT_SALES, 0x02, OpenReceiptAnswer("0000100"),
                                FPTR_PS_FISCAL_RECEIPT_ENDING, FPTR_RT_SALES},
                      StateCase{"TotalBeforeEnding", FPTR_RT_SALES, 0x02, OpenReceiptAnswer("0001100"),
                                FPTR_PS_FISCAL_RECEIPT_TOTAL, FPTR_RT_SALES}),
    [](const auto& info) { return std::string(info.param.name); });

class PrinterStateFailureTest : public PortOpenTest {
 protected:
  void SetUp() override {
    PortOpenTest::SetUp();
    // The failure tests expect monitor state, so they start from another one; otherwise a refresh
    // that wrote nothing would pass.
    Set(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT);
  }
};

TEST_F(PrinterStateFailureTest, AFailedStatusReadoutLeavesMonitorState) {
  line->AnswerShort(kReadStatus, 0x25);
  // The device's code comes back as it is, not mapped to a ResultCode.
  EXPECT_EQ(so->RefreshPrinterState(), 0x25);
  EXPECT_EQ(Number(PIDXFptr_PrinterState), FPTR_PS_MONITOR);
}

TEST_F(PrinterStateFailureTest, AFailedReceiptReadoutLeavesMonitorState) {
  // Status byte 2 must be 0x02 here, or the refresh would not get as far as the receipt readout
  // that fails.
  line->AnswerData(kReadStatus, StatusAnswer(0, 0x02));
  line->AnswerShort(kReadCurrentReceipt, 0x41);
  EXPECT_EQ(so->RefreshPrinterState(), 0x41);
  EXPECT_EQ(Number(PIDXFptr_PrinterState), FPTR_PS_MONITOR);
}

TEST_F(PrinterStateFailureTest, AnOpenReceiptOnTheSimulatorIsFound) {
  // No answers are prepared in this test: the simulator builds both from its own document, which
  // checks the parsing against a second source besides the strings above.
  model->EditState([](sim::DeviceState& s) {
    s.document.kind = sim::DocumentKind::kFiscal;
    s.document.invoice = true;
  });
  // SetUp left the very state this test expects, so it is moved away first.
  Set(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  EXPECT_EQ(so->RefreshPrinterState(), 0);
  EXPECT_EQ(Number(PIDXFptr_PrinterState), FPTR_PS_FISCAL_RECEIPT);
  EXPECT_EQ(Number(PIDXFptr_FiscalReceiptType), FPTR_RT_SIMPLE_INVOICE);
}

}  // namespace
}  // namespace fptr::testing
