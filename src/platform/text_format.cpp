/*
 * Formats printf-style text into a std::string and reads decimal numbers. AppendFormatV copies
 * literal text and hands each '%' to ParseDirective, which fills a Directive, and then to
 * AppendConversion, which fetches the value and appends it. Integers, characters, strings and
 * pointers go through the C library with a rebuilt format; floating-point values go through
 * std::to_chars, so their decimal point does not follow the locale. Both steps advance the same
 * va_list, so arguments must be taken strictly in format order: width, precision, value.
 */
#include "platform/text_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <sys/types.h>

namespace fptr {

namespace {

// The largest precision a floating-point conversion accepts; a double needs at most 309
// integer digits, so a conversion fits in kMaxPrecision + 330 characters.
constexpr int kMaxPrecision = 1000;

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrdiff, kLongDouble };

// One parsed conversion. A negative '*' width ends up as left plus a positive width, so width is
// never below zero.
struct Directive {
  bool left = false;     // '-'
  bool plus = false;     // '+'
  bool space = false;    // ' '
  bool alternate = false;  // '#'
  bool zero = false;     // '0'
  int width = 0;
  int precision = -1;    // -1: not given
  Length length = Length::kNone;
  char conversion = 0;
};

// Reads the conversion after a '%' (flags, width, precision, length, conversion letter),
// taking '*' widths and precisions from the arguments. False for anything unsupported.
bool ParseDirective(const char*& f, va_list& args, Directive* s) {
  // Flags may come in any order and may repeat.
  for (;; ++f) {
    if (*f == '-') s->left = true;
    else if (*f == '+') s->plus = true;
    else if (*f == ' ') s->space = true;
    else if (*f == '#') s->alternate = true;
    else if (*f == '0') s->zero = true;
    else break;
  }
  if (*f == '*') {
    int w = va_arg(args, int);
    if (w < 0) {
      s->left = true;
      // Negating INT32_MIN would overflow, so it becomes the largest width instead.
      w = w == INT32_MIN ? INT32_MAX : -w;
    }
    s->width = w;
    ++f;
  } else {
    while (*f >= '0' && *f <= '9') {
      // Checking before the multiplication keeps the number far below the int limit: the largest
      // value that can result is 1000009.
      if (s->width > 100000) return false;
      s->width = s->width * 10 + (*f++ - '0');
    }
    if (*f == '$') return false;  // positional arguments
  }
  if (*f == '.') {
    ++f;
    if (*f == '*') {
      int p = va_arg(args, int);
      // A negative '*' precision counts as not given, as in printf.
      s->precision = p < 0 ? -1 : p;
      ++f;
    } else {
      // A point without digits means precision 0, so "%.f" prints no decimals.
      s->precision = 0;
      while (*f >= '0' && *f <= '9') {
        if (s->precision > 100000) return false;
        s->precision = s->precision * 10 + (*f++ - '0');
      }
    }
  }
  switch (*f) {
    case 'h': ++f; if (*f == 'h') { ++f; s->length = Length::kChar; } else s->length = Length::kShort; break;
    case 'l': ++f; if (*f == 'l') { ++f; s->length = Length::kLongLong; } else s->length = Length::kLong; break;
    case 'q': ++f; s->length = Length::kLongLong; break;
    case 'j': ++f; s->length = Length::kMax; break;
    case 'z': ++f; s->length = Length::kSize; break;
    case 't': ++f; s->length = Length::kPtrdiff; break;
    case 'L': ++f; s->length = Length::kLongDouble; break;
    default: break;
  }
  s->conversion = *f;
  // The format ended inside the conversion. Returning before the increment keeps f from stepping
  // past the terminator.
  if (s->conversion == 0) return false;
  ++f;
  return true;
}

bool IsFloatConversion(char c) {
  return c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G' || c == 'a' || c == 'A';
}

// Pads body (sign and prefix included, prefixLength characters of them before the digits)
// to the width as printf does.
void AppendPadded(std::string* out, const Directive& s, std::string_view body, size_t prefixLength, bool zeroAllowed) {
  const size_t width = static_cast<size_t>(s.width);
  if (body.size() >= width) {
    out->append(body);
  } else if (s.left) {
    out->append(body);
    out->append(width - body.size(), ' ');
  } else if (s.zero && zeroAllowed) {
    // Zeros go between the prefix and the digits: "-1.50" at width 8 with prefixLength 1 becomes
    // "-0001.50".
    out->append(body.substr(0, prefixLength));
    out->append(width - body.size(), '0');
    out->append(body.substr(prefixLength));
  } else {
    out->append(width - body.size(), ' ');
    out->append(body);
  }
}

// Inserts a decimal point after the digits of a number that has none ('#' flag).
void ForcePoint(std::string* digits) {
  if (digits->find('.') != std::string::npos) return;
  // The point belongs before an exponent: "1e+05" becomes "1.e+05", and "5" becomes "5.".
  size_t exponent = digits->find_first_of("eEpP");
  digits->insert(exponent == std::string::npos ? digits->size() : exponent, 1, '.');
}

template <typename Real>
bool ToChars(std::string* text, Real value, std::chars_format format, int precision) {
  // The buffer has room for the decimals plus 360 characters for the rest. A value that does not
  // fit makes to_chars report an error, and the conversion fails instead of being cut short.
  text->resize(static_cast<size_t>(precision > 0 ? precision : 0) + 360);
  // A negative precision asks for the shortest exact form; only the 'a' conversion passes one.
  std::to_chars_result r = precision < 0 ? std::to_chars(text->data(), text->data() + text->size(), value, format)
                                         : std::to_chars(text->data(), text->data() + text->size(), value, format,
                                                         precision);
  if (r.ec != std::errc()) return false;
  text->resize(static_cast<size_t>(r.ptr - text->data()));
  return true;
}

// The decimal exponent printf's %e would show for value at the given precision.
template <typename Real>
int ScientificExponent(Real value, int precision) {
  std::string text;
  // Formatting first makes the exponent include rounding: 9.99 at precision 1 is "1.0e+01", so the
  // result is 1 and not 0.
  if (!ToChars(&text, value, std::chars_format::scientific, precision)) return 0;
  size_t e = text.find('e');
  int exponent = 0;
  if (e != std::string::npos) {
    const char* first = text.data() + e + 1;
    // from_chars accepts a minus sign but no plus sign.
    if (*first == '+') ++first;
    std::from_chars(first, text.data() + text.size(), exponent);
  }
  return exponent;
}

template <typename Real>
bool AppendReal(std::string* out, const Directive& s, Real value) {
  if (s.precision > kMaxPrecision) return false;
  // signbit also sees the sign of -0.0, which a comparison with zero would miss.
  const bool negative = std::signbit(value);
  const Real magnitude = negative ? -value : value;
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(s.conversion)));
  std::string digits;
  bool ok = true;
  if (!std::isfinite(magnitude)) {
    digits = std::isnan(magnitude) ? "nan" : "inf";
  } else if (lower == 'f') {
    ok = ToChars(&digits, magnitude, std::chars_format::fixed, s.precision < 0 ? 6 : s.precision);
    if (ok && s.alternate) ForcePoint(&digits);
  } else if (lower == 'e') {
    ok = ToChars(&digits, magnitude, std::chars_format::scientific, s.precision < 0 ? 6 : s.precision);
    if (ok && s.alternate) ForcePoint(&digits);
  } else if (lower == 'g') {
    // For %g the precision counts significant digits, and 0 is taken as 1.
    const int p = s.precision < 0 ? 6 : (s.precision == 0 ? 1 : s.precision);
    if (!s.alternate) {
      ok = ToChars(&digits, magnitude, std::chars_format::general, p);
    } else {
      // '#' keeps the trailing zeros: the style %g would choose, with its full precision.
      const int x = ScientificExponent(magnitude, p - 1);
      // With p = 6, 100000 has x = 5 and prints fixed without decimals, "100000" before the point
      // is added; 1000000 has x = 6 and becomes "1.00000e+06".
      ok = (p > x && x >= -4) ? ToChars(&digits, magnitude, std::chars_format::fixed, p - 1 - x)
                              : ToChars(&digits, magnitude, std::chars_format::scientific, p - 1);
      if (ok) ForcePoint(&digits);
    }
  } else {  // 'a'
    ok = ToChars(&digits, magnitude, std::chars_format::hex, s.precision);
    if (ok && s.alternate) ForcePoint(&digits);
    // to_chars writes hexadecimal digits without the "0x".
    if (ok) digits.insert(0, "0x");
  }
  if (!ok) return false;
  // An upper-case conversion letter raises everything, the "0x", the exponent letter and "inf" or
  // "nan" included.
  if (s.conversion != lower) {
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  std::string body;
  if (negative) body += '-';
  else if (s.plus) body += '+';
  else if (s.space) body += ' ';
  // The "0x" counts as prefix so that padding zeros follow it: 1.0 under "%010a" becomes
  // "0x00001p+0".
  size_t prefix = body.size() + (lower == 'a' && std::isfinite(magnitude) ? 2 : 0);
  body += digits;
  // Infinity and NaN are padded with spaces even under the '0' flag.
  AppendPadded(out, s, body, prefix, std::isfinite(magnitude));
  return true;
}

