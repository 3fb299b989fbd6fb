// CVornFP: the I/O log, one record per request ("-->") and per data answer ("<<<").
// Bytes the command builder marked secret are written as '*', one per character, in the
// hexadecimal and in the text part. With ioLogDetail the control exchanges are recorded too:
//   hh:mm:ss.mmm -->  09 05  [ enquiry ]          (sent: the bytes, then what they are)
//   hh:mm:ss.mmm <<<  06 20 30 30 30 30 0a : short answer   (received)
#include <cstdio>

#include "device/vorn_fp.h"
#include "platform/file_open.h"

namespace fptr {

namespace {

// Opens the log for one record; nullptr (record skipped) when no log is set or it cannot
// be opened. A new log is readable by its owner only: it shows every command sent.
std::FILE* OpenLog(const std::string& path) {
  if (path.empty()) return nullptr;
  FileOpenOptions options;
  options.ownerOnly = true;
  return OpenFile(path, "a", options);
}

void WriteTimestamp(std::FILE* file, const LocalTime& t, const char* direction) {
  std::fprintf(file, "%02d:%02d:%02d.%03d\t%s\t", t.hour, t.minute, t.second, t.millisecond, direction);
}

}  // namespace

void CVornFP::LogRequest(uint8_t code, const CommandData& data) {
  std::FILE* file = OpenLog(ioLogPath());
  if (!file) return;
  WriteTimestamp(file, clock().Local(), "-->");
  std::fprintf(file, "%02x", code);
  const uint8_t* bytes = data.bytes();
  for (size_t i = 0; i < data.length(); ++i) {
    if (data.IsSecret(i)) {
      std::fputs(" *", file);
    } else {
      std::fprintf(file, " %02x", bytes[i]);
    }
  }
  std::fprintf(file, "\t[ %c", code);
  for (size_t i = 0; i < data.length(); ++i) std::fputc(data.IsSecret(i) ? '*' : bytes[i], file);
  std::fputs(" ]\n", file);
  std::fclose(file);
}

void CVornFP::LogAnswer() {
  std::FILE* file = OpenLog(ioLogPath());
  if (!file) return;
  WriteTimestamp(file, clock().Local(), "<<<");
  for (int32_t i = 0; i < rxLength_; ++i) std::fprintf(file, "%02x ", rxFrame_[i]);
  std::fputs(": ", file);
  // From the command echo on, up to and including the final 0x0A that ends the line.
  if (rxLength_ > 3) {
    std::fwrite(rxFrame_ + 3, 1, static_cast<size_t>(rxLength_ - 3), file);
  } else {
    std::fputc('\n', file);
  }
  std::fclose(file);
}

void CVornFP::LogDetail(bool sent, const uint8_t* bytes, size_t count, const char* what) {
  if (!ioLogDetail()) return;
  std::FILE* file = OpenLog(ioLogPath());
  if (!file) return;
  WriteTimestamp(file, clock().Local(), sent ? "-->" : "<<<");
  for (size_t i = 0; i < count; ++i) std::fprintf(file, sent ? (i ? " %02x" : "%02x") : "%02x ", bytes[i]);
  std::fprintf(file, sent ? "\t[ %s ]\n" : ": %s\n", what);
  std::fclose(file);
}

void CVornFP::LogNote(const char* text) {
  std::FILE* file = OpenLog(ioLogPath());
  if (!file) return;
  WriteTimestamp(file, clock().Local(), "!!!");
  std::fprintf(file, "%s\n", text);
  std::fclose(file);
}

}  // namespace fptr
