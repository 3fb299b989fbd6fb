// Item lines: VAT groups, item texts, item codes behind the prefix, the three sale forms,
// adjustments carried by the next line, voids and line refunds.
#include <cstdio>
#include <fstream>
#include <functional>

#include "dataservices/data_services.h"
#include "fiscal/receipt_state.h"
#include "support/so_fixture.h"

namespace fptr::testing {
namespace {

// Fixture for the item line tests. A derived fixture fills country or prefix in its constructor,
// which runs before Configure() reads them. Prices and amounts in these tests have four implied
// decimals and quantities three, so 125000 is 12.50 and 2000 is 2.000.
class ItemTest : public EnabledDeviceTest {
 protected:
  // An empty string means the setting is not written at all, so a plain ItemTest runs with
  // whatever country and prefix apply by default. The VAT expectations below show that this
  // default follows the "BG" mapping.
  void Configure() override {
    if (!country.empty()) ConfigString(u"Country", country);
    if (!prefix.empty()) ConfigString(u"ItemCodePrefix", prefix);
  }
  int32_t Item(const std::u16string& description, int64_t price, int32_t quantity, int32_t vat, int64_t unitPrice = 0,
               const std::u16string& unit = u"") {
    // Starts at -1, which is not OPOS_SUCCESS, so a method that returned without setting its
    // result could not pass for a success.
    int32_t rc = -1;
    so->PrintRecItem(description, price, quantity, vat, unitPrice, unit, &rc);
    return rc;
  }
  // Types 1 and 2 are an amount discount and surcharge, 3 and 4 the same as a percentage. The
  // amount has four implied decimals in both forms: 10000 is 1.00 with type 1, and 100000 is 10
  // percent with type 3.
  int32_t Adjust(int32_t type, int64_t amount) {
    int32_t rc = -1;
    so->PrintRecItemAdjustment(type, u"", amount, 0, &rc);
    return rc;
  }
  // An item the device holds in VAT group '1'.
  void Program(uint32_t number, const char* name, sim::Cents price) {
    // Edits the simulated device directly, so no frame is sent for it. The price is in cents: 240
    // is 2.40.
    model->EditState([&](sim::DeviceState& s) {
      s.items[number].name = name;
      s.items[number].price = price;
      s.items[number].taxGroup = '1';
    });
  }
  // Writes a PC item file and builds the item index from it.
  void ItemFile(const std::string& lines) {
    path_ = TempPath("items");
    // The stream is a temporary that is closed at the end of this statement, so the lines are on
    // disk before Build() reads the file. A named stream still open at that point could leave the
    // index short or empty.
    std::ofstream(path_) << lines;
    so->Data().itemIndex.Build(path_, -1);
  }
  void TearDown() override {
    // The base teardown has to be called here because this override replaces it. The file is
    // removed after it, and a test that never called ItemFile() has an empty path and nothing to
    // remove.
    ItemTest::EnabledDeviceTest::TearDown();
    if (!path_.empty()) std::remove(path_.c_str());
  }
  // Must be set before the device is configured, which is why the derived fixtures do it in their
  // constructors. A change made inside a test body would come too late for Configure().
  std::u16string country;
  std::u16string prefix;

