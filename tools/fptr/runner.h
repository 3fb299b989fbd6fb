#pragma once
// The host: it owns one service object at a time, passes itself as the control object,
// runs parsed script lines against it and writes what happens.
#include <functional>
#include <iostream>
#include <istream>
#include <ostream>
#include <string>

#include "core/fiscal_printer.h"
#include "host_sink.h"
#include "output_format.h"
#include "platform/platform.h"
#include "script_parser.h"
#include "terminal_progress.h"

namespace fptr::tool {

class Host {
 public:
  // base: the platform bundle to run on; the host replaces its Prompt and its ProgressUi
  // with its own (the progress bar on err, drawn when err is a terminal and the output is
  // not JSON) and makes Ctrl-C stop a transfer rather than the tool.
  Host(const Platform& base, Output& output, std::ostream& err = std::cerr, bool errIsTerminal = false);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  HostPrompt& prompt() { return prompt_; }
  TerminalProgressUi& progress() { return progress_; }
  HostSink& sink() { return sink_; }
  Output& output() { return output_; }
  // The service object (created on first use), for tools that call it directly (through its
  // methods; the control object's rules of Run are then theirs to keep).
  COPOSFiscalPrinter& serviceObject() { return ServiceObject(); }

  // Runs one parsed line (source: the line as written, for readable output; lineNumber: its
  // number in the script, for the JSON records, 0 for none). Returns the call's result: pRC,
  // or ResultCode for the property accessors; 0 for a directive.
  int32_t Run(const ScriptLine& line, const std::string& source, int lineNumber = 0);
  // Releases the service object (its destruction runs); the next call gets a new instance.
  void Destroy();
  // Called with the device name after an OpenService that failed (fptr run explains why).
  void OnOpenFailure(std::function<void(const std::u16string& deviceName)> handler) {
    openFailure_ = std::move(handler);
  }

 private:
  COPOSFiscalPrinter& ServiceObject();
  int32_t Call(const ScriptLine& line, const std::string& source, int lineNumber);
  void Refuse(const ScriptLine& line, int32_t code, CallRecord* record, std::vector<ArgValue>* args);

  Platform platform_;
  Output& output_;
  HostSink sink_;
  HostPrompt prompt_;
  TerminalProgressUi progress_;
  COPOSFiscalPrinter* so_ = nullptr;
  bool open_ = false;  // the last OpenService succeeded and no Close or .destroy followed
  std::function<void(const std::u16string&)> openFailure_;
};

// What a script run does at a failing call or a line that does not parse.
enum class ErrorPolicy {
  kStopAtBadLine,  // the default: stop at a line that does not parse (status 2)
  kStopOnError,    // also stop at the first call with a result other than 0 (status 1)
  kKeepGoing,      // report lines that do not parse, go on, and end with status 2
};

// Runs the lines of in. Returns 0 after the last line; on a line that does not parse,
// writes "fptr: line N: reason" (with a hint for a mistyped method) to err (and a rejected
// record to JSON output) and, unless the policy keeps going, returns 2 (the lines before it
// have run). kStopOnError also stops at the first call whose result is not 0 ("fptr: line
// N: stopped: ...") with 1. With parseFirst every line is parsed before the first runs: a
// line that does not parse then stops the script before anything ran (every such line is
// named, then "fptr: nothing was run: ..."), unless the policy keeps going, which runs the
// lines that parse.
int RunScript(std::istream& in, Host& host, std::ostream& err, ErrorPolicy policy = ErrorPolicy::kStopAtBadLine,
              bool parseFirst = false);

}  // namespace fptr::tool
