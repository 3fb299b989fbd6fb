#pragma once
// The fptr script language: one call or host directive per line.
//
//   # comment                       (blank lines and comment lines are skipped)
//   .sleep MS                       the host waits MS milliseconds while events arrive
//   .stop-transfer-at N             answer SODirectIO event 2 with pData >= N by pData := -1
//   .destroy                        release the service object; the next call gets a new one
//   .prompt ok|cancel               the answer to the health check's OK/Cancel question
//   MethodName arg ...              in and in/out parameters in interface order
//
// Arguments: int32 decimal (optionally signed) or 0x hexadecimal, PIDX names for PropIndex;
// CY decimal with at most 4 decimals; BOOL 0 or 1; BSTR "quoted" with the escapes \\ \" \n
// \r \t \uXXXX, or a bare word without blanks or quotes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/interface_table.h"

namespace fptr::tool {

enum class Directive { kSleep, kStopTransferAt, kDestroy, kPrompt };

struct ScriptLine {
  enum class Kind { kNothing, kDirective, kCall };
  Kind kind = Kind::kNothing;

  Directive directive = Directive::kSleep;
  int32_t value = 0;  // .sleep: milliseconds; .stop-transfer-at: N; .prompt: 1 for OK, 0 for Cancel

  const MethodInfo* method = nullptr;
  // One value per parameter of the method: the script's in and in/out values, zero or empty
  // for out-only parameters, nullptr for the dispatch (the host supplies itself).
  std::vector<ArgValue> args;
};

// One word of a line: a bare word (text as written) or a quoted string (escapes resolved).
struct Token {
  std::u16string text;
  std::string bare;  // the bare word as written (UTF-8); empty for a quoted string
  bool quoted = false;
};

// Splits a line into words. False with *error on an unterminated string, a bad escape,
// a quote inside a bare word, text right after a closing quote or malformed UTF-8.
bool Tokenize(std::string_view line, std::vector<Token>* tokens, std::string* error);

// Argument conversions; each is false with *error when the word is not of that form.
bool ParseInt32(const Token& token, bool allowPidxName, int32_t* value, std::string* error);
bool ParseCy(const Token& token, int64_t* value, std::string* error);
bool ParseBool(const Token& token, int32_t* value, std::string* error);

// Parses one line. False with *error for a syntax error, an unknown method or directive,
// a wrong argument count or an argument of the wrong form.
bool ParseScriptLine(std::string_view line, ScriptLine* out, std::string* error);

// The parameters a script writes for a method (in and in/out, without the dispatch).
std::vector<const ParamInfo*> ScriptParams(const MethodInfo& method);

// A hint for a mistyped method name ("did you mean PrintRecItem?"), or empty.
std::string SuggestMethod(const std::string& name);
// The error of a line that did not parse, with a hint where one helps: the nearest method
// for an unknown one, the nearest property name for an unknown PIDX name, the help topic
// for a wrong argument count (helpTopic: where help is at hand, in the shell).
std::string WithHint(std::string_view line, const ScriptLine& parsed, const std::string& error, bool helpTopic = false);

// Writes a CY value (scaled by 10000) as the shortest decimal text: 24000 -> "2.4".
std::string FormatCy(int64_t value);

// Writes a wide string as a script string literal (quoted, with escapes).
std::string QuoteBstr(std::u16string_view text);

}  // namespace fptr::tool