 private:
  std::string path_;
};

class PrefixTest : public ItemTest {
 protected:
  PrefixTest() { prefix = u"##"; }
};

class DeItemTest : public ItemTest {
 protected:
  DeItemTest() { country = u"DE"; }
};

class BaItemTest : public ItemTest {
 protected:
  BaItemTest() { country = u"BA"; }
};

// ---- VAT groups ----------------------------------------------------------------------------

struct VatCase {
  // The country is part of the case because the same vatInfo gives another group elsewhere: 3 is
  // group 2 on "BG" and group 3 on "DE".
  const char16_t* country;
  int32_t vatInfo;
  int32_t group;
};

class MapVatInfoTest : public ItemTest, public ::testing::WithParamInterface<VatCase> {};

TEST_P(MapVatInfoTest, GivesTheGroup) {
  // Written straight into the live configuration, since the parameter differs per case and the
  // fixture's country stays empty. MapVatInfo() must therefore read the country at each call and
  // not remember it from the start.
  so->Config().Country = GetParam().country;
  EXPECT_EQ(so->MapVatInfo(GetParam().vatInfo), GetParam().group);
}

// On "BG" the group is the low four bits less one: 2 gives 1, and 17, whose low bits are 1, gives
// 0. On "DE" and "RO" the low bits are taken as they are: 18 gives 2 and 16 gives 0. A vatInfo of
// 0 gives group 1 in both, and so do low bits past the last group, 10 on "BG" and 9 on "DE". The
// lower-case "bg" row shows that the country's case does not matter.
INSTANTIATE_TEST_SUITE_P(Groups, MapVatInfoTest,
                         ::testing::Values(VatCase{u"BG", 0, 1}, VatCase{u"BG", 1, 0}, VatCase{u"BG", 2, 1},
                                           VatCase{u"BG", 9, 8}, VatCase{u"BG", 10, 1}, VatCase{u"BG", 17, 0},
                                           VatCase{u"bg", 3, 2},
                                           // Low four bits 0 but not 0: no group on "BG".
                                           VatCase{u"BG", 16, -1}, VatCase{u"BG", 32, -1},
                                           VatCase{u"DE", 0, 1}, VatCase{u"DE", 1, 1}, VatCase{u"DE", 3, 3},
                                           VatCase{u"DE", 8, 8}, VatCase{u"DE", 9, 1}, VatCase{u"DE", 16, 0},
                                           VatCase{u"RO", 18, 2}));

// 16 and 32 both have low four bits of 0 without being 0, so the mapping gives -1. Sale and refund
// must each turn that into BAD_VAT before a frame is built. The frames that open the receipt are
// not counted by Sent(), so an empty list means the line itself sent nothing.
TEST_F(ItemTest, BgVatInfoWithoutGroupIsRefusedAsBadVat) {
  OpenSale();
  EXPECT_EQ(Item(u"Milk", 10000, 1000, 16), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_BAD_VAT);
  EXPECT_TRUE(Sent().empty());
  int32_t rc = -1;
  so->PrintRecRefund(u"Milk", 10000, 32, &rc);
  EXPECT_EQ(rc, OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_BAD_VAT);
  EXPECT_TRUE(Sent().empty());
}

// With a VAT table, vatInfo 4 would be group 3 here. The item text is padded to 36 characters, so
// offset 36 is the separator in front of the group, and ";1;" shows that the table's mapping was
// skipped.
TEST_F(ItemTest, WithoutVatTableEveryLineIsGroupOne) {
  Set(PIDXFptr_CapHasVatTable, 0);
  OpenSale();
  ASSERT_EQ(Item(u"Milk", 10000, 1000, 4), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).data.substr(36, 3), ";1;");
}

// ---- item texts ----------------------------------------------------------------------------

struct TextCase {
  const char* name;
  // The limit for the whole text, with the slash and the unit counted in.
  int32_t descriptionLength;
  std::u16string description;
  std::u16string unit;
  std::string text;
};

class BuildItemTextTest : public ItemTest, public ::testing::WithParamInterface<TextCase> {};

// The unit is kept and the description gives way: at length 20, "/kg" takes 3 characters and
// leaves 17 for the description, "A" to "Q". When slash and unit fill the limit, nothing of the
// description is left, as with "/kg1" at length 4.
TEST_P(BuildItemTextTest, FitsTheUnitIntoTheDescriptionLength) {
  Set(PIDXFptr_DescriptionLength, GetParam().descriptionLength);
  const std::string text = so->BuildItemText(GetParam().description, GetParam().unit);
  EXPECT_EQ(text, GetParam().text);
  // Checked apart from the exact text so that a wrong expectation in the table cannot let an
  // overlong text through.
  EXPECT_LE(text.size(), static_cast<size_t>(GetParam().descriptionLength));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BuildItemTextTest,
    ::testing::Values(TextCase{"Plain", 20, u"Milk", u"", "Milk"}, TextCase{"WithUnit", 20, u"Milk", u"l", "Milk/l"},
                      TextCase{"LongDescriptionMakesRoom", 20, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", u"kg",
                               "ABCDEFGHIJKLMNOPQ/kg"},
                      TextCase{"LongWithoutUnitIsCut", 5, u"Chocolate", u"", "Choco"},
                      // The unit alone is longer than the text can be: the unit is cut.
                      TextCase{"UnitLongerThanLimit", 5, u"Milk", u"kilogram", "/kilo"},
                      TextCase{"UnitExactlyTheLimit", 4, u"Milk", u"kg1", "/kg1"},
                      TextCase{"ZeroLength", 0, u"Milk", u"kg", ""}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// ---- item codes ----------------------------------------------------------------------------

struct CodeCase {
  const char* name;
  std::u16string description;
  // A positive number is the item to sell. 0 means the text behind the prefix is no number, and -1
  // means no prefix, nothing behind it, or a bar code the index does not know.
  int32_t number;
};

class ItemCodeLookupTest : public PrefixTest, public ::testing::WithParamInterface<CodeCase> {};

// Rows are tab separated: number, name, price, a further column, then the code. The three codes
// differ in length on purpose: 13 digits, 7 digits and 7 letters.
TEST_P(ItemCodeLookupTest, FindsTheItemNumber) {
  ItemFile("1\tMilk\t2.40\t1\t3800123456789\n"  // the file keeps the code's first 12 characters
           "2\tBread\t1.20\t1\t1234567\n"
           "3\tTea\t3.00\t2\tABCDEFG\n");
  EXPECT_EQ(so->ItemCodeLookup(GetParam().description), GetParam().number);
}

// The length behind the prefix decides how it is read. 13 characters are matched by their first
// 12, so 3800123456780 finds the file's 3800123456789, and 7 characters are matched whole. Other
// lengths are read as a number up to the first character that is no digit: "15 Mlk" gives 15,
// "abc" gives 0, and 14 digits are held at INT32_MAX instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Codes, ItemCodeLookupTest,
    ::testing::Values(CodeCase{"ItemNumber", u"##15", 15}, CodeCase{"ItemNumberThenText", u"##15 Mlk", 15},
                      CodeCase{"Letters", u"##abc", 0}, CodeCase{"NoPrefix", u"Milk", -1},
                      CodeCase{"PrefixOnly", u"##", -1}, CodeCase{"PrefixCaseCounts", u"#x15", -1},
                      CodeCase{"Ean13WithoutCheckDigit", u"##3800123456780", 1},
                      CodeCase{"SevenDigitsWhole", u"##1234567", 2}, CodeCase{"CodeIgnoresCase", u"##abcdefg", 3},
                      CodeCase{"UnknownBarCode", u"##9999999", -1}, CodeCase{"FourteenCharactersAreANumber", u"##12345678901234", INT32_MAX},
                      CodeCase{"NegativeNumber", u"##-5", -5}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

// The result is 0 here and not the -1 of a missing prefix, although the text looks like a code.
TEST_F(ItemTest, NoPrefixConfiguredGivesNoItemNumber) { EXPECT_EQ(so->ItemCodeLookup(u"##15"), 0); }

// ---- sale forms ----------------------------------------------------------------------------

TEST_F(ItemTest, PriceAndQuantityGiveTheUnitPrice) {
  OpenSale();
  ASSERT_EQ(Item(u"Bread", 125000, 2000, 2), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).data, "Bread                               ;1;0000006.25*000002.000");
  EXPECT_EQ(Logged(), std::vector<std::string>{"PrintRecItem\tItem Bread,(free) Qty 2.000, Price 6.25, VatInfo 2.000000"});
  EXPECT_EQ(Document().groups[1], 1250);
}

// A unit price of 99 is 0.0099, less than a cent, so the line falls back to the price of 3.00. A
// quantity of 0 is sent as 1.000, which also keeps the price from being divided by zero.
TEST_F(ItemTest, TinyUnitPriceCountsAsNoneAndQuantityZeroSellsOne) {
  OpenSale();
  ASSERT_EQ(Item(u"Bread", 30000, 0, 2, 99), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).data, "Bread                               ;1;0000003.00*000001.000");
  // Starts the record of frames afresh, so at(0) below is the second line's frame.
  Mark();
  ASSERT_EQ(Item(u"Roll", 30000, 3000, 2, 5000), OPOS_SUCCESS);  // the unit price wins over the price
  EXPECT_EQ(Sent().at(0).data, "Roll                                ;1;0000000.50*000003.000");
}

// vatInfo 0 and 1 share group 1 on "DE", and 2 is group 2. On "BG" the same 2 would be group 1.
TEST_F(DeItemTest, VatGroupsCountFromZeroOutsideBg) {
  OpenSale();
  ASSERT_EQ(Item(u"Tea", 10000, 1000, 1), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).data.substr(36, 3), ";1;");
  Mark();
  ASSERT_EQ(Item(u"Tea", 10000, 1000, 0), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).data.substr(36, 3), ";1;");
  Mark();
  ASSERT_EQ(Item(u"Tea", 10000, 1000, 2), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).data.substr(36, 3), ";2;");
}

