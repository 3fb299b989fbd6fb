#pragma once
// fptr shell: the script language typed line by line, with help and a message for every
// mistake instead of an exit.
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "runner.h"

namespace fptr::tool {

// The help texts: the overview, or one method's parameters and their kinds. False when
// topic names no method (nor "directives", "arguments" or "properties").
bool HelpText(const std::string& topic, std::string* text);

// The answer to the health check's OK/Cancel question: "ok", "o", "y" or "yes" (any case).
bool IsOkAnswer(const std::string& answer);

// Tab completion: the method names, commands and directives for the first word, help
// topics after help, property names for a PropIndex argument.
std::vector<std::string> CompleteShellWord(const std::string& before, const std::string& word);

// Reads commands from readLine (which shows the prompt itself) until it ends, "quit" or
// "exit". Messages go to err; help to the host's output (to err as well when that output is
// JSON). Returns 0.
int RunShell(const std::function<bool(std::string* line)>& readLine, std::ostream& prompt, std::ostream& err,
             Host& host, bool interactive);

// Reads commands from in until its end, "quit" or "exit". Messages go to err; help to the
// host's output (to err as well when that output is JSON). interactive: show a prompt before each line and ask the health check's
// OK/Cancel question on in. Returns 0.
int RunShell(std::istream& in, std::ostream& prompt, std::ostream& err, Host& host, bool interactive);

}  // namespace fptr::tool
