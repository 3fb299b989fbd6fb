#include "dataservices/pc_text_file.h"
#include "platform/file_open.h"

#include <cctype>
#include <charconv>

namespace fptr {

int SplitTabFields(char* line, char* fields[kMaxTabFields]) {
  int count = 1;
  fields[0] = line;
  for (char* p = line; *p != '\0'; ++p) {
    if (*p == '\n') {
      *p = '\0';
      break;
    }
    if (*p == '\t') {
      *p = '\0';
      fields[count++] = p + 1;
      if (count == kMaxTabFields) break;
    }
  }
  return count;
}

PcTextFileReader::~PcTextFileReader() {
  if (file_) std::fclose(file_);
}

void PcTextFileReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool PcTextFileReader::Open(const std::string& path) {
  if (file_) std::fclose(file_);
  offset_ = 0;
  file_ = path.empty() ? nullptr : OpenFile(path, "rb");
  return file_ != nullptr;
}

bool PcTextFileReader::ReadLine(std::string* line) {
  line->clear();
  if (!file_) return false;
  // End of file before the first byte means no line; an unterminated last line is still returned.
  int c = std::getc(file_);
  if (c == EOF) return false;
  for (; c != EOF; c = std::getc(file_)) {
    // Counts dropped bytes too, such as an overlong tail and the line end, which never reach the
    // caller.
    ++offset_;
    if (c == '\n') break;
    if (line->size() < kMaxLineBytes) line->push_back(static_cast<char>(c));
  }
  // CR LF ends a line like LF; a CR elsewhere is an ordinary byte.
  if (c == '\n' && !line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace fptr
