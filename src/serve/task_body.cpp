// Request bodies of the service's tasks.
#include <nlohmann/json.hpp>

#include "task.h"

namespace fptr::serve {
namespace {

using Json = nlohmann::json;

constexpr double kMaxAmount = 9999999.99;
constexpr size_t kMaxRawRequest = 250;
const char kMasked[] = "***";

// The shape is matched position by position first, and only then are the number ranges tested;
// two() does no checking of its own and relies on finding digits at its offsets.
bool IsDateTime(const std::string& t) {
  static const char kShape[] = "dddd-dd-ddTdd:dd:dd";
  if (t.size() != sizeof kShape - 1) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (kShape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != kShape[i]) return false;
  }
  // For "2026-03-15T08:30:00", two(5) reads '0' and '3' as 3, and two(11) gives 8.
  auto two = [&](size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
  return two(5) >= 1 && two(5) <= 12 && two(8) >= 1 && two(8) <= 31 && two(11) <= 23 && two(14) <= 59 &&
         two(17) <= 59;
}

// The body as a JSON object (an empty body is an empty object); false with a problem.
bool ReadObject(const std::string& body, Json* out, std::vector<Problem>* problems) {
  // A blank body counts as {}, so a kind without fields needs no body, while a kind with a field
  // still gets its "missing field" problem.
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) {
    *out = Json::object();
    return true;
  }
  try {
    *out = Json::parse(body);
  } catch (const Json::parse_error& e) {
    // The empty path stands for the body as a whole. This handler has to come before the one for
    // Json::exception, its base class.
    problems->push_back({"", "not valid JSON (at byte " + std::to_string(e.byte) + ")"});
    return false;
  } catch (const Json::exception&) {
    // A number beyond a double's range (out_of_range).
    problems->push_back({"", "not valid JSON (a number out of range)"});
    return false;
  }
  if (!out->is_object()) {
    problems->push_back({"", "must be an object"});
    return false;
  }
  return true;
}

// A null allowed accepts no field at all. Unknown fields are collected rather than stopping at the
// first: {"amount":5,"x":1} with "amount" allowed adds one problem, at "/x".
void OnlyField(const Json& object, const char* allowed, std::vector<Problem>* problems) {
  for (const auto& [key, value] : object.items()) {
    if (allowed == nullptr || key != allowed) problems->push_back({"/" + key, "unknown field"});
  }
}

}  // namespace

// Returns true only with problems empty and maskedBody set. After false the task may be partly
// filled: a valid amount next to an unknown field is still stored.
bool ReadTaskBody(const std::string& kind, const std::string& body, Task* task, std::vector<Problem>* problems) {
  problems->clear();
  task->kind = kind;
  if (kind == "receipt" || kind == "reversalreceipt") {
    if (!ParseReceiptJson(body, kind == "reversalreceipt", &task->receipt, problems)) return false;
    // The body is parsed a second time to get a copy whose password can be overwritten before it
    // is dumped; task->receipt is not touched by the masking.
    Json masked = Json::parse(body);
    if (masked.contains("operatorPassword")) masked["operatorPassword"] = kMasked;
    task->maskedBody = masked.dump();
    return true;
  }
  Json object;
  if (!ReadObject(body, &object, problems)) return false;
  if (kind == "deposit" || kind == "withdraw") {
    // The check does not return, so an unknown field and a bad amount are reported together.
    OnlyField(object, "amount", problems);
    auto it = object.find("amount");
    if (it == object.end()) {
      problems->push_back({"/amount", "missing field"});
    } else if (!it->is_number()) {
      problems->push_back({"/amount", "must be a number"});
    } else if (it->get<double>() <= 0 || it->get<double>() > kMaxAmount) {
      problems->push_back({"/amount", "must be greater than 0 and at most 9999999.99"});
    } else {
      task->amount = it->get<double>();
    }
  } else if (kind == "datetime") {
    OnlyField(object, "deviceDateTime", problems);
    auto it = object.find("deviceDateTime");
    if (it == object.end()) {
      problems->push_back({"/deviceDateTime", "missing field"});
    } else if (!it->is_string() || !IsDateTime(it->get<std::string>())) {
      problems->push_back({"/deviceDateTime", "must be YYYY-MM-DDTHH:MM:SS"});
    } else {
      task->text = it->get<std::string>();
    }
  } else if (kind == "rawrequest") {
    OnlyField(object, "rawRequest", problems);
    auto it = object.find("rawRequest");
    if (it == object.end()) {
      problems->push_back({"/rawRequest", "missing field"});
    } else if (!it->is_string() || it->get<std::string>().empty() || it->get<std::string>().size() > kMaxRawRequest) {
      problems->push_back({"/rawRequest", "must be a command character and its data, 1 to 250 characters"});
    } else {
      // text keeps the full request; only the object behind maskedBody is shortened, so "K123" is
      // dumped as "K***".
      task->text = it->get<std::string>();
      // A raw command's data may carry an operator's password: the journal keeps only the
      // command character.
      object["rawRequest"] = task->text.substr(0, 1) + kMasked;
    }
  } else {
    // Every kind not named above ends here, and a body with any field is refused.
    OnlyField(object, nullptr, problems);
  }
  if (!problems->empty()) return false;
  task->maskedBody = object.dump();
  return true;
}

// withField separates a message without a field from one whose field is the empty path of the
// whole body.
std::string ErrorBody(const std::string& code, const std::string& text, const std::string& field, bool withField) {
  Json message = {{"type", "error"}, {"code", code}, {"text", text}};
  if (withField) message["field"] = field;
  return Json{{"ok", false}, {"messages", Json::array({message})}}.dump();
}

}  // namespace fptr::serve