TEST_F(ItemTest, BgVatOneIsGroupZero) {
  OpenSale();
  ASSERT_EQ(Item(u"Tea", 10000, 1000, 1), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).data.substr(36, 3), ";0;");
}

// A negative vatInfo names a department instead of a VAT group and changes the command from '1' to
// '4'. The department travels as one byte, 0x80 plus its number: -3 becomes 0x83. The price is
// still worked out as for a free item.
TEST_F(ItemTest, NegativeVatInfoSellsInTheDepartment) {
  OpenSale();
  ASSERT_EQ(Item(u"Fruit", 45000, 1000, -3), OPOS_SUCCESS);
  const SentFrame f = Sent().at(0);
  EXPECT_EQ(f.command, '4');
  EXPECT_EQ(f.data.substr(36, 3), std::string(";\x83;"));
  EXPECT_EQ(Logged(), std::vector<std::string>{"PrintRecItem\tItem Fruit,(dept) Qty 1.000, Price 4.50, VatInfo -3.000000"});
}

TEST_F(PrefixTest, ItemNumberSellsTheProgrammedItemPlainOrPriced) {
  Program(15, "Milk", 240);
  OpenSale();
  ASSERT_EQ(Item(u"##15", 0, 2000, 1), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'2', "+00015*000002.000"}}));
  Mark();
  ASSERT_EQ(Item(u"##15", 0, 1000, 1, 30000), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'2', "+00015$0000003.00*000001.000"}}));
  EXPECT_EQ(Logged(), std::vector<std::string>{"PrintRecItem\tItem 15, Qty 1.000, Price 3.00"});
  // The name can only come from the device's own item, because the line passed nothing but "##15".
  EXPECT_NE(PrintedText().find("Milk"), std::string::npos) << PrintedText();
}

