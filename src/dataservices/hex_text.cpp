/*
 * Converts between bytes and hexadecimal text for DirectIO.
 */
#include "dataservices/hex_text.h"

namespace fptr {

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool HexDecode(std::string_view text, std::string* bytes) {
  bytes->clear();
  if (text.size() % 2 != 0) return false;
  bytes->reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    // Bytes decoded so far are dropped, so a caller never sees part of a request.
    if (high < 0 || low < 0) {
      bytes->clear();
      return false;
    }
    // "4f" gives 4 and 15, joined as 64 + 15 = 79.
    bytes->push_back(static_cast<char>((high << 4) | low));
  }
  return true;
}

std::string HexEncode(const void* data, size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Read as unsigned: a negative char would shift to a negative index into kDigits.
  const auto* p = static_cast<const uint8_t*>(data);
  std::string text;
  text.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    text.push_back(kDigits[p[i] >> 4]);
    text.push_back(kDigits[p[i] & 0x0F]);
  }
  return text;
}

}  // namespace fptr
