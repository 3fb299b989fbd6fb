// Item lines on "BA" devices without an item number: the item found by name in the PC item
// file, a free slot programmed on the fly, the free-text sale when every slot is taken, the
// VAT conflict, and the price written back into the PC item file, frame for frame against the
// virtual fiscal printer.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "dataservices/data_services.h"
#include "core/configuration.h"
#include "device/command_codes.h"
#include "device/programming_commands.h"
#include "device/receipt_commands.h"
#include "support/so_fixture.h"

namespace fptr::testing {
namespace {

std::string Data(const CommandData& d) { return std::string(reinterpret_cast<const char*>(d.bytes()), d.length()); }

SentFrame PricedSale(uint32_t item, double price, double qty = 1) {
  CommandData d;
  BuildSellProgrammedItem(item, false, qty, 0, 1, price, &d);
  return {cmd::kSellProgrammedItem, Data(d)};
}

SentFrame Program(uint32_t item, const std::string& name, int32_t vat, uint32_t subgroup, const std::string& unit,
                  double price) {
  CommandData d;
  BuildProgramItem(item, name, vat, subgroup, unit, kItemNoExtra, price, &d);
  return {cmd::kProgramItem, Data(d)};
}

// A 13-field item line as the synchronisation writes it.
std::string Line(int n, const std::string& name, const std::string& price, char vat = '1') {
  char head[16];
  std::snprintf(head, sizeof head, "%05d", n);
  return std::string(head) + "\t" + name + "\t" + price + "\t" + vat + "\t1\t01\t0.000\t0\t0.000\t0.00\t0.000\t0.00\t\n";
}

class ItemProgrammingTest : public EnabledDeviceTest {
 protected:
  void Configure() override {
    ConfigString(u"Country", u"BA");
    path_ = TempPath("items");
    std::ofstream(path_, std::ios::binary) << file;
    ConfigString(u"SyncItemDB", std::u16string(path_.begin(), path_.end()));
    ConfigDword(u"SyncItemCount", 5);
  }
  void TearDown() override {
    EnabledDeviceTest::TearDown();
    std::remove(path_.c_str());
  }
  // The device's item database as the file describes it.
  void DeviceHolds(uint32_t n, const char* name, sim::Cents price, char vat = '1') {
    model->EditState([&](sim::DeviceState& s) {
      s.items[n].name = name;
      s.items[n].price = price;
      s.items[n].taxGroup = vat;
    });
  }
  int32_t Item(const std::u16string& description, int64_t price, int32_t vatInfo = 1,
               const std::u16string& unit = u"") {
    int32_t rc = -1;
    so->PrintRecItem(description, price, 1000, vatInfo, 0, unit, &rc);
    return rc;
  }
  std::string FileNow() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::u16string LastItemNumberText() {
    int32_t data = 272;
    std::u16string text;
    int32_t rc = -1;
    so->DirectIO(9, &data, &text, &rc);
    EXPECT_EQ(rc, OPOS_SUCCESS);
    return text;
  }
  std::string file = Line(1, "Bread", "0.90") + Line(2, "Milk", "1.20") + Line(3, "Free", "0.00") + Line(4, "Tea", "3.5");

 private:
  std::string path_;
};

TEST_F(ItemProgrammingTest, ANamedPricedItemIsSoldByItsNumber) {
  DeviceHolds(2, "Milk", 120);
  OpenSale();
  ASSERT_EQ(Item(u"Milk", 12000), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{PricedSale(2, 1.20)}));
  EXPECT_EQ(FileNow(), file);  // the same price: the file is not touched
  EXPECT_EQ(LastItemNumberText(), u"2");
}

TEST_F(ItemProgrammingTest, APriceSoldDifferentlyIsWrittenBackAndTheRestOfTheFileMoves) {
  DeviceHolds(4, "Tea", 350);
  OpenSale();
  ASSERT_EQ(Item(u"Tea", 35000), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{PricedSale(4, 3.50)}));
  // "3.5" becomes "3.50": one byte longer, everything after it one byte later.
  const std::string expected = Line(1, "Bread", "0.90") + Line(2, "Milk", "1.20") + Line(3, "Free", "0.00") +
                               Line(4, "Tea", "3.50");
  EXPECT_EQ(FileNow(), expected);
  Mark();
  ASSERT_EQ(Item(u"Tea", 41000), OPOS_SUCCESS);  // the same width: written over
  EXPECT_EQ(FileNow(), Line(1, "Bread", "0.90") + Line(2, "Milk", "1.20") + Line(3, "Free", "0.00") +
                           Line(4, "Tea", "4.10"));
  EXPECT_EQ(so->Data().itemIndex.Price(3), 3.50) << "the index is rebuilt before the edit";
}

