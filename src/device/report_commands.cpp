#include "device/report_commands.h"

#include <algorithm>
#include <cstdio>

#include "device/command_codes.h"
#include "device/command_transaction.h"
#include "device/device_result.h"
#include "device/field_encoding.h"
#include "device/vorn_fp.h"
#include "platform/file_open.h"
#include "platform/file_status.h"

namespace fptr {

namespace {

constexpr size_t kReportByDatesLength = 13;
constexpr size_t kMemoryKeyWidth = 6;
constexpr size_t kLogoHeadBytes = 5;    // 0x02, "97M" and the slot digit before the file
constexpr size_t kLogoHeaderBytes = 6;  // "BM" and the stated size, little-endian

// The device reads two-digit years; a four-digit year of this century is the same date.
uint32_t TwoDigitYear(uint32_t year) { return year >= 2000 ? year % 100 : year; }

}  // namespace

int32_t BuildDailyReport(bool zeroing, CommandData* out) {
  out->Append(zeroing ? "Z" : "X");
  return kResultOk;
}

int32_t BuildOperatorReport(CommandData* out) {
  out->Append("Z;0");
  return kResultOk;
}

// Both numbers must fit four-digit fields, so 9999 is the highest accepted.
int32_t BuildReportByBlocks(uint32_t first, uint32_t last, CommandData* out) {
  if (first > 9999 || last > 9999) return kResultBadInput;
  FieldWriter(out).Digits(first, 4).Sep().Digits(last, 4);
  return kResultOk;
}

// Both kinds of report send the same data; only the command code tells them apart.
uint8_t ReportByDatesCode(bool periodic) { return periodic ? cmd::kPeriodicReportByDates : cmd::kReportByDates; }

// Years 0 to 99 pass as they stand and years from 2000 on are cut to two digits; those between are
// refused. 5 to 31 March 2024 becomes "050324;310324".
int32_t BuildReportByDates(uint32_t day1, uint32_t month1, uint32_t year1, uint32_t day2, uint32_t month2,
                           uint32_t year2, CommandData* out) {
  if ((year1 >= 100 && year1 <= 1999) || (year2 >= 100 && year2 <= 1999)) return kResultBadInput;
  std::string data = FormatText("%02u%02u%02u;%02u%02u%02u", day1, month1, TwoDigitYear(year1), day2, month2,
                                TwoDigitYear(year2));
  // %02u sets a minimum width, not a limit, so this fixes the length at 13 whatever the numbers
  // were.
  data.resize(kReportByDatesLength, '\0');
  FieldWriter(out).Raw(data);
  return kResultOk;
}

int32_t BuildJournalTransfer(std::string_view parameters, CommandData* out) {
  FieldWriter(out).Raw(parameters);
  return kResultOk;
}

// An empty key is refused before any field is written, so no request is built without a keyword.
int32_t BuildMemoryDump(char memoryLetter, std::string_view key, CommandData* out) {
  if (key.empty()) return kResultBadInput;
  FieldWriter(out).Char(memoryLetter).Sep().SecretText(key, kMemoryKeyWidth);
  return kResultOk;
}

int32_t BuildLogoMessage(const std::string& path, int32_t index, std::vector<uint8_t>* message) {
  if (path.empty() || index < 0 || index > 9) return kResultBadInput;
  uint64_t size = 0;
  if (!RegularFileSize(path, &size)) return kResultBadInput;
  if (size < kLogoHeaderBytes + 1 || size > kMaxLogoFileBytes) return kResultBadLogo;
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return kResultBadInput;
  const size_t length = static_cast<size_t>(size);
  std::vector<uint8_t> bytes(kLogoHeadBytes + length + 1);
  uint8_t* bitmap = bytes.data() + kLogoHeadBytes;
  // The header first: "BM" and the size it states, which must be the file's own.
  int32_t result = kResultOk;
  if (std::fread(bitmap, 1, kLogoHeaderBytes, file) != kLogoHeaderBytes) {
    result = kResultBadInput;
  } else {
    const uint32_t stated = static_cast<uint32_t>(bitmap[2]) | (static_cast<uint32_t>(bitmap[3]) << 8) |
                            (static_cast<uint32_t>(bitmap[4]) << 16) | (static_cast<uint32_t>(bitmap[5]) << 24);
    if (bitmap[0] != 'B' || bitmap[1] != 'M' || stated != size) {
      result = kResultBadLogo;
    } else {
      // One byte more than stated is asked for: a file that changed since its size was read
      // shows as a short or a long read.
      const size_t rest = length - kLogoHeaderBytes;
      const size_t got = std::fread(bitmap + kLogoHeaderBytes, 1, rest + 1, file);
      if (std::ferror(file)) {
        result = kResultBadInput;
      } else if (got != rest) {
        result = kResultBadLogo;
      }
    }
  }
  std::fclose(file);
  if (result != kResultOk) return result;
  bytes.resize(kLogoHeadBytes + length);
  const uint8_t head[kLogoHeadBytes] = {0x02, '9', '7', 'M', static_cast<uint8_t>('0' + index)};
  std::copy(head, head + kLogoHeadBytes, bytes.begin());
  *message = std::move(bytes);
  return kResultOk;
}

}  // namespace fptr

