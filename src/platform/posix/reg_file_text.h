#pragma once
// The text decoding of registry files (.reg): file bytes to physical lines and back.
//
// Text is UTF-8 (an optional UTF-8 byte-order mark is kept) or UTF-16LE with a byte-order
// mark; UTF-16 big endian is refused. Lines end with LF or CR LF (the first line end decides
// which one is written back), and whether the last line had one is kept, so that text decoded
// and encoded again gives the same bytes. A UTF-8 line whose bytes are not valid UTF-8 (or
// hold a NUL) is kept as its bytes, marked invalid, and written back unchanged.
#include <cstddef>
#include <string>
#include <vector>

namespace fptr::regfile {

enum class TextEncoding { kUtf8, kUtf8Bom, kUtf16Le };

struct TextLines {
  TextEncoding encoding = TextEncoding::kUtf8;
  bool crlf = false;
  bool finalNewline = true;
  std::vector<std::u16string> lines;
  std::vector<std::string> raw;  // UTF-8 files: the line's bytes as read (kept for invalid lines)
  std::vector<bool> valid;       // whether the line's bytes were valid in the file's encoding

  size_t size() const { return lines.size(); }
};

// Decodes file bytes. Fails only for an encoding that is not supported (UTF-16 big endian).
bool DecodeText(const std::string& bytes, TextLines* text, std::string* error);
// The file bytes of the lines, in their encoding and with their line ends.
std::string EncodeText(const TextLines& text);

}  // namespace fptr::regfile
