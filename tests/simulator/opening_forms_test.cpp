// Every form of the fiscal opening as the protocol object builds it, accepted by the model
// as the receipt kind it means.
#include <gtest/gtest.h>

#include "device/vorn_fp.h"
#include "platform/virtual/virtual_platform.h"
#include "simulator/device_model.h"

namespace fptr::sim {
namespace {

class OpeningForms : public ::testing::Test {
 protected:
  void SetUp() override {
    vp.AddLine("/dev/ttyS0", &model);
    ASSERT_EQ(fp.serial().Open(9600, 1), 1);
    model.EditState([](DeviceState& s) { s.clients[12].texts = {"ACME", "Street 1", "City", "BG123", "Ann"}; });
  }
  // Opens with the given operation, checks the receipt kind, cancels it.
  void Expect(int32_t result, bool invoice, bool refund) {
    ASSERT_EQ(result, 0);
    const Document d = model.State().document;
    EXPECT_EQ(d.kind, DocumentKind::kFiscal);
    EXPECT_EQ(d.invoice, invoice);
    EXPECT_EQ(d.refund, refund);
    CommandData none;
    EXPECT_EQ(fp.Execute(0x39, none), 0);
  }
  VirtualPlatform vp;
  DeviceModel model;
  CVornFP fp{vp.platform()};
};

TEST_F(OpeningForms, ShortForms) {
  SalesReceiptOpening o;
  o.password = "0";
  Expect(fp.OpenFiscalReceipt(o), false, false);
  o.note = "REF-1";
  Expect(fp.OpenFiscalReceipt(o), false, false);
  EXPECT_NE(model.paper().Text().find("Ref: REF-1"), std::string::npos);
  o.clientCode = "C001";
  Expect(fp.OpenFiscalReceipt(o), false, false);
  o.kind = 4;
  o.note = "0000123";
  Expect(fp.OpenFiscalReceipt(o), false, true);
  fp.SetPasswordWidth(6);
  o.clientCode.reset();
  o.note.clear();
  Expect(fp.OpenFiscalReceipt(o), false, true);
}

TEST_F(OpeningForms, InvoiceForms) {
  InvoiceReceiptOpening o;
  o.password = "0";
  o.client26 = "ACME Ltd";
  o.client16 = "123456789";
  o.client13a = "BG123456789";
  o.client13b = "Sofia";
  o.client30 = "Main street 1";
  o.clientNumber = 5;
  Expect(fp.OpenFiscalReceipt(o), true, false);
  EXPECT_NE(model.paper().Text().find("ACME Ltd"), std::string::npos);
  o.note = "order 77";
  Expect(fp.OpenFiscalReceipt(o), true, false);
  InvoiceReceiptOpening listed;
  listed.password = "0";
  listed.client13a = "#12";
  Expect(fp.OpenFiscalReceipt(listed), true, false);
  listed.client13a = "#99";  // not in the device's client list
  EXPECT_EQ(fp.OpenFiscalReceipt(listed), 0x01);
}

TEST_F(OpeningForms, DocumentForms) {
  DocumentReceiptOpening o;
  o.password = "0";
  o.d1 = 'O';
  o.d2 = "000123";
  o.d3 = "01-03-24 10:00";
  o.d5 = "FM000001";
  Expect(fp.OpenFiscalReceipt(o), false, true);  // no D4: a refund that refers to a receipt
  o.d4 = "0000000042";
  o.clientCode = "12";
  Expect(fp.OpenFiscalReceipt(o), true, true);  // credit note for a listed client
  o.clientCode.clear();
  o.client26 = "ACME Ltd";
  o.clientNumber = 3;
  o.note = "damaged";
  Expect(fp.OpenFiscalReceipt(o), true, true);  // credit note with the client texts
  EXPECT_NE(model.paper().Text().find("CREDIT NOTE"), std::string::npos);
}

}  // namespace
}  // namespace fptr::sim
