// The host's script runner.
#include "runner.h"

#include <chrono>
#include <thread>

#include "core/opos_constants.h"
#include "core/pidx.h"
#include "device/device_result.h"
#include "result_names.h"

namespace fptr::tool {

namespace {
constexpr uint32_t kCompletionWaitMs = 5000;
}  // namespace

Host::Host(const Platform& base, Output& output, std::ostream& err, bool errIsTerminal)
    : platform_(base),
      output_(output),
      sink_(output),
      prompt_(output),
      progress_(err, *platform_.clock, errIsTerminal && !output.json()) {
  platform_.prompt = &prompt_;
  platform_.progress = &progress_;
  InterruptPressesStop(&progress_, sink_.eventTransfer(), sink_.eventStop());
}

Host::~Host() {
  Destroy();
  InterruptPressesStop(nullptr, nullptr, nullptr);
}

COPOSFiscalPrinter& Host::ServiceObject() {
  if (!so_) so_ = COPOSFiscalPrinter::Create(platform_);
  return *so_;
}

void Host::Destroy() {
  if (so_) {
    COPOSFiscalPrinter* so = so_;
    so_ = nullptr;
    open_ = false;
    so->Release();
  }
  // Completion tasks of asynchronous output keep the service object, and their events
  // come to this host's sink: let them go out before the host moves on or goes away. Each
  // task ends 100 ms after its call, so the bound is only a guard against a stuck one.
  COPOSFiscalPrinter::WaitForOutputTasks(kCompletionWaitMs);
  // A status monitor that was inside an event held the last reference: the object goes a
  // moment later on the monitor's thread, and it still uses this host's platform.
  COPOSFiscalPrinter::WaitForObjectsGone(kCompletionWaitMs);
}

namespace {

std::string DirectiveName(Directive directive) {
  switch (directive) {
    case Directive::kSleep: return ".sleep";
    case Directive::kStopTransferAt: return ".stop-transfer-at";
    case Directive::kDestroy: return ".destroy";
    case Directive::kPrompt: return ".prompt";
  }
  return {};
}

}  // namespace

int32_t Host::Run(const ScriptLine& line, const std::string& source, int lineNumber) {
  switch (line.kind) {
    case ScriptLine::Kind::kNothing:
      return 0;
    case ScriptLine::Kind::kCall:
      return Call(line, source, lineNumber);
    case ScriptLine::Kind::kDirective:
      break;
  }
  output_.Directive(lineNumber, source, DirectiveName(line.directive), line.value);
  switch (line.directive) {
    case Directive::kSleep:
      // A plain sleep of this thread: the service object's own threads keep delivering events.
      std::this_thread::sleep_for(std::chrono::milliseconds(line.value));
      break;
    case Directive::kStopTransferAt:
      sink_.StopTransferAt(line.value);
      break;
    case Directive::kDestroy:
      Destroy();
      break;
    case Directive::kPrompt:
      prompt_.SetAnswer(line.value != 0);
      break;
  }
  return 0;
}

// The control object's own answer to a call it does not pass on: 101 for any call on a
// closed object, 106 for a second OpenService. The property accessors answer as the control
// object's properties read on a closed object: State OPOS_S_CLOSED, ResultCode 101, else 0.
void Host::Refuse(const ScriptLine& line, int32_t code, CallRecord* record, std::vector<ArgValue>* args) {
  record->rc = code;
  record->resultCode = code;
  record->resultCodeExtended = 0;
  record->state = OPOS_S_CLOSED;
  if (code != OPOS_E_CLOSED) ServiceObject().GetPropertyNumber(PIDX_State, &record->state);
  if (line.method->name == "GetPropertyNumber" && args->size() == 2) {
    const int32_t index = (*args)[0].i32;
    (*args)[1].i32 = index == PIDX_State ? OPOS_S_CLOSED : index == PIDX_ResultCode ? OPOS_E_CLOSED : 0;
  }
}

int32_t Host::Call(const ScriptLine& line, const std::string& source, int lineNumber) {
  std::vector<ArgValue> args = line.args;
  for (size_t i = 0; i < args.size(); ++i) {
    if (line.method->params[i].type == ParamType::kDispatch) args[i].dispatch = &sink_;
  }
  CallRecord record;
  record.method = line.method;
  record.source = source;
  record.line = lineNumber;
  record.args = &args;
  const std::string_view name = line.method->name;
  const bool opening = name == "OpenService";
  // The control object's rules: on a closed object only OpenService and GetOpenResult
  // reach the service object; an open one is not opened again.
  if ((!open_ && !opening && name != "GetOpenResult") || (open_ && opening)) {
    Refuse(line, open_ ? OPOS_E_ILLEGAL : OPOS_E_CLOSED, &record, &args);
    output_.Call(record);
    return record.rc;
  }
  COPOSFiscalPrinter& so = ServiceObject();
  int32_t codeBefore = 0, extendedBefore = 0;
  if (!line.method->hasResult) {
    so.GetPropertyNumber(PIDX_ResultCode, &codeBefore);
    so.GetPropertyNumber(PIDX_ResultCodeExtended, &extendedBefore);
  }
  // The device's text belongs to the call that exchanged something with the device.
  const uint32_t exchangesBefore = so.DeviceExchangeCount();
  InvokeMethod(so, *line.method, args, &record.rc);
  sink_.EndCall();
  const bool exchanged = so.DeviceExchangeCount() != exchangesBefore;
  if (opening) open_ = record.rc == OPOS_SUCCESS;
  if (name == "Close") open_ = false;  // the control object is closed whatever Close answered
  so.GetPropertyNumber(PIDX_ResultCode, &record.resultCode);
  so.GetPropertyNumber(PIDX_ResultCodeExtended, &record.resultCodeExtended);
  if (!line.method->hasResult) {
    record.resultChanged = record.resultCode != codeBefore || record.resultCodeExtended != extendedBefore;
  }
  so.GetPropertyNumber(PIDX_State, &record.state);
  // A failure that came from the device: its result text (the result of the call's last
  // exchange, or the failure the result mapping recorded after it).
  const int32_t deviceResult = exchanged ? so.LastDeviceResult() : 0;
  const int32_t result = line.method->hasResult ? record.rc : (record.resultChanged ? record.resultCode : 0);
  if (result != 0 && deviceResult != 0) {
    char text[kResultTextSize];
    DescribeResult(deviceResult, text, sizeof text);
    record.deviceText = text;
  }
  output_.Call(record);
  if (opening && record.rc != 0 && openFailure_ && args.size() > 1) openFailure_(args[1].str);
  return result;
}

namespace {

// One line of a script, parsed.
struct ParsedLine {
  int number = 0;
  std::string source;  // without the blanks around it
  ScriptLine line;
  bool ok = false;
  std::string error;   // with its hint
};

ParsedLine Parse(std::string text, int number) {
  ParsedLine parsed;
  parsed.number = number;
  // Scripts saved by Windows editors may begin with a UTF-8 byte-order mark.
  if (number == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  const size_t first = text.find_first_not_of(" \t");
  const size_t last = text.find_last_not_of(" \t\r\n");
  parsed.source = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  std::string error;
  parsed.ok = ParseScriptLine(text, &parsed.line, &error);
  if (!parsed.ok) parsed.error = WithHint(text, parsed.line, error);
  return parsed;
}

void Reject(const ParsedLine& p, Host& host, std::ostream& err) {
  err << "fptr: line " << p.number << ": " << p.error << std::endl;
  host.output().Rejected(p.number, p.source, p.error);
}

// Runs a line that parsed; false when the policy stops the script at its result.
bool RunLine(const ParsedLine& p, Host& host, std::ostream& err, ErrorPolicy policy) {
  const int32_t result = host.Run(p.line, p.source, p.number);
  if (result == 0 || policy != ErrorPolicy::kStopOnError) return true;
  err << "fptr: line " << p.number << ": stopped: " << p.source << " gave " << result;
  if (const std::string_view name = ResultCodeName(result); !name.empty()) err << " " << name;
  err << std::endl;
  return false;
}

}  // namespace

int RunScript(std::istream& in, Host& host, std::ostream& err, ErrorPolicy policy, bool parseFirst) {
  std::string text;
  int lineNumber = 0;
  bool badLine = false;
  if (!parseFirst) {
    while (std::getline(in, text)) {
      const ParsedLine p = Parse(text, ++lineNumber);
      if (!p.ok) {
        Reject(p, host, err);
        if (policy != ErrorPolicy::kKeepGoing) return 2;
        badLine = true;
        continue;
      }
      if (!RunLine(p, host, err, policy)) return 1;
    }
    return badLine ? 2 : 0;
  }
  std::vector<ParsedLine> lines;
  int bad = 0;
  while (std::getline(in, text)) {
    lines.push_back(Parse(text, ++lineNumber));
    if (lines.back().ok) continue;
    Reject(lines.back(), host, err);
    ++bad;
  }
  if (bad > 0 && policy != ErrorPolicy::kKeepGoing) {
    err << "fptr: nothing was run: " << bad << (bad == 1 ? " line does" : " lines do") << " not parse" << std::endl;
    return 2;
  }
  for (const ParsedLine& p : lines) {
    if (p.ok && !RunLine(p, host, err, policy)) return 1;
  }
  return bad > 0 ? 2 : 0;
}

}  // namespace fptr::tool
