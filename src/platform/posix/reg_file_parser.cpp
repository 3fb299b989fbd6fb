/*
 * Turns decoded lines into sections of typed values and a list of problems. Parse walks the lines
 * once, trims each, and hands key lines to ParseKeyLine and the rest to ParseName and then
 * ParseData, after joining hex continuation lines into one text. The helpers return false with a
 * message, which Parse records against a line before it goes on. FoldCase and NormalizeKeyPath
 * give the form in which names and paths must be compared, since the parsed results keep them as
 * written.
 */
#include "platform/posix/reg_file_parser.h"

#include <cstdint>
#include <string_view>

namespace fptr::regfile {

namespace {

// U+FEFF, the byte-order mark, counts as blank, so one left before the header does not spoil the
// comparison.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == 0xFEFF; }

std::u16string Trim(const std::u16string& text) {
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

// pos must not be greater than text.size(), or the unsigned subtraction wraps around. pos equal to
// the size is fine and gives false for a prefix that is not empty.
bool StartsWithFolded(const std::u16string& text, size_t pos, std::u16string_view prefix) {
  if (text.size() - pos < prefix.size()) return false;
  return FoldCase(text.substr(pos, prefix.size())) == FoldCase(std::u16string(prefix));
}

// Parses hex digits (1 to 8 of them) from text[pos, end); false on anything else.
bool ParseHex32(const std::u16string& text, size_t pos, size_t end, uint32_t* value) {
  // Eight digits fill 32 bits exactly, so the sum below cannot overflow.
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
bool ParseQuoted(const std::u16string& text, size_t* pos, std::u16string* out, std::string* error) {
  size_t i = *pos + 1;
  out->clear();
  while (i < text.size()) {
    char16_t c = text[i];
    if (c == u'"') {
      *pos = i + 1;
      return true;
    }
    if (c == u'\\') {
      if (i + 1 < text.size() && (text[i + 1] == u'\\' || text[i + 1] == u'"')) {
        out->push_back(text[i + 1]);
        i += 2;
        continue;
      }
      *error = "unknown escape in a quoted text (only \\\\ and \\\" are allowed)";
      return false;
    }
    out->push_back(c);
    ++i;
  }
  *error = "quoted text without a closing quote";
  return false;
}

// The byte list of a hex value: "01,02, 0a" (an empty list and one trailing comma are allowed).
bool ParseHexBytes(const std::u16string& text, size_t pos, uint32_t* count, std::string* error) {
  // Only counts the bytes and checks their form; the values are dropped. "01,02, 0a" gives 3 and
  // an empty list gives 0.
  uint32_t n = 0;
  std::u16string rest = Trim(text.substr(pos));
  size_t i = 0;
  while (i < rest.size()) {
    size_t comma = rest.find(u',', i);
    size_t end = comma == std::u16string::npos ? rest.size() : comma;
    std::u16string token = Trim(rest.substr(i, end - i));
    uint32_t byte = 0;
    // An empty token fails in ParseHex32, so "01,,02" is refused.
    if (token.size() > 2 || !ParseHex32(token, 0, token.size(), &byte)) {
      *error = "bad byte in a hex value";
      return false;
    }
    ++n;
    if (comma == std::u16string::npos) break;
    i = comma + 1;
    // Without this check the blank rest after a last comma would be read as an empty token and
    // refused.
    if (Trim(rest.substr(i)).empty()) break;  // one trailing comma
  }
  *count = n;
  return true;
}

// The data after '=' of a value line.
bool ParseData(const std::u16string& text, size_t pos, ConfigValue* value, std::string* error) {
  if (pos >= text.size()) {
    *error = "value without data";
    return false;
  }
  if (text[pos] == u'"') {
    std::u16string s;
    if (!ParseQuoted(text, &pos, &s, error)) return false;
    // Parse has trimmed the line, so the closing quote must be its last character; even a comment
    // after it is an error.
    if (pos != text.size()) {
      *error = "text after the closing quote of a string value";
      return false;
    }
    value->type = ConfigType::kString;
    value->text = s;
    // The size in UTF-16 bytes with a terminating null: COM1 gives (4 + 1) * 2 = 10.
    value->sizeBytes = static_cast<uint32_t>((s.size() + 1) * 2);
    return true;
  }
  if (StartsWithFolded(text, pos, u"dword:")) {
    uint32_t v = 0;
    // 6 is the length of "dword:". The digits must reach the end of the line: dword:00002580 gives
    // 9600.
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
    // Index of the character after "hex", either ':' or '('. For the typed form it moves on to the
    // ':' behind the bracket, so the bytes start at colon + 1 in both cases.
    size_t colon = pos + 3;
    if (text[colon] == u'(') {
      size_t close = text.find(u')', colon);
      uint32_t kind = 0;
      // The number in brackets is checked for form but not kept, so hex(7): and hex: give the same
      // type.
      if (close == std::u16string::npos || !ParseHex32(text, colon + 1, close, &kind) ||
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

// Needs a text that is not empty. '@' stands for the value with the empty name, which
// FormatDwordLine writes back as '@'. On success pos is at the first character of the data, or at
// the end of the text when there is none, which ParseData then reports.
bool ParseName(const std::u16string& text, size_t* pos, std::u16string* name, std::string* error) {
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

// Tests for "hex" alone, more loosely than ParseData, so that a badly written hex value still
// takes its continuation lines with it and is reported once.
bool IsHexData(const std::u16string& text, size_t pos) { return StartsWithFolded(text, pos, u"hex"); }

bool ParseKeyLine(const std::u16string& text, Section* section, std::string* error) {
  if (text.size() < 2 || text.back() != u']') {
    *error = "a key line must end with ']'";
    return false;
  }
  std::u16string inner = text.substr(1, text.size() - 2);
  if (!inner.empty() && inner[0] == u'-') {
    *error = "key deletions are not supported";
    return false;
  }
  // Without a backslash slash is npos: the whole text is then the hive and the key path stays
  // empty.
  size_t slash = inner.find(u'\\');
  std::u16string hive = FoldCase(inner.substr(0, slash));
  if (hive == u"HKEY_LOCAL_MACHINE") {
    section->hive = Hive::kLocalMachine;
  } else if (hive == u"HKEY_CURRENT_USER") {
    section->hive = Hive::kCurrentUser;
  } else {
    *error = "unknown hive (expected HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER)";
    return false;
  }
  section->keyPath = slash == std::u16string::npos ? std::u16string() : inner.substr(slash + 1);
  return true;
}

// An exact comparison, case included, unlike that of key and value names.
bool IsHeader(const std::u16string& text) {
  return text == u"REGEDIT4" || text == u"Windows Registry Editor Version 5.00";
}

}  // namespace

// Maps small letters to capitals in ASCII, Latin-1 and basic Cyrillic; other characters stay as
// they are. 0xF7 is the division sign and has no capital. The length never changes.
std::u16string FoldCase(const std::u16string& text) {
  std::u16string out = text;
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') {
      c = static_cast<char16_t>(c - 0x20);
    } else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
      c = static_cast<char16_t>(c - 0x20);
    } else if (c >= 0x430 && c <= 0x44F) {
      c = static_cast<char16_t>(c - 0x20);
    } else if (c >= 0x450 && c <= 0x45F) {
      // This row of Cyrillic letters lies 0x50 above its capitals, not 0x20: 0x451 becomes 0x401.
      c = static_cast<char16_t>(c - 0x50);
    }
  }
  return out;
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

ParsedFile Parse(const TextLines& file) {
  ParsedFile out;
  const size_t n = file.size();
  // Points into out.sections, which may move its elements when it grows. It is set again directly
  // after each push_back and must not be used across one.
  Section* current = nullptr;
  bool skippingSection = false;  // values under a refused key line are skipped silently
  auto problem = [&out](size_t line, std::string message) {
    out.problems.push_back(Problem{line + 1, std::move(message)});
  };
  auto closeSection = [&](size_t line) {
    if (current) current->endLine = line;
  };
  for (size_t i = 0; i < n; ++i) {
    if (!file.valid[i]) {
      problem(i, file.encoding == TextEncoding::kUtf16Le ? "bad text" : "not valid UTF-8");
      continue;
    }
    std::u16string text = Trim(file.lines[i]);
    if (i == 0) {
      if (IsHeader(text)) continue;
      // No continue here: a first line that is not a header is still read as a key, value or
      // comment.
      problem(0, "the first line must be REGEDIT4 or Windows Registry Editor Version 5.00");
    }
    if (text.empty() || text[0] == u';') continue;
    if (text[0] == u'[') {
      // Comes before the new key line is checked, so the section above ends here even if this key
      // is refused.
      closeSection(i);
      Section section;
      std::string error;
      if (!ParseKeyLine(text, &section, &error)) {
        problem(i, error);
        current = nullptr;
        skippingSection = true;
        continue;
      }
      section.headerLine = i;
      section.endLine = n;
      out.sections.push_back(std::move(section));
      current = &out.sections.back();
      skippingSection = false;
      continue;
    }
    Assignment assignment;
    assignment.firstLine = i;
    std::string error;
    size_t pos = 0;
    bool ok = ParseName(text, &pos, &assignment.name, &error);
    if (ok && IsHexData(text, pos)) {
      // Hex data may continue over lines ending with a backslash.
      // A continuation line holds hex data only; any other line (a blank line, a key, the
      // next value) ends the broken value and is read as itself.
      while (!text.empty() && text.back() == u'\\') {
        // The backslash goes before the next line is joined on: "hex:01,\" and "02" become
        // "hex:01,02".
        text.pop_back();
        if (i + 1 >= n) {
          ok = false;
          error = "hex value continues past the end of the file";
          break;
        }
        std::u16string next = Trim(file.lines[i + 1]);
        // i has not moved yet, so the outer loop reads the refused line again as a line of its
        // own.
        if (!file.valid[i + 1] || next.empty() || (HexDigit(next[0]) < 0 && next[0] != u',')) {
          ok = false;
          error = "hex value continues into a line that is not hex data";
          break;
        }
        ++i;
        text += next;
      }
    }
    // Includes the joined lines; SetDword relies on this span to remove all of them when it
    // replaces the value.
    assignment.lastLine = i;
    if (ok) ok = ParseData(text, pos, &assignment.value, &error);
    if (!ok) {
      // Reported at the line with the name, even if the bad byte is on a continuation line.
      problem(assignment.firstLine, error);
      continue;
    }
    if (!current) {
      // The refused key line has already been reported, so its well-formed values add no further
      // messages.
      if (!skippingSection) problem(assignment.firstLine, "value outside a [KEY] section");
      continue;
    }
    current->assignments.push_back(std::move(assignment));
  }
  closeSection(n);
  return out;
}

}  // namespace fptr::regfile
