// The receipt document's reader and the result's JSON form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "fptr/json.h"

namespace fptr {
namespace {

using Json = nlohmann::json;

// A valid sale document that the tests read as it is or alter through a merge patch. It holds each
// line type the reader test expects, and it leaves some fields out on purpose so that defaults are
// exercised: Milk has no type or quantity, and the second payment is empty. A change here can
// shift the expectations of both the reading tests and the rows of bad cases.
const char kGood[] = R"({
  "uniqueSaleNumber": "DT000001-0001-0000001",
  "operator": "1", "operatorPassword": "secret",
  "items": [
    {"text": "Milk", "unitPrice": 2.40, "taxGroup": 2},
    {"type": "sale", "text": "Bread", "quantity": 2.5, "unitPrice": 1.10, "department": 3,
     "priceModifierType": "discount-percent", "priceModifierValue": 10},
    {"type": "comment", "text": "thank you"},
    {"type": "footer-comment", "text": "see you"},
    {"type": "discount-amount", "amount": 0.5},
    {"type": "surcharge-amount", "amount": 0.25}
  ],
  "payments": [{"amount": 1, "paymentType": "card"}, {}]
})";

TEST(ReceiptJson, ReadsEveryField) {
  Receipt receipt;
  std::vector<Problem> problems;
  // The parse must succeed before anything else is checked, because the lines below index into the
  // items and payments it fills.
  ASSERT_TRUE(ParseReceiptJson(kGood, false, &receipt, &problems)) << problems[0].pointer << problems[0].text;
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(receipt.uniqueSaleNumber, "DT000001-0001-0000001");
  EXPECT_EQ(receipt.operatorId, "1");
  EXPECT_EQ(receipt.operatorPassword, "secret");
  ASSERT_EQ(receipt.items.size(), 6u);
  EXPECT_EQ(receipt.items[0].type, LineType::kSale);
  // Milk gives no quantity, so this is the default of 1.
  EXPECT_EQ(receipt.items[0].quantity, 1);
  EXPECT_EQ(receipt.items[0].taxGroup, 2);
  // Milk has only a tax group and Bread only a department, and both pass. A sale line therefore
  // needs one of the two, not both; the row MissingTaxGroup below has neither and is refused.
  EXPECT_FALSE(receipt.items[0].department);
  EXPECT_EQ(receipt.items[1].department, 3);
  EXPECT_EQ(receipt.items[1].quantity, 2.5);
  EXPECT_EQ(receipt.items[1].priceModifierType, PriceModifierType::kDiscountPercent);
  EXPECT_EQ(receipt.items[1].priceModifierValue, 10);
  EXPECT_EQ(receipt.items[2].type, LineType::kComment);
  EXPECT_EQ(receipt.items[3].type, LineType::kFooterComment);
  EXPECT_EQ(receipt.items[4].type, LineType::kDiscountAmount);
  EXPECT_EQ(receipt.items[4].amount, 0.5);
  EXPECT_EQ(receipt.items[5].type, LineType::kSurchargeAmount);
  ASSERT_EQ(receipt.payments.size(), 2u);
  EXPECT_EQ(receipt.payments[0].amount, 1);
  EXPECT_EQ(receipt.payments[0].paymentType, "card");
  // An absent amount stays unset instead of becoming 0, so later code can tell the two apart,
  // while an absent payment type becomes cash.
  EXPECT_FALSE(receipt.payments[1].amount);
  EXPECT_EQ(receipt.payments[1].paymentType, "cash");
  EXPECT_FALSE(receipt.reversal);
}

