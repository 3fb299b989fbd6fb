// Lexer, line parser and argument conversions of the fptr script language.
#include "script_parser.h"

#include <charconv>
#include <limits>

#include "core/pidx.h"
#include "nearest_name.h"
#include "platform/utf8.h"

namespace fptr::tool {

namespace {

// Turns one line of script text into a ScriptLine for the host, and writes values back as script
// text. ParseScriptLine leads: blank and # lines end early, Tokenize splits the rest into bare or
// quoted words, and the first word leads to ParseDirective or to a method of the interface table,
// whose parameter types pick the conversion of each argument. Failures return false with a
// message; WithHint later recognises some messages by their wording, so those texts must change
// together with it. FormatCy and QuoteBstr write forms that ParseCy and ReadQuoted accept. Nothing
// is kept between calls.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Refusing the empty string matters to the callers: a lone sign, ".5" and "5." each leave an empty
// run of digits and fail here.
bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string Shown(const Token& token) {
  return token.quoted ? QuoteBstr(token.text) : "\"" + token.bare + "\"";
}

// Reads a quoted string starting at line[*pos] == '"'; leaves *pos after the closing quote.
bool ReadQuoted(std::string_view line, size_t* pos, std::u16string* text, std::string* error) {
  // *pos moves on success only; after a failure *text may already hold the part read so far.
  size_t i = *pos + 1;
  std::string pending;  // UTF-8 run since the last escape
  auto flush = [&]() {
    std::u16string part;
    if (!WideFromUtf8(pending, &part)) return false;
    *text += part;
    pending.clear();
    return true;
  };
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"') {
      if (!flush()) {
        *error = "malformed UTF-8 in a string";
        return false;
      }
      *pos = i + 1;
      return true;
    }
    if (c != '\\') {
      pending.push_back(c);
      ++i;
      continue;
    }
    // A backslash at the very end has nothing to escape; leaving the loop reports the string as
    // unterminated and keeps line[i + 1] in range.
    if (i + 1 >= line.size()) break;
    const char e = line[i + 1];
    i += 2;
    switch (e) {
      case '\\': pending.push_back('\\'); break;
      case '"': pending.push_back('"'); break;
      case 'n': pending.push_back('\n'); break;
      case 'r': pending.push_back('\r'); break;
      case 't': pending.push_back('\t'); break;
      case 'u': {
        uint32_t unit = 0;
        for (int k = 0; k < 4; ++k) {
          const int d = i + k < line.size() ? HexDigit(line[i + k]) : -1;
          if (d < 0) {
            *error = "\\u needs four hexadecimal digits";
            return false;
          }
          unit = unit * 16 + static_cast<uint32_t>(d);
        }
        i += 4;
        if (!flush()) {
          *error = "malformed UTF-8 in a string";
          return false;
        }
        text->push_back(static_cast<char16_t>(unit));
        break;
      }
      default:
        *error = std::string("unknown escape \\") + e + " (use \\\\ \\\" \\n \\r \\t or \\uXXXX)";
        return false;
    }
  }
  *error = "unterminated string (missing closing \")";
  return false;
}

