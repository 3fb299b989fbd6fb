#pragma once
// The decimal number at the start of a text, as the C library's standard conversion reads it,
// but independent of the locale: leading white space, an optional sign, then digits up to the
// first other character; 0 when there are none. The magnitude stops at 2^32, so a caller that
// needs 32 bits clamps the result.
#include <algorithm>
#include <cstdint>
#include <string_view>

namespace fptr {

namespace detail {

template <typename Char>
int64_t LeadingNumberOf(std::basic_string_view<Char> text) {
  constexpr int64_t kLimit = int64_t{1} << 32;
  size_t i = 0;
  while (i < text.size() && (text[i] == Char(' ') || (text[i] >= Char('\t') && text[i] <= Char('\r')))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == Char('+') || text[i] == Char('-'))) negative = text[i++] == Char('-');
  int64_t value = 0;
  for (; i < text.size() && text[i] >= Char('0') && text[i] <= Char('9'); ++i) {
    value = std::min<int64_t>(value * 10 + static_cast<int64_t>(text[i] - Char('0')), kLimit);
  }
  return negative ? -value : value;
}

}  // namespace detail

inline int64_t LeadingNumber(std::u16string_view text) { return detail::LeadingNumberOf(text); }
inline int64_t LeadingNumber(std::string_view text) { return detail::LeadingNumberOf(text); }

}  // namespace fptr
