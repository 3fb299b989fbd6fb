// Programming commands with hand-built data, read back through the readouts.
#include <gtest/gtest.h>

#include <cstdio>

#include "model_harness.h"

namespace fptr::sim::testing {
namespace {

// Sends programming commands to the model and checks what they leave behind in the readouts, the
// state and the printed text. Item() builds the 41-character record for command 0x4B: it cuts or
// pads the name to 20 characters so that the fields behind it stay in place, and sets bit 7 of the
// subgroup byte. Each test starts with a fresh ModelHarness, and its commands build on one
// another: an item has to be programmed before it can be sold, and a sale then limits what may
// still be programmed.
std::string Item(unsigned number, const std::string& name, const std::string& price, char tax, int subgroup,
                 const std::string& tail = "") {
  char head[8];
  std::snprintf(head, sizeof head, "%05u", number);
  std::string n = name.substr(0, 20);
  n.resize(20, ' ');
  return std::string(head) + ";" + n + ";" + price + ";" + tax + ";" + static_cast<char>(0x80 | subgroup) + tail;
}

TEST(ProgramItems, RecordReadsBackAtTheFixedPositions) {
  ModelHarness h;
  // 32 characters; the host's layout reads the continuation with "%12s", so it matches as a
  // field only when the continuation has no blanks.
  const std::string longName = "Chocolate biscuits 250gramsPacks";
  // The name is split 20 + 12: the record's name field takes "Chocolate biscuits 2" and the tail
  // carries "50gramsPacks" behind the unit code 03.
  ASSERT_EQ(h.Result(0x4B, Item(42, longName, "0000003.50", '2', 7, ";03;" + PadRight(longName.substr(20), 12) + ";5")),
            0);
  // With '#' in the tax position the record sets the stock, and with '&' the name field carries a
  // barcode. Both hold the price 1.00, yet the item must still read back 3.50 afterwards.
  ASSERT_EQ(h.Result(0x4B, Item(42, "", "0000001.00", '#', 7, ";03;" + std::string(12, ' ') + ";000012.500")), 0);
  ASSERT_EQ(h.Result(0x4B, Item(42, "5901234123457", "0000001.00", '&', 7)), 0);
  const std::string a = h.Data(0x6B, "00042");
  // Stops the test on a short answer, because substr() throws when its start lies beyond the end
  // of the string.
  ASSERT_GT(a.size(), 154u) << a;
  EXPECT_EQ(a.substr(0, 5), "00042");
  EXPECT_EQ(TrimRight(a.substr(6, 20)), longName.substr(0, 20));
  double price = 0, n1 = 0, n2 = 0, last = 0;
  char tax = 0, subgroup = 0, u1 = 0, u2 = 0;
  unsigned counter = 0, d = 0, m = 0, y = 0, hh = 0, mm = 0;
  char text[13] = {};
  // Starts behind "00042;" and the 20-character name with its semicolon, 6 + 20 + 1 = 27. All
  // fifteen conversions must succeed, so one misplaced separator lowers the count.
  const int fields = std::sscanf(a.c_str() + 27, "%le;%c;%le;%le;%u;%u-%u-%u %u:%u;%c;%c%c;%12s;%le;", &price, &tax,
                                 &n1, &n2, &counter, &d, &m, &y, &hh, &mm, &subgroup, &u1, &u2, text, &last);
  EXPECT_EQ(fields, 15) << a;
  EXPECT_DOUBLE_EQ(price, 3.5);
  EXPECT_EQ(tax, '2');
  EXPECT_EQ(subgroup & 0x7F, 7);
  EXPECT_EQ(std::string() + u1 + u2, "03");
  EXPECT_EQ(y, 2026u);
  EXPECT_EQ(a.substr(93, 12), "50gramsPacks");
  double stock = 0;
  ASSERT_EQ(std::sscanf(a.c_str() + 106, "%le", &stock), 1);
  EXPECT_DOUBLE_EQ(stock, 12.5);
  EXPECT_EQ(a[142], '5');
  EXPECT_EQ(a.substr(144, 12), "590123412345");
  EXPECT_EQ(h.model.State().itemChangeCounter, 1);  // only the ordinary record counts a change
}

TEST(ProgramItems, ShortRecordWithoutUnitAndEmptySlot) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x4B, Item(7, "Tea", "0000001.20", '1', 1)), 0);
  EXPECT_EQ(h.model.State().items.at(7).unit, "  ");
  const std::string empty = h.Data(0x6B, "00008");
  // Starts at -1 so that a parsed 0.0 can be told from a value that was not written. An
  // unprogrammed item number is answered with a zero price instead of being refused.
  double price = -1;
  ASSERT_EQ(std::sscanf(empty.c_str() + 27, "%le", &price), 1);
  EXPECT_DOUBLE_EQ(price, 0.0);
  // Four digits do not fit the five-digit form and give 0x04; five digits with the number 0 fit
  // the form but name no item and give 0x01.
  EXPECT_EQ(h.Result(0x6B, "0000"), 0x04);
  EXPECT_EQ(h.Result(0x6B, "00000"), 0x01);
}

