#pragma once
// The registry text format (.reg files) that holds the configuration on POSIX.
//
//   Windows Registry Editor Version 5.00          (or REGEDIT4)
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\OLEforRetail\ServiceOPOS\FiscalPrinter\DEV1]
//   "Port"="COM1"
//   "BaudRate"=dword:00002580
//   "Blob"=hex:01,02,03           (hex data may go on over lines ending with a backslash)
//   "Multi"=hex(7):41,00,00,00
//
// Text is UTF-8 (an optional UTF-8 byte-order mark is kept) or UTF-16LE with a byte-order
// mark. Strings know the escapes \\ and \". Key and value names compare without regard to
// case. Lines starting with ';' are comments. A line that breaks these rules is reported as a
// problem with its line number and skipped; parsing never fails as a whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/config_store.h"

namespace fptr::regfile {

enum class TextEncoding { kUtf8, kUtf8Bom, kUtf16Le };

// A registry file as physical lines, with what is needed to write it back unchanged except
// for the lines that were changed.
class Document {
 public:
  // Decodes file bytes. Fails only for an encoding that is not supported (UTF-16 big endian).
  static bool Decode(const std::string& bytes, Document* document, std::string* error);
  // A new empty document in UTF-8 with LF line ends.
  static Document Empty();

  std::string Encode() const;

  size_t lineCount() const { return lines_.size(); }
  const std::u16string& line(size_t index) const { return lines_[index]; }
  // Whether the line's bytes were valid in the file's encoding.
  bool lineValid(size_t index) const { return valid_[index]; }
  void SetLine(size_t index, const std::u16string& text);
  void InsertLine(size_t index, const std::u16string& text);
  void RemoveLines(size_t first, size_t count);
  TextEncoding encoding() const { return encoding_; }

 private:
  TextEncoding encoding_ = TextEncoding::kUtf8;
  bool crlf_ = false;
  bool finalNewline_ = true;
  std::vector<std::u16string> lines_;
  std::vector<std::string> raw_;  // UTF-8 files: the line's bytes as read (kept for invalid lines)
  std::vector<bool> valid_;
};

enum class Hive { kLocalMachine, kCurrentUser, kUnknown };

// One value assignment, possibly over several physical lines (hex continuation lines).
struct Assignment {
  size_t firstLine = 0;  // 0-based physical line
  size_t lastLine = 0;
  std::u16string name;
  ConfigValue value;
};

// One [KEY] section: the header line and the assignments under it.
struct Section {
  Hive hive = Hive::kUnknown;
  std::u16string keyPath;  // without the hive, as written
  size_t headerLine = 0;
  size_t endLine = 0;  // one past the last physical line of the section
  std::vector<Assignment> assignments;
};

struct Problem {
  size_t line = 0;  // 1-based
  std::string message;
};

struct ParsedFile {
  std::vector<Section> sections;
  std::vector<Problem> problems;
};

ParsedFile Parse(const Document& document);

// Sets a DWORD value in the document, changing as little as possible: the assignment in force
// is replaced (keeping its name as written), else the value joins the key's last section,
// else the key is added at the end (with the header line when the document is empty). The
// key path and name must not hold line breaks.
void SetDword(Document* document, Hive hive, const std::u16string& keyPath, const std::u16string& name,
              uint32_t value);

// Case folding used for key and value names.
std::u16string FoldCase(const std::u16string& text);
// A key path without its hive, compared without regard to case and to doubled or trailing
// backslashes.
std::u16string NormalizeKeyPath(const std::u16string& keyPath);

const char16_t* HiveName(Hive hive);
// The text of a value line: "Name"=dword:0000000a.
std::u16string FormatDwordLine(const std::u16string& name, uint32_t value);
std::u16string QuoteString(const std::u16string& text);

}  // namespace fptr::regfile
