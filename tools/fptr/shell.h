#pragma once
// fptr shell: the script language typed line by line, with help and a message for every
// mistake instead of an exit.
#include <istream>
#include <ostream>

#include "runner.h"

namespace fptr::tool {

// The help texts: the overview, or one method's parameters and their kinds. False when
// topic names no method (nor "directives", "arguments" or "properties").
bool HelpText(const std::string& topic, std::string* text);

// Reads commands from in until its end, "quit" or "exit". Messages go to err; help to the
// host's output (to err as well when that output is JSON). interactive: show a prompt before each line and ask the health check's
// OK/Cancel question on in. Returns 0.
int RunShell(std::istream& in, std::ostream& prompt, std::ostream& err, Host& host, bool interactive);

}  // namespace fptr::tool
