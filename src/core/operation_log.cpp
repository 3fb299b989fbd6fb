// The operation log: one text line per completed fiscal operation, appended to the file
// that OpLogFile names. The file is opened for each line and closed again. A missing folder
// switches the log off until the next OpenService; any other failure loses only that line.
// Nothing here ever fails the operation being logged.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/fiscal_printer.h"
#include "platform/file_open.h"
#include "platform/text_format.h"
#include "platform/utf8.h"

namespace fptr {

namespace {

// Opens the log for appending, denying other writers while it is open where the platform
// can. Lines end in CR LF on disk on every platform. A new log is readable by its owner only.
FILE* OpenForAppend(const std::u16string& path) {
  FileOpenOptions options;
  options.ownerOnly = true;
  options.denyOtherWriters = true;
  return OpenFile(path, "at", options);
}

#ifdef _WIN32
constexpr const char* kLineEnd = "\n";  // text mode adds the CR
#else
constexpr const char* kLineEnd = "\r\n";
#endif

}  // namespace

void COPOSFiscalPrinter::LogOperation(const char* format, ...) {
  if (config_.opLogPath.empty()) return;
  FILE* file = OpenForAppend(config_.opLogPath);
  if (file == nullptr) {
    if (errno == ENOENT) config_.opLogPath.clear();
    return;
  }

  // The whole line is built first and written with one call, so that two objects logging
  // to the same file never interleave within a line.
  const LocalTime t = platform().clock->Local();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02d\t", static_cast<unsigned>(t.year),
                static_cast<unsigned>(t.month), static_cast<unsigned>(t.day), static_cast<unsigned>(t.hour),
                static_cast<unsigned>(t.minute), t.second);
  std::string line = stamp;

  const std::u16string deviceName = PropertyString(PIDX_DeviceName);
  std::string narrowName;
  CodePage* codePage = platform().codePage;
  if (codePage == nullptr || !codePage->FromWide(0, deviceName.data(), deviceName.size(), &narrowName)) {
    narrowName = Utf8FromWide(deviceName);
  }
  line += narrowName;
  line += '\t';

  va_list args;
  va_start(args, format);
  AppendFormatV(&line, format, args);  // numbers with '.' in every locale
  va_end(args);
  line += kLineEnd;

  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

}  // namespace fptr