bool ParseDirective(const std::vector<Token>& tokens, ScriptLine* out, std::string* error) {
  const std::string& name = tokens[0].bare;
  // Set before any check, so a directive that fails leaves kDirective in *out rather than
  // kNothing, which WithHint tests.
  out->kind = ScriptLine::Kind::kDirective;
  // Counts the words after the directive. It must succeed before tokens[1] is touched, hence its
  // place on the left of && or in an early return.
  auto wantArgs = [&](size_t n, const char* usage) {
    if (tokens.size() - 1 == n) return true;
    *error = std::string("usage: ") + usage;
    return false;
  };
  auto number = [&](const char* what) {
    int32_t v = 0;
    std::string why;
    const Token& t = tokens[1];
    // IsDigits rules out the sign and the 0x form that ParseInt32 would accept; ParseInt32 then
    // still rejects values above 2147483647.
    if (t.quoted || !IsDigits(t.bare) || !ParseInt32(t, false, &v, &why)) {
      *error = std::string(what) + " must be a non-negative decimal number, not " + Shown(t);
      return false;
    }
    out->value = v;
    return true;
  };
  if (name == ".sleep") {
    out->directive = Directive::kSleep;
    return wantArgs(1, ".sleep MS") && number("MS");
  }
  if (name == ".stop-transfer-at") {
    out->directive = Directive::kStopTransferAt;
    if (!wantArgs(1, ".stop-transfer-at N")) return false;
    int32_t v = 0;
    std::string why;
    // Unlike .sleep, this goes straight to ParseInt32, so -1 and 0x10 are valid here; property
    // names are not.
    if (!ParseInt32(tokens[1], false, &v, &why)) {
      *error = "N: " + why;
      return false;
    }
    out->value = v;
    return true;
  }
  if (name == ".destroy") {
    out->directive = Directive::kDestroy;
    return wantArgs(0, ".destroy");
  }
  if (name == ".prompt") {
    out->directive = Directive::kPrompt;
    if (!wantArgs(1, ".prompt ok|cancel")) return false;
    const std::string& a = tokens[1].bare;
    // The spellings are exact: "Ok" or "CANCEL" ends in the usage message.
    if (!tokens[1].quoted && (a == "ok" || a == "OK")) {
      out->value = 1;
    } else if (!tokens[1].quoted && (a == "cancel" || a == "Cancel")) {
      out->value = 0;
    } else {
      *error = "usage: .prompt ok|cancel";
      return false;
    }
    return true;
  }
  *error = "unknown directive " + name + " (known: .sleep .stop-transfer-at .destroy .prompt)";
  return false;
}

}  // namespace

// A blank line gives true and no words. After a failure the words found before the mistake remain
// in *tokens. A # has no meaning at this level; ParseScriptLine looks for it first.
bool Tokenize(std::string_view line, std::vector<Token>* tokens, std::string* error) {
  tokens->clear();
  size_t i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) return true;
    Token token;
    if (line[i] == '"') {
      token.quoted = true;
      if (!ReadQuoted(line, &i, &token.text, error)) return false;
      if (i < line.size() && !IsBlank(line[i])) {
        *error = "a closing quote must be followed by a blank";
        return false;
      }
    } else {
      const size_t start = i;
      while (i < line.size() && !IsBlank(line[i])) {
        if (line[i] == '"') {
          *error = "a quote inside a bare word (quote the whole argument)";
          return false;
        }
        ++i;
      }
      token.bare = std::string(line.substr(start, i - start));
      // The conversion doubles as the UTF-8 check of the word, since bare keeps the raw bytes.
      if (!WideFromUtf8(token.bare, &token.text)) {
        *error = "malformed UTF-8 in " + token.bare;
        return false;
      }
    }
    tokens->push_back(std::move(token));
  }
}

// Tries hexadecimal, then decimal, then the property names if allowed. A quoted token skips all
// three, so "5" in quotes is not a number. *value is written on success only.
bool ParseInt32(const Token& token, bool allowPidxName, int32_t* value, std::string* error) {
  const std::string_view s = token.bare;
  if (!token.quoted) {
    // Hexadecimal is a 32-bit pattern, so 0xFFFFFFFF gives -1. A bare "0x" is too short for this
    // branch and fails as a decimal; -0x1F does too, as its first character is the sign.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      uint32_t v = 0;
      const auto r = std::from_chars(s.data() + 2, s.data() + s.size(), v, 16);
      // The ptr test demands that every character was used: from_chars reads 0x1G as 1 and stops
      // at G without an error.
      if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
        *value = static_cast<int32_t>(v);
        return true;
      }
      if (r.ec == std::errc::result_out_of_range) {
        *error = Shown(token) + " does not fit in 32 bits";
        return false;
      }
    } else {
      const bool sign = !s.empty() && (s[0] == '+' || s[0] == '-');
      if (IsDigits(s.substr(sign ? 1 : 0))) {
        int64_t v = 0;
        // from_chars accepts a leading minus but no plus, so the plus is skipped. Reading into 64
        // bits lets 2147483648 be told apart as out of range; still longer numbers fail through
        // r.ec.
        const auto r = std::from_chars(s.data() + (s[0] == '+' ? 1 : 0), s.data() + s.size(), v);
        if (r.ec == std::errc() && v >= std::numeric_limits<int32_t>::min() &&
            v <= std::numeric_limits<int32_t>::max()) {
          *value = static_cast<int32_t>(v);
          return true;
        }
        *error = Shown(token) + " is out of the int32 range";
        return false;
      }
    }
    if (allowPidxName) {
      for (const PidxName& p : kPidxNames) {
        if (p.name == s) {
          *value = p.pidx;
          return true;
        }
      }
      // A word that looks like a property name gets its own message, which WithHint searches for
      // to suggest a near one.
      if (s.starts_with("PIDX")) {
        *error = "unknown property name " + std::string(s);
        return false;
      }
    }
  }
  *error = Shown(token) + " is not an int32 (decimal or 0x hexadecimal" +
           (allowPidxName ? std::string(", or a PIDX name)") : std::string(")"));
  return false;
}

