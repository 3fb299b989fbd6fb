// Application texts with control bytes reach the device as one intact frame each: the item
// description, a free text block (cut at its line ends first) and a header line.
#include <string>

#include "device/command_codes.h"
#include "support/so_fixture.h"

namespace fptr::testing {
namespace {

class ControlBytesTest : public EnabledDeviceTest {
 protected:
  int32_t Call(const std::function<void(int32_t*)>& method) {
    int32_t rc = -1;
    method(&rc);
    return rc;
  }
};

TEST_F(ControlBytesTest, ItemDescriptionSellsWithSpacesInPlace) {
  Set(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);
  ASSERT_EQ(Call([&](int32_t* rc) { so->BeginFiscalReceipt(1, rc); }), OPOS_SUCCESS);
  Mark();
  const std::u16string description(u"Milk\x02\x0A\x03\x15\x1D" u"1");
  EXPECT_EQ(Call([&](int32_t* rc) { so->PrintRecItem(description, 24000, 1000, 1, 0, u"", rc); }), OPOS_SUCCESS);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].command, cmd::kSellItem);
  EXPECT_EQ(Sent()[0].data.substr(0, 11), "Milk     1 ");
  EXPECT_EQ(Document().lines, 1u);
}

TEST_F(ControlBytesTest, TextBlockIsCutAtItsLineEndsBeforeControlBytesBecomeSpaces) {
  ASSERT_EQ(Call([&](int32_t* rc) { so->BeginNonFiscal(rc); }), OPOS_SUCCESS);
  Mark();
  EXPECT_EQ(Call([&](int32_t* rc) { so->PrintNormal(2, u"A\x15" u"B\r\nC\x03\nD", rc); }), OPOS_SUCCESS);
  const std::vector<SentFrame> sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].data.substr(0, 4), "A B ");
  EXPECT_EQ(sent[1].data.substr(0, 3), "C  ");
  EXPECT_EQ(sent[2].data.substr(0, 2), "D ");
}

TEST_F(ControlBytesTest, HeaderLineIsProgrammedWithSpaces) {
  Mark();
  EXPECT_EQ(Call([&](int32_t* rc) { so->SetHeaderLine(1, u"Shop\x0A\x02", 0, rc); }), OPOS_SUCCESS);
  ASSERT_FALSE(Sent().empty());
  EXPECT_EQ(Sent().back().data.substr(1), ";Shop  ");
}

}  // namespace
}  // namespace fptr::testing