// The lookup gives 0 for letters, which is not an item to sell. The line then goes out as free
// text with its prefix left in place, so the text on the receipt is what the application passed.
TEST_F(PrefixTest, PrefixWithLettersSellsTheWholeDescriptionAsFreeText) {
  OpenSale();
  ASSERT_EQ(Item(u"##abc", 10000, 1000, 2), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).command, '1');
  EXPECT_EQ(Sent().at(0).data.substr(0, 6), "##abc ");
}

// The file's code ends in 17 and the scanned one in 16, but both start with the 12 characters
// 400000000001, which is what is compared. The sale then uses the number 2 from the file, and that
// item must exist on the device.
TEST_F(PrefixTest, BarCodeFromTheItemFileSellsItsItem) {
  Program(2, "Bread", 120);
  ItemFile("1\tMilk\t2.40\t1\t3800123456780\n2\tBread\t1.20\t1\t4000000000017\n");
  OpenSale();
  ASSERT_EQ(Item(u"##4000000000016", 0, 1000, 1), OPOS_SUCCESS);  // check digit differs, code matches
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'2', "+00002*000001.000"}}));
}

TEST_F(BaItemTest, BaItemLineWithoutAnItemFileIsSoldAsFreeText) {
  OpenSale();
  ASSERT_EQ(Item(u"Milk", 24000, 1000, 1), OPOS_SUCCESS);
  // Looks at the last frame, so the test makes no claim about frames that may come before the
  // sale.
  EXPECT_EQ(Sent().back().command, '1');
}

// The first refusal is about the missing receipt and the second about the disabled device. Neither
// may close the receipt: the state is still FISCAL_RECEIPT after the last call.
TEST_F(ItemTest, ItemLineNeedsAnEnabledDeviceAndAnOpenReceipt) {
  EXPECT_EQ(Item(u"Milk", 10000, 1000, 1), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_WRONG_STATE);
  OpenSale();
  Set(PIDX_DeviceEnabled, 0);
  EXPECT_EQ(Item(u"Milk", 10000, 1000, 1), OPOS_E_DISABLED);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
}