// Scales by 10000 using whole digits only, with no floating point: 2.4 becomes 24000. *error is
// filled at the start as the answer for the early returns and cleared on success.
bool ParseCy(const Token& token, int64_t* value, std::string* error) {
  std::string_view s = token.bare;
  *error = Shown(token) + " is not a CY amount (a decimal number with at most 4 decimals)";
  if (token.quoted || s.empty()) return false;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  if (!IsDigits(whole)) return false;
  if (dot != std::string_view::npos && (fraction.size() > 4 || !IsDigits(fraction))) return false;
  // |value| may reach 2^63 for a negative amount; accumulate as unsigned and check.
  constexpr uint64_t kLimitPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  const uint64_t limit = negative ? kLimitPositive + 1 : kLimitPositive;
  uint64_t v = 0;
  auto push = [&](char c) {
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so v never passes limit. With v at 922337203685477580 and the
    // digit 8, the positive limit gives 922337203685477579 and refuses, while the negative one
    // gives 922337203685477580 and accepts.
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
    return true;
  };
  for (char c : whole) {
    if (!push(c)) {
      *error = Shown(token) + " is out of the CY range";
      return false;
    }
  }
  // Runs four times however many decimals were written, padding with zeros: for 2.4 v goes 2, 24,
  // 240, 2400, 24000.
  for (size_t k = 0; k < 4; ++k) {
    if (!push(k < fraction.size() ? fraction[k] : '0')) {
      *error = Shown(token) + " is out of the CY range";
      return false;
    }
  }
  *value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  error->clear();
  return true;
}

bool ParseBool(const Token& token, int32_t* value, std::string* error) {
  if (!token.quoted && (token.bare == "0" || token.bare == "1")) {
    *value = token.bare == "1" ? 1 : 0;
    return true;
  }
  *error = Shown(token) + " is not a BOOL (0 or 1)";
  return false;
}

// The pointers refer into method.params and are valid only as long as it is.
std::vector<const ParamInfo*> ScriptParams(const MethodInfo& method) {
  std::vector<const ParamInfo*> params;
  for (const ParamInfo& p : method.params) {
    if (p.dir != ParamDir::kOut && p.type != ParamType::kDispatch) params.push_back(&p);
  }
  return params;
}