TEST(ProgramItems, SoldItemCannotChangeUntilTheZReport) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x4B, Item(3, "Water", "0000000.80", '1', 1)), 0);
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(h.Result(0x32, "+00003*000002.000"), 0);
  // The mask keeps the low four bits, the reason for the refusal, and drops the printer state in
  // the high bits. The next line shows that the open receipt is not the cause, since an unsold
  // item is accepted.
  EXPECT_EQ(h.Result(0x4B, Item(3, "Water", "0000000.90", '1', 1)) & 0x0F, 0x03);
  EXPECT_EQ(h.Result(0x4B, Item(4, "Juice", "0000001.90", '1', 1)), 0);  // programming during a receipt
}

TEST(ProgramItems, ProgrammedSalesVoidsAndPricedSales) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x4B, Item(3, "Water", "0000000.80", '1', 1)), 0);
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  ASSERT_EQ(h.Result(0x32, "+00003*000002.000"), 0);
  ASSERT_EQ(h.Result(0x32, "-00003*000001.000"), 0);
  // Two were sold and one taken back, so one is left and a void of two is refused. The refused
  // command must leave the sums below untouched.
  EXPECT_EQ(h.Result(0x32, "-00003*000002.000"), 0x47);
  ASSERT_EQ(h.Result(0x32, "+00003$0000001.00*000001.000"), 0);
  EXPECT_EQ(h.Result(0x32, "+00099*000001.000"), 0x41);
  const DeviceState s = h.model.State();
  // In hundredths: 2 x 80 - 1 x 80 + 1 x 100 = 180.
  EXPECT_EQ(s.document.groups[1], 180);
  EXPECT_EQ(s.items.at(3).price, 100);         // a priced sale sets the price
  EXPECT_EQ(s.items.at(3).dayQuantity, 2000);  // 2 - 1 + 1
  // The priced sale changed the item's price but not this counter, which still shows the one
  // programming record.
  EXPECT_EQ(s.itemChangeCounter, 1);
  EXPECT_EQ(h.Data(0x20)[1] & 0x10, 0x10);  // item sales not yet committed by a Z report
}

TEST(ProgramItems, EraseNeedsTheEraseRecordAndResetsTheCounter) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x4B, Item(3, "Water", "0000000.80", '1', 1)), 0);
  // The '$' record erases only if its name field holds the exact erase text, so a stray record
  // cannot empty the item table.
  EXPECT_EQ(h.Result(0x4B, Item(0, "SOMETHING ELSE", "0000000.00", '$', 0)), 0x01);
  ASSERT_EQ(h.Result(0x4B, Item(0, "ERASE ALL ITEMS", "0000000.00", '$', 0)), 0);
  EXPECT_TRUE(h.model.State().items.empty());
  EXPECT_EQ(h.model.State().itemChangeCounter, 0);
}

