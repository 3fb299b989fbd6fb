#pragma once
// The host: it owns one service object at a time, passes itself as the control object,
// runs parsed script lines against it and writes what happens.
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

  // Runs one parsed line (source: the line as written, for readable output). Returns the
  // call's result: pRC, or ResultCode for the property accessors; 0 for a directive.
  int32_t Run(const ScriptLine& line, const std::string& source);
  // Releases the service object (its destruction runs); the next call gets a new instance.
  void Destroy();

 private:
  COPOSFiscalPrinter& ServiceObject();
  int32_t Call(const ScriptLine& line, const std::string& source);

  Platform platform_;
  Output& output_;
  HostSink sink_;
  HostPrompt prompt_;
  TerminalProgressUi progress_;
  COPOSFiscalPrinter* so_ = nullptr;
};

// Runs every line of in. Returns 0 after the last line; on a line that does not parse,
// writes "fptr: line N: reason" to err and returns 2 at once (the lines before it have run).
int RunScript(std::istream& in, Host& host, std::ostream& err);

}  // namespace fptr::tool