// Rebuilds the conversion as a format of its own for the C library (width and precision as
// numbers) and appends what it writes for value.
template <typename T>
bool AppendByLibrary(std::string* out, const Directive& s, T value) {
  // The longest format takes 31 characters: '%', five flags, ten width digits, a point with ten
  // precision digits, two length letters, the conversion and the terminator.
  char format[48];
  char* p = format;
  *p++ = '%';
  if (s.left) *p++ = '-';
  if (s.plus) *p++ = '+';
  if (s.space) *p++ = ' ';
  if (s.alternate) *p++ = '#';
  if (s.zero) *p++ = '0';
  // The width is written even when 0; "%d" is rebuilt as "%0d", where the 0 pads nothing because
  // no width follows.
  p += std::snprintf(p, 16, "%d", s.width);
  if (s.precision >= 0) p += std::snprintf(p, 16, ".%d", s.precision);
  switch (s.length) {
    case Length::kChar: *p++ = 'h'; *p++ = 'h'; break;
    case Length::kShort: *p++ = 'h'; break;
    case Length::kLong: *p++ = 'l'; break;
    case Length::kLongLong: *p++ = 'l'; *p++ = 'l'; break;
    case Length::kMax: *p++ = 'j'; break;
    case Length::kSize: *p++ = 'z'; break;
    case Length::kPtrdiff: *p++ = 't'; break;
    default: break;
  }
  *p++ = s.conversion;
  *p = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The first call only measures; the second writes. T must be the type that the length and
  // conversion letter name, since the compiler cannot check a format built at run time.
  const int n = std::snprintf(nullptr, 0, format, value);
  if (n < 0) return false;
  const size_t start = out->size();
  // snprintf also writes a terminator, so one extra byte is reserved here and cut off afterwards.
  out->resize(start + static_cast<size_t>(n) + 1);
  std::snprintf(out->data() + start, static_cast<size_t>(n) + 1, format, value);
#pragma GCC diagnostic pop
  out->resize(start + static_cast<size_t>(n));
  return true;
}

