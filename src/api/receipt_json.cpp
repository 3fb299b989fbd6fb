// The receipt document and the result as JSON (fptr/json.h).
//
// The reader checks the whole document and reports every problem with the JSON pointer of its
// field, so a caller sees all its faults at once; nothing of a document with a problem is used.
// Fields it does not know are problems too: a misspelt "priceModifierValue" would otherwise
// print a sale without its discount.
#include "fptr/json.h"

#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string_view>

namespace fptr {
namespace {

using Json = nlohmann::json;

// Deepest nesting a document may have; a receipt needs four levels.
constexpr int kMaxDepth = 32;
// The widest values the device's fixed-width fields hold (ten characters with the point).
constexpr double kMaxAmount = 9999999.99;
constexpr double kMaxQuantity = 999999.999;
// The document reference text the unique sale number goes into.
constexpr size_t kUniqueSaleNumberMaxLength = 24;
// Lengths are in characters, not bytes. A longer text is a problem here and the document is
// refused, while the printing code would only warn that it is cut.
constexpr size_t kFiscalMemorySerialMaxLength = 8;
constexpr size_t kSerialNumberMaxLength = 11;

// The nesting depth of a JSON text, strings skipped; -1 when it passes kMaxDepth.
int NestingDepth(const std::string& text) {
  // Works on the raw text before it is parsed, so it also sees malformed input. It does not match
  // brackets by kind and may go below zero on surplus closing ones; the parser reports those.
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // A backslash takes the next character with it, so the quote in "a\"[" does not end the
      // string and the bracket is not counted. At the end of the text the extra step only ends the
      // loop.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The 33rd open level ends the scan at once.
      if (++depth > kMaxDepth) return -1;
      deepest = std::max(deepest, depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// JSON pointer escaping of one reference token.
std::string Token(std::string_view name) {
  // Each character is escaped once, in a single pass, so the "~" of an inserted "~1" is not
  // escaped again: "a/b~c" becomes "a~1b~0c".
  std::string out;
  for (char c : name) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// Reads typed members and gathers the problems in the caller's list instead of stopping at the
// first. An empty optional can mean a problem or just an absent optional member, so callers keep
// their default and rely on Ok() at the end. The list must outlive the reader.
class Reader {
 public:
  explicit Reader(std::vector<Problem>* problems) : problems_(problems) {}

  void Add(const std::string& pointer, const std::string& text) { problems_->push_back({pointer, text}); }
  // Covers everything read so far, not only the last member.
  bool Ok() const { return problems_->empty(); }

  // Every member of object at pointer must be one of the names.
  void OnlyFields(const Json& object, const std::string& pointer, std::initializer_list<std::string_view> names) {
    // The caller must have made sure that this is an object. A field "qty" in the first item is
    // reported as "/items/0/qty".
    for (const auto& [key, value] : object.items()) {
      bool known = false;
      for (std::string_view name : names) known = known || key == name;
      if (!known) Add(pointer + "/" + Token(key), "unknown field");
    }
  }

  // A string member; absent: nullopt (a problem when required).
  std::optional<std::string> String(const Json& object, const std::string& pointer, const char* name, bool required,
                                    size_t maxLength = 0) {
    const std::string at = pointer + "/" + name;
    auto it = object.find(name);
    if (it == object.end()) {
      if (required) Add(at, "missing field");
      return std::nullopt;
    }
    // A null is present and not a string, so it is a problem and does not count as an absent
    // member.
    if (!it->is_string()) {
      Add(at, "must be a string");
      return std::nullopt;
    }
    std::string value = it->get<std::string>();
    // Only a required string must hold something; an optional one may be empty and is returned as
    // "".
    if (required && value.empty()) {
      Add(at, "must not be empty");
      return std::nullopt;
    }
    // A maxLength of 0 means no limit.
    if (maxLength != 0 && Utf8Length(value) > maxLength) {
      Add(at, "longer than " + std::to_string(maxLength) + " characters");
      return std::nullopt;
    }
    return value;
  }

  // A number member within [low, high]; lowOpen: low itself is out.
  std::optional<double> Number(const Json& object, const std::string& pointer, const char* name, bool required,
                               double low, double high, bool lowOpen) {
    const std::string at = pointer + "/" + name;
    auto it = object.find(name);
    if (it == object.end()) {
      if (required) Add(at, "missing field");
      return std::nullopt;
    }
    // Integers pass too and are converted, so 3 is read as 3.0.
    if (!it->is_number()) {
      Add(at, "must be a number");
      return std::nullopt;
    }
    const double value = it->get<double>();
    // With low 0, lowOpen decides whether 0 itself passes: a quantity of 0 is refused, a unit
    // price of 0 is accepted. The message follows the same choice.
    if (value < low || (lowOpen && value == low)) {
      Add(at, low == 0 ? (lowOpen ? "must be greater than 0" : "must not be negative")
                       : "must be at least " + Json(low).dump());
      return std::nullopt;
    }
    if (value > high) {
      Add(at, "must be at most " + Json(high).dump());
      return std::nullopt;
    }
    return value;
  }

  // An integer member within [low, high].
  std::optional<int> Integer(const Json& object, const std::string& pointer, const char* name, bool required,
                             int low, int high) {
    const std::string at = pointer + "/" + name;
    auto it = object.find(name);
    if (it == object.end()) {
      if (required) Add(at, "missing field");
      return std::nullopt;
    }
    // Goes by how the number is written: 3 is an integer, 3.0 is parsed as floating point and
    // refused.
    if (!it->is_number_integer()) {
      Add(at, "must be an integer");
      return std::nullopt;
    }
    const int64_t value = it->get<int64_t>();
    if (value < low || value > high) {
      Add(at, "must be " + std::to_string(low) + " to " + std::to_string(high));
      return std::nullopt;
    }
    return static_cast<int>(value);
  }

  // A string member that must be one of the names; the index of the name, or fallback when
  // absent.
  std::optional<size_t> Choice(const Json& object, const std::string& pointer, const char* name, bool required,
                               std::initializer_list<std::string_view> names, size_t fallback) {
    const std::string at = pointer + "/" + name;
    // An absent member gives the fallback index without a problem, unless it is required.
    if (!object.contains(name)) {
      if (required) {
        Add(at, "missing field");
        return std::nullopt;
      }
      return fallback;
    }
    // Presence is already known, so it is read as not required. A wrong type is reported there,
    // once, and an empty string falls through to the list of allowed names.
    std::optional<std::string> value = String(object, pointer, name, false);
    if (!value) return std::nullopt;
    // Callers use the index to look into a parallel array, so the names and that array must keep
    // the same order.
    size_t index = 0;
    for (std::string_view candidate : names) {
      if (*value == candidate) return index;
      ++index;
    }
    std::string list;
    for (std::string_view candidate : names) list += (list.empty() ? "" : ", ") + std::string(candidate);
    Add(at, "must be one of " + list);
    return std::nullopt;
  }

  // Counts the bytes that are not UTF-8 continuation bytes, which gives one for each character.
  static size_t Utf8Length(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
  }

 private:
  std::vector<Problem>* problems_;
};

bool IsLocalDateTime(const std::string& text) {
  // YYYY-MM-DDTHH:MM:SS with plausible field values.
  if (text.size() != 19) return false;
  // Positions 4 and 7 must be '-', 10 'T', 13 and 16 ':'; each other position must be a digit. No
  // fraction or zone fits into the 19 characters.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool separator = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
    if (separator) {
      if (c != (i == 10 ? 'T' : (i < 10 ? '-' : ':'))) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  // Turns two digits into a number: "09" gives 0 * 10 + 9 = 9. It relies on the loop above having
  // proved that both are digits, which is also why hour, minute and second need no lower bound.
  auto field = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  const int month = field(5), day = field(8), hour = field(11), minute = field(14), second = field(17);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 59;
}

// Fills line from one item. A member that is absent or faulty leaves the default in place; in the
// faulty case the recorded problem keeps the whole receipt from being used.
void ReadItem(Reader& r, const Json& item, const std::string& at, ReceiptLine* line) {
  if (!item.is_object()) {
    r.Add(at, "must be an object");
    return;
  }
  // An item without "type" is a sale, index 0. With a wrong type the reading stops here, because
  // the allowed fields depend on it and more messages would mislead.
  const std::optional<size_t> type = r.Choice(item, at, "type", false,
                                              {"sale", "comment", "footer-comment", "discount-amount", "surcharge-amount"}, 0);
  if (!type) return;
  static constexpr LineType kTypes[] = {LineType::kSale, LineType::kComment, LineType::kFooterComment,
                                        LineType::kDiscountAmount, LineType::kSurchargeAmount};
  line->type = kTypes[*type];
  switch (line->type) {
    case LineType::kSale: {
      r.OnlyFields(item, at, {"type", "text", "quantity", "unitPrice", "taxGroup", "department", "priceModifierValue",
                              "priceModifierType"});
      if (auto text = r.String(item, at, "text", true)) line->text = *text;
      // Without a quantity the default of ReceiptLine stays.
      if (auto quantity = r.Number(item, at, "quantity", false, 0, kMaxQuantity, true)) line->quantity = *quantity;
      if (auto price = r.Number(item, at, "unitPrice", true, 0, kMaxAmount, false)) line->unitPrice = *price;
      line->department = r.Integer(item, at, "department", false, 0, 9999);
      // Asks whether the member is there, not whether it was valid, so a faulty department does
      // not also bring a missing tax group. When both are given, the printing code goes by the
      // department.
      const bool hasDepartment = item.contains("department");
      if (auto group = r.Integer(item, at, "taxGroup", !hasDepartment, 1, 8)) line->taxGroup = *group;
      const bool hasValue = item.contains("priceModifierValue");
      const bool hasType = item.contains("priceModifierType");
      // Either half of a modifier makes both required, so a value without its type, or a type
      // without its value, is reported and not ignored.
      if (hasValue || hasType) {
        auto modifier = r.Choice(item, at, "priceModifierType", true,
                                 {"discount-percent", "discount-amount", "surcharge-percent", "surcharge-amount"}, 0);
        static constexpr PriceModifierType kModifiers[] = {
            PriceModifierType::kDiscountPercent, PriceModifierType::kDiscountAmount,
            PriceModifierType::kSurchargePercent, PriceModifierType::kSurchargeAmount};
        // Indexes 0 and 2 are the percentages, which may reach 100 at most. When the type itself
        // is faulty the wider limit applies, so a value of 150 does not bring a second, doubtful
        // problem.
        const bool percent = modifier && (*modifier == 0 || *modifier == 2);
        auto value = r.Number(item, at, "priceModifierValue", true, 0, percent ? 100.0 : kMaxAmount, false);
        // Both are stored together or not at all.
        if (modifier && value) {
          line->priceModifierType = kModifiers[*modifier];
          line->priceModifierValue = *value;
        }
      }
      break;
    }
    case LineType::kComment:
    case LineType::kFooterComment:
      r.OnlyFields(item, at, {"type", "text"});
      if (auto text = r.String(item, at, "text", true)) line->text = *text;
      break;
    case LineType::kDiscountAmount:
    case LineType::kSurchargeAmount:
      r.OnlyFields(item, at, {"type", "amount"});
      // Zero is refused here, unlike a price modifier of 0 on a sale.
      if (auto amount = r.Number(item, at, "amount", true, 0, kMaxAmount, true)) line->amount = *amount;
      break;
  }
}

// Both members are optional: an empty object is a cash payment of whatever is still due.
void ReadPayment(Reader& r, const Json& payment, const std::string& at, Payment* out) {
  if (!payment.is_object()) {
    r.Add(at, "must be an object");
    return;
  }
  r.OnlyFields(payment, at, {"amount", "paymentType"});
  // An absent amount stays empty, which the printing code reads as the rest of the sum due.
  out->amount = r.Number(payment, at, "amount", false, 0, kMaxAmount, true);
  // The same names stand in PaymentTypeNumber, which refuses one it does not know, so a new type
  // has to be added in both places.
  static constexpr std::string_view kPaymentTypes[] = {"cash",      "check",     "card",          "coupons",
                                                       "ext-coupons", "packaging", "internal-usage", "damage",
                                                       "bank",      "reserved1", "reserved2"};
  auto type = r.Choice(payment, at, "paymentType", false,
                       {kPaymentTypes[0], kPaymentTypes[1], kPaymentTypes[2], kPaymentTypes[3], kPaymentTypes[4],
                        kPaymentTypes[5], kPaymentTypes[6], kPaymentTypes[7], kPaymentTypes[8], kPaymentTypes[9],
                        kPaymentTypes[10]},
                       0);
  if (type) out->paymentType = std::string(kPaymentTypes[*type]);
}

// A receipt number of the original: a string of digits, or a non-negative integer.
std::optional<std::string> ReadReceiptNumber(Reader& r, const Json& root) {
  // Returns the number as text in either form, since that is how it is sent to the printer.
  auto it = root.find("receiptNumber");
  if (it == root.end()) {
    r.Add("/receiptNumber", "missing field");
    return std::nullopt;
  }
  // The parser stores a plain non-negative integer as unsigned, so -5 and 12.0 do not match and
  // end in the problem below.
  if (it->is_number_unsigned()) return std::to_string(it->get<uint64_t>());
  if (it->is_string()) {
    const std::string text = it->get<std::string>();
    // A string may have 1 to 10 digits and is returned unchanged, so leading zeros survive.
    bool digits = !text.empty() && text.size() <= 10;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (digits) return text;
  }
  r.Add("/receiptNumber", "must be a receipt number (digits)");
  return std::nullopt;
}

}  // namespace

// Returns true only for a document without problems. On failure *receipt is left untouched;
// *problems is replaced in both cases and is empty on success. Either pointer may be null.
bool ParseReceiptJson(const std::string& json, bool reversal, Receipt* receipt, std::vector<Problem>* problems) {
  std::vector<Problem> found;
  Reader r(&found);
  Receipt out;
  Json root;
  // The depth is checked first, so a text nested too deeply never reaches the parser.
  if (NestingDepth(json) < 0) {
    r.Add("", "nested deeper than " + std::to_string(kMaxDepth) + " levels");
  } else {
    // parse_error derives from exception, so it has to be caught first to report the byte
    // position.
    try {
      root = Json::parse(json);
    } catch (const Json::parse_error& e) {
      r.Add("", "not valid JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (const Json::exception&) {
      // A number beyond a double's range (out_of_range).
      r.Add("", "not valid JSON (a number out of range)");
    }
  }
  // After a failed parse root is still null. The Ok() test keeps that from adding a second problem
  // about the same text.
  if (r.Ok() && !root.is_object()) r.Add("", "must be an object");
  if (r.Ok()) {
    // In a sale the fields of the original receipt count as unknown, so a reversal document sent
    // as a sale is refused and not printed as one.
    if (reversal) {
      r.OnlyFields(root, "", {"uniqueSaleNumber", "operator", "operatorPassword", "items", "payments", "receiptNumber",
                              "receiptDateTime", "fiscalMemorySerialNumber", "serialNumber", "reason"});
    } else {
      r.OnlyFields(root, "", {"uniqueSaleNumber", "operator", "operatorPassword", "items", "payments"});
    }
    if (auto usn = r.String(root, "", "uniqueSaleNumber", true, kUniqueSaleNumberMaxLength)) out.uniqueSaleNumber = *usn;
    // Read as plain text here; that it must be a number is checked only when the receipt is run.
    out.operatorId = r.String(root, "", "operator", false);
    out.operatorPassword = r.String(root, "", "operatorPassword", false);
    auto items = root.find("items");
    if (items == root.end()) {
      r.Add("/items", "missing field");
    } else if (!items->is_array()) {
      r.Add("/items", "must be an array");
    } else if (items->empty()) {
      r.Add("/items", "must hold at least one item");
    } else {
      bool sale = false;
      // Goes through each item even after a faulty one, so that all their problems are reported
      // together.
      for (size_t i = 0; i < items->size(); ++i) {
        ReceiptLine line;
        ReadItem(r, (*items)[i], "/items/" + std::to_string(i), &line);
        sale = sale || line.type == LineType::kSale;
        out.items.push_back(line);
      }
      // Said only when nothing else is wrong: an item with a misspelt type may have been meant as
      // the sale.
      if (!sale && r.Ok()) r.Add("/items", "must hold at least one sale");
    }
    auto payments = root.find("payments");
    // An absent list and an empty one both leave out.payments empty, which the printing code takes
    // as all in cash.
    if (payments != root.end()) {
      if (!payments->is_array()) {
        r.Add("/payments", "must be an array");
      } else {
        for (size_t i = 0; i < payments->size(); ++i) {
          Payment payment;
          ReadPayment(r, (*payments)[i], "/payments/" + std::to_string(i), &payment);
          out.payments.push_back(payment);
        }
      }
    }
    if (reversal) {
      Reversal original;
      if (auto number = ReadReceiptNumber(r, root)) original.receiptNumber = *number;
      if (auto when = r.String(root, "", "receiptDateTime", true)) {
        if (IsLocalDateTime(*when)) {
          original.receiptDateTime = *when;
        } else {
          r.Add("/receiptDateTime", "must be YYYY-MM-DDTHH:MM:SS");
        }
      }
      if (auto fm = r.String(root, "", "fiscalMemorySerialNumber", true, kFiscalMemorySerialMaxLength)) {
        original.fiscalMemorySerialNumber = *fm;
      }
      // When absent it stays empty, and the printing code then reads the identifier of the printer
      // in use.
      original.serialNumber = r.String(root, "", "serialNumber", false, kSerialNumberMaxLength);
      static constexpr ReversalReason kReasons[] = {ReversalReason::kOperatorError, ReversalReason::kRefund,
                                                    ReversalReason::kTaxBaseReduction};
      // The names stand in the order of kReasons, so the index selects the matching value.
      if (auto reason = r.Choice(root, "", "reason", true, {"operator-error", "refund", "taxbase-reduction"}, 1)) {
        original.reason = kReasons[*reason];
      }
      out.reversal = original;
    }
  }
  // Ok() looks at found, so its answer has to be taken before found is moved out below.
  const bool ok = r.Ok();
  if (ok && receipt != nullptr) *receipt = std::move(out);
  if (problems != nullptr) *problems = std::move(found);
  return ok;
}

// The flag, messages, codes and device text are written each time. The receipt fields appear only
// when they are set, and receiptCancelled and uncertain only when true, so a reader must take an
// absent flag as false.
std::string ResultToJson(const Result& result) {
  Json out = Json::object();
  out["ok"] = result.ok;
  Json messages = Json::array();
  for (const Message& m : result.messages) messages.push_back({{"type", m.type}, {"code", m.code}, {"text", m.text}});
  out["messages"] = std::move(messages);
  out["resultCode"] = result.resultCode;
  out["resultCodeName"] = result.resultCodeName;
  out["resultCodeExtended"] = result.resultCodeExtended;
  out["resultCodeExtendedName"] = result.resultCodeExtendedName;
  out["deviceText"] = result.deviceText;
  if (result.receiptNumber) out["receiptNumber"] = *result.receiptNumber;
  if (result.receiptDateTime) out["receiptDateTime"] = *result.receiptDateTime;
  // Rounds to two decimals so that binary noise does not show: 7.199999 becomes 719.9999, then
  // 720, then 7.2.
  if (result.receiptAmount) out["receiptAmount"] = std::round(*result.receiptAmount * 100) / 100;
  if (result.fiscalMemorySerialNumber) out["fiscalMemorySerialNumber"] = *result.fiscalMemorySerialNumber;
  if (result.receiptCancelled) out["receiptCancelled"] = true;
  if (result.uncertain) out["uncertain"] = true;
  // Invalid UTF-8 from the device must not make the answer unwritable.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace fptr
