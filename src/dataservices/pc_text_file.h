#pragma once
// The PC item and client files: tab-separated text in the device code page, one line per
// database slot. Lines end with CR LF or a lone LF; both are read alike.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text_format.h"

namespace fptr {

inline constexpr int kMaxTabFields = 20;

// Cuts line in place into at most 20 fields: each tab ends a field (it becomes a terminator)
// and a line feed ends the line. Field 20 keeps any further tabs and the line feed. An empty
// line gives one empty field. Returns the field count.
int SplitTabFields(char* line, char* fields[kMaxTabFields]);

// Reads a PC file line by line with the byte offset at which each line starts.
class PcTextFileReader {
 public:
  // Lines longer than this keep their first kMaxLineBytes bytes; the rest up to the line end
  // is passed over, so one line of the file stays one line of the reader.
  static constexpr size_t kMaxLineBytes = 4096;

  PcTextFileReader() = default;
  ~PcTextFileReader();
  PcTextFileReader(const PcTextFileReader&) = delete;
  PcTextFileReader& operator=(const PcTextFileReader&) = delete;

  bool Open(const std::string& path);
  void Close();
  // The next line without its line end; false at the end of the file.
  bool ReadLine(std::string* line);
  // The byte offset at which the next line starts.
  int64_t offset() const { return offset_; }

 private:
  std::FILE* file_ = nullptr;
  int64_t offset_ = 0;
};

}  // namespace fptr
