// The command operations against the virtual fiscal printer: what one side sends the other
// understands, for both handshake generations and the answer layouts the model can play.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "device/vorn_fp.h"
#include "platform/virtual/virtual_platform.h"
#include "simulator/device_model.h"

namespace fptr {
namespace {

// The clock may be null, as it is in the fixtures below.
sim::ModelOptions Options(int generation, Clock* clock) {
  sim::ModelOptions o;
  o.generation = generation;
  o.clock = clock;
  return o;
}

// Joins the protocol object to the device model over a virtual line. In the plain suite the
// parameter is the handshake generation. Derived fixtures pass their own options to the other
// constructor and give the parameter a different meaning.
class CommandsOnTheModel : public ::testing::TestWithParam<int> {
 protected:
  explicit CommandsOnTheModel(sim::ModelOptions options) : model(options) {}
  // GetParam can be used here because the test framework sets the parameter before it constructs
  // the fixture.
  CommandsOnTheModel() : CommandsOnTheModel(Options(GetParam(), nullptr)) {}
  void SetUp() override {
    vp.AddLine("/dev/ttyS0", &model);
    ASSERT_EQ(fp.serial().Open(9600, 1), 1);
    // Both codes come from the model's own options, so the two sides agree whatever values the
    // model uses.
    fp.SetMemoryReadKey(model.options().memoryReadKeyword);
    fp.SetVatAccessCode(model.options().vatAccessCode);
  }
  SalesReceiptOpening Sale() const {
    SalesReceiptOpening o;
    o.operatorNumber = 1;
    o.password = model.options().factoryPassword;
    return o;
  }