// The price field has seven digits before the point, and 100000000.00 needs nine. The driver has
// to stop such a line itself, and the receipt stays open for the next one.
TEST_F(ItemTest, OutOfRangePriceIsRefusedAsBadInputWithNothingSent) {
  OpenSale();
  EXPECT_EQ(Item(u"Gold", 1000000000000LL, 1000, 1), OPOS_E_EXTENDED);  // 100000000.00
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_BAD_ITEM_DESCRIPTION);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
}

TEST_F(ItemTest, WithAsyncModeTheLineAnswersAtOnceAndTheOutcomeComesAsAnEvent) {
  OpenSale();
  Set(PIDXFptr_AsyncMode, 1);
  ASSERT_EQ(Item(u"Milk", 10000, 1000, 2), OPOS_SUCCESS);
  // Scripts the device's answer to command '1', so the second line is the one meant to be refused.
  line->AnswerShort('1', 0x32);
  EXPECT_EQ(Item(u"Milk", 10000, 1000, 2), OPOS_SUCCESS);  // the refusal follows as an Error event
  // The outcomes arrive after the calls have returned, so the events may be counted only once the
  // queued tasks are finished.
  ASSERT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(10000));
  EXPECT_EQ(Events(u"SOOutputComplete").size(), 1u);
  const std::vector<RecordedCall> errors = Events(u"SOError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].numbers.at(0), OPOS_E_EXTENDED);
}

// ---- adjustments ---------------------------------------------------------------------------

TEST_F(ItemTest, PercentageAdjustmentGoesWithTheNextLineOnly) {
  OpenSale();
  ASSERT_EQ(Adjust(3, 100000), OPOS_SUCCESS);  // 10 percent discount
  EXPECT_TRUE(Sent().empty());
  ASSERT_EQ(Item(u"Milk", 100000, 1000, 2), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).data, "Milk                                ;1;0000010.00*000001.000,-10.00%");
  Mark();
  ASSERT_EQ(Item(u"Milk", 100000, 1000, 2), OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).data, "Milk                                ;1;0000010.00*000001.000");
  EXPECT_EQ(Document().groups[1], 1900);
}

// An amount follows a colon, a surcharge without a sign. The log writes "Discount" for surcharges
// too, and adds a percent sign when the value is a percentage.
TEST_F(PrefixTest, AmountAdjustmentOnAProgrammedItemIsLogged) {
  Program(7, "Cheese", 500);
  OpenSale();
  ASSERT_EQ(Adjust(2, 5000), OPOS_SUCCESS);  // 0.50 surcharge
  ASSERT_EQ(Item(u"##7", 0, 1000, 1), OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'2', "+00007*000001.000:0000000.50"}}));
  EXPECT_EQ(Logged(), std::vector<std::string>{"PrintRecItem\tItem 7, Qty 1.000, Discount 0.50"});
  Mark();
  ASSERT_EQ(Adjust(4, 50000), OPOS_SUCCESS);  // 5 percent surcharge
  ASSERT_EQ(Item(u"##7", 0, 1000, 1), OPOS_SUCCESS);
  EXPECT_EQ(Logged(), std::vector<std::string>{"PrintRecItem\tItem 7, Qty 1.000, Discount 5.00%"});
}

struct FailureCase {
  const char* name;
  uint8_t result;        // the device's answer to the sale
  bool adjustmentKept;   // the repeated line still carries the adjustment
};

class ItemFailureTest : public ItemTest, public ::testing::WithParamInterface<FailureCase> {};

// Results 0x11 and 0x10 keep the stored discount, so the application can repeat the same line and
// get the same price. After 0x32 or 0x02 it is dropped, and the next line is sold without it. The
// post line is cleared and nothing is logged whatever the result.
TEST_P(ItemFailureTest, AdjustmentSurvivesOnlyAPaperOut) {
  OpenSale();
  ASSERT_EQ(Adjust(1, 10000), OPOS_SUCCESS);
  so->SetPropertyString(PIDXFptr_PostLine, u"after");
  line->AnswerShort('1', GetParam().result);
  EXPECT_NE(Item(u"Milk", 50000, 1000, 2), OPOS_SUCCESS);
  EXPECT_TRUE(so->PropertyString(PIDXFptr_PostLine).empty());
  EXPECT_TRUE(Logged().empty());
  // Takes the scripted answer away; without this the repeated line would be refused as well.
  line->Clear('1');
  Mark();
  ASSERT_EQ(Item(u"Milk", 50000, 1000, 2), OPOS_SUCCESS);
  const bool carried = Sent().at(0).data.find(":-000001.00") != std::string::npos;
  EXPECT_EQ(carried, GetParam().adjustmentKept) << Sent().at(0).data;
}

