/*
 * Turns the lines of a decoded registry file into sections, value assignments and problems. Parse
 * hands each physical line to a LineParser, which sorts it by its first character and reports what
 * it finds to a ParseSink; Collector is the sink that fills a ParsedFile. Lines must come in file
 * order and be followed by Finish, since a hex value can stay open across lines and the last
 * section gets its end only there. A fault drops the line or value concerned and parsing goes on.
 */
#include "platform/posix/reg_file_parser.h"

#include <cstdint>
#include <string_view>

namespace fptr::regfile {

namespace {

// The carriage return and U+FEFF count as blanks so that one left at the edge of a line does not
// spoil the header comparison or the check for a closing ']'.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == 0xFEFF; }

std::u16string_view Trim(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Folds to upper case one code unit at a time, so lengths never change. Covered are ASCII, Latin-1
// without the division sign 0xF7, and Cyrillic, where 0x450 to 0x45F lie 0x50 above their capitals
// (0x451 becomes 0x401). Other letters stay as they are and so compare by exact case.
char16_t FoldChar(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

bool StartsWithFolded(std::u16string_view text, size_t pos, std::u16string_view prefix) {
  // pos must not be greater than text.size(): the subtraction is unsigned and would wrap. With pos
  // at the end, a non-empty prefix simply does not match.
  if (text.size() - pos < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (FoldChar(text[pos + i]) != FoldChar(prefix[i])) return false;
  }
  return true;
}

// Parses hex digits (1 to 8 of them) from text[pos, end); false on anything else.
bool ParseHex32(std::u16string_view text, size_t pos, size_t end, uint32_t* value) {
  // Eight digits are the most that fit 32 bits, so the loop below cannot overflow.
  if (end <= pos || end - pos > 8) return false;
  uint32_t v = 0;
  for (size_t i = pos; i < end; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

// A quoted text starting at text[pos] == '"' with the escapes \\ and \". On success pos is
// one past the closing quote.
bool ParseQuoted(std::u16string_view text, size_t* pos, std::u16string* out, std::string* error) {
  size_t i = *pos + 1;
  out->clear();
  while (i < text.size()) {
    // The run up to the next quote or backslash goes over in one piece.
    size_t stop = i;
    while (stop < text.size() && text[stop] != u'"' && text[stop] != u'\\') ++stop;
    out->append(text.substr(i, stop - i));
    i = stop;
    // Reaching the end here means that no closing quote was found, which is reported after the
    // loop.
    if (i >= text.size()) break;
    if (text[i] == u'"') {
      *pos = i + 1;
      return true;
    }
    // A backslash at the very end of the text has no partner and falls through to the escape
    // error.
    if (i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"')) {
      out->push_back(text[i + 1]);
      i += 2;
      continue;
    }
    *error = "unknown escape in a quoted text (only \\\\ and \\\" are allowed)";
    return false;
  }
  *error = "quoted text without a closing quote";
  return false;
}

// The byte list of a hex value: "01,02, 0a" (an empty list and one trailing comma are allowed).
// One pass over the list, so a long value costs time in step with its length.
bool ParseHexBytes(std::u16string_view text, size_t pos, uint32_t* count, std::string* error) {
  const std::u16string_view rest = Trim(text.substr(pos));
  uint32_t n = 0;
  size_t i = 0;
  while (i < rest.size()) {
    size_t end = i;
    while (end < rest.size() && rest[end] != u',') ++end;
    const std::u16string_view token = Trim(rest.substr(i, end - i));
    uint32_t byte = 0;
    // Two digits at most keep the value within a byte. An empty token fails in ParseHex32, so
    // "01,,02" is refused. The byte itself is dropped; only the count goes back to the caller.
    if (token.size() > 2 || !ParseHex32(token, 0, token.size(), &byte)) {
      *error = "bad byte in a hex value";
      return false;
    }
    ++n;
    if (end == rest.size()) break;
    i = end + 1;
    if (Trim(rest.substr(i)).empty()) break;  // one trailing comma (rest is trimmed: this is short)
  }
  *count = n;
  return true;
}

// The data after '=' of a value line.
bool ParseData(std::u16string_view text, size_t pos, ConfigValue* value, std::string* error) {
  if (pos >= text.size()) {
    *error = "value without data";
    return false;
  }
  if (text[pos] == u'"') {
    if (!ParseQuoted(text, &pos, &value->text, error)) return false;
    if (pos != text.size()) {
      *error = "text after the closing quote of a string value";
      return false;
    }
    value->type = ConfigType::kString;
    // The size counts UTF-16 code units with a terminating zero: "COM1" gives (4 + 1) * 2 = 10
    // bytes.
    value->sizeBytes = static_cast<uint32_t>((value->text.size() + 1) * 2);
    return true;
  }
  if (StartsWithFolded(text, pos, u"dword:")) {
    uint32_t v = 0;
    // The digits must reach to the end of the text, so anything after them makes the value bad.
    if (!ParseHex32(text, pos + 6, text.size(), &v)) {
      *error = "a dword value needs 1 to 8 hexadecimal digits";
      return false;
    }
    value->type = ConfigType::kDword;
    value->dword = v;
    value->sizeBytes = 4;
    return true;
  }
  if (StartsWithFolded(text, pos, u"hex:") || StartsWithFolded(text, pos, u"hex(")) {
    // This index is on ':' for "hex:" and on '(' for "hex(N):"; the typed form moves it on to the
    // ':' after the bracket.
    size_t colon = pos + 3;
    if (text[colon] == u'(') {
      size_t close = text.find(u')', colon);
      uint32_t kind = 0;
      // N must be 1 to 8 hex digits but is not stored; typed and untyped hex values both end up as
      // kOther.
      if (close == std::u16string_view::npos || !ParseHex32(text, colon + 1, close, &kind) ||
          close + 1 >= text.size() || text[close + 1] != u':') {
        *error = "a typed hex value is written hex(N):bytes";
        return false;
      }
      colon = close + 1;
    }
    uint32_t count = 0;
    if (!ParseHexBytes(text, colon + 1, &count, error)) return false;
    value->type = ConfigType::kOther;
    value->sizeBytes = count;
    return true;
  }
  if (text[pos] == u'-') {
    *error = "value deletions are not supported";
    return false;
  }
  *error = "unknown value data (expected \"text\", dword:, hex: or hex(N):)";
  return false;
}

// text must not be empty, as text[0] is read unchecked. '@' gives an empty name. On success pos is
// at the first data character, or at text.size() when nothing follows '=', which ParseData then
// reports.
bool ParseName(std::u16string_view text, size_t* pos, std::u16string* name, std::string* error) {
  if (text[0] == u'@') {
    name->clear();
    *pos = 1;
  } else if (text[0] == u'"') {
    *pos = 0;
    if (!ParseQuoted(text, pos, name, error)) return false;
  } else {
    *error = "expected a [KEY] line or a \"Name\"=value line";
    return false;
  }
  size_t i = *pos;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i >= text.size() || text[i] != u'=') {
    *error = "expected '=' after the value name";
    return false;
  }
  ++i;
  while (i < text.size() && IsBlank(text[i])) ++i;
  *pos = i;
  return true;
}

// Looks at the three letters only, enough to decide whether a trailing backslash means
// continuation; ParseData checks the full form once the lines are joined.
bool IsHexData(std::u16string_view text, size_t pos) { return StartsWithFolded(text, pos, u"hex"); }

bool ParseKeyLine(std::u16string_view text, Section* section, std::string* error) {
  if (text.size() < 2 || text.back() != u']') {
    *error = "a key line must end with ']'";
    return false;
  }
  std::u16string_view inner = text.substr(1, text.size() - 2);
  if (!inner.empty() && inner[0] == u'-') {
    *error = "key deletions are not supported";
    return false;
  }
  // Without a backslash, slash is npos, the whole inner text is taken as the hive and the key path
  // stays empty.
  size_t slash = inner.find(u'\\');
  std::u16string_view hive = inner.substr(0, slash);
  auto is = [&hive](std::u16string_view name) { return hive.size() == name.size() && StartsWithFolded(hive, 0, name); };
  if (is(u"HKEY_LOCAL_MACHINE")) {
    section->hive = Hive::kLocalMachine;
  } else if (is(u"HKEY_CURRENT_USER")) {
    section->hive = Hive::kCurrentUser;
  } else {
    *error = "unknown hive (expected HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER)";
    return false;
  }
  section->keyPath = slash == std::u16string_view::npos ? std::u16string() : std::u16string(inner.substr(slash + 1));
  return true;
}

bool IsHeader(std::u16string_view text) {
  return text == u"REGEDIT4" || text == u"Windows Registry Editor Version 5.00";
}

// Collects what LineParser finds into a ParsedFile.
class Collector final : public ParseSink {
 public:
  explicit Collector(ParsedFile* out) : out_(out) {}
  void BeginSection(Section&& section) override { out_->sections.push_back(std::move(section)); }
  // This and Value act on the newest section, so BeginSection must have come first; LineParser
  // keeps to that with inSection_.
  void SectionEnd(size_t endLine) override { out_->sections.back().endLine = endLine; }
  void Value(Assignment&& assignment) override { out_->sections.back().assignments.push_back(std::move(assignment)); }
  void Report(regfile::Problem&& problem) override { out_->problems.push_back(std::move(problem)); }

 private:
  ParsedFile* out_;
};

}  // namespace

std::u16string FoldCase(const std::u16string& text) {
  std::u16string out = text;
  FoldInPlace(&out);
  return out;
}

void FoldInPlace(std::u16string* text) {
  for (char16_t& c : *text) c = FoldChar(c);
}

std::u16string NormalizeKeyPath(const std::u16string& keyPath) {
  std::u16string out;
  for (char16_t c : FoldCase(keyPath)) {
    if (c == u'\\' && (out.empty() || out.back() == u'\\')) continue;
    out.push_back(c);
  }
  if (!out.empty() && out.back() == u'\\') out.pop_back();
  return out;
}

const char16_t* HiveName(Hive hive) {
  switch (hive) {
    case Hive::kLocalMachine: return u"HKEY_LOCAL_MACHINE";
    case Hive::kCurrentUser: return u"HKEY_CURRENT_USER";
    default: return u"";
  }
}

void LineParser::Fault(size_t line, std::string message) {
  sink_->Report(regfile::Problem{line + 1, std::move(message)});
}

void LineParser::Line(std::u16string_view raw, bool valid, const char* invalidText) {
  // Counted before any return, so the index stays in step with the physical lines.
  const size_t i = line_++;
  if (continuing_) {
    // A continuation line holds hex data only; any other line (a blank line, a key, the next
    // value) ends the broken value and is read as itself.
    const std::u16string_view next = Trim(raw);
    if (valid && !next.empty() && (HexDigit(next[0]) >= 0 || next[0] == u',')) {
      pendingText_ += next;
      pending_.lastLine = i;
      if (!pendingText_.empty() && pendingText_.back() == u'\\') {
        pendingText_.pop_back();
        return;
      }
      continuing_ = false;
      Complete();
      return;
    }
    continuing_ = false;
    // The fault names the line where the value began; the current line then goes on through the
    // checks below.
    Fault(pending_.firstLine, "hex value continues into a line that is not hex data");
  }
  if (!valid) {
    Fault(i, invalidText);
    return;
  }
  std::u16string_view text = Trim(raw);
  if (i == 0) {
    if (IsHeader(text)) return;
    // There is no return after this fault: a first line that is not a header is still read as a
    // key or value.
    Fault(0, "the first line must be REGEDIT4 or Windows Registry Editor Version 5.00");
  }
  if (text.empty() || text[0] == u';') return;
  if (text[0] == u'[') {
    // Done before the key line is parsed, so even a bad key line ends the section above it.
    if (inSection_) sink_->SectionEnd(i);
    inSection_ = false;
    Section section;
    std::string error;
    if (!ParseKeyLine(text, &section, &error)) {
      Fault(i, error);
      // Values under a bad key are still checked for syntax, but Statement drops them without a
      // further "outside a section" problem for each.
      skippingSection_ = true;
      return;
    }
    section.headerLine = i;
    section.endLine = i + 1;
    sink_->BeginSection(std::move(section));
    inSection_ = true;
    skippingSection_ = false;
    return;
  }
  pending_ = Assignment{};
  pending_.firstLine = i;
  pending_.lastLine = i;
  std::string error;
  size_t pos = 0;
  if (!ParseName(text, &pos, &pending_.name, &error)) {
    Fault(i, error);
    return;
  }
  if (IsHexData(text, pos) && text.back() == u'\\') {
    // Hex data may continue over lines ending with a backslash.
    pendingText_.assign(text.substr(0, text.size() - 1));
    // Stays valid while lines are joined, because text is only added or removed behind this
    // position.
    pendingDataPos_ = pos;
    continuing_ = true;
    return;
  }
  Statement(text.substr(pos));
}

void LineParser::Statement(std::u16string_view data) {
  std::string error;
  // Parsed before the section check, so bad data is reported even where the value would be
  // dropped.
  if (!ParseData(data, 0, &pending_.value, &error)) {
    Fault(pending_.firstLine, error);
    return;
  }
  if (!inSection_) {
    if (!skippingSection_) Fault(pending_.firstLine, "value outside a [KEY] section");
    return;
  }
  sink_->Value(std::move(pending_));
}

void LineParser::Complete() {
  // Statement gets a view into pendingText_, so the text may be cleared only after it returns.
  Statement(std::u16string_view(pendingText_).substr(pendingDataPos_));
  pendingText_.clear();
}

void LineParser::Finish() {
  if (continuing_) {
    continuing_ = false;
    pendingText_.clear();
    Fault(pending_.firstLine, "hex value continues past the end of the file");
  }
  // line_ is now the number of lines fed, which is one past the last line of the section.
  if (inSection_) sink_->SectionEnd(line_);
  inSection_ = false;
}

ParsedFile Parse(const TextLines& file) {
  ParsedFile out;
  Collector collector(&out);
  LineParser parser(&collector);
  const char* invalidText = file.encoding == TextEncoding::kUtf16Le ? "bad text" : "not valid UTF-8";
  for (size_t i = 0; i < file.size(); ++i) parser.Line(file.lines[i], file.valid[i], invalidText);
  parser.Finish();
  return out;
}

}  // namespace fptr::regfile
