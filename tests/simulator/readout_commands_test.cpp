// Readouts answered in the layouts the host parses (checked with the host's own formats).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "model_harness.h"

namespace fptr::sim::testing {
namespace {

// Asks the model for its readouts and takes the answers apart by fixed offsets or with sscanf,
// where the number of converted fields is itself a check on the layout. Each test builds its own
// harness, with ModelOptions where the layout depends on the configured device. Where a readout
// depends on state, the test first sets that state directly or produces it with receipt commands,
// and then asks.
TEST(Readouts, ExtendedStatusTellsWhetherTheDeviceSendsStatusBlocks) {
  for (bool autoStatus : {false, true}) {
    ModelOptions options;
    options.autoStatus = autoStatus;
    ModelHarness h(options);
    h.model.SetCoverOpen(true);
    h.Advance(0);
    const std::string s = h.Data(0x66);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_GE(static_cast<uint8_t>(s[1]), 0x80);          // S0 bit 7: a valid answer
    EXPECT_EQ(static_cast<uint8_t>(s[1]) & 0x20, 0x20);   // cover open
    EXPECT_EQ((static_cast<uint8_t>(s[2]) & 0x80) != 0, autoStatus);
  }
}

// Follows one model through changing conditions, so the order counts: paper is put back before the
// receipt is opened, and the open receipt is what sets the day and receipt bits.
TEST(Readouts, StatusBytesFollowPaperDayAndReceipt) {
  ModelHarness h;
  h.model.SetPaperOut(true);
  std::string s = h.Data(0x20);
  EXPECT_EQ(s[1] & 0x01, 0x01);
  h.model.SetPaperOut(false);
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  s = h.Data(0x20);
  EXPECT_EQ(s[1] & 0x08, 0x08);  // the fiscal day is open
  // The mask takes the two receipt bits together, so the value 2 also says that no non-fiscal
  // receipt is open, which would set bit 0.
  EXPECT_EQ(s[2] & 0x03, 0x02);  // a fiscal receipt is open
  for (char c : s) EXPECT_NE(c, '\n');
}

// The parameter is the number of payment names the device is configured with.
class PaymentNames : public ::testing::TestWithParam<int> {};

TEST_P(PaymentNames, AtTheirFixedPositions) {
  ModelOptions options;
  options.paymentNameCount = GetParam();
  ModelHarness h(options);
  const std::string a = h.Data(0x64);
  const char* expected[] = {"Cash", "Card", "Cheque", "Voucher", "Credit", "Coupon", "Transfer"};
  // Every name takes 10 characters and a separator, so name i starts at i * 11; "Voucher", with i
  // = 3, starts at 33. Padding is trimmed before the comparison.
  for (int i = 0; i < GetParam(); ++i) EXPECT_EQ(TrimRight(a.substr(static_cast<size_t>(i) * 11, 10)), expected[i]);
  // The length tells the two layouts apart: above 74 characters there are seven names. With five
  // names the space from 5 * 11 = 55 holds a rate instead.
  if (GetParam() == 7) {
    EXPECT_GT(a.size(), 74u);
  } else {
    ASSERT_GT(a.size(), 55u);
    ASSERT_LE(a.size(), 74u);
    double rate = 0;
    EXPECT_EQ(std::sscanf(a.c_str() + 55, "%le", &rate), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, PaymentNames, ::testing::Values(5, 7));

// The parameter is the number of fields in the answer, counting the leading device number.
class Parameters : public ::testing::TestWithParam<int> {};

TEST_P(Parameters, LayoutWithTheConfiguredFieldCount) {
  ModelOptions options;
  options.parameterFields = GetParam();
  ModelHarness h(options);
  const std::string a = h.Data(0x65);
  unsigned short number = 0;
  unsigned v[9] = {};
  // The format has room for ten fields, the number and nine single digits. sscanf stops where the
  // answer ends, so its return value is the number of fields sent.
  const int n = std::sscanf(a.c_str(), "%04hu;%1u;%1u;%1u;%1u;%1u;%1u;%1u;%1u;%1u", &number, &v[0], &v[1], &v[2],
                            &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
  EXPECT_EQ(n, GetParam()) << a;
  EXPECT_EQ(number, 1);
}

INSTANTIATE_TEST_SUITE_P(Fields, Parameters, ::testing::Values(5, 6, 7, 8, 10));

TEST(Readouts, DeviceInformationCarriesTheItemCounterAndCounts) {
  ModelHarness h;
  // One item and one client are entered at high numbers. The readout is expected to give 250 and
  // 12, the numbers themselves, and not one entry for each.
  h.model.EditState([](DeviceState& s) {
    s.itemChangeCounter = 17;
    s.items[250].name = "Milk";
    s.clients[12].texts[0] = "Client";
  });
  const std::string a = h.Data(0x61);
  ASSERT_GT(a.size(), 39u);
  EXPECT_EQ(a[26], ';');
  unsigned short counter = 0;
  int items = 0, clients = 0;
  // Offset 27 lies just behind the semicolon checked above; the widths 5, 5 and 4 keep the fields
  // from running together.
  ASSERT_EQ(std::sscanf(a.c_str() + 27, "%5hu;%5d;%4d", &counter, &items, &clients), 3);
  EXPECT_EQ(counter, 17);
  EXPECT_EQ(items, 250);
  EXPECT_EQ(clients, 12);
}

TEST(Readouts, ClockReceiptNumberLastReportAndFreeMemory) {
  ModelHarness h;
  unsigned d = 0, m = 0, y = 0, hh = 0, mm = 0, a = 0, b = 0;
  ASSERT_EQ(std::sscanf(h.Data(0x68).c_str(), "%u-%u-%u %u:%u", &d, &m, &y, &hh, &mm), 5);
  EXPECT_EQ(y, 2026u);
  EXPECT_EQ(m, 1u);
  EXPECT_EQ(d, 15u);
  EXPECT_EQ(hh, 9u);
  // The receipt number is read with the first receipt open and already shows 1.
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(std::sscanf(h.Data(0x71).c_str(), "%u;%u;", &a, &b), 2);
  EXPECT_EQ(a, 1u);
  ASSERT_EQ(std::sscanf(h.Data(0x73).c_str(), "%u-%u-%u;%u;%u", &d, &m, &y, &a, &b), 5);
  // No report has been made on this new model, so the last report's number is 0.
  EXPECT_EQ(a, 0u);
  ASSERT_EQ(std::sscanf(h.Data(0x74).c_str(), "%u;", &a), 1);
  EXPECT_EQ(a, 1800u);
}

TEST(Readouts, OperatorIdentificationAndPrinterNumber) {
  ModelHarness h;
  EXPECT_EQ(h.Data(0x6A, "3"), "3;Operator 3");
  EXPECT_EQ(h.Result(0x6A, "0"), 0x04);
  EXPECT_FALSE(h.Data(0x21).empty());
  const std::string number = h.Data(0x60);
  const size_t semicolon = number.find(';');
  // Stops here if there is no separator, since the substr() below needs its position.
  ASSERT_NE(semicolon, std::string::npos);
  EXPECT_LE(semicolon, 12u);
  EXPECT_EQ(number.substr(semicolon + 1), "VF00000001");
}

TEST(Readouts, VatRatesInBothLayouts) {
  ModelHarness h;
  double r[8] = {};
  // "%%" matches a literal percent sign. The eighth rate has none behind it in the format, so the
  // count of 8 does not cover the last sign.
  ASSERT_EQ(std::sscanf(h.Data(0x62).c_str(), "%le%%;%le%%;%le%%;%le%%;%le%%;%le%%;%le%%;%le", &r[0], &r[1], &r[2],
                        &r[3], &r[4], &r[5], &r[6], &r[7]),
            8);
  EXPECT_DOUBLE_EQ(r[2], 9.0);
  ModelOptions options;
  options.countryLayout = true;
  ModelHarness ro(options);
  const std::string a = ro.Data(0x62);
  ASSERT_EQ(std::sscanf(a.c_str(), "%le%%;%le%%;%le%%;%le", &r[0], &r[1], &r[2], &r[3]), 4);
  // sscanf would also accept an answer with more than four rates; exactly three semicolons rule
  // that out.
  EXPECT_EQ(std::count(a.begin(), a.end(), ';'), 3);
}

TEST(Readouts, CountersAndDailyTotalsAfterASale) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(h.Result(0x31, std::string(36, 'x') + ";1;0000010.00*000001.000,-10.00%"), 0);
  // A quotation mark in place of the amount pays exactly what is due, here 9.00.
  ASSERT_EQ(h.Result(0x35, "0;0;\";0"), 0);
  ASSERT_EQ(h.Result(0x38), 0);
  const std::string c = h.Data(0x6E, "1");
  unsigned v1 = 0, v2 = 0, v4 = 0, v6 = 0;
  double v3 = 0, v5 = 0, v7 = 0;
  ASSERT_EQ(std::sscanf(c.c_str() + 2, "%u;%u;%le;%u;%le;%u;%le", &v1, &v2, &v3, &v4, &v5, &v6, &v7), 7) << c;
  EXPECT_EQ(v1, 1u);
  EXPECT_EQ(v2, 1u);
  EXPECT_DOUBLE_EQ(v3, 1.0);
  double t[8] = {};
  ASSERT_EQ(std::sscanf(h.Data(0x6D).c_str(), "%le;%le;%le;%le;%le;%le;%le;%le", &t[0], &t[1], &t[2], &t[3], &t[4],
                        &t[5], &t[6], &t[7]),
            8);
  // Group 1 holds the discounted amount, 10.00 - 10% = 9.00.
  EXPECT_DOUBLE_EQ(t[1], 9.0);
}

}  // namespace
}  // namespace fptr::sim::testing