  // Declared before fp, which is built from its platform: members are constructed in this order
  // and destroyed in reverse.
  VirtualPlatform vp;
  sim::DeviceModel model;
  CVornFP fp{vp.platform()};
};

TEST_P(CommandsOnTheModel, SaleFromOpeningToClose) {
  ASSERT_EQ(fp.OpenFiscalReceipt(Sale()), 0);
  ASSERT_EQ(fp.SellItem("Milk", 2, false, 2.4, 1, 0), 0);
  // Two pieces at 1.50 make 3.00, and the -10 per cent adjustment leaves 2.70 in tax group 1. With
  // the milk's 2.40 in group 2 the subtotal is 5.10.
  ASSERT_EQ(fp.SellItem("Bread", 1, false, 1.5, 2, -10), 0);
  double subtotal = 0;
  ASSERT_EQ(fp.Subtotal(0, 0, &subtotal), 0);
  EXPECT_DOUBLE_EQ(subtotal, 2.4 + 2.7);

  ReceiptRecord receipt;
  ASSERT_EQ(fp.ReadCurrentReceipt(&receipt), 0);
  EXPECT_TRUE(receipt.flags & kReceiptOpen);
  EXPECT_FALSE(receipt.flags & kReceiptPaymentStarted);
  // The amounts are indexed by the tax group number given to SellItem, so the bread is at 1 and
  // the milk at 2.
  EXPECT_DOUBLE_EQ(receipt.groupAmounts[1], 2.7);
  EXPECT_DOUBLE_EQ(receipt.groupAmounts[2], 2.4);

  // The 10 covers the subtotal of 5.10. The receipt then reports its ending state and can be
  // closed.
  ASSERT_EQ(fp.PaymentFull(0, 0, false, 10), 0);
  ASSERT_EQ(fp.ReadCurrentReceipt(&receipt), 0);
  EXPECT_TRUE(receipt.flags & kReceiptEndingState);
  ASSERT_EQ(fp.CloseFiscalReceipt(), 0);
  ASSERT_EQ(fp.ReadCurrentReceipt(&receipt), 0);
  EXPECT_FALSE(receipt.flags & kReceiptOpen);
  EXPECT_NE(model.paper().Text().find("Bread"), std::string::npos);

  double totals[8] = {};
  ASSERT_EQ(fp.ReadDailyTotals(totals), 0);
  // After closing, the sale has moved into the daily totals: 2.7 + 2.4 = 5.1.
  EXPECT_DOUBLE_EQ(totals[1] + totals[2], 5.1);
  uint32_t number = 0;
  ASSERT_EQ(fp.ReadReceiptNumber(&number), 0);
  EXPECT_GT(number, 0u);
}

TEST_P(CommandsOnTheModel, NonFiscalReceiptCashAndText) {
  ASSERT_EQ(fp.OpenNonFiscalReceipt(1, model.options().factoryPassword, true), 0);
  ASSERT_EQ(fp.PrintTextLine("Hello from the host"), 0);
  ASSERT_EQ(fp.CloseNonFiscalReceipt(), 0);
  EXPECT_NE(model.paper().Text().find("Hello from the host"), std::string::npos);
  // Cash is booked with no receipt open, after the non-fiscal one has been closed.
  EXPECT_EQ(fp.CashInOut(1, model.options().factoryPassword, 0, 20, ""), 0);
}

TEST_P(CommandsOnTheModel, ResetClearsAnOpenReceipt) {
  ASSERT_EQ(fp.OpenFiscalReceipt(Sale()), 0);
  ASSERT_EQ(fp.SellItem("Milk", 2, false, 2.4, 1, 0), 0);
  // The reset comes before any payment, and the receipt read afterwards is no longer open.
  ASSERT_EQ(fp.ResetReceipt(), 0);
  ReceiptRecord receipt;
  ASSERT_EQ(fp.ReadCurrentReceipt(&receipt), 0);
  EXPECT_FALSE(receipt.flags & kReceiptOpen);
  EXPECT_EQ(fp.ResetReceipt(), 0) << "nothing open any more";
}

TEST_P(CommandsOnTheModel, ProgrammingAndReadingBack) {
  // The tax group goes in as the number 2 and is read back as the character '2'.
  ASSERT_EQ(fp.ProgramItem(42, "Chocolate bar with nuts 100g", 2, 3, "kg", 1, 2.5), 0);
  ItemRecord item;
  ASSERT_EQ(fp.ReadItem(42, &item), 0);
  EXPECT_EQ(item.name, "Chocolate bar with nuts 100g");
  EXPECT_EQ(item.price, 2.5);
  EXPECT_EQ(item.taxGroup, '2');

  ASSERT_EQ(fp.ProgramClient(7, "Firm", "Street 1", "City", "BG123", "Ann"), 0);
  ClientRecord client;
  ASSERT_EQ(fp.ReadClient(7, &client), 0);
  // Compares four characters only, so whatever follows "Firm" in the field does not matter.
  EXPECT_EQ(client.texts[0].substr(0, 4), "Firm");

  ASSERT_EQ(fp.ProgramOperator(3, "Ann Smith", "4321"), 0);
  std::string name;
  ASSERT_EQ(fp.ReadOperator(3, &name), 0);
  EXPECT_EQ(name, "Ann Smith");

  ASSERT_EQ(fp.SetDateTime(5, 3, 26, 14, 7), 0);
  DeviceDateTime when;
  ASSERT_EQ(fp.ReadDateTime(&when), 0);
  EXPECT_EQ(when.day, 5u);
  EXPECT_EQ(when.month, 3u);
  EXPECT_EQ(when.hour, 14u);

  // Two different rates in the first places show that the order survives the round trip.
  const double rates[8] = {20, 9, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(fp.ProgramVatRates(rates), 0);
  double read[8] = {};
  ASSERT_EQ(fp.ReadVatRates(read), 0);
  EXPECT_EQ(read[0], 20);
  EXPECT_EQ(read[1], 9);

  uint16_t syncId = 0;
  // The counts start at -1 so that a readout that fills in nothing fails the checks. The expected
  // values equal the numbers programmed above, item 42 and client 7, although this test programs
  // just one of each.
  int32_t items = -1, clients = -1;
  ASSERT_EQ(fp.ReadDeviceInformation(&syncId, &items, &clients), 0);
  EXPECT_EQ(items, 42);
  EXPECT_EQ(clients, 7);
}

TEST_P(CommandsOnTheModel, StatusAndIdentityReadouts) {
  // The plain status takes the buffer size as an argument, while the extended status is given a
  // buffer of four bytes.
  uint8_t status[8] = {};
  ASSERT_EQ(fp.ReadStatus(status, sizeof status), 0);
  uint8_t s[4] = {};
  ASSERT_EQ(fp.ReadExtendedStatus(s), 0);
  std::string text;
  ASSERT_EQ(fp.ReadIdentification(&text), 0);
  EXPECT_FALSE(text.empty());
  ASSERT_EQ(fp.ReadPrinterNumber(&text), 0);
  EXPECT_FALSE(text.empty());
  ASSERT_EQ(fp.ReadDeviceInformation(&text), 0);
  uint32_t free = 0;
  ASSERT_EQ(fp.ReadFreeFiscalMemory(&free), 0);
  EXPECT_GT(free, 0u);
  LastReport last;
  ASSERT_EQ(fp.ReadLastReport(&last), 0);
  DeviceCounters counters;
  ASSERT_EQ(fp.ReadCounters(&counters), 0);
  PaymentNames names;
  ASSERT_EQ(fp.ReadPaymentNames(&names), 0);
  EXPECT_EQ(names.names[0], "Cash");
}

TEST_P(CommandsOnTheModel, ReportsAndService) {
  EXPECT_EQ(fp.DailyReport(false), 0);
  EXPECT_EQ(fp.PrintDiagnostics(), 0);
  EXPECT_EQ(fp.ReportByBlocks(1, 1), 0) << "or the device's refusal";
}

TEST_P(CommandsOnTheModel, LogoIsLoaded) {
  // The parameter is part of the name, so the runs for the two generations do not share a file.
  const std::string path = ::testing::TempDir() + "model_logo_" + std::to_string(GetParam()) + ".bmp";
  std::string bitmap(400, '\x11');
  bitmap[0] = 'B';
  bitmap[1] = 'M';
  // The size is stored low byte first, as bitmap files have it: 400 is 0x0190, so 0x90 comes here
  // and 0x01 next. The two zero bytes after them are the upper half of the 32-bit size.
  bitmap[2] = static_cast<char>(400 & 0xFF);
  bitmap[3] = static_cast<char>(400 >> 8);
  bitmap[4] = bitmap[5] = 0;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadLogo opens it.
  std::ofstream(path, std::ios::binary) << bitmap;
  EXPECT_EQ(fp.LoadLogo(path, 4), 0);
  // The model must have received the full 400 bytes under logo number 4, the one passed to
  // LoadLogo.
  EXPECT_EQ(model.State().logoSizes[4], 400u);
  std::remove(path.c_str());
  uint8_t status[4];
  EXPECT_EQ(fp.ReadStatus(status, sizeof status), 0) << "the line is usable after the raw message";
}

// The values are the two handshake generations.
INSTANTIATE_TEST_SUITE_P(Generation, CommandsOnTheModel, ::testing::Values(1, 2));

// The parameter layouts the model can answer, and the layout they are written back in.
class ParametersOnTheModel : public CommandsOnTheModel {
 protected:
  // The generation is fixed at 1 here, and the parameter sets how many fields the model answers
  // with. The function is static because it runs before the base class is constructed.
  static sim::ModelOptions WithFields(int fields) {
    sim::ModelOptions o = Options(1, nullptr);
    o.parameterFields = fields;
    return o;
  }
  ParametersOnTheModel() : CommandsOnTheModel(WithFields(GetParam())) {}
};

TEST_P(ParametersOnTheModel, ReadTheLayout) {
  DeviceParameters p;
  ASSERT_EQ(fp.ReadParameters(&p), 0);
  EXPECT_EQ(p.posNumber, 1);
  EXPECT_EQ(p.param1, 1u);
  // The two flags build on each other: 5, 6 and 7 fields set neither, 8 sets the first and 10 sets
  // both.
  EXPECT_EQ((p.extra & kParametersEightFields) != 0, GetParam() >= 8);
  EXPECT_EQ((p.extra & kParametersTenFields) != 0, GetParam() == 10);
  CommandData data;
  ASSERT_EQ(BuildProgramParameters(p, &data), 0);
  const int fields = GetParam() < 7 ? 7 : GetParam();  // the shorter layouts are written with seven
  // Four bytes for the first field and two for each further one: seven fields give 4 + 2 * 6 = 16
  // bytes, eight give 18 and ten give 22.
  EXPECT_EQ(data.length(), 4u + 2u * static_cast<size_t>(fields - 1));
  p.posNumber = 12;
  // Writes back the record just read with one value changed. Its extra flags choose the layout, so
  // they must be kept; the second readout confirms that they come back the same.
  ASSERT_EQ(fp.ProgramParameters(p), 0);
  DeviceParameters again;
  ASSERT_EQ(fp.ReadParameters(&again), 0);
  EXPECT_EQ(again.posNumber, 12);
  EXPECT_EQ(again.extra, p.extra);
}

INSTANTIATE_TEST_SUITE_P(Fields, ParametersOnTheModel, ::testing::Values(5, 6, 7, 8, 10));

class PaymentNamesOnTheModel : public CommandsOnTheModel {
 protected:
  // Here the parameter is the number of payment names, again with generation 1.
  static sim::ModelOptions WithNames(int count) {
    sim::ModelOptions o = Options(1, nullptr);
    o.paymentNameCount = count;
    return o;
  }
  PaymentNamesOnTheModel() : CommandsOnTheModel(WithNames(GetParam())) {}
};

TEST_P(PaymentNamesOnTheModel, FiveOrSeven) {
  PaymentNames names;
  ASSERT_EQ(fp.ReadPaymentNames(&names), 0);
  EXPECT_EQ(names.names[4], "Credit");
  // With five names the place at index 6 stays empty. The number field works the other way round:
  // it is set with five names and stays -1 with seven.
  EXPECT_EQ(names.names[6].empty(), GetParam() == 5);
  EXPECT_EQ(names.number != -1, GetParam() == 5);
}

INSTANTIATE_TEST_SUITE_P(Count, PaymentNamesOnTheModel, ::testing::Values(5, 7));

class CountryLayoutOnTheModel : public CommandsOnTheModel {
 protected:
  static sim::ModelOptions Country() {
    sim::ModelOptions o = Options(1, nullptr);
    o.countryLayout = true;
    return o;
  }
  // The parameter has no effect on these options, but the inherited fixture still needs one.
  CountryLayoutOnTheModel() : CommandsOnTheModel(Country()) {}
};

TEST_P(CountryLayoutOnTheModel, ReceiptTotalsAndRates) {
  // Tells the host to expect the layout the model was set to. This has to come before the first
  // readout, or the two sides would disagree about the fields.
  fp.SetCountryLayout(true);
  ASSERT_EQ(fp.OpenFiscalReceipt(Sale()), 0);
  ASSERT_EQ(fp.SellItem("Milk", 2, false, 2.4, 1, 0), 0);
  ReceiptRecord receipt;
  ASSERT_EQ(fp.ReadCurrentReceipt(&receipt), 0);
  EXPECT_DOUBLE_EQ(receipt.groupAmounts[2], 2.4);
  double rates[8] = {};
  // For the rates and the daily totals the test checks only that the readout is accepted in this
  // layout, not the values.
  ASSERT_EQ(fp.ReadVatRates(rates), 0);
  double totals[8] = {};
  ASSERT_EQ(fp.ReadDailyTotals(totals), 0);
}

// A single value runs the test once.
INSTANTIATE_TEST_SUITE_P(Country, CountryLayoutOnTheModel, ::testing::Values(1));

}  // namespace
}  // namespace fptr
