#include "device/report_commands.h"

#include <algorithm>
#include <cstdio>

#include "device/command_codes.h"
#include "device/field_encoding.h"

namespace fptr {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kBadInput = 257;
constexpr int32_t kBadLogo = 264;

constexpr size_t kReportByDatesLength = 13;
constexpr size_t kMemoryKeyWidth = 6;

// The device reads two-digit years; a four-digit year of this century is the same date.
uint32_t TwoDigitYear(uint32_t year) { return year >= 2000 ? year % 100 : year; }

}  // namespace

int32_t BuildDailyReport(bool zeroing, CommandData* out) {
  out->Append(zeroing ? "Z" : "X");
  return kOk;
}

int32_t BuildOperatorReport(CommandData* out) {
  out->Append("Z;0");
  return kOk;
}

int32_t BuildReportByBlocks(uint32_t first, uint32_t last, CommandData* out) {
  if (first > 9999 || last > 9999) return kBadInput;
  FieldWriter(out).Digits(first, 4).Sep().Digits(last, 4);
  return kOk;
}

uint8_t ReportByDatesCode(bool periodic) { return periodic ? cmd::kPeriodicReportByDates : cmd::kReportByDates; }

int32_t BuildReportByDates(uint32_t day1, uint32_t month1, uint32_t year1, uint32_t day2, uint32_t month2,
                           uint32_t year2, CommandData* out) {
  if ((year1 >= 100 && year1 <= 1999) || (year2 >= 100 && year2 <= 1999)) return kBadInput;
  std::string data = FormatText("%02u%02u%02u;%02u%02u%02u", day1, month1, TwoDigitYear(year1), day2, month2,
                                TwoDigitYear(year2));
  data.resize(kReportByDatesLength, '\0');
  FieldWriter(out).Raw(data);
  return kOk;
}

int32_t BuildJournalTransfer(std::string_view parameters, CommandData* out) {
  FieldWriter(out).Raw(parameters);
  return kOk;
}

int32_t BuildMemoryDump(char memoryLetter, std::string_view key, CommandData* out) {
  if (key.empty()) return kBadInput;
  FieldWriter(out).Char(memoryLetter).Sep().SecretText(key, kMemoryKeyWidth);
  return kOk;
}

int32_t BuildLogoMessage(const std::string& path, int32_t index, std::vector<uint8_t>* message) {
  if (path.empty() || index < 0 || index > 9) return kBadInput;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return kBadInput;
  std::vector<uint8_t> bitmap;
  uint8_t chunk[4096];
  size_t n;
  bool readError = false;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bitmap.insert(bitmap.end(), chunk, chunk + n);
  if (std::ferror(file)) readError = true;
  std::fclose(file);
  if (readError) return kBadInput;
  if (bitmap.size() < 7 || bitmap[0] != 'B' || bitmap[1] != 'M') return kBadLogo;
  uint32_t stated = static_cast<uint32_t>(bitmap[2]) | (static_cast<uint32_t>(bitmap[3]) << 8) |
                    (static_cast<uint32_t>(bitmap[4]) << 16) | (static_cast<uint32_t>(bitmap[5]) << 24);
  if (stated != bitmap.size()) return kBadLogo;
  message->assign(bitmap.size() + 5, 0);
  const uint8_t head[5] = {0x02, '9', '7', 'M', static_cast<uint8_t>('0' + index)};
  std::copy(head, head + 5, message->begin());
  std::copy(bitmap.begin(), bitmap.end(), message->begin() + 5);
  return kOk;
}

}  // namespace fptr