TEST_F(ItemProgrammingTest, ANameNotFoundIsProgrammedIntoTheFirstFreeSlotReadBackAndSold) {
  OpenSale();
  const int32_t counter = so->Data().SyncItemID;
  ASSERT_EQ(Item(u"Coffee", 25000), OPOS_SUCCESS);
  const std::vector<SentFrame> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], Program(3, "Coffee", 1, 1, "01", 2.50));
  EXPECT_EQ(sent[1].command, cmd::kReadItem);
  EXPECT_EQ(sent[2], PricedSale(3, 2.50));
  // Line 3 holds the item as the device reports it now; the other lines are as they were.
  // The read-back rewrites the file with CR LF line ends; the lines are compared without them.
  const std::string written = FileNow();
  EXPECT_EQ(std::count(written.begin(), written.end(), '\r'), std::count(written.begin(), written.end(), '\n'));
  std::string now;
  for (char c : written)
    if (c != '\r') now += c;
  const std::string before = Line(1, "Bread", "0.90") + Line(2, "Milk", "1.20");
  EXPECT_EQ(now.substr(0, before.size()), before);
  EXPECT_NE(now.find("00003\tCoffee\t2.50\t1\t1\t01\t"), std::string::npos) << now;
  EXPECT_NE(now.find(Line(4, "Tea", "3.5")), std::string::npos);
  EXPECT_EQ(so->Data().itemIndex.Name(2), "Coffee");
  EXPECT_EQ(Logged(), (std::vector<std::string>{"_ProgItem\tCode=3, Name \"Coffee\", Price 2.50, UnitCode 01, Subgroup 1",
                                                "PrintRecItem\tItem 3, Qty 1.000, Price 2.50"}));
  EXPECT_EQ(so->Data().SyncItemID, (counter + 1) % 65536);
  EXPECT_EQ(LastItemNumberText(), u"3");
}

TEST_F(ItemProgrammingTest, ANamedItemWithoutPriceIsProgrammedInItsOwnSlot) {
  // "Free" has price 0 in slot 3: that slot gets the line's price.
  OpenSale();
  ASSERT_EQ(Item(u"Free", 17000), OPOS_SUCCESS);
  const std::vector<SentFrame> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], Program(3, "Free", 1, 1, "01", 1.70));
  EXPECT_EQ(sent[2], PricedSale(3, 1.70));
  EXPECT_NE(FileNow().find("00003\tFree\t1.70\t"), std::string::npos);
}

TEST_F(ItemProgrammingTest, ANameMatchingAPricedItemOfAnotherVatGroupIsRefused) {
  DeviceHolds(2, "Milk", 120);
  OpenSale();
  EXPECT_EQ(Item(u"Milk", 12000, 3), OPOS_E_FAILURE);  // "Tax groups conflict"
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(FileNow(), file);
  EXPECT_EQ(LastItemNumberText(), u"2");
}

class FullItemFileTest : public ItemProgrammingTest {
 protected:
  FullItemFileTest() { file = Line(1, "Bread", "0.90") + Line(2, "Milk", "1.20"); }
  void Configure() override {
    ItemProgrammingTest::Configure();
    ConfigDword(u"SyncItemCount", 2);
  }
};

TEST_F(FullItemFileTest, WhenEverySlotHasAPriceTheTextIsSoldAsFreeText) {
  OpenSale();
  ASSERT_EQ(Item(u"Coffee", 25000), OPOS_SUCCESS);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].command, cmd::kSellItem);
  EXPECT_EQ(FileNow(), file);
  EXPECT_EQ(LastItemNumberText(), u"0");
}

TEST_F(ItemProgrammingTest, ARefusedProgrammingIsTheLinesResult) {
  line->AnswerShort(cmd::kProgramItem, 0x24);  // a syntax error: not worth another slot
  OpenSale();
  EXPECT_NE(Item(u"Coffee", 25000, 1, u"kg"), OPOS_SUCCESS);
  EXPECT_EQ(line->Taken(), (std::vector<uint8_t>{cmd::kProgramItem}));
  EXPECT_TRUE(Sent().empty()) << "nothing sold";
  EXPECT_EQ(LastItemNumberText(), u"0");
  EXPECT_EQ(FileNow(), file);
}

TEST_F(ItemProgrammingTest, AnIllegalOrUncommittedRefusalTriesTheNextFreeSlot) {
  // Free slots: 3 (price 0) and 5 (no line); each refusal moves on, the last is the result.
  line->AnswerShort(cmd::kProgramItem, 0x02);
  OpenSale();
  EXPECT_EQ(Item(u"Coffee", 25000, 1, u"kg"), OPOS_E_ILLEGAL);
  EXPECT_EQ(line->Taken(), (std::vector<uint8_t>{cmd::kProgramItem, cmd::kProgramItem}));
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(FileNow(), file);
}

struct UnitCase {
  const char16_t* unit;
  const char* code;
};
void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.code; }

class UnitCodeTest : public ItemProgrammingTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(UnitCodeTest, TheProgrammedItemTakesTheUnitCodeOfItsUnitName) {
  OpenSale();
  model->Faults([](auto& f) { f.nakFrames = 4; });  // the programming fails after its resends
  EXPECT_NE(Item(u"Coffee", 25000, 1, GetParam().unit), OPOS_SUCCESS);
  ASSERT_FALSE(Sent().empty());
  EXPECT_EQ(Sent()[0], Program(3, "Coffee", 1, 1, GetParam().code, 2.50));
}

INSTANTIATE_TEST_SUITE_P(Units, UnitCodeTest,
                         ::testing::Values(UnitCase{u"g", "02"}, UnitCase{u"KG", "03"}, UnitCase{u"t", "04"},
                                           UnitCase{u"l", "05"}, UnitCase{u"m", "06"}, UnitCase{u"M2", "07"},
                                           UnitCase{u"m3", "08"}, UnitCase{u"pcs", "01"}, UnitCase{u"", "01"},
                                           UnitCase{u"kgs", "01"}));

TEST_F(ItemProgrammingTest, OtherCountriesSellTheTextWithoutLookingItUp) {
  so->Config().Country = u"BG";
  OpenSale();
  ASSERT_EQ(Item(u"Milk", 12000), OPOS_SUCCESS);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].command, cmd::kSellItem);
  EXPECT_EQ(FileNow(), file);
}

}  // namespace
}  // namespace fptr::testing