TEST(ReceiptJson, ReadsAReversal) {
  Json doc = Json::parse(kGood);
  // Given here as a number and read back as the text "42". The reversal rows below use the string
  // "7", so both forms are accepted.
  doc["receiptNumber"] = 42;
  doc["receiptDateTime"] = "2026-12-31T23:59:58";
  doc["fiscalMemorySerialNumber"] = "02345678";
  doc["reason"] = "taxbase-reduction";
  Receipt receipt;
  std::vector<Problem> problems;
  ASSERT_TRUE(ParseReceiptJson(doc.dump(), true, &receipt, &problems));
  ASSERT_TRUE(receipt.reversal);
  EXPECT_EQ(receipt.reversal->receiptNumber, "42");
  EXPECT_EQ(receipt.reversal->receiptDateTime, "2026-12-31T23:59:58");
  EXPECT_EQ(receipt.reversal->fiscalMemorySerialNumber, "02345678");
  // The optional serial number was not in the document, so it stays unset and does not fail the
  // parse.
  EXPECT_FALSE(receipt.reversal->serialNumber);
  EXPECT_EQ(receipt.reversal->reason, ReversalReason::kTaxBaseReduction);
  // A sale document's reader does not take the reversal's fields.
  EXPECT_FALSE(ParseReceiptJson(doc.dump(), false, &receipt, &problems));
  // Json keeps object keys sorted, so dump writes fiscalMemorySerialNumber ahead of reason,
  // receiptDateTime and receiptNumber. That makes it the first unknown field reported, whatever
  // order they were added in above.
  EXPECT_EQ(problems[0].pointer, "/fiscalMemorySerialNumber");
}

// One refused document and the place the reader must blame for it. The name becomes part of the
// gtest test name, so it must be unique and made of letters, digits or underscores.
struct BadCase {
  const char* name;
  std::string document;  // a whole text, or a JSON merge patch of kGood when it starts with '{'
  bool reversal;
  // A JSON pointer to the faulty field, with array positions counted from 0. It is empty when the
  // document as a whole is at fault, as with broken JSON or a top level that is not an object.
  const char* pointer;
};

// Turns a row into the text to parse, so that a row states only what differs from a valid document
// and the refusal can be put down to that difference.
std::string Document(const BadCase& c) {
  // A broken text that itself begins with a brace carries a leading space in its row. Without that
  // space it would be taken for a patch, and Json::parse below would throw on it.
  if (c.document.empty() || c.document[0] != '{') return c.document;
  Json doc = Json::parse(kGood);
  // The valid reversal fields go in before the row's own patch, so the row can overwrite or remove
  // any one of them while the others stay good.
  if (c.reversal) {
    doc.merge_patch({{"receiptNumber", "7"}, {"receiptDateTime", "2026-01-02T03:04:05"},
                     {"fiscalMemorySerialNumber", "02345678"}, {"reason", "refund"}});
  }
  // In a merge patch null removes the key, so {"reason": null} yields a document without a reason,
  // not one whose reason is null.
  doc.merge_patch(Json::parse(c.document));
  return doc.dump();
}

class ReceiptJsonBad : public ::testing::TestWithParam<BadCase> {};

// Runs once per row. Several rows sit just past a limit: a sale number of 25 characters, tax
// groups 0 and 9, a surcharge of 101 percent. If such a limit moves in the reader, its row has to
// move too.
TEST_P(ReceiptJsonBad, NamesTheField) {
  Receipt receipt;
  // A marker value: the check at the end proves that a refused document leaves the caller's
  // receipt as it was, with no half-read fields in it.
  receipt.uniqueSaleNumber = "untouched";
  std::vector<Problem> problems;
  EXPECT_FALSE(ParseReceiptJson(Document(GetParam()), GetParam().reversal, &receipt, &problems));
  ASSERT_FALSE(problems.empty());
  // Only the first problem is compared, so the order in which the reader reports matters when a
  // document breaks more than one rule.
  EXPECT_EQ(problems[0].pointer, GetParam().pointer) << problems[0].text;
  EXPECT_FALSE(problems[0].text.empty());
  EXPECT_EQ(receipt.uniqueSaleNumber, "untouched");
}

