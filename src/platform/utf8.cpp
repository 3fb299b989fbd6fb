/*
 * Converts host text between UTF-16 and UTF-8 one code point at a time. Both directions put U+FFFD
 * in place of what they cannot convert and carry on, so a bad spot does not cut off the text after
 * it. Only decoding tells the caller that this happened.
 */
#include "platform/utf8.h"

namespace fptr {

namespace {
constexpr char16_t kReplacement = 0xFFFD;
}  // namespace

std::string Utf8FromWide(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // The bounds test comes before the read of the next unit, so a high surrogate at the very end
    // falls to the replacement branch. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool WideFromUtf8(const std::string& bytes, std::u16string* text) {
  text->clear();
  bool valid = true;
  size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<uint8_t>(bytes[i]);
    uint32_t c = 0;
    size_t extra = 0;
    uint32_t minimum = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, extra = 1, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, extra = 2, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, extra = 3, minimum = 0x10000;
    } else {
      valid = false;
      text->push_back(kReplacement);
      ++i;
      continue;
    }
    size_t j = 1;
    for (; j <= extra; ++j) {
      if (i + j >= bytes.size() || (static_cast<uint8_t>(bytes[i + j]) & 0xC0) != 0x80) break;
      c = (c << 6) | (static_cast<uint8_t>(bytes[i + j]) & 0x3F);
    }
    // The minimum refuses overlong forms: C0 AF decodes to 0x2F, below 0x80, and becomes one
    // U+FFFD.
    if (j <= extra || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      valid = false;
      text->push_back(kReplacement);
      // Skips the lead byte and the continuation bytes accepted so far, but not the byte that
      // broke the sequence, which may start a character: E2 41 gives U+FFFD and then "A".
      i += j;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      text->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      text->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      text->push_back(static_cast<char16_t>(c));
    }
    i += extra + 1;
  }
  return valid;
}

}  // namespace fptr