bool AppendSigned(std::string* out, const Directive& s, va_list& args) {
  switch (s.length) {
    case Length::kLong: return AppendByLibrary(out, s, va_arg(args, long));
    case Length::kLongLong: return AppendByLibrary(out, s, va_arg(args, long long));
    case Length::kMax: return AppendByLibrary(out, s, va_arg(args, intmax_t));
    case Length::kSize: return AppendByLibrary(out, s, va_arg(args, ssize_t));
    case Length::kPtrdiff: return AppendByLibrary(out, s, va_arg(args, ptrdiff_t));
    case Length::kLongDouble: return false;
    // char and short arguments arrive promoted to int and must be fetched as int. The 'h' letters
    // in the rebuilt format narrow them again: 300 under "%hhd" prints 44.
    default: return AppendByLibrary(out, s, va_arg(args, int));
  }
}

bool AppendUnsigned(std::string* out, const Directive& s, va_list& args) {
  switch (s.length) {
    case Length::kLong: return AppendByLibrary(out, s, va_arg(args, unsigned long));
    case Length::kLongLong: return AppendByLibrary(out, s, va_arg(args, unsigned long long));
    case Length::kMax: return AppendByLibrary(out, s, va_arg(args, uintmax_t));
    case Length::kSize: return AppendByLibrary(out, s, va_arg(args, size_t));
    case Length::kPtrdiff: return AppendByLibrary(out, s, va_arg(args, ptrdiff_t));
    case Length::kLongDouble: return false;
    default: return AppendByLibrary(out, s, va_arg(args, unsigned int));
  }
}

