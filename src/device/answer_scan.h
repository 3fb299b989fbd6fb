#pragma once
// Reading device answers with the scanf-style layouts of the readouts.
//
// A layout counts as matching only when every conversion of its format succeeded. The scan
// never reads past the answer (a zero byte also ends it), never produces a value outside the
// range of its conversion (%u is 0..4294967295 without a sign, %hu 0..65535, %d a signed
// 32-bit number, %le a finite decimal number) and reads numbers independently of the
// process locale. Literal characters after the last conversion are not required, as with
// sscanf.
//
// Supported directives: white space (skips any white space), ordinary characters (must
// match), %% and the conversions %u %d %e %f %g (with optional width, 'h' or 'l'), %c and %s
// (with optional width), and '*' to suppress an assignment.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace fptr {

struct ScanValue {
  enum class Kind : uint8_t { kNone, kUnsigned, kSigned, kDouble, kChars };
  static constexpr size_t kMaxChars = 64;

  Kind kind = Kind::kNone;
  uint64_t u = 0;
  int64_t i = 0;
  double d = 0;
  char chars[kMaxChars] = {};
  size_t charCount = 0;

  std::string_view text() const { return std::string_view(chars, charCount); }
};

// A placeholder for a field that the layout reads but the caller does not keep.
struct ScanIgnore {};

// Scans text with format into values (at most capacity). Returns the number of conversions
// that succeeded, in order; the scan stops at the first one that fails.
int ScanFields(std::string_view text, const char* format, ScanValue* values, int capacity);

// The number of assigning conversions in format.
int CountConversions(const char* format);

// True when every conversion of format succeeded on text; values then holds them.
inline bool ScanMatches(std::string_view text, const char* format, ScanValue* values, int capacity) {
  int expected = CountConversions(format);
  return expected <= capacity && ScanFields(text, format, values, capacity) == expected;
}

// The answer up to its first zero byte.
inline std::string_view AnswerText(const uint8_t* answer, int32_t length) {
  if (answer == nullptr || length <= 0) return std::string_view();
  std::string_view view(reinterpret_cast<const char*>(answer), static_cast<size_t>(length));
  size_t zero = view.find('\0');
  return zero == std::string_view::npos ? view : view.substr(0, zero);
}

// Stores a scanned value into a typed place; false when the kinds differ or the value does
// not fit. With store false it only checks.
template <typename T>
bool StoreScanValue(const ScanValue& v, T* out, bool store) {
  if constexpr (std::is_same_v<T, ScanIgnore>) {
    (void)v; (void)out; (void)store;
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    if (v.kind != ScanValue::Kind::kDouble) return false;
    if (store) *out = v.d;
    return true;
  } else if constexpr (std::is_same_v<T, char>) {
    if (v.kind != ScanValue::Kind::kChars || v.charCount != 1) return false;
    if (store) *out = v.chars[0];
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (v.kind != ScanValue::Kind::kChars) return false;
    if (store) out->assign(v.chars, v.charCount);
    return true;
  } else {
    static_assert(std::is_integral_v<T>, "unsupported scan target");
    if (v.kind == ScanValue::Kind::kUnsigned) {
      if (v.u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
      if (store) *out = static_cast<T>(v.u);
      return true;
    }
    if (v.kind == ScanValue::Kind::kSigned) {
      if (v.i < 0 && (!std::is_signed_v<T> || v.i < static_cast<int64_t>(std::numeric_limits<T>::min()))) return false;
      if (v.i > 0 && static_cast<uint64_t>(v.i) > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
      if (store) *out = static_cast<T>(v.i);
      return true;
    }
    return false;
  }
}

// Scans text with format into the typed places out...: true only when every conversion
// succeeded and every value fits its place; otherwise no place is changed.
template <typename... Out>
bool ScanLayout(std::string_view text, const char* format, Out*... out) {
  constexpr int n = static_cast<int>(sizeof...(Out));
  ScanValue values[n > 0 ? n : 1];
  if (CountConversions(format) != n || !ScanMatches(text, format, values, n)) return false;
  int k = 0;
  bool fits = (StoreScanValue(values[k++], out, false) && ...);
  if (!fits) return false;
  k = 0;
  (StoreScanValue(values[k++], out, true), ...);
  return true;
}

}  // namespace fptr