INSTANTIATE_TEST_SUITE_P(Results, ItemFailureTest,
                         ::testing::Values(FailureCase{"PaperOut", 0x11, true}, FailureCase{"PaperOutOnly", 0x10, true},
                                           FailureCase{"DeviceRefusal", 0x32, false},
                                           FailureCase{"IllegalCommand", 0x02, false}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The stored adjustment is used up when the line is sent, not when the method is entered. A line
// stopped by the range check has sent nothing, so the discount of 1.00 still belongs to the next
// one.
TEST_F(ItemTest, AdjustmentRefusedByTheInputCheckStaysForTheRepeatedLine) {
  OpenSale();
  ASSERT_EQ(Adjust(1, 10000), OPOS_SUCCESS);
  EXPECT_NE(Item(u"Milk", 1000000000000LL, 1000, 2), OPOS_SUCCESS);  // refused with 257, nothing sent
  EXPECT_TRUE(Sent().empty());
  ASSERT_EQ(Item(u"Milk", 50000, 1000, 2), OPOS_SUCCESS);
  EXPECT_NE(Sent().at(0).data.find(":-000001.00"), std::string::npos) << Sent().at(0).data;
}

TEST_F(ItemTest, AdjustmentTypesAndCapability) {
  EXPECT_EQ(Adjust(5, 10000), OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_BAD_ITEM_QUANTITY);
  EXPECT_EQ(so->Receipt().PendingItemAdjustment.value, 0);

  ASSERT_EQ(Adjust(1, 25000), OPOS_SUCCESS);
  // Discounts are stored as negative values and surcharges as positive ones, in whole units: 25000
  // becomes 2.5. The percentage flag alone tells 2.5 percent from an amount of 2.50.
  EXPECT_EQ(so->Receipt().PendingItemAdjustment.value, -2.5);
  EXPECT_EQ(so->Receipt().PendingItemAdjustment.isPercentage, 0);

  Set(PIDXFptr_CapAmountAdjustment, 0);
  EXPECT_EQ(Adjust(2, 25000), OPOS_E_ILLEGAL);
  // The refused call also clears the -2.5 stored before it, so a refusal does not leave an older
  // adjustment waiting for the next line.
  EXPECT_EQ(so->Receipt().PendingItemAdjustment.value, 0);
  ASSERT_EQ(Adjust(4, 25000), OPOS_SUCCESS);  // percentages need no capability
  EXPECT_EQ(so->Receipt().PendingItemAdjustment.value, 2.5);
  EXPECT_NE(so->Receipt().PendingItemAdjustment.isPercentage, 0);

  int32_t rc = -1;
  // Like the plain form, this replaces the stored 2.5 and waits for the next line.
  so->PrintRecItemAdjustmentVoid(3, u"", 50000, 0, &rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Receipt().PendingItemAdjustment.value, -5);
  EXPECT_TRUE(Sent().empty());
}

// An adjustment is accepted with no receipt open. Opening one has to clear it, or the first line
// would get a discount stored before the receipt began.
TEST_F(ItemTest, OpeningAReceiptForgetsAStoredAdjustment) {
  ASSERT_EQ(Adjust(1, 10000), OPOS_SUCCESS);
  OpenSale();
  EXPECT_EQ(so->Receipt().PendingItemAdjustment.value, 0);
}

// ---- voids and refunds -----------------------------------------------------------------------

TEST_F(ItemTest, ItemVoidSellsTheNegativeLine) {
  OpenSale();
  ASSERT_EQ(Item(u"Milk", 50000, 2000, 2), OPOS_SUCCESS);
  Mark();
  int32_t rc = -1;
  so->PrintRecItemVoid(u"Milk", 50000, 2000, 2, 0, u"", &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'1', "Milk                                ;1;-000002.50*000002.000"}}));
  EXPECT_EQ(Logged(), std::vector<std::string>{"PrintRecItemVoid\tItem Milk, Qty 2.000, Price 2.50"});
  EXPECT_EQ(Document().groups[1], 0);
}

