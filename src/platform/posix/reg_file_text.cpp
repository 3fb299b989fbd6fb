/*
 * Turns registry file bytes into lines and back. DecodeText chooses the decoder by the byte-order
 * mark: UTF-8 is split as bytes and each line is then decoded by itself, while UTF-16LE is decoded
 * whole and then split. EncodeText writes from raw for UTF-8 and from lines for UTF-16LE, so an
 * edited line must be changed in the vector its encoding is written from.
 */
#include "platform/posix/reg_file_text.h"

#include <cstdint>
#include <string_view>

#include "platform/utf8.h"

namespace fptr::regfile {

namespace {

void SplitLines(std::string_view bytes, std::vector<std::string>* lines, bool* crlf, bool* finalNewline) {
  lines->clear();
  *crlf = false;
  *finalNewline = !bytes.empty() && bytes.back() == '\n';
  bool first = true;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    size_t textEnd = end;
    // A CR is taken off only when an LF follows it; at the end of a file without a last LF it
    // stays in the line. "a\r\nb" gives "a" and "b", with crlf true and finalNewline false.
    if (lf != std::string_view::npos && textEnd > start && bytes[textEnd - 1] == '\r') {
      --textEnd;
      if (first) *crlf = true;
    }
    if (lf != std::string_view::npos) first = false;
    lines->emplace_back(bytes.substr(start, textEnd - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
}

void DecodeUtf16Le(const std::string& bytes, TextLines* d) {
  d->encoding = TextEncoding::kUtf16Le;
  std::u16string all;
  // DecodeText has already seen the two mark bytes, so this subtraction cannot wrap.
  all.reserve((bytes.size() - 2) / 2);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    // The uint8_t casts stop a byte above 0x7F from being sign-extended over the other half: 0x10
    // 0x04 becomes U+0410.
    all.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  d->finalNewline = !all.empty() && all.back() == u'\n';
  bool first = true;
  size_t start = 0;
  while (start < all.size()) {
    size_t lf = all.find(u'\n', start);
    size_t end = lf == std::u16string::npos ? all.size() : lf;
    size_t textEnd = end;
    if (lf != std::u16string::npos && textEnd > start && all[textEnd - 1] == u'\r') {
      --textEnd;
      if (first) d->crlf = true;
    }
    if (lf != std::u16string::npos) first = false;
    d->lines.push_back(all.substr(start, textEnd - start));
    d->valid.push_back(true);
    // An empty entry keeps raw, lines and valid at one index per line.
    d->raw.emplace_back();
    if (lf == std::u16string::npos) break;
    start = lf + 1;
  }
}

void DecodeUtf8(const std::string& bytes, TextLines* d) {
  std::string_view view(bytes);
  if (view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF") {
    d->encoding = TextEncoding::kUtf8Bom;
    view.remove_prefix(3);
  }
  SplitLines(view, &d->raw, &d->crlf, &d->finalNewline);
  d->lines.reserve(d->raw.size());
  d->valid.reserve(d->raw.size());
  for (const std::string& raw : d->raw) {
    std::u16string text;
    // NUL is valid UTF-8, so it needs a test of its own. A line that fails is still added below,
    // which keeps the three vectors in step.
    bool ok = WideFromUtf8(raw, &text) && raw.find('\0') == std::string::npos;
    d->lines.push_back(std::move(text));
    d->valid.push_back(ok);
  }
}

}  // namespace

bool DecodeText(const std::string& bytes, TextLines* text, std::string* error) {
  // Decoding goes into a local, so a refused file leaves *text as it was.
  TextLines d;
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF) {
    *error = "UTF-16 big endian is not supported (use UTF-8 or UTF-16LE)";
    return false;
  }
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
    DecodeUtf16Le(bytes, &d);
  } else {
    DecodeUtf8(bytes, &d);
  }
  *text = std::move(d);
  return true;
}

std::string EncodeText(const TextLines& text) {
  std::string out;
  if (text.encoding == TextEncoding::kUtf16Le) {
    std::u16string all;
    for (size_t i = 0; i < text.lines.size(); ++i) {
      all += text.lines[i];
      // Line ends go between lines, and after the last one only if the file had it there.
      if (i + 1 < text.lines.size() || text.finalNewline) all += text.crlf ? u"\r\n" : u"\n";
    }
    out = "\xFF\xFE";
    for (char16_t c : all) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    return out;
  }
  if (text.encoding == TextEncoding::kUtf8Bom) out = "\xEF\xBB\xBF";
  for (size_t i = 0; i < text.raw.size(); ++i) {
    out += text.raw[i];
    if (i + 1 < text.raw.size() || text.finalNewline) out += text.crlf ? "\r\n" : "\n";
  }
  return out;
}

}  // namespace fptr::regfile
