#pragma once
// The line parser of registry files (.reg): decoded lines to keys and values.
//
//   Windows Registry Editor Version 5.00          (or REGEDIT4)
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\OLEforRetail\ServiceOPOS\FiscalPrinter\DEV1]
//   "Port"="COM1"
//   "BaudRate"=dword:00002580
//   "Blob"=hex:01,02,03           (hex data may go on over lines ending with a backslash)
//   "Multi"=hex(7):41,00,00,00
//
// Strings know the escapes \\ and \". Key and value names compare without regard to case.
// Lines starting with ';' are comments. A line that breaks these rules is reported as a
// problem with its line number and skipped; parsing never fails as a whole.
//
// LineParser takes the lines one at a time and hands on what it finds as it goes, so that a
// reader can parse a file while it reads it, holding neither its text nor its lines; Parse
// collects the same into a ParsedFile for the tools that edit or check a file.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/config_store.h"
#include "platform/posix/reg_file_text.h"

namespace fptr::regfile {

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

// What LineParser finds, in the order of the lines.
class ParseSink {
 public:
  virtual ~ParseSink() = default;
  // A [KEY] line that is valid; its assignments follow until SectionEnd.
  virtual void BeginSection(Section&& section) = 0;
  // The section begun last ends before physical line endLine.
  virtual void SectionEnd(size_t endLine) = 0;
  // An assignment of the section begun last.
  virtual void Value(Assignment&& assignment) = 0;
  virtual void Report(Problem&& problem) = 0;
};

class LineParser {
 public:
  explicit LineParser(ParseSink* sink) : sink_(sink) {}
  // The next physical line, without its line end; valid is whether its bytes were valid in
  // the file's encoding. invalidText names the fault of an invalid line.
  void Line(std::u16string_view text, bool valid, const char* invalidText = "not valid UTF-8");
  // The end of the file.
  void Finish();

 private:
  void Statement(std::u16string_view text);
  void Complete();
  void Fault(size_t line, std::string message);

  ParseSink* sink_;
  size_t line_ = 0;            // the physical line Line takes next
  bool inSection_ = false;     // a section is open
  bool skippingSection_ = false;  // values under a refused key line are skipped silently
  // An assignment whose hex data goes on over the next line.
  bool continuing_ = false;
  Assignment pending_;
  std::u16string pendingText_;
  size_t pendingDataPos_ = 0;
};

ParsedFile Parse(const TextLines& text);

// Case folding used for key and value names.
std::u16string FoldCase(const std::u16string& text);
void FoldInPlace(std::u16string* text);
// A key path without its hive, compared without regard to case and to doubled or trailing
// backslashes.
std::u16string NormalizeKeyPath(const std::u16string& keyPath);

const char16_t* HiveName(Hive hive);

}  // namespace fptr::regfile
