#pragma once
// The editing model of registry files (.reg): a decoded file whose lines can be changed and
// written back, unchanged except for the lines that were changed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/posix/reg_file_parser.h"
#include "platform/posix/reg_file_text.h"

namespace fptr::regfile {

class Document {
 public:
  // Decodes file bytes. Fails only for an encoding that is not supported (UTF-16 big endian).
  static bool Decode(const std::string& bytes, Document* document, std::string* error);
  // A new empty document in UTF-8 with LF line ends.
  static Document Empty();

  std::string Encode() const { return EncodeText(text_); }

  const TextLines& text() const { return text_; }
  size_t lineCount() const { return text_.lines.size(); }
  const std::u16string& line(size_t index) const { return text_.lines[index]; }
  // Whether the line's bytes were valid in the file's encoding.
  bool lineValid(size_t index) const { return text_.valid[index]; }
  TextEncoding encoding() const { return text_.encoding; }
  void SetLine(size_t index, const std::u16string& text);
  void InsertLine(size_t index, const std::u16string& text);
  void RemoveLines(size_t first, size_t count);

 private:
  TextLines text_;
};

inline ParsedFile Parse(const Document& document) { return Parse(document.text()); }

// Sets a DWORD value in the document, changing as little as possible: the assignment in force
// is replaced (keeping its name as written), else the value joins the key's last section,
// else the key is added at the end (with the header line when the document is empty). The
// key path and name must not hold line breaks.
void SetDword(Document* document, Hive hive, const std::u16string& keyPath, const std::u16string& name,
              uint32_t value);

// The text of a value line: "Name"=dword:0000000a.
std::u16string FormatDwordLine(const std::u16string& name, uint32_t value);
std::u16string QuoteString(const std::u16string& text);

}  // namespace fptr::regfile