TEST_F(ItemTest, ItemVoidTruncatesTheUnitPriceToAWholeCurrencyUnit) {
  OpenSale();
  ASSERT_EQ(Item(u"Nails", 10000, 3000, 2), OPOS_SUCCESS);
  Mark();
  int32_t rc = -1;
  so->PrintRecItemVoid(u"Nails", 10000, 3000, 2, 0, u"", &rc);  // 1.00 / 3 = 0.3333
  // The 0.3333 is sent with two decimals as 0.33, so the three pieces take back 0.99. Offset 37
  // skips the padded text and its separator.
  EXPECT_EQ(Sent().at(0).data.substr(37), "1;-000000.33*000003.000");
}

// For a programmed item the sign in front of the number tells a void from a sale, and the price
// needs no minus. PrintRecVoidItem takes the vatInfo last, after the two adjustment arguments, and
// logs under the name PrintRecItemVoid.
TEST_F(PrefixTest, ProgrammedItemVoidUsesTheVoidSign) {
  Program(42, "Juice", 300);
  OpenSale();
  ASSERT_EQ(Item(u"##42", 0, 1000, 1), OPOS_SUCCESS);
  Mark();
  int32_t rc = -1;
  so->PrintRecVoidItem(u"##42", 0, 1000, 0, 0, 1, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'2', "-00042*000001.000"}}));
  EXPECT_EQ(Logged(), std::vector<std::string>{"PrintRecItemVoid\tItem 42, Qty 1.000"});
}

// No receipt is open for either call. The second one shows that a disabled device is reported as
// such, ahead of the missing receipt.
TEST_F(ItemTest, ItemVoidNeedsAnOpenReceiptButVoidItemOnlyAnEnabledDevice) {
  int32_t rc = -1;
  so->PrintRecItemVoid(u"Milk", 10000, 1000, 1, 0, u"", &rc);
  EXPECT_EQ(rc, OPOS_E_EXTENDED);
  EXPECT_EQ(ResultCodeExtended(), OPOS_EFPTR_WRONG_STATE);
  Set(PIDX_DeviceEnabled, 0);
  so->PrintRecVoidItem(u"Milk", 10000, 1000, 0, 0, 1, &rc);
  EXPECT_EQ(rc, OPOS_E_DISABLED);
  EXPECT_TRUE(Sent().empty());
}

// The amount is passed as a positive value and gets its minus here, with a quantity of 1.000.
// Group 1 drops from 500 to 450 cents.
TEST_F(ItemTest, RefundLineIsAVoidOfTheAmountAndLogsAsItemVoid) {
  OpenSale();
  ASSERT_EQ(Item(u"Milk", 50000, 1000, 2), OPOS_SUCCESS);
  Mark();
  int32_t rc = -1;
  so->PrintRecRefund(u"Bottle deposit", 5000, 2, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'1', "Bottle deposit                      ;1;-000000.50*000001.000"}}));
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0].rfind("PrintRecItemVoid", 0), 0u);
  EXPECT_EQ(Document().groups[1], 450);
}

// QuantityDecimalPlaces is a plain property: a value no quantity can be scaled by refuses
// every line that scales one, at once and with nothing sent.
TEST_F(ItemTest, QuantityPlacesNoLineCanUseAreRefused) {
  OpenSale();
  // Covers both sides of the usable range and its extremes. The refund is refused too, although it
  // takes no quantity argument.
  for (int32_t places : {INT32_MAX, 10, -1, INT32_MIN}) {
    Set(PIDXFptr_QuantityDecimalPlaces, places);
    int32_t rc = -1;
    so->PrintRecItem(u"Milk", 10000, 1000, 1, 0, u"", &rc);
    EXPECT_EQ(rc, OPOS_E_ILLEGAL) << places;
    so->PrintRecItemVoid(u"Milk", 10000, 1000, 1, 0, u"", &rc);
    EXPECT_EQ(rc, OPOS_E_ILLEGAL) << places;
    so->PrintRecVoidItem(u"Milk", 10000, 1000, 0, 0, 1, &rc);
    EXPECT_EQ(rc, OPOS_E_ILLEGAL) << places;
    so->PrintRecRefund(u"Milk", 10000, 1, &rc);
    EXPECT_EQ(rc, OPOS_E_ILLEGAL) << places;
  }
  EXPECT_TRUE(Sent().empty());
  // Nine is the last usable value: one piece is then 1000000000, which still fits a 32-bit
  // quantity, while ten places would need 10000000000.
  Set(PIDXFptr_QuantityDecimalPlaces, 9);
  EXPECT_EQ(Item(u"Milk", 10000, 1000000000, 1), OPOS_SUCCESS);  // one piece at nine places
  EXPECT_EQ(Sent().at(0).data.substr(37), "0;0000001.00*000001.000");
}

