// Device data queries against the virtual fiscal printer: every GetData item, every
// GetTotalizer kind and every GetVatEntry scaling as a row of a table, with the readout each
// sends and the way its failure is reported; the VAT-rate cache and the answer layouts of
// the "RO" / "MD" country versions.
#include <functional>

#include "fiscal/device_query_fixture.h"
#include "fiscal/receipt_state.h"

namespace fptr::testing {
namespace {

// One row: how the device stands (or answers), what the call gives, what it sent.
struct QueryCase {
  // Becomes the test name through the lambda at the end of each table, so it must be unique within
  // its table and made of letters and digits; gtest rejects other characters.
  const char* name;
  // Runs before the query under test. It must hold a callable, because Prepare calls it unchecked
  // and an empty std::function throws; rows with nothing to arrange pass NoSetup.
  std::function<void(sim::DeviceModel&, CommandOverride&, COPOSFiscalPrinter&)> setup;
  int32_t item;     // GetData item, GetTotalizer kind or GetVatEntry OptArgs
  int32_t argument; // GetData OptArgs, GetTotalizer / GetVatEntry VatID
  int32_t rc;
  // In GetData and GetTotalizer rows this is compared only when rc is OPOS_E_EXTENDED (114); the 0
  // in other rows is not checked.
  int32_t ext;
  std::u16string text;  // the result text (GetData, GetTotalizer); "" when none is written
  // An empty string asserts that the query was answered or refused without any readout.
  std::string sent;     // command codes that reached the device or the override
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of QueryCase.
// Failure messages then show the row's name instead of a dump of its bytes.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

auto NoSetup = [](sim::DeviceModel&, CommandOverride&, COPOSFiscalPrinter&) {};

// A refusal of the device in answer to a readout: printer state 4 (receipt open), command
// result 2, which maps to 114 / 207.
constexpr uint8_t kRefusal = 0x42;

// Only the given command is overridden; other commands still go to the device model. The command
// is captured by value because the row keeps the lambda long after this call has returned.
auto Refuse(uint8_t command) {
  return [command](sim::DeviceModel&, CommandOverride& line, COPOSFiscalPrinter&) {
    line.AnswerShort(command, kRefusal);
  };
}

// Puts a chosen data answer on the line in place of the model's own, for layouts the model's state
// would not give, such as four totals instead of eight or a text with no date in it.
auto Answer(uint8_t command, std::string data) {
  return [command, data](sim::DeviceModel&, CommandOverride& line, COPOSFiscalPrinter&) {
    line.AnswerData(command, data);
  };
}

// Arranges a row through the model's state, so the model itself forms the answer and the readout
// is exercised from end to end.
auto Edit(std::function<void(sim::DeviceState&)> edit) {
  return [edit](sim::DeviceModel& model, CommandOverride&, COPOSFiscalPrinter&) { model.EditState(edit); };
}

// Replaces the whole document, so payments or totals of an earlier one are gone; a row that needs
// payments adds them afterwards. Each entry of groups also counts as one line, zeros included:
// {1000, 250} gives group totals of 10.00 and 2.50 and two lines. The index is not checked, so
// groups must not be longer than the document's own list.
void OpenReceipt(sim::DeviceState& s, std::vector<sim::Cents> groups) {
  s.document = sim::Document();
  s.document.kind = sim::DocumentKind::kFiscal;
  s.document.number = s.receiptNumber + 1;
  for (size_t g = 0; g < groups.size(); ++g) s.document.groups[g] = groups[g];
  s.document.lines = static_cast<uint32_t>(groups.size());
}

// Shared by the three query tables. The aliases below give each table its own suite name while the
// fixture class stays the same, so a row is read through the same GetParam everywhere.
class QueryTest : public FiscalDeviceTest, public ::testing::WithParamInterface<QueryCase> {
 protected:
  // Setup comes first and Mark second, so that frames caused by the setup, for instance by a
  // property change, are not counted among those the query sent.
  void Prepare() {
    GetParam().setup(*model, *line, *so);
    Mark();
  }
  // Codes of the frames the device model received and those the override answered.
  std::string Codes() {
    // Frames of the model come first and overridden ones after them, whatever their real order.
    // That is enough here because no row expects more than one code; a row with codes from both
    // sources could not check their order.
    std::string codes = SentCodes();
    for (uint8_t c : line->Taken()) codes.push_back(static_cast<char>(c));
    return codes;
  }
  // The code handed back through the out parameter and the one kept as the ResultCode property
  // must agree, so both are compared with the same expected value.
  void CheckOutcome(int32_t rc) {
    const QueryCase& c = GetParam();
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(ResultCode(), c.rc);
    if (c.rc == OPOS_E_EXTENDED) {
      EXPECT_EQ(ResultCodeExtended(), c.ext);
    }
    EXPECT_EQ(Codes(), c.sent);
  }
};

// ---- GetData -------------------------------------------------------------------------------

using GetDataTest = QueryTest;

TEST_P(GetDataTest, ItemFromItsReadout) {
  Prepare();
  const QueryCase& c = GetParam();
  int32_t optArgs = c.argument;
  // A marker no readout produces: a failing query must leave the caller's string as it was, and
  // the last check of the test looks for this text in that case.
  std::u16string data = u"unchanged";
  // No row expects -1, so a method that returns without writing its result code fails the test.
  int32_t rc = -1;
  so->GetData(c.item, &optArgs, &data, &rc);
  CheckOutcome(rc);
  EXPECT_EQ(data, c.rc == OPOS_SUCCESS ? c.text : u"unchanged");
}

// Amounts are sums in cents printed to width 8, counts are printed to width 5: {1000, 250, 5, 0,
// 0, 0, 0, 100} is 1355 cents and gives "   13.55". A refused readout is reported in three ways,
// depending on the item: the totals and the receipt number map it to 114 / 207, the amount due, Z
// report, printer id and firmware give 106, and the void count succeeds with zero. Tender numbers
// are one above the payment name's index, and tender 2 is refused.
INSTANTIATE_TEST_SUITE_P(
    Items, GetDataTest,
    ::testing::Values(
        QueryCase{"CurrentTotalSumsTheVatGroups", Edit([](sim::DeviceState& s) { OpenReceipt(s, {1000, 250}); }), 1,
                  0, 0, 0, u"   12.50", "r"},
        QueryCase{"CurrentTotalWithNoReceiptOpen", NoSetup, 1, 0, 0, 0, u"    0.00", "r"},
        QueryCase{"CurrentTotalFailureIsMapped", Refuse('r'), 1, 0, 114, 207, u"", "r"},
        QueryCase{"DailyTotalSumsTheEightValues",
                  Edit([](sim::DeviceState& s) { s.day.sales = {1000, 250, 5, 0, 0, 0, 0, 100}; }), 2, 0, 0, 0,
                  u"   13.55", "m"},
        QueryCase{"DailyTotalOfAShortAnswerCountsMissingValuesAsZero", Answer('m', "10.00;2.50;0.00;1.00"), 2, 0, 0,
                  0, u"   13.50", "m"},
        QueryCase{"DailyTotalFailureIsMapped", Refuse('m'), 2, 0, 114, 207, u"", "m"},
        QueryCase{"ReceiptNumber", Edit([](sim::DeviceState& s) { s.receiptNumber = 42; }), 3, 0, 0, 0, u"   42",
                  "q"},
        QueryCase{"ReceiptNumberFailureIsMapped", Refuse('q'), 3, 0, 114, 207, u"", "q"},
        QueryCase{"LastItemBeforeReceiptNumberIsUnknown", NoSetup, 4, 0, 109, 0, u"", ""},
        QueryCase{"NotPaidIsTheAmountDue",
                  Edit([](sim::DeviceState& s) {
                    // The receipt comes to 1000 + 250 = 1250 cents. With the payment of 500 added
                    // below, 750 cents remain due, hence "    7.50". OpenReceipt has to run first,
                    // since it would wipe the payment.
                    OpenReceipt(s, {1000, 250});
                    s.document.paymentStarted = true;
                    s.document.payments = {{0, 500}};
                  }),
                  5, 0, 0, 0, u"    7.50", "3"},
        QueryCase{"NotPaidFailureIs106", Refuse('3'), 5, 0, 106, 0, u"", "3"},
        QueryCase{"MidVoidCount", Edit([](sim::DeviceState& s) { s.day.voidCount = 3; }), 6, 0, 0, 0, u"    3", "n"},
        QueryCase{"MidVoidFailureGivesZero", Refuse('n'), 6, 0, 0, 0, u"    0", "n"},
        QueryCase{"ZReportNumber", Edit([](sim::DeviceState& s) { s.zNumber = 17; }), 7, 0, 0, 0, u"   17", "s"},
        QueryCase{"ZReportFailureIs106", Refuse('s'), 7, 0, 106, 0, u"", "s"},
        QueryCase{"GrandTotalIsNotKeptAndNothingIsAsked", NoSetup, 8, 0, 109, 0, u"", ""},
        QueryCase{"PrinterId", NoSetup, 9, 0, 0, 0, u"VF00000001", "`"},
        QueryCase{"PrinterIdCutTo12Characters", Answer(0x60, "VF;ABCDEFGHIJKLMNOP"), 9, 0, 0, 0, u"ABCDEFGHIJKL",
                  "`"},
        QueryCase{"PrinterIdFailureIs106", Refuse(0x60), 9, 0, 106, 0, u"", "`"},
        QueryCase{"Firmware", NoSetup, 10, 0, 0, 0, u"VFP-1 Virtual Fiscal Printer,1.00,01-12-2026", "!"},
        QueryCase{"FirmwareFailureIs106", Refuse('!'), 10, 0, 106, 0, u"", "!"},
        QueryCase{"ItemElevenIsUnknown", NoSetup, 11, 0, 109, 0, u"", ""},
        QueryCase{"ResetBlockCount", Edit([](sim::DeviceState& s) { s.resets = 2; }), 16, 0, 0, 0, u"    2", "s"},
        QueryCase{"ResetBlockFailureIs106", Answer('s', "no date"), 16, 0, 106, 0, u"", "s"},
        QueryCase{"TenderOneIsPaymentNameZero", NoSetup, 26, 1, 0, 0, u"Cash", ""},
        QueryCase{"TenderFourIsPaymentNameThree", NoSetup, 26, 4, 0, 0, u"Voucher", ""},
        QueryCase{"TenderFiveIsPaymentNameFour", NoSetup, 26, 5, 0, 0, u"Credit", ""},
        QueryCase{"TenderTwoIsUnknown", NoSetup, 26, 2, 109, 0, u"", ""},
        QueryCase{"DescriptionLength",
                  [](sim::DeviceModel&, CommandOverride&, COPOSFiscalPrinter& so) {
                    // The answer comes from this property alone, which is why the row expects no
                    // command.
                    so.SetPropertyNumber(PIDXFptr_DescriptionLength, 42);
                  },
                  28, 0, 0, 0, u"   42", ""},
        QueryCase{"UnknownItem", NoSetup, 99, 0, 109, 0, u"", ""}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// ---- GetTotalizer ----------------------------------------------------------------------------

using GetTotalizerTest = QueryTest;

// Mind the argument order: the row's argument (VatID) is passed first and its item (the totalizer
// kind) second, the reverse of GetData.
TEST_P(GetTotalizerTest, KindFromItsReadout) {
  Prepare();
  const QueryCase& c = GetParam();
  std::u16string data = u"unchanged";
  int32_t rc = -1;
  so->GetTotalizer(c.argument, c.item, &data, &rc);
  CheckOutcome(rc);
  EXPECT_EQ(data, c.rc == OPOS_SUCCESS ? c.text : u"unchanged");
}

// Narrows Edit to the day's registers. The inner lambda copies edit, because it is called later,
// when the row runs.
auto Day(std::function<void(sim::DayRegisters&)> edit) {
  return Edit([edit](sim::DeviceState& s) { edit(s.day); });
}

// Sets whichever type it is given, not just the day's. The rows pass 1 and 3, and both are refused
// with 106 before anything is sent.
auto DayTotalizerType(int32_t type) {
  return [type](sim::DeviceModel&, CommandOverride&, COPOSFiscalPrinter& so) {
    so.SetPropertyNumber(PIDXFptr_TotalizerType, type);
  };
}

// Kinds 1 and 17 are taken from the 'm' readout, kinds 3, 6 and 14 from 'n'. The VatID of kind 17
// counts from zero: 0 is the first group, 7 the eighth, while 8 and -1 are refused without a
// readout. GetVatEntry counts its groups from one. A refused 'n' is mapped to 114 / 207 here,
// although the void count of GetData turns the same refusal into zero.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GetTotalizerTest,
    ::testing::Values(
        QueryCase{"GrossIsTheDailyTotal", Day([](sim::DayRegisters& d) { d.sales = {1000, 250}; }), 1, 0, 0, 0,
                  u"   12.50", "m"},
        QueryCase{"GrossFailureIsMapped", Refuse('m'), 1, 0, 114, 207, u"", "m"},
        QueryCase{"Discount", Day([](sim::DayRegisters& d) { d.discounts = 150; }), 3, 0, 0, 0, u"    1.50", "n"},
        QueryCase{"ItemVoid", Day([](sim::DayRegisters& d) { d.voids = 275; }), 6, 0, 0, 0, u"    2.75", "n"},
        QueryCase{"Surcharge", Day([](sim::DayRegisters& d) { d.surcharges = 1234567; }), 14, 0, 0, 0,
                  u"12345.67", "n"},
        QueryCase{"CountersFailureIsMapped", Refuse('n'), 3, 0, 114, 207, u"", "n"},
        QueryCase{"VatCategoryOfTheFirstGroup", Day([](sim::DayRegisters& d) { d.sales = {1000, 250}; }), 17, 0, 0,
                  0, u"   10.00", "m"},
        QueryCase{"VatCategoryOfTheEighthGroup", Day([](sim::DayRegisters& d) { d.sales[7] = 99; }), 17, 7, 0, 0,
                  u"    0.99", "m"},
        QueryCase{"VatCategoryOutsideTheEightGroupsRefused", NoSetup, 17, 8, 106, 0, u"", ""},
        QueryCase{"NegativeVatCategoryRefused", NoSetup, 17, -1, 106, 0, u"", ""},
        QueryCase{"VatCategoryFailureIsMapped", Refuse('m'), 17, 2, 114, 207, u"", "m"},
        QueryCase{"UnknownKind", NoSetup, 2, 0, 106, 0, u"", ""},
        QueryCase{"GrandTotalizerTypeRefused", DayTotalizerType(1), 3, 0, 106, 0, u"", ""},
        QueryCase{"ReceiptTotalizerTypeRefused", DayTotalizerType(3), 1, 0, 106, 0, u"", ""},
        QueryCase{"DisabledDeviceRefused",
                  [](sim::DeviceModel&, CommandOverride&, COPOSFiscalPrinter& so) {
                    so.SetPropertyNumber(PIDX_DeviceEnabled, 0);
                  },
                  3, 0, 106, 0, u"", ""}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// Comparing the two answers alone would also pass if both were wrong in the same way, so the text
// is checked as well: 123456 + 1 + 7 = 123464 cents, printed as " 1234.64".
TEST_F(FiscalDeviceTest, GrossTotalizerAnswersExactlyAsGetDataOfTheDailyTotal) {
  model->EditState([](sim::DeviceState& s) { s.day.sales = {123456, 1, 0, 0, 0, 0, 0, 7}; });
  std::u16string viaData, viaTotalizer;
  int32_t optArgs = 0, rcData = -1, rcTotalizer = -1;
  so->GetData(2, &optArgs, &viaData, &rcData);
  so->GetTotalizer(0, 1, &viaTotalizer, &rcTotalizer);
  EXPECT_EQ(rcTotalizer, rcData);
  EXPECT_EQ(viaTotalizer, viaData);
  EXPECT_EQ(viaTotalizer, u" 1234.64");
}

// The release is asserted, since the refusal below proves nothing while the device is still
// claimed. Mark follows it so that only frames of the query itself could show up in Sent.
TEST_F(FiscalDeviceTest, TotalizersNeedAClaimedDevice) {
  ASSERT_EQ(Release(), OPOS_SUCCESS);
  Mark();
  std::u16string data;
  EXPECT_EQ(Call([&](int32_t* rc) { return so->GetTotalizer(0, 3, &data, rc); }), OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
}

// ---- GetVatEntry ----------------------------------------------------------------------------

using GetVatEntryTest = QueryTest;

// The device's rates (hundredths of a percent): 20, 9.10, off, 0, 5.50, off, off, 12.
auto Rates = Edit([](sim::DeviceState& s) { s.vatRates = {2000, 910, -100, 0, 550, -100, -100, 1200}; });

// GetVatEntry rows carry the expected VatRate in `ext`.
TEST_P(GetVatEntryTest, RateScaledByOptArgs) {
  Prepare();
  const QueryCase& c = GetParam();
  // The rows where no rate was obtained (a refused read, no VAT table) expect this very value
  // back, which shows that the output was left alone.
  int32_t rate = 12345;
  int32_t rc = -1;
  so->GetVatEntry(c.argument, c.item, &rate, &rc);
  EXPECT_EQ(rc, c.rc);
  // Checked on failure too. A group that is off holds -100, that is -1.00 percent, and is still
  // scaled and written along with code 106: -100 with OptArgs 2, -10 with OptArgs 1.
  EXPECT_EQ(rate, c.ext);
  EXPECT_EQ(Codes(), c.sent);
}

// OptArgs 0 to 3 multiply the percentage by 1, 10, 100 and 1000, and 7 behaves like 0. Fractions
// are cut: 9.10 as it is gives 9. Since 9.10 has no exact binary form, the rows expecting 910 and
// 9100 guard against losing the last unit in the multiplication. VatIDs 0 and 9 still send 'b', so
// the range is judged after the rates have been read.
INSTANTIATE_TEST_SUITE_P(
    Scalings, GetVatEntryTest,
    ::testing::Values(QueryCase{"PercentTimesHundred", Rates, 2, 1, 0, 2000, u"", "b"},
                      QueryCase{"PercentAsItIs", Rates, 0, 1, 0, 20, u"", "b"},
                      QueryCase{"PercentTimesTen", Rates, 1, 1, 0, 200, u"", "b"},
                      QueryCase{"PercentTimesThousand", Rates, 3, 1, 0, 20000, u"", "b"},
                      QueryCase{"OtherOptArgsAsItIs", Rates, 7, 1, 0, 20, u"", "b"},
                      QueryCase{"TwoDecimalRateExactlyTimesHundred", Rates, 2, 2, 0, 910, u"", "b"},
                      QueryCase{"TwoDecimalRateExactlyTimesThousand", Rates, 3, 2, 0, 9100, u"", "b"},
                      QueryCase{"FractionTruncatedTowardZero", Rates, 1, 5, 0, 55, u"", "b"},
                      QueryCase{"FractionTruncatedAsItIs", Rates, 0, 2, 0, 9, u"", "b"},
                      QueryCase{"ZeroRateIsARate", Rates, 2, 4, 0, 0, u"", "b"},
                      QueryCase{"GroupEight", Rates, 2, 8, 0, 1200, u"", "b"},
                      QueryCase{"GroupNotInUse", Rates, 2, 3, 106, -100, u"", "b"},
                      QueryCase{"VatIdNine", Rates, 2, 9, 106, -100, u"", "b"},
                      QueryCase{"VatIdZero", Rates, 1, 0, 106, -10, u"", "b"},
                      QueryCase{"ReadFailure", Refuse('b'), 2, 1, 106, 12345, u"", "b"},
                      QueryCase{"NoVatTable",
                                [](sim::DeviceModel&, CommandOverride&, COPOSFiscalPrinter& so) {
                                  // Without the capability the query is refused before the
                                  // readout, so neither a command nor a rate is expected.
                                  so.SetPropertyNumber(PIDXFptr_CapHasVatTable, 0);
                                },
                                2, 1, 106, 12345, u"", ""}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

TEST_F(FiscalDeviceTest, VatRatesAreReadOnceAndCountedInNumVatRates) {
  model->EditState([](sim::DeviceState& s) { s.vatRates = {2000, 910, -100, 0, 550, -100, -100, 1200}; });
  int32_t rate = 0;
  EXPECT_EQ(Call([&](int32_t* rc) { return so->GetVatEntry(2, 2, &rate, rc); }), OPOS_SUCCESS);
  // Counts the rates in use: 20, 9.10, 0, 5.50 and 12. A zero rate counts, the three groups at
  // -100 do not.
  EXPECT_EQ(Number(PIDXFptr_NumVatRates), 5);
  // Rates changed in the device by other means are not seen.
  model->EditState([](sim::DeviceState& s) { s.vatRates[1] = 1800; });
  EXPECT_EQ(Call([&](int32_t* rc) { return so->GetVatEntry(2, 2, &rate, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(rate, 910);
  EXPECT_EQ(SentCodes(), "b");
}

// A failed read must not mark the cache as loaded, or later queries would be answered from rates
// that never arrived.
TEST_F(FiscalDeviceTest, FailedVatRateReadIsTriedAgainByTheNextQuery) {
  line->AnswerShort('b', kRefusal);
  int32_t rate = 0;
  EXPECT_EQ(Call([&](int32_t* rc) { return so->GetVatEntry(1, 2, &rate, rc); }), OPOS_E_ILLEGAL);
  EXPECT_EQ(so->Receipt().vatRatesLoaded, 0);
  // The override stays in force until it is cleared; from here on the model answers 'b' itself.
  // Its frames are the ones SentCodes lists, so the refused read does not appear in the final
  // check.
  line->Clear('b');
  EXPECT_EQ(Call([&](int32_t* rc) { return so->GetVatEntry(1, 2, &rate, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(rate, 2000);
  EXPECT_EQ(SentCodes(), "b");  // the second read reached the device
}

// ---- country answer layouts -------------------------------------------------------------------

class RoQueryTest : public FiscalDeviceTest {
 protected:
  // Puts both settings in place before the test body runs; the first test finds the layout on
  // without having made a call of its own.
  void Configure() override {
    ConfigString(u"Country", u"RO");
    options.countryLayout = true;
  }
};

// The count of 4 tells the layouts apart: the zeros in groups five to eight would count as rates
// if they were part of the answer, because a zero rate is a rate in use.
TEST_F(RoQueryTest, CountryLayoutIsSetAtOpenSoTheFirstVatReadUsesIt) {
  EXPECT_EQ(so->Device().countryLayout(), 1);
  // Four rates in the "RO" answer; the fourth is read only with the country layout.
  model->EditState([](sim::DeviceState& s) { s.vatRates = {1900, 900, 500, 1100, 0, 0, 0, 0}; });
  int32_t rate = 0;
  EXPECT_EQ(Call([&](int32_t* rc) { return so->GetVatEntry(4, 2, &rate, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(rate, 1100);
  EXPECT_EQ(Number(PIDXFptr_NumVatRates), 4);
}

TEST_F(RoQueryTest, CurrentAndDailyTotalsReadWithTheCountryLayout) {
  model->EditState([](sim::DeviceState& s) {
    // The 75 cents stand in the sixth group, so the total of 1000 + 250 + 75 = 1325 is reached
    // only if that group is read as well. The daily sales below use five groups and add up to
    // 1500.
    OpenReceipt(s, {1000, 250, 0, 0, 0, 75});
    s.day.sales = {100, 200, 300, 400, 500, 0, 0, 0};
  });
  std::u16string data;
  int32_t optArgs = 0, rc = -1;
  so->GetData(1, &optArgs, &data, &rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(data, u"   13.25");
  so->GetData(2, &optArgs, &data, &rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(data, u"   15.00");
}

TEST_F(RoQueryTest, GetDataSetsTheCountryLayoutAgainOnEveryCall) {
  // Turns the layout off behind the service object's back; the query has to restore it from the
  // configured country before it judges the item.
  so->Device().SetCountryLayout(false);
  std::u16string data;
  int32_t optArgs = 0, rc = -1;
  so->GetData(99, &optArgs, &data, &rc);  // even an item that is refused
  EXPECT_EQ(rc, OPOS_E_NOEXIST);
  EXPECT_EQ(so->Device().countryLayout(), 1);
}

TEST_F(FiscalDeviceTest, OtherCountriesUseTheOrdinaryLayout) {
  EXPECT_EQ(so->Device().countryLayout(), 0);
  // The opposite case: a layout forced on must be taken back. Item 28 is answered without a
  // readout, so the reset does not depend on a command being sent.
  so->Device().SetCountryLayout(true);
  std::u16string data;
  int32_t optArgs = 0, rc = -1;
  so->GetData(28, &optArgs, &data, &rc);
  EXPECT_EQ(so->Device().countryLayout(), 0);
}

}  // namespace
}  // namespace fptr::testing
