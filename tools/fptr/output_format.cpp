// Formatting of calls and events, as JSON lines or readable text.
#include "output_format.h"

#include <nlohmann/json.hpp>

#include "core/opos_constants.h"
#include "result_names.h"
#include "script_parser.h"
#include "platform/utf8.h"

namespace fptr::tool {

namespace {

using Json = nlohmann::ordered_json;

// Turns calls, events, directives and rejected lines into single lines, as JSON or as readable
// text, and writes them to one stream. The Format functions keep no state; Output picks between
// them by its json_ flag and sends the result through Line, the one place that takes the lock and
// touches the stream. JSON keys keep the order in which they are added, and every record goes
// through Dump, which replaces invalid UTF-8 where the library would otherwise throw.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// With 106 and "OPOS_E_ILLEGAL" this gives "106 OPOS_E_ILLEGAL". The lookups return an empty name
// for an unknown code, and then the number stands alone.
std::string WithName(int32_t value, std::string_view name) {
  std::string text = std::to_string(value);
  if (!name.empty()) text += " " + std::string(name);
  return text;
}

// In/out parameters count as output too, so they are shown with the value they hold after the
// call.
bool IsOutput(const ParamInfo& p) { return p.dir != ParamDir::kIn; }

}  // namespace

// For the two accessors the parameter is ignored, so this relies on each having a single output: a
// second one would overwrite the first in the JSON object.
std::string OutName(const MethodInfo& method, const ParamInfo& param) {
  if (method.name == "GetPropertyNumber") return "Number";
  if (method.name == "GetPropertyString") return "String";
  return std::string(param.name);
}

// A record with its version and, for a script line, the line number.
static Json Record(int line) {
  Json j;
  j["version"] = kJsonRecordVersion;
  // Script lines count from 1, so 0 stands for no line and the key is left out.
  if (line > 0) j["line"] = line;
  return j;
}

// Needs method and args to be set, with one argument for each parameter in the same order.
// ResultCode and State are written whatever their value and whether or not the call changed them,
// unlike in the readable form.
std::string FormatCallJson(const CallRecord& call) {
  Json j = Record(call.line);
  j["call"] = call.method->name;
  // A method without a result gets no rc key, as a 0 there would read as success.
  if (call.method->hasResult) j["rc"] = call.rc;
  j["ResultCode"] = call.resultCode;
  j["ResultCodeExtended"] = call.resultCodeExtended;
  j["State"] = call.state;
  Json out = Json::object();
  for (size_t i = 0; i < call.method->params.size(); ++i) {
    const ParamInfo& p = call.method->params[i];
    if (!IsOutput(p)) continue;
    const ArgValue& a = (*call.args)[i];
    if (p.type == ParamType::kBstr) {
      out[OutName(*call.method, p)] = Utf8FromWide(a.str);
    } else {
      out[OutName(*call.method, p)] = a.i32;
    }
  }
  j["out"] = out;
  // The standard's names of the numbers; the extended code has a name only next to
  // OPOS_E_EXTENDED.
  Json names = Json::object();
  auto name = [&names](const char* key, std::string_view text) {
    if (!text.empty()) names[key] = std::string(text);
  };
  if (call.method->hasResult) name("rc", ResultCodeName(call.rc));
  name("ResultCode", ResultCodeName(call.resultCode));
  if (call.resultCode == OPOS_E_EXTENDED) name("ResultCodeExtended", ExtendedResultName(call.resultCodeExtended));
  name("State", StateName(call.state));
  // Written even when empty, as is "out", so both keys can be counted on in call records. Event
  // records leave out empty names.
  j["names"] = names;
  if (!call.deviceText.empty()) j["DeviceText"] = call.deviceText;
  return Dump(j);
}

std::string FormatCallText(const CallRecord& call) {
  std::vector<std::string> parts;
  // The extended code means something only next to OPOS_E_EXTENDED.
  const bool extended =
      (call.method->hasResult ? call.rc : (call.resultChanged ? call.resultCode : 0)) == OPOS_E_EXTENDED;
  if (call.method->hasResult) {
    // A method that returned 0 in the idle state, with no outputs, ends up as its source followed
    // by "  ->  0 OPOS_SUCCESS".
    parts.push_back(WithName(call.rc, ResultCodeName(call.rc)));
  } else if (call.resultChanged && call.resultCode != OPOS_SUCCESS) {
    parts.push_back("ResultCode " + WithName(call.resultCode, ResultCodeName(call.resultCode)));
  }
  if (!parts.empty() && extended) {
    // Extends the result part, the only one so far, so this has to come before the output
    // parameters are added.
    parts.back() += ", extended " + WithName(call.resultCodeExtended, ExtendedResultName(call.resultCodeExtended));
  }
  for (size_t i = 0; i < call.method->params.size(); ++i) {
    const ParamInfo& p = call.method->params[i];
    if (!IsOutput(p)) continue;
    const ArgValue& a = (*call.args)[i];
    parts.push_back(OutName(*call.method, p) + " " +
                    (p.type == ParamType::kBstr ? QuoteBstr(a.str) : std::to_string(a.i32)));
  }
  if (!call.deviceText.empty()) parts.push_back("[" + call.deviceText + "]");
  if (call.state != OPOS_S_IDLE) parts.push_back("State " + WithName(call.state, StateName(call.state)));
  // Reached with nothing to tell: no result of its own, no changed failure code, no outputs, no
  // device text and an idle state.
  if (parts.empty()) parts.push_back("done");
  std::string text = call.source + "  ->";
  for (const std::string& part : parts) text += "  " + part;
  return text;
}

// Events belong to no script line, hence Record(0). Fields become top-level keys beside "version"
// and "event", so a field with one of those names would replace it.
std::string FormatEventJson(const EventRecord& event) {
  Json j = Record(0);
  j["event"] = event.name;
  for (const EventField& f : event.fields) {
    if (f.isText) {
      j[f.name] = Utf8FromWide(f.text);
    } else {
      j[f.name] = f.number;
    }
  }
  Json names = Json::object();
  for (const EventField& f : event.fields) {
    std::string_view name;
    if (f.isText) continue;
    if (f.name == "ResultCode") name = ResultCodeName(f.number);
    if (f.name == "ResultCodeExtended") name = ExtendedResultName(f.number);
    // Data is named only for SOStatusUpdate; in any other event the number is left without a name.
    if (f.name == "Data" && event.name == "SOStatusUpdate") name = StatusUpdateName(f.number);
    if (!name.empty()) names[f.name] = std::string(name);
  }
  if (!names.empty()) j["names"] = names;
  return Dump(j);
}

// The leading blanks set events apart from call lines, which start with their source. Names follow
// the same rules as in FormatEventJson, so the two chains of conditions must change together.
std::string FormatEventText(const EventRecord& event) {
  std::string text = "  event " + event.name;
  for (const EventField& f : event.fields) {
    text += "  " + f.name + " ";
    if (f.isText) {
      text += QuoteBstr(f.text);
    } else if (f.name == "ResultCode") {
      text += WithName(f.number, ResultCodeName(f.number));
    } else if (f.name == "ResultCodeExtended") {
      text += WithName(f.number, ExtendedResultName(f.number));
    } else if (f.name == "Data" && event.name == "SOStatusUpdate") {
      text += WithName(f.number, StatusUpdateName(f.number));
    } else {
      text += std::to_string(f.number);
    }
  }
  return text;
}

std::string FormatDirectiveJson(int line, const std::string& source, const std::string& directive, int32_t value) {
  Json j = Record(line);
  j["directive"] = directive;
  j["value"] = value;
  j["source"] = source;
  return Dump(j);
}

std::string FormatRejectedJson(int line, const std::string& source, const std::string& reason) {
  Json j = Record(line);
  j["rejected"] = source;
  j["reason"] = reason;
  return Dump(j);
}

void Output::Directive(int line, const std::string& source, const std::string& directive, int32_t value) {
  if (json_) Line(FormatDirectiveJson(line, source, directive, value));
}

// Readable output gets nothing here because the script runner has already written the reason to
// its error stream.
void Output::Rejected(int line, const std::string& source, const std::string& reason) {
  if (json_) Line(FormatRejectedJson(line, source, reason));
}

// The text is formatted before Line takes the lock, so other threads wait only for the write
// itself.
void Output::Call(const CallRecord& call) { Line(json_ ? FormatCallJson(call) : FormatCallText(call)); }

void Output::Event(const EventRecord& event) { Line(json_ ? FormatEventJson(event) : FormatEventText(event)); }

void Output::Note(const std::string& text) {
  if (!json_) Line(text);
}

// Goes out unwrapped even with JSON output, so such lines are not records.
void Output::Text(const std::string& text) { Line(text); }

// The mutex belongs to this object, so two Outputs on one stream would not exclude each other. It
// is not recursive: nothing called under it may write through the same Output.
void Output::Line(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  out_ << line << '\n';
  out_.flush();
}

}  // namespace fptr::tool