// A huge price over the smallest quantity gives a unit price beyond the 64-bit range: it is
// held at the largest value, which the device refuses like any price too large.
TEST_F(ItemTest, ItemVoidOfAHugePriceOverATinyQuantityStaysInRange) {
  OpenSale();
  Set(PIDXFptr_QuantityDecimalPlaces, 9);
  int32_t rc = -1;
  // A quantity of 1 at nine places is 0.000000001 pieces, so the unit price would be the price
  // times 1000000000.
  so->PrintRecItemVoid(u"Gold", INT64_MAX, 1, 1, 0, u"", &rc);
  EXPECT_EQ(rc, OPOS_E_EXTENDED);
  so->PrintRecVoidItem(u"Gold", INT64_MAX, 1, 0, 0, 1, &rc);
  EXPECT_EQ(rc, OPOS_E_EXTENDED);
  // Two negative values give a positive unit price, so this checks the upper limit again.
  // INT64_MIN divided by -1 does not fit 64 bits even before the quantity is scaled.
  so->PrintRecItemVoid(u"Gold", INT64_MIN, -1, 1, 0, u"", &rc);
  EXPECT_EQ(rc, OPOS_E_EXTENDED);
  EXPECT_EQ(PrinterState(), FPTR_PS_FISCAL_RECEIPT);
}

// The department is picked by the vatInfo of -3, the last argument, just as in the sale. Offset 39
// skips the padded text and the three characters around the department byte, leaving the price,
// whose minus marks the void.
TEST_F(ItemTest, DepartmentVoidSendsTheNegativePrice) {
  OpenSale();
  ASSERT_EQ(Item(u"Fruit", 45000, 1000, -3), OPOS_SUCCESS);
  Mark();
  int32_t rc = -1;
  so->PrintRecVoidItem(u"Fruit", 45000, 1000, 0, 0, -3, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(Sent().at(0).command, '4');
  EXPECT_EQ(Sent().at(0).data.substr(39), "-000004.50*000001.000");
}

// ---- refused item methods --------------------------------------------------------------------

struct RefusedCase {
  const char* name;
  std::function<int32_t(COPOSFiscalPrinter*, int32_t*)> call;
};

class RefusedItemMethodTest : public ItemTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedItemMethodTest, IsIllegalWithoutLookingAtItsArguments) {
  // With a receipt open, ILLEGAL cannot be mistaken for a refusal over the printer's state.
  OpenSale();
  int32_t rc = -1;
  // The returned value is ignored on purpose: the result is read from rc, as the application
  // would.
  GetParam().call(so, &rc);
  EXPECT_EQ(rc, OPOS_E_ILLEGAL);
  EXPECT_TRUE(Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Methods, RefusedItemMethodTest,
    ::testing::Values(
        RefusedCase{"ItemRefund", [](auto* so, auto* rc) { return so->PrintRecItemRefund(u"x", 1, 1, 1, 1, u"", rc); }},
        RefusedCase{"ItemRefundVoid",
                    [](auto* so, auto* rc) { return so->PrintRecItemRefundVoid(u"x", 1, 1, 1, 1, u"", rc); }},
        RefusedCase{"ItemFuel",
                    [](auto* so, auto* rc) { return so->PrintRecItemFuel(u"x", 1, 1, 1, 1, u"", 1, u"", rc); }},
        RefusedCase{"ItemFuelVoid", [](auto* so, auto* rc) { return so->PrintRecItemFuelVoid(u"x", 1, 1, 1, rc); }},
        RefusedCase{"PackageAdjustment",
                    [](auto* so, auto* rc) { return so->PrintRecPackageAdjustment(1, u"x", u"1,1", rc); }},
        RefusedCase{"PackageAdjustVoid", [](auto* so, auto* rc) { return so->PrintRecPackageAdjustVoid(1, u"1,1", rc); }},
        RefusedCase{"RefundVoid", [](auto* so, auto* rc) { return so->PrintRecRefundVoid(u"x", 1, 1, rc); }}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace fptr::testing