// Merge patches replace arrays whole, so the item rows give the whole items list.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReceiptJsonBad,
    ::testing::Values(
        BadCase{"BadJson", " {\"uniqueSaleNumber\": ", false, ""},
        BadCase{"NotAnObject", "[1, 2]", false, ""},
        BadCase{"NumberOutOfRange", " {\"uniqueSaleNumber\": 1e999}", false, ""},
        BadCase{"TooDeep", std::string(100, '[') + std::string(100, ']'), false, ""},
        BadCase{"MissingSaleNumber", R"({"uniqueSaleNumber": null})", false, "/uniqueSaleNumber"},
        BadCase{"SaleNumberNotString", R"({"uniqueSaleNumber": 12})", false, "/uniqueSaleNumber"},
        BadCase{"SaleNumberTooLong", R"({"uniqueSaleNumber": "1234567890123456789012345"})", false, "/uniqueSaleNumber"},
        BadCase{"PasswordNotString", R"({"operatorPassword": 1})", false, "/operatorPassword"},
        BadCase{"MissingItems", R"({"items": null})", false, "/items"},
        BadCase{"ItemsNotArray", R"({"items": {}})", false, "/items"},
        BadCase{"NoItems", R"({"items": []})", false, "/items"},
        BadCase{"NoSale", R"({"items": [{"type": "comment", "text": "x"}]})", false, "/items"},
        BadCase{"ItemNotObject", R"({"items": [3]})", false, "/items/0"},
        BadCase{"UnknownType", R"({"items": [{"type": "gift", "text": "x"}]})", false, "/items/0/type"},
        BadCase{"MissingText", R"({"items": [{"unitPrice": 1, "taxGroup": 1}]})", false, "/items/0/text"},
        BadCase{"MissingPrice", R"({"items": [{"text": "x", "taxGroup": 1}]})", false, "/items/0/unitPrice"},
        BadCase{"PriceAsText", R"({"items": [{"text": "x", "unitPrice": "1.00", "taxGroup": 1}]})", false, "/items/0/unitPrice"},
        BadCase{"NegativePrice", R"({"items": [{"text": "x", "unitPrice": -1, "taxGroup": 1}]})", false, "/items/0/unitPrice"},
        BadCase{"NegativeQuantity", R"({"items": [{"text": "x", "unitPrice": 1, "quantity": -1, "taxGroup": 1}]})", false, "/items/0/quantity"},
        BadCase{"ZeroQuantity", R"({"items": [{"text": "x", "unitPrice": 1, "quantity": 0, "taxGroup": 1}]})", false, "/items/0/quantity"},
        BadCase{"HugeQuantity", R"({"items": [{"text": "x", "unitPrice": 1, "quantity": 1e7, "taxGroup": 1}]})", false, "/items/0/quantity"},
        BadCase{"MissingTaxGroup", R"({"items": [{"text": "x", "unitPrice": 1}]})", false, "/items/0/taxGroup"},
        BadCase{"TaxGroupZero", R"({"items": [{"text": "x", "unitPrice": 1, "taxGroup": 0}]})", false, "/items/0/taxGroup"},
        BadCase{"TaxGroupNine", R"({"items": [{"text": "x", "unitPrice": 1, "taxGroup": 9}]})", false, "/items/0/taxGroup"},
        BadCase{"TaxGroupFraction", R"({"items": [{"text": "x", "unitPrice": 1, "taxGroup": 1.5}]})", false, "/items/0/taxGroup"},
        BadCase{"ModifierWithoutType", R"({"items": [{"text": "x", "unitPrice": 1, "taxGroup": 1, "priceModifierValue": 1}]})", false, "/items/0/priceModifierType"},
        BadCase{"ModifierBadType", R"({"items": [{"text": "x", "unitPrice": 1, "taxGroup": 1, "priceModifierValue": 1, "priceModifierType": "half"}]})", false, "/items/0/priceModifierType"},
        BadCase{"PercentOver100", R"({"items": [{"text": "x", "unitPrice": 1, "taxGroup": 1, "priceModifierValue": 101, "priceModifierType": "surcharge-percent"}]})", false, "/items/0/priceModifierValue"},
        BadCase{"MisspeltField", R"({"items": [{"text": "x", "unitPrice": 1, "taxGroup": 1, "priceModifiervalue": 1}]})", false, "/items/0/priceModifiervalue"},
        BadCase{"CommentWithoutText", R"({"items": [{"text": "x", "unitPrice": 1, "taxGroup": 1}, {"type": "comment"}]})", false, "/items/1/text"},
        BadCase{"DiscountWithoutAmount", R"({"items": [{"text": "x", "unitPrice": 1, "taxGroup": 1}, {"type": "discount-amount"}]})", false, "/items/1/amount"},
        BadCase{"PaymentsNotArray", R"({"payments": 5})", false, "/payments"},
        BadCase{"PaymentNegative", R"({"payments": [{"amount": -5}]})", false, "/payments/0/amount"},
        BadCase{"PaymentUnknownType", R"({"payments": [{"paymentType": "bitcoin"}]})", false, "/payments/0/paymentType"},
        BadCase{"ReversalWithoutNumber", R"({"receiptNumber": null})", true, "/receiptNumber"},
        BadCase{"ReversalBadNumber", R"({"receiptNumber": "12a"})", true, "/receiptNumber"},
        BadCase{"ReversalBadDate", R"({"receiptDateTime": "2026-13-01T00:00:00"})", true, "/receiptDateTime"},
        BadCase{"ReversalLongFiscalMemory", R"({"fiscalMemorySerialNumber": "123456789"})", true, "/fiscalMemorySerialNumber"},
        BadCase{"ReversalWithoutReason", R"({"reason": null})", true, "/reason"},
        BadCase{"ReversalBadReason", R"({"reason": "mood"})", true, "/reason"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(ReceiptJson, ReportsEveryProblem) {
  std::vector<Problem> problems;
  // The document breaks four rules at once, and one call must report them all instead of stopping
  // at the first. The receipt pointer may be null here, as nothing is stored for a refused
  // document.
  EXPECT_FALSE(ParseReceiptJson(R"({"items": [{"text": "x", "unitPrice": -1, "taxGroup": 9}], "extra": 1})", false,
                                nullptr, &problems));
  std::vector<std::string> pointers;
  for (const Problem& p : problems) pointers.push_back(p.pointer);
  // The order is part of the check: the unknown field comes first, then the missing top-level one,
  // then the item's fields. Payments are absent too but are not listed, so a document may leave
  // them out.
  EXPECT_EQ(pointers, (std::vector<std::string>{"/extra", "/uniqueSaleNumber", "/items/0/unitPrice", "/items/0/taxGroup"}));
}

// Writes a failed and a printed result as JSON and parses them back, checking both the values and
// which keys are left out.
TEST(ResultJson, CarriesTheOutcome) {
  Result result;
  result.ok = false;
  // The second value of a message is the one that comes out under "code".
  result.messages = {{"warning", "receipt-uncertain", "could not tell"}};
  result.resultCode = 114;
  result.resultCodeName = "OPOS_E_EXTENDED";
  result.resultCodeExtended = 218;
  result.resultCodeExtendedName = "OPOS_EFPTR_WRONG_STATE";
  // The byte 0xff is never valid in UTF-8, and Json's dump throws on such text by default.
  // ResultToJson must cope with it, since device text can end up here with any bytes.
  result.deviceText = "FP: bad\xff";
  result.uncertain = true;
  Json out = Json::parse(ResultToJson(result));
  EXPECT_EQ(out["ok"], false);
  EXPECT_EQ(out["messages"][0]["code"], "receipt-uncertain");
  EXPECT_EQ(out["resultCode"], 114);
  EXPECT_EQ(out["resultCodeName"], "OPOS_E_EXTENDED");
  EXPECT_EQ(out["resultCodeExtended"], 218);
  EXPECT_EQ(out["resultCodeExtendedName"], "OPOS_EFPTR_WRONG_STATE");
  // Only the readable start is compared, which leaves open what stands in for the bad byte.
  EXPECT_TRUE(out["deviceText"].get<std::string>().starts_with("FP: bad"));
  EXPECT_EQ(out["uncertain"], true);
  // A value that was never set is left out of the JSON altogether, not written as null.
  EXPECT_FALSE(out.contains("receiptNumber"));

  Result printed;
  printed.ok = true;
  printed.receiptNumber = "0000123";
  printed.receiptDateTime = "2027-01-02T10:11:12";
  // The kind of double that adding 1.1 and 2.2 gives.
  printed.receiptAmount = 3.3000000000000003;
  printed.fiscalMemorySerialNumber = "02345678";
  out = Json::parse(ResultToJson(printed));
  EXPECT_EQ(out["ok"], true);
  EXPECT_EQ(out["receiptNumber"], "0000123");
  EXPECT_EQ(out["receiptDateTime"], "2027-01-02T10:11:12");
  // Compared as text because the written digits matter: dump prints enough digits to restore a
  // double exactly, so an unrounded amount would show as 3.3000000000000003.
  EXPECT_EQ(out["receiptAmount"].dump(), "3.3");
  EXPECT_EQ(out["fiscalMemorySerialNumber"], "02345678");
  // The flag is written only when set, so a reader must take a missing key as false.
  EXPECT_FALSE(out.contains("uncertain"));
}

}  // namespace
}  // namespace fptr