bool AppendConversion(std::string* out, const Directive& s, va_list& args) {
  switch (s.conversion) {
    // "%%" takes no argument, and any flags or width given with it are ignored.
    case '%': out->push_back('%'); return true;
    case 'd': case 'i': return AppendSigned(out, s, args);
    case 'u': case 'o': case 'x': case 'X': return AppendUnsigned(out, s, args);
    // Length letters are refused here and for 's', so wide characters and wide strings are not
    // supported.
    case 'c': return s.length == Length::kNone && AppendByLibrary(out, s, va_arg(args, int));
    case 's': {
      if (s.length != Length::kNone) return false;
      const char* text = va_arg(args, const char*);
      // A null pointer is replaced because passing it to the library's %s is undefined.
      return AppendByLibrary(out, s, text != nullptr ? text : "(null)");
    }
    case 'p': return AppendByLibrary(out, s, va_arg(args, void*));
    default: break;
  }
  // Unknown letters, 'n' among them, end here as unsupported.
  if (!IsFloatConversion(s.conversion)) return false;
  if (s.length == Length::kLongDouble) return AppendReal(out, s, va_arg(args, long double));
  // A float argument arrives promoted to double, and "%lf" is read as double too.
  return AppendReal(out, s, va_arg(args, double));
}

}  // namespace

bool AppendFormatV(std::string* out, const char* format, va_list args) {
  if (format == nullptr) return false;
  va_list walk;
  // Walking a copy leaves the caller's args where they were. The copy is also a true va_list
  // object that the helpers can take by reference, which a parameter is not where va_list is an
  // array type.
  va_copy(walk, args);
  const size_t start = out->size();
  bool ok = true;
  for (const char* f = format; *f != 0 && ok;) {
    if (*f != '%') {
      const char* next = f;
      while (*next != 0 && *next != '%') ++next;
      out->append(f, static_cast<size_t>(next - f));
      f = next;
      continue;
    }
    ++f;
    Directive directive;
    ok = ParseDirective(f, walk, &directive) && AppendConversion(out, directive, walk);
  }
  va_end(walk);
  // All or nothing: a failure removes what earlier parts of this format appended and keeps the
  // text that was in out before the call.
  if (!ok) out->resize(start);
  return ok;
}

// Reads the number at the start of text and ignores what follows it: " +1.5kg" gives 1.5. Text
// without a number and a value out of range both give 0.0, so callers cannot tell these from a
// real zero.
double ParseDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // from_chars skips neither spaces nor a plus sign, so both are passed over by hand.
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0;
  auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  (void)end;
  return error == std::errc() ? value : 0.0;
}

std::string FormatTextV(const char* format, va_list args) {
  std::string text;
  // The result is not checked because a failed format leaves text empty; callers see an empty
  // string, for a null format too.
  AppendFormatV(&text, format, args);
  return text;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}

}  // namespace fptr