TEST(ProgramSettings, ClockLinesOperatorsParametersClients) {
  ModelHarness h;
  ASSERT_EQ(h.Result(0x48, "05-03-24 14:07:00"), 0);
  unsigned d = 0, m = 0, y = 0, hh = 0, mm = 0;
  ASSERT_EQ(std::sscanf(h.Data(0x68).c_str(), "%u-%u-%u %u:%u", &d, &m, &y, &hh, &mm), 5);
  // Packs the date into one number, 5 * 10000 + 3 * 100 + 24 = 50324. The y % 100 lets the readout
  // give the year with two or four digits.
  EXPECT_EQ(d * 10000 + m * 100 + y % 100, 50324u);
  EXPECT_EQ(hh * 100 + mm, 1407u);
  EXPECT_EQ(h.Result(0x48, "32-03-24 14:07:00"), 0x01);
  EXPECT_EQ(h.Result(0x48, "05-03-2024 14:07"), 0x04);

  // Every ^ pair prints as the letter and a blank, so "^B^I^G SHOP" becomes "B I G  SHOP" with two
  // blanks before SHOP. The line shows on paper once a receipt is opened below.
  ASSERT_EQ(h.Result(0x49, "1;^B^I^G SHOP"), 0);
  ASSERT_EQ(h.Result(0x49, "8;Come again"), 0);
  EXPECT_EQ(h.Result(0x49, "?;too far"), 0x01);
  ASSERT_EQ(h.Result(0x4A, "2;Anna                ;1234"), 0);
  EXPECT_EQ(h.Data(0x6A, "2"), "2;Anna");
  // Opens with the password just programmed for operator 2, which proves that 0x4A stored the
  // password as well as the name.
  EXPECT_EQ(h.Result(0x30, "2;1234;0;0;0"), 0);
  ASSERT_EQ(h.Result(0x39), 0);
  const std::string paper = h.model.paper().Text();
  EXPECT_NE(paper.find("B I G  SHOP"), std::string::npos) << paper;

  ASSERT_EQ(h.Result(0x45, "0012;1;0;1;0;0;0;1;0;1"), 0);  // ten fields
  EXPECT_EQ(h.Data(0x65), "0012;1;0;1;0;0;0;1");         // answered in the device's own layout
  // Refused as malformed: the number has two digits instead of four, and only seven fields are
  // sent.
  EXPECT_EQ(h.Result(0x45, "12;1;0;1;0;0;0"), 0x04);

  ASSERT_EQ(h.Result(0x52, "P;0007;ACME         ;Main street 1     ;Sofia             ;BG1234567         ;Ivan "
                           "Petrov      "),
            0);
  const std::string c = h.Data(0x52, "R;0007");
  // Fixed widths without a closing separator: 4 + 1 + 13, then four times 1 + 18, make 94. The
  // last text therefore starts at 76.
  EXPECT_EQ(c.size(), 94u);
  EXPECT_EQ(c.substr(0, 5), "0007;");
  EXPECT_EQ(c.substr(5, 13), "ACME         ");
  EXPECT_EQ(c.substr(76, 18), "Ivan Petrov       ");
  EXPECT_EQ(h.Result(0x52, "R;0000"), 0x01);
}

TEST(ProgramSettings, VatRatesNeedTheCodeAndAClosedDay) {
  ModelHarness h;
  const std::string rates = ";20.00%;20.00%;9.00%;0.00%;5.00%;-1.00%;0.00%;0.00%";
  EXPECT_EQ(h.Result(0x42, "WRONG1" + rates), 0x92);
  // Rates are counted from group 0, so -1.00% is group 5. A negative rate marks a group as not in
  // use, and the sale in group 5 below is refused with 0x41.
  ASSERT_EQ(h.Result(0x42, "VATSET" + rates), 0);
  EXPECT_EQ(h.Data(0x62), "20.00%;20.00%;9.00%;0.00%;5.00%;-1.00%;0.00%;0.00%");
  EXPECT_EQ(h.Result(0x42, "VATSET;100.00%;20.00%;9.00%;0.00%;5.00%;0.00%;0.00%;0.00%"), 0x01);
  ASSERT_EQ(h.Result(0x30, kOpenSale), 0);
  EXPECT_EQ(h.Result(0x31, std::string(36, 'x') + ";5;0000001.00*000001.000"), 0x41);  // group not in use
  // Cancelling removes the receipt but leaves the fiscal day open, which is enough to block a
  // change of rates.
  ASSERT_EQ(h.Result(0x39), 0);
  EXPECT_EQ(h.Result(0x42, "VATSET" + rates), 0x03);  // the fiscal day is open
}

TEST(LogoLoad, RawMessageWithABitmapIsAnsweredShort) {
  ModelHarness h;
  // After the header come "BM" and the bitmap's size as four bytes, lowest first. The size of 20
  // counts these six bytes, so 14 more follow. The receiver has to count them, as the body
  // contains 0x0A and 0x02.
  std::vector<uint8_t> message{0x02, '9', '7', 'M', '3', 'B', 'M', 20, 0, 0, 0};
  for (int i = 0; i < 14; ++i) message.push_back(i == 3 ? 0x0A : 0x02);  // body may hold any byte
  const std::vector<uint8_t> a = h.Raw(message);
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(DecodeShortResult(a.data()), 0);
  EXPECT_EQ(h.model.State().logoSizes[3], 20u);
  EXPECT_EQ(h.Raw({0x03, 0x04}), std::vector<uint8_t>{0x04});  // back in step
}

}  // namespace
}  // namespace fptr::sim::testing
