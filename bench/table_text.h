#pragma once
// The figures of the benchmarks' tables: numbers in the classic locale and padded columns.
#include <locale>
#include <sstream>
#include <string>

namespace fptr::bench {

inline std::string Fixed(double v, int decimals) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s.setf(std::ios::fixed);
  s.precision(decimals);
  s << v;
  return s.str();
}

inline std::string Pad(const std::string& text, size_t width, bool right = true) {
  if (text.size() >= width) return text;
  return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

}  // namespace fptr::bench
