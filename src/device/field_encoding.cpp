/*
 * Formats single values as the text of command fields, without separators. The numeric encoders
 * share one zero-filling format, and the padded text encoders first pass through TextFieldContent,
 * which swaps characters one for one and so leaves the length calculations valid.
 */
#include "device/field_encoding.h"

namespace fptr {

namespace {

// Zero-filled ten-character number with the given decimals, or "%.0lf" above the limit.
std::string EncodeNumber(double value, int decimals, double limit) {
  // The limit is the largest value that fills ten characters: 9999999.99 fits, while 10000000 with
  // two decimals would need eleven and is written "10000000".
  if (value > limit) return FormatText("%.0lf", value);
  return FormatText("%0*.*lf", 10, decimals, value);
}

}  // namespace

std::string EncodeAmount(double value) { return EncodeNumber(value, 2, 9999999.99); }

std::string EncodeQuantity(double value) { return EncodeNumber(value, 3, 999999.999); }

std::string TextFieldContent(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = TextFieldChar(c);
  return out;
}

std::string EncodeText(std::string_view text, size_t width) {
  // Cutting comes first; the resize then only ever adds spaces.
  std::string out = TextFieldContent(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string EncodeLeft(std::string_view text, size_t width) {
  std::string out = TextFieldContent(text);
  if (out.size() < width) out.resize(width, ' ');
  return out;
}

std::string EncodeRight(std::string_view text, size_t width) {
  std::string out = TextFieldContent(text);
  if (out.size() < width) out.insert(0, width - out.size(), ' ');
  return out;
}

std::string EncodePercentAdjustment(double value) { return FormatText(",%06.2f%%", value); }

std::string EncodeAmountAdjustment(double value) { return FormatText(":%010.2f", value); }

}  // namespace fptr
