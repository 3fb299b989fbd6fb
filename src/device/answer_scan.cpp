/*
 * Walks a scanf-style format and an answer side by side, moving one cursor through the answer as
 * each directive matches. ParseConversion decodes what follows a '%' for both CountConversions and
 * ScanFields, so the expected and the achieved count rest on the same grammar. ScanFields hands
 * each conversion to a scanner for its kind, which fills one ScanValue, and it stops at the first
 * failure. A caller learns of a complete match by comparing the two counts.
 */
#include "device/answer_scan.h"

#include <charconv>
#include <cmath>

namespace fptr {

namespace {

// A fixed set instead of std::isspace, which depends on the locale and needs care with negative
// char values.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parts stand in this order in a format: '*', width, 'h' or 'l', kind. "%*5hu" gives suppress
// true, width 5, shortCount 1 and kind 'u'.
struct Conversion {
  bool suppress = false;
  size_t width = 0;  // 0: none given
  int shortCount = 0;
  int longCount = 0;
  char kind = 0;
};

// Parses the conversion after a '%'; returns false for an unsupported one.
bool ParseConversion(const char*& f, Conversion* c) {
  if (*f == '*') { c->suppress = true; ++f; }
  while (IsDigit(*f)) c->width = c->width * 10 + static_cast<size_t>(*f++ - '0');
  while (*f == 'h') { ++c->shortCount; ++f; }
  while (*f == 'l') { ++c->longCount; ++f; }
  c->kind = *f;
  // Returns before f moves on, so a format ending in '%' leaves f on its terminating zero and not
  // behind it.
  if (c->kind == 0) return false;
  ++f;
  switch (c->kind) {
    case 'u': case 'd': case 'e': case 'f': case 'g': case 'c': case 's': case '%':
      return true;
    default:
      return false;
  }
}

// The cursor over the answer. Peek gives a zero character past the end, so digit and sign tests
// fail there without a bounds check of their own. Advance does not check: callers pass a count
// they have already peeked through.
class Input {
 public:
  explicit Input(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  size_t Left() const { return text_.size() - pos_; }
  void Advance(size_t n) { pos_ += n; }
  void SkipSpace() { while (!AtEnd() && IsSpace(text_[pos_])) ++pos_; }
  std::string_view Take(size_t n) { std::string_view s = text_.substr(pos_, n); pos_ += s.size(); return s; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Skips white space and reads an optional sign of a number field; limit is the number of
// characters the field may use, n the count used so far.
struct NumberStart {
  size_t limit = 0;
  size_t n = 0;
  bool negative = false;
};

NumberStart StartNumber(Input& in, const Conversion& c) {
  in.SkipSpace();
  NumberStart s;
  // The width counts from after the white space and includes the sign. "%3d" on " -1234" has limit
  // 3 and starts with n = 1, so it reads -12 and leaves "34" for the next directive.
  s.limit = c.width > 0 ? c.width : in.Left();
  if (s.limit > in.Left()) s.limit = in.Left();
  if (s.limit > 0 && (in.Peek() == '+' || in.Peek() == '-')) {
    s.negative = in.Peek() == '-';
    s.n = 1;
  }
  return s;
}

bool ScanInteger(Input& in, const Conversion& c, ScanValue* v) {
  auto [limit, n, negative] = StartNumber(in, c);
  size_t digitsStart = n;
  uint64_t magnitude = 0;
  bool overflow = false;
  while (n < limit && IsDigit(in.Peek(n))) {
    uint64_t digit = static_cast<uint64_t>(in.Peek(n) - '0');
    // The test is made before multiplying, because unsigned arithmetic would wrap silently. After
    // an overflow the loop still runs over the remaining digits, and the field is then refused.
    if (magnitude > (UINT64_MAX - digit) / 10) overflow = true; else magnitude = magnitude * 10 + digit;
    ++n;
  }
  if (n == digitsStart || overflow) return false;
  if (c.kind == 'u') {
    if (negative) return false;  // a negative count is not a value of an unsigned field
    // "hh" limits the value to 8 bits, "h" to 16, "ll" to 64; none or a single 'l' means 32 bits,
    // whatever the size of long on the platform.
    uint64_t max = c.shortCount >= 2 ? 0xFFu : c.shortCount == 1 ? 0xFFFFu : c.longCount >= 2 ? UINT64_MAX : 0xFFFFFFFFu;
    if (magnitude > max) return false;
    v->kind = ScanValue::Kind::kUnsigned;
    v->u = magnitude;
  } else {
    int64_t max = c.shortCount >= 2 ? 0x7F : c.shortCount == 1 ? 0x7FFF : c.longCount >= 2 ? INT64_MAX : 0x7FFFFFFF;
    // The negative range reaches one further: %d takes -2147483648 but refuses 2147483648.
    if (magnitude > static_cast<uint64_t>(max) + (negative ? 1u : 0u)) return false;
    v->kind = ScanValue::Kind::kSigned;
    // Negating while still unsigned keeps the lowest 64-bit value free of signed overflow.
    v->i = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }
  // The cursor passes the number only on success; after a failure just the white space before it
  // has been consumed.
  in.Advance(n);
  return true;
}

// A decimal number: sign, digits with an optional point, optional exponent. No hex, no
// infinity or NaN.
bool ScanReal(Input& in, const Conversion& c, ScanValue* v) {
  auto [limit, n, negative] = StartNumber(in, c);
  size_t start = n;
  size_t digits = 0;
  while (n < limit && IsDigit(in.Peek(n))) { ++n; ++digits; }
  if (n < limit && in.Peek(n) == '.') {
    ++n;
    while (n < limit && IsDigit(in.Peek(n))) { ++n; ++digits; }
  }
  // Counts digits on both sides of the point, so "5." and ".5" are numbers while "." and "-" are
  // not.
  if (digits == 0) return false;
  if (n < limit && (in.Peek(n) == 'e' || in.Peek(n) == 'E')) {
    size_t e = n + 1;
    if (e < limit && (in.Peek(e) == '+' || in.Peek(e) == '-')) ++e;
    size_t expDigits = e;
    while (e < limit && IsDigit(in.Peek(e))) ++e;
    if (e > expDigits) n = e;  // an 'e' without digits is not part of the number
  }
  char buffer[128];
  size_t length = n - start;
  // At most 127 characters after the sign; a longer number fails instead of being cut.
  if (length >= sizeof buffer) return false;
  for (size_t k = 0; k < length; ++k) buffer[k] = in.Peek(start + k);
  double value = 0;
  // from_chars ignores the locale but refuses a leading '+', hence the copy starts after the sign,
  // which is applied below. A value out of range, such as 1e999, comes back as an error.
  auto [end, error] = std::from_chars(buffer, buffer + length, value, std::chars_format::general);
  if (error != std::errc() || end != buffer + length || !std::isfinite(value)) return false;
  v->kind = ScanValue::Kind::kDouble;
  v->d = negative ? -value : value;
  in.Advance(n);
  return true;
}

// Unlike the other conversions it skips no white space, and it needs the full width: "%3c" on "ab"
// fails and consumes nothing.
bool ScanChars(Input& in, const Conversion& c, ScanValue* v) {
  size_t width = c.width > 0 ? c.width : 1;
  if (width > ScanValue::kMaxChars || in.Left() < width) return false;
  std::string_view s = in.Take(width);
  v->kind = ScanValue::Kind::kChars;
  v->charCount = s.size();
  for (size_t k = 0; k < s.size(); ++k) v->chars[k] = s[k];
  return true;
}

bool ScanWord(Input& in, const Conversion& c, ScanValue* v) {
  in.SkipSpace();
  // Without a width a word stops at kMaxChars; the rest of a longer one stays for the next
  // directive.
  size_t width = c.width > 0 ? c.width : ScanValue::kMaxChars;
  if (width > ScanValue::kMaxChars) return false;
  size_t n = 0;
  while (n < width && n < in.Left() && !IsSpace(in.Peek(n))) ++n;
  if (n == 0) return false;
  std::string_view s = in.Take(n);
  v->kind = ScanValue::Kind::kChars;
  v->charCount = s.size();
  for (size_t k = 0; k < s.size(); ++k) v->chars[k] = s[k];
  return true;
}

}  // namespace

// The -1 for an unsupported conversion can equal no result of ScanFields, which is at least 0, so
// ScanMatches then reports no match.
int CountConversions(const char* format) {
  int count = 0;
  for (const char* f = format; *f != 0;) {
    if (*f++ != '%') continue;
    Conversion c;
    if (!ParseConversion(f, &c)) return -1;
    if (c.kind != '%' && !c.suppress) ++count;
  }
  return count;
}

int ScanFields(std::string_view text, const char* format, ScanValue* values, int capacity) {
  Input in(text);
  int count = 0;
  for (const char* f = format; *f != 0;) {
    char fc = *f;
    if (IsSpace(fc)) {
      in.SkipSpace();
      ++f;
      continue;
    }
    if (fc != '%') {
      // A literal must match exactly, without skipping white space: "%u;%u" on "12,7" ends here
      // with 1.
      if (in.AtEnd() || in.Peek() != fc) return count;
      in.Advance(1);
      ++f;
      continue;
    }
    ++f;
    Conversion c;
    if (!ParseConversion(f, &c)) return count;
    if (c.kind == '%') {
      // "%%" does skip white space first, as in sscanf, unlike an ordinary character.
      in.SkipSpace();
      if (in.AtEnd() || in.Peek() != '%') return count;
      in.Advance(1);
      continue;
    }
    ScanValue scratch;
    // A suppressed conversion still has to be scanned to move the cursor, so its value goes into
    // scratch.
    ScanValue* v = (!c.suppress && count < capacity) ? &values[count] : &scratch;
    if (!c.suppress && count >= capacity) return count;
    *v = ScanValue();
    bool ok = false;
    switch (c.kind) {
      case 'u': case 'd': ok = ScanInteger(in, c, v); break;
      case 'e': case 'f': case 'g': ok = ScanReal(in, c, v); break;
      case 'c': ok = ScanChars(in, c, v); break;
      case 's': ok = ScanWord(in, c, v); break;
      default: break;
    }
    if (!ok) return count;
    if (!c.suppress) ++count;
  }
  return count;
}

}  // namespace fptr
