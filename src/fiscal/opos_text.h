#pragma once
// Reading the texts that the application passes to the report, query and setup methods:
// numbers and dates given as wide text, and texts bound for the device.
#include <cstddef>
#include <string>
#include <vector>

#include "core/text_encoding.h"
#include "device/answer_scan.h"

namespace fptr {

// A wide text as plain bytes for the number scans: characters outside ASCII become '?', so
// that they never read as digits, and a NUL character ends the text.
inline std::string ScanText(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c == 0) break;
    out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return out;
}

// Reads text with a scanf-style format into the places. Only a text from which every
// conversion is read counts; otherwise every place is 0 and the result is false, so that no
// field of a half-read text travels on.
template <typename... Out>
bool ReadTextFields(const std::u16string& text, const char* format, Out*... out) {
  if (ScanLayout(ScanText(text), format, out...)) return true;
  ((*out = 0), ...);
  return false;
}

// A wide text as device text of at most maxChars bytes.
inline std::string DeviceTextOf(const std::u16string& text, size_t maxChars) {
  std::vector<char> buffer(maxChars + 1, '\0');
  ToDeviceText(text, buffer.data(), buffer.size());
  return std::string(buffer.data());
}

}  // namespace fptr