bool ParseScriptLine(std::string_view line, ScriptLine* out, std::string* error) {
  *out = ScriptLine();
  std::vector<Token> tokens;
  size_t first = 0;
  while (first < line.size() && IsBlank(line[first])) ++first;
  // Success with kind kNothing: the line holds nothing to run. A # counts only as the first
  // non-blank character; later in the line it belongs to a word.
  if (first == line.size() || line[first] == '#') return true;
  if (!Tokenize(line, &tokens, error)) return false;
  if (tokens[0].quoted) {
    *error = "a line must begin with a method name or a directive, not a string";
    return false;
  }
  // bare[0] exists, since Tokenize makes a bare word from at least one character.
  if (tokens[0].bare[0] == '.') return ParseDirective(tokens, out, error);

  const MethodInfo* method = FindMethod(tokens[0].bare);
  if (!method) {
    *error = "unknown method " + tokens[0].bare;
    return false;
  }
  const std::vector<const ParamInfo*> params = ScriptParams(*method);
  // This check keeps tokens[next] below in range. It fails while out->kind is still kNothing,
  // which WithHint needs for its help hint.
  if (tokens.size() - 1 != params.size()) {
    std::string names;
    for (const ParamInfo* p : params) names += " " + std::string(p->name);
    *error = std::string(method->name) + " takes " + std::to_string(params.size()) + " argument" +
             (params.size() == 1 ? "" : "s") + (names.empty() ? "" : " (" + names.substr(1) + ")") + ", " +
             std::to_string(tokens.size() - 1) + " given";
    return false;
  }
  out->kind = ScriptLine::Kind::kCall;
  out->method = method;
  out->args.resize(method->params.size());
  size_t next = 1;
  for (size_t i = 0; i < method->params.size(); ++i) {
    const ParamInfo& p = method->params[i];
    // Must skip the same parameters as ScriptParams. The slot keeps its default value and next
    // stays put: with in, out, in the two words fill args[0] and args[2].
    if (p.dir == ParamDir::kOut || p.type == ParamType::kDispatch) continue;
    const Token& token = tokens[next];
    std::string why;
    bool ok = true;
    switch (p.type) {
      case ParamType::kInt32: ok = ParseInt32(token, p.name == "PropIndex", &out->args[i].i32, &why); break;
      case ParamType::kBool: ok = ParseBool(token, &out->args[i].i32, &why); break;
      case ParamType::kCy: ok = ParseCy(token, &out->args[i].cy, &why); break;
      case ParamType::kBstr: out->args[i].str = token.text; break;
      case ParamType::kDispatch: break;
    }
    if (!ok) {
      *error = "argument " + std::to_string(next) + " (" + std::string(p.name) + ", " +
               std::string(ParamTypeName(p.type)) + "): " + why;
      *out = ScriptLine();
      return false;
    }
    ++next;
  }
  return true;
}

std::string FormatCy(int64_t value) {
  const bool negative = value < 0;
  // Negating as unsigned also works for the smallest int64, whose magnitude does not fit in
  // int64_t.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string text = std::to_string(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    // Restores the leading zeros that to_string drops: 20050 leaves 50, padded to "0050" and
    // trimmed to "005", giving "2.005".
    digits.insert(0, 4 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return negative ? "-" + text : text;
}

std::string QuoteBstr(std::u16string_view text) {
  std::string out = "\"";
  std::u16string run;
  auto flush = [&]() {
    out += Utf8FromWide(run);
    run.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool pairedHigh = high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (pairedHigh) {
      run.push_back(c);
      run.push_back(text[++i]);
      continue;
    }
    const char* escape = nullptr;
    switch (c) {
      case u'\\': escape = "\\\\"; break;
      case u'"': escape = "\\\""; break;
      case u'\n': escape = "\\n"; break;
      case u'\r': escape = "\\r"; break;
      case u'\t': escape = "\\t"; break;
      default: break;
    }
    if (escape) {
      // The plain text before the escape has to be written first to keep the order.
      flush();
      out += escape;
    } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
      flush();
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
    } else {
      run.push_back(c);
    }
  }
  flush();
  return out + "\"";
}

std::string SuggestMethod(const std::string& name) {
  std::vector<std::string_view> names;
  for (const MethodInfo& m : InterfaceMethods()) names.push_back(m.name);
  const std::string best = NearestName(name, names);
  return best.empty() ? std::string() : "did you mean " + best + "?";
}

// The hint depends on the wording used by the parser: 15 is the length of "unknown method ", and
// 22 that of "unknown property name ". The latter is searched for anywhere, since ParseScriptLine
// puts the argument's number and name in front.
std::string WithHint(std::string_view line, const ScriptLine& parsed, const std::string& error, bool helpTopic) {
  std::string hint;
  if (error.starts_with("unknown method ")) {
    hint = SuggestMethod(error.substr(15));
  } else if (const size_t at = error.find("unknown property name "); at != std::string::npos) {
    std::vector<std::string_view> names;
    for (const PidxName& p : kPidxNames) names.push_back(p.name);
    const std::string best = NearestName(error.substr(at + 22), names, 5);
    if (!best.empty()) hint = "did you mean " + best + "?";
  } else if (helpTopic && parsed.kind == ScriptLine::Kind::kNothing && error.find(" takes ") != std::string::npos) {
    const size_t first = line.find_first_not_of(" \t");
    const std::string_view rest = first == std::string_view::npos ? line : line.substr(first);
    hint = "see help " + std::string(rest.substr(0, rest.find_first_of(" \t")));
  }
  return hint.empty() ? error : error + "; " + hint;
}

}  // namespace fptr::tool