// ---- transactions ------------------------------------------------------------------------

namespace fptr {

// The builder accepts both values and cannot fail, so its result is not checked.
int32_t CVornFP::DailyReport(bool zeroing) {
  CommandData data;
  BuildDailyReport(zeroing, &data);
  return Execute(cmd::kReport, data);
}

int32_t CVornFP::OperatorReport() {
  CommandData data;
  BuildOperatorReport(&data);
  return Execute(cmd::kOperatorReport, data);
}

int32_t CVornFP::ReportByBlocks(uint32_t first, uint32_t last) {
  CommandData data;
  int32_t result = BuildReportByBlocks(first, last, &data);
  return result == kResultOk ? Execute(cmd::kReportByBlocks, data) : result;
}

int32_t CVornFP::ReportByDates(bool periodic, uint32_t day1, uint32_t month1, uint32_t year1, uint32_t day2,
                               uint32_t month2, uint32_t year2) {
  CommandData data;
  int32_t result = BuildReportByDates(day1, month1, year1, day2, month2, year2, &data);
  return result == kResultOk ? Execute(ReportByDatesCode(periodic), data) : result;
}

int32_t CVornFP::PrintDuplicate() { return Execute(cmd::kPrintDuplicate, CommandData()); }

int32_t CVornFP::PrintDiagnostics() { return Execute(cmd::kPrintDiagnostics, CommandData()); }

int32_t CVornFP::StartFiscalMemoryTransfer() { return ExecuteAndHold(cmd::kStartFiscalMemoryTransfer, CommandData()); }

// Uses the same command code as DailyReport; the data alone makes the difference.
int32_t CVornFP::StartJournalTransfer(std::string_view parameters) {
  CommandData data;
  BuildJournalTransfer(parameters, &data);
  return ExecuteAndHold(cmd::kReport, data);
}

int32_t CVornFP::StartMemoryDump(char memoryLetter) {
  CommandData data;
  int32_t result = BuildMemoryDump(memoryLetter, memoryReadKey(), &data);
  return result == kResultOk ? ExecuteAndHold(cmd::kStartMemoryDump, data) : result;
}

// The file is read and checked before the channel is locked, so a bad file needs no unlock and
// disk reads do not hold up the line.
int32_t CVornFP::LoadLogo(const std::string& path, int32_t index) {
  std::vector<uint8_t> message;
  int32_t result = BuildLogoMessage(path, index, &message);
  if (result != kResultOk) return result;
  LockChannel();
  serial_.Write(message.data(), message.size());
  // The message is not kept in txFrame, so a refusal must not resend the previous frame:
  // 0x15 and 0x0E end the wait at once (259, 263).
  resendsLeft_ = 0;
  result = ReceiveAnswer(nullptr, nullptr);
  UnlockChannel();
  return result;
}

}  // namespace fptr
