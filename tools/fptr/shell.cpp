// The interactive shell of the host tool.
#include "shell.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <sstream>

#include "core/pidx.h"
#include "nearest_name.h"

namespace fptr::tool {

namespace {

// Drops blanks, tabs and line ends at both ends, so a line ending in \r\n parses like one ending
// in \n. A text of blanks alone gives an empty string; without that early return, substr would
// throw on npos.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

const char* DirText(ParamDir dir) {
  switch (dir) {
    case ParamDir::kIn: return "in";
    case ParamDir::kOut: return "out";
    case ParamDir::kInOut: return "in/out";
  }
  return "";
}

// ScriptParams leaves out the out-only parameters and the dispatch, so the usage line shows
// exactly what a user has to type.
std::string Usage(const MethodInfo& m) {
  std::string usage(m.name);
  for (const ParamInfo* p : ScriptParams(m)) usage += " " + std::string(p->name);
  return usage;
}

// Must end with the "Methods:" heading, because HelpText appends the list of method names directly
// after it.
const char kOverview[] =
    "Type one call per line: the method name, then its in and in/out parameters in order.\n"
    "  OpenService FiscalPrinter DEV1\n"
    "  ClaimDevice 1000\n"
    "  SetPropertyNumber PIDX_DeviceEnabled 1\n"
    "  PrintRecItem \"Milk\" 2.4 1000 2 0 \"\"\n"
    "Commands: help, help METHOD, help arguments, help directives, help properties, quit.\n"
    "Methods:\n";

// These forms describe what the script parser accepts; a change to the argument conversions there
// needs the same change here.
const char kArguments[] =
    "Argument forms:\n"
    "  int32   decimal, optionally signed (-5), or hexadecimal (0x1F); PropIndex also takes\n"
    "          the property names (PIDX_DeviceEnabled, PIDXFptr_PrinterState, ...)\n"
    "  CY      a decimal amount with at most 4 decimals (2.4, -0.0001)\n"
    "  BOOL    0 or 1\n"
    "  BSTR    \"a quoted string\" with \\\\ \\\" \\n \\r \\t \\uXXXX, or a word without blanks or\n"
    "          quotes; \"\" is the empty string\n"
    "Out-only parameters and pRC are not written; their values are shown after the call.\n";

const char kDirectives[] =
    "Directives:\n"
    "  .sleep MS               wait MS milliseconds while events keep arriving\n"
    "  .stop-transfer-at N     answer SODirectIO event 2 with pData >= N by pData := -1\n"
    "  .destroy                release the service object; the next call gets a new one\n"
    "  .prompt ok|cancel       the answer to the health check's OK/Cancel question\n"
    "                          (the shell asks you while no answer is set)\n";

}  // namespace

// Any answer outside the four words counts as Cancel, an empty one included. " Yes\r" is trimmed
// and lowered to "yes" and counts as OK.
bool IsOkAnswer(const std::string& answer) {
  const std::string a = LowerAscii(Trim(answer));
  return a == "ok" || a == "o" || a == "y" || a == "yes";
}

bool HelpText(const std::string& topic, std::string* text) {
  std::ostringstream s;
  if (topic.empty()) {
    s << kOverview;
    size_t column = 0;
    for (const MethodInfo& m : InterfaceMethods()) {
      // Wraps the method list at 96 columns, counting two blanks before each name. At column 80 a
      // 14-letter name still fits (80 + 14 + 2 = 96), while a 15-letter one starts a new line.
      if (column + m.name.size() + 2 > 96) {
        s << "\n";
        column = 0;
      }
      s << "  " << m.name;
      column += m.name.size() + 2;
    }
    s << "\n";
  } else if (topic == "arguments") {
    s << kArguments;
  } else if (topic == "directives") {
    s << kDirectives;
  } else if (topic == "properties") {
    s << "Property names for PropIndex:\n";
    for (const PidxName& p : kPidxNames) s << "  " << std::left << std::setw(42) << p.name << p.pidx << "\n";
  } else {
    const MethodInfo* m = FindMethod(topic);
    // Leaves *text untouched; RunShell then offers the nearest method name instead.
    if (!m) return false;
    s << m->name << " (DISPID " << m->dispId << ")\n";
    for (const ParamInfo& p : m->params) {
      // setw holds for the next item only, so each column sets its own width, while left stays in
      // force for the stream.
      s << "  " << std::left << std::setw(20) << p.name << std::setw(11) << ParamTypeName(p.type) << DirText(p.dir);
      if (p.type == ParamType::kDispatch) s << "  (the shell itself)";
      s << "\n";
    }
    if (m->hasResult) s << "  " << std::left << std::setw(20) << "pRC" << std::setw(11) << "int32" << "out\n";
    s << "usage: " << Usage(*m) << "\n";
  }
  *text = s.str();
  // Drops one line end, because RunShell adds its own when it writes the help to err.
  if (!text->empty() && text->back() == '\n') text->pop_back();
  return true;
}

// before is the line up to the word being completed, and word is what has been typed of it. The
// number of words in before decides which candidates are offered.
std::vector<std::string> CompleteShellWord(const std::string& before, const std::string& word) {
  const std::string lowerWord = LowerAscii(word);
  std::vector<std::string> found;
  auto offer = [&](std::string_view candidate) {
    // The match ignores case but the candidate is returned in its proper spelling: "printrecit"
    // finds PrintRecItem. An empty word matches every candidate.
    if (LowerAscii(candidate).starts_with(lowerWord)) found.emplace_back(candidate);
  };
  std::vector<std::string> words;
  std::istringstream split(before);
  for (std::string w; split >> w;) words.push_back(w);
  if (words.empty()) {
    for (const MethodInfo& m : InterfaceMethods()) offer(m.name);
    for (const char* c : {"help", "quit", "exit", ".sleep", ".stop-transfer-at", ".destroy", ".prompt"}) offer(c);
  } else if (words[0] == "help" && words.size() == 1) {
    for (const MethodInfo& m : InterfaceMethods()) offer(m.name);
    for (const char* c : {"arguments", "directives", "properties"}) offer(c);
  } else if (words[0] == ".prompt" && words.size() == 1) {
    offer("ok");
    offer("cancel");
  } else if (const MethodInfo* m = FindMethod(words[0])) {
    // The parameter this word fills: property names where it is a PropIndex.
    const std::vector<const ParamInfo*> params = ScriptParams(*m);
    // before holds the method name and the arguments already written, so its word count less one
    // is the index of the parameter being typed. After "SetPropertyNumber " that is 1 - 1 = 0, the
    // PropIndex, and the property names are offered.
    const size_t index = words.size() - 1;
    if (index < params.size() && params[index]->name == "PropIndex") {
      for (const PidxName& p : kPidxNames) offer(p.name);
    }
  }
  return found;
}

int RunShell(std::istream& in, std::ostream& prompt, std::ostream& err, Host& host, bool interactive) {
  if (interactive) {
    // The question is answered from the same stream as the commands, so the line after it is taken
    // as the answer and is not run as a command. End of input counts as Cancel.
    host.prompt().SetAsker([&](const std::string& text, const std::string& caption) {
      prompt << caption << ": " << text << " [ok/Cancel] " << std::flush;
      std::string answer;
      if (!std::getline(in, answer)) return false;
      return IsOkAnswer(answer);
    });
  }
  // Hands over to the other overload, which holds the command loop. The prompt is written inside
  // the reader because that loop leaves it to whoever reads the line.
  return RunShell(
      [&](std::string* line) {
        if (interactive) prompt << "fptr> " << std::flush;
        return static_cast<bool>(std::getline(in, *line));
      },
      prompt, err, host, interactive);
}

int RunShell(const std::function<bool(std::string* line)>& readLine, std::ostream& prompt, std::ostream& err,
             Host& host, bool interactive) {
  if (interactive) prompt << "fptr shell: type help for the commands, quit to leave; Tab completes." << std::endl;
  std::string text;
  int number = 0;  // lines read, for the JSON records
  while (true) {
    if (!readLine(&text)) break;
    // Counts each line read, also help requests and rejected lines, so the number in a JSON record
    // matches the line's position in the input.
    ++number;
    const std::string line = Trim(text);
    if (line == "quit" || line == "exit") break;
    // The blank after help matters: a longer word that merely starts with "help" goes on to the
    // parser. For a bare "help", substr(4) is empty and HelpText gives the overview.
    if (line == "help" || line.starts_with("help ")) {
      const std::string topic = Trim(line.substr(4));
      std::string help;
      if (HelpText(topic, &help)) {
        // With JSON output, standard output carries only JSON lines.
        if (host.output().json()) {
          err << help << std::endl;
        } else {
          host.output().Text(help);
        }
      } else {
        const std::string hint = SuggestMethod(topic);
        err << "error: no help for " << topic << (hint.empty() ? "" : "; " + hint) << std::endl;
      }
      continue;
    }
    ScriptLine parsed;
    std::string error;
    if (!ParseScriptLine(line, &parsed, &error)) {
      const std::string reason = WithHint(line, parsed, error, true);
      err << "error: " << reason << std::endl;
      // The same reason goes to the host's output, so a reader of the JSON records learns of the
      // rejected line without reading err.
      host.output().Rejected(number, line, reason);
      continue;
    }
    // The result is not looked at: a failing call does not end the shell, which runs until quit,
    // exit or the end of input.
    host.Run(parsed, line, number);
  }
  // At the end of input the cursor still stands behind the last prompt; this moves it to a fresh
  // line.
  if (interactive) prompt << std::endl;
  return 0;
}

}  // namespace fptr::tool
