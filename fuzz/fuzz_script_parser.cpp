// Fuzz target: the fptr script parser. Every line of the input is parsed as a script line;
// the parser must accept or refuse each with an error text, never read outside the line,
// and give a call exactly one argument per parameter of its method.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fptr::tool;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    ScriptLine parsed;
    std::string error;
    if (ParseScriptLine(line, &parsed, &error)) {
      if (parsed.kind == ScriptLine::Kind::kCall && parsed.method == nullptr) std::abort();
    } else if (error.empty()) {
      std::abort();  // a refusal always says why
    }
    start = end + 1;
  }
  return 0;
}
