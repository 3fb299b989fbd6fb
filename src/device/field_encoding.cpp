#include "device/field_encoding.h"

#include <cstdarg>
#include <cstdio>

namespace fptr {

namespace {

// Zero-filled ten-character number with the given decimals, or "%.0lf" above the limit.
std::string EncodeNumber(double value, int decimals, double limit) {
  if (value > limit) return FormatText("%.0lf", value);
  return FormatText("%0*.*lf", 10, decimals, value);
}

}  // namespace

std::string FormatText(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  return big;
}

std::string EncodeAmount(double value) { return EncodeNumber(value, 2, 9999999.99); }

std::string EncodeQuantity(double value) { return EncodeNumber(value, 3, 999999.999); }

std::string EncodeText(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string EncodeLeft(std::string_view text, size_t width) {
  std::string out(text);
  if (out.size() < width) out.resize(width, ' ');
  return out;
}

std::string EncodeRight(std::string_view text, size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string EncodePercentAdjustment(double value) { return FormatText(",%06.2f%%", value); }

std::string EncodeAmountAdjustment(double value) { return FormatText(":%010.2f", value); }

}  // namespace fptr
