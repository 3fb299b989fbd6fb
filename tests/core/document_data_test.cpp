// The document data record: initial values, the kept widths of its texts and what
// ClearDocumentData empties.
#include <functional>
#include <ostream>
#include <string>

#include "dataservices/data_services.h"
#include "core/service_fixture.h"

namespace fptr::testing {
namespace {

// The record is read from a new service object before any call on it. Two fields do not start at
// zero or empty: refundCharacter holds the digit character '0', not a null character, and
// NewItemSubgroup starts at 1.
TEST_F(ServiceTest, DocumentDataStartsEmpty) {
  const DocumentData& d = so->Data().documentData;
  EXPECT_TRUE(d.clientText1.empty());
  EXPECT_TRUE(d.clientText2.empty());
  EXPECT_TRUE(d.clientText4.empty());
  EXPECT_TRUE(d.clientText5.empty());
  EXPECT_TRUE(d.clientId.empty());
  EXPECT_EQ(d.clientNumber, 0);
  EXPECT_TRUE(d.clientNumberReference.empty());
  EXPECT_FALSE(d.deferredPrintOne);
  EXPECT_FALSE(d.deferredPrintTwo);
  EXPECT_EQ(d.operatorNumber, 0u);
  EXPECT_TRUE(d.operatorPassword.empty());
  EXPECT_TRUE(d.cashText.empty());
  EXPECT_TRUE(d.documentReference.empty());
  EXPECT_EQ(d.refundCharacter, '0');
  EXPECT_TRUE(d.refundReceiptNumber.empty());
  EXPECT_TRUE(d.refundText20.empty());
  EXPECT_TRUE(d.refundText21.empty());
  EXPECT_TRUE(d.refundText22.empty());
  EXPECT_EQ(d.NewItemSubgroup, 1u);
}

// The two functions hide which field a row is about, so one test body serves them all. kept is the
// number of leading characters the field holds on to.
struct WidthCase {
  const char* name;
  size_t kept;
  std::function<void(DocumentData&, const std::string&)> set;
  std::function<std::string(const DocumentData&)> get;
};
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

// The field name is used both as the row's text and as the member: TEXT_ROW(clientId, 13) gives
// the name "clientId", a setter calling d.clientId.Set(t) and a getter returning d.clientId.str().
#define TEXT_ROW(field, width)                                                                    \
  WidthCase {                                                                                     \
    #field, width, [](DocumentData& d, const std::string& t) { d.field.Set(t); },                 \
        [](const DocumentData& d) { return d.field.str(); }                                       \
  }

class DocumentTextWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DocumentTextWidthTest, KeepsAtMostItsWidth) {
  const WidthCase& c = GetParam();
  const std::string long40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  // The text must be longer than the widest field, which keeps 64. There the expected value is the
  // first 40 characters followed by 24 of the repeat.
  const std::string long80 = long40 + long40;
  DocumentData d;
  c.set(d, long80);
  EXPECT_EQ(c.get(d), long80.substr(0, c.kept));
  // A text of exactly the width must come back whole: for operatorPassword, with width 4, "ABCD"
  // stays "ABCD" and does not lose its last character.
  const std::string exact = long80.substr(0, c.kept);
  c.set(d, exact);
  EXPECT_EQ(c.get(d), exact);
  c.set(d, "x");
  EXPECT_EQ(c.get(d), "x");  // a new value replaces the old one whole
  // An empty text is a value like the others: it must remove the "x" and not be taken as nothing
  // to set.
  c.set(d, "");
  EXPECT_EQ(c.get(d), "");
}

// The field name becomes the test name, and names must be unique within the suite, so a field can
// have one row only.
INSTANTIATE_TEST_SUITE_P(Texts, DocumentTextWidthTest,
                         ::testing::Values(TEXT_ROW(clientText1, 26), TEXT_ROW(clientText5, 30),
                                           TEXT_ROW(clientText2, 16), TEXT_ROW(clientText4, 13),
                                           TEXT_ROW(clientId, 13), TEXT_ROW(operatorPassword, 4),
                                           TEXT_ROW(cashText, 64), TEXT_ROW(documentReference, 24),
                                           TEXT_ROW(refundReceiptNumber, 9), TEXT_ROW(refundText20, 11),
                                           TEXT_ROW(refundText21, 19), TEXT_ROW(refundText22, 8),
                                           TEXT_ROW(clientNumberReference, 4)),
                         [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

// The digits run 1 to 0 and start again, so the thirteen kept are one full run of ten and then
// 123.
TEST(DocumentData, ClientTextFourOfFortyCharactersKeepsThirteen) {
  DocumentData d;
  d.clientText4.Set("1234567890123456789012345678901234567890");
  EXPECT_EQ(d.clientText4.str(), "1234567890123");
}

// Each field first gets a value different from its initial one; otherwise a cleared field could
// not be told from one that was never touched. d refers to the service object's own record, so it
// shows the effect of the call without being fetched again.
TEST_F(ServiceTest, ClearDocumentDataEmptiesOneDocumentsValuesOnly) {
  DocumentData& d = so->Data().documentData;
  d.clientText1.Set("Client Ltd");
  d.clientText2.Set("Main Street 1");
  d.clientText4.Set("Town");
  d.clientText5.Set("Buyer");
  d.clientId.Set("123456789");
  d.documentReference.Set("ORDER-77");
  d.cashText.Set("Float");
  d.clientNumberReference.Set("12");
  d.refundCharacter = '2';
  d.refundReceiptNumber.Set("000123");
  d.refundText20.Set("A");
  d.refundText21.Set("B");
  d.refundText22.Set("C");
  d.clientNumber = 42;
  d.operatorNumber = 3;
  d.operatorPassword.Set("0003");
  d.deferredPrintOne = true;
  d.deferredPrintTwo = true;
  // Differs from the initial 1, so a reset to the initial value would show in the last check.
  d.NewItemSubgroup = 9;

  so->Data().ClearDocumentData();

  EXPECT_TRUE(d.clientText1.empty());
  EXPECT_TRUE(d.clientText2.empty());
  EXPECT_TRUE(d.clientText4.empty());
  EXPECT_TRUE(d.clientText5.empty());
  EXPECT_TRUE(d.clientId.empty());
  EXPECT_TRUE(d.documentReference.empty());
  EXPECT_TRUE(d.cashText.empty());
  EXPECT_TRUE(d.clientNumberReference.empty());
  // This one goes back to its initial character, not to empty, while the other refund fields below
  // keep their values.
  EXPECT_EQ(d.refundCharacter, '0');
  // Kept for later documents.
  EXPECT_EQ(d.refundReceiptNumber.str(), "000123");
  EXPECT_EQ(d.refundText20.str(), "A");
  EXPECT_EQ(d.refundText21.str(), "B");
  EXPECT_EQ(d.refundText22.str(), "C");
  // The number survives although clientNumberReference, set beside it, is emptied: the two do not
  // share a lifetime.
  EXPECT_EQ(d.clientNumber, 42);
  EXPECT_EQ(d.operatorNumber, 3u);
  EXPECT_EQ(d.operatorPassword.str(), "0003");
  EXPECT_TRUE(d.deferredPrintOne);
  EXPECT_TRUE(d.deferredPrintTwo);
  EXPECT_EQ(d.NewItemSubgroup, 9u);
}

}  // namespace
}  // namespace fptr::testing
