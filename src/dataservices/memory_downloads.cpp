// Memory downloads (DirectIO 12, 270 and 268): the fiscal memory and an electronic journal
// report stream in as answer frames, a memory image in length-prefixed blocks that are
// checked with CRC-16/MCRF4XX and acknowledged with "OK\r\n". The start command runs under
// the channel lock, which stays held until the last byte is read, so nothing else (the
// status monitor included) speaks on the line in between. What was written before a failure
// stays in the file; the result code in pData tells that it is incomplete.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/opos_constants.h"
#include "core/text_encoding.h"
#include "dataservices/data_transfers.h"
#include "dataservices/memory_downloads.h"
#include "dataservices/transfer_progress.h"
#include "device/answer_scan.h"
#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp.h"
#include "platform/crc16.h"
#include "platform/file_open.h"
#include "platform/utf8.h"

namespace fptr {

namespace {

constexpr uint32_t kFiscalMemoryByteTimeoutMs = 3000;
constexpr uint32_t kJournalByteTimeoutMs = 300000;
constexpr uint32_t kAnnouncementTimeoutMs = 5000;
constexpr uint32_t kBlockLengthTimeoutMs = 2000;
constexpr uint32_t kBlockBodyTimeoutMs = 5000;
constexpr size_t kStreamFrameCapacity = 256;  // the longest frame of the device, with room to spare
constexpr size_t kAnnouncementCapacity = 255;
constexpr int64_t kJournalProgressBytes = 128;
constexpr uint8_t kEndMark = 0x40;           // '@': the first data byte of the frame that ends a stream
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kAcknowledgement[] = {'O', 'K', '\r', '\n'};

// Waits up to timeoutMs for one byte of the stream; false when none came in that time.
// `expected` bytes of the current frame are known to be on their way: their line time passes
// before the wait wakes, so that one read takes them together.
bool ReadStreamByte(CSerialA& serial, uint32_t timeoutMs, uint8_t* byte, size_t expected) {
  if (serial.ReadAvailable(byte, 1) == 1) return true;
  if (expected > 1) {
    if (!serial.WaitForBytes(expected, timeoutMs)) return false;
    if (serial.ReadAvailable(byte, 1) == 1) return true;
  }
  return serial.ReadUntil(1, byte, timeoutMs, true) == 1;
}

bool WriteAll(std::FILE* file, const void* bytes, size_t count) {
  return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

std::u16string Ascii(const char* text) { return std::u16string(text, text + std::strlen(text)); }

std::u16string BytesReadText(int64_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld bytes read", static_cast<long long>(count));
  return Ascii(text);
}

int32_t ClampPosition(int64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

// The output file of one download: created for writing in binary mode, closed on every path.
// A close that cannot flush what is buffered is a failed write.
class DownloadFile {
 public:
  ~DownloadFile() { Close(); }
  bool Create(const std::u16string& path) {
    file_ = path.empty() ? nullptr : OpenFile(path, "wb");
    return file_ != nullptr;
  }
  bool Write(const void* bytes, size_t count) { return WriteAll(file_, bytes, count); }
  bool Close() {
    if (!file_) return true;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }

 private:
  std::FILE* file_ = nullptr;
};

// Holds the channel lock that a start command left held, and gives it back at the end.
class HeldChannel {
 public:
  explicit HeldChannel(CVornFP& fp) : fp_(fp) {}
  ~HeldChannel() { fp_.UnlockChannel(); }

 private:
  CVornFP& fp_;
};

}  // namespace

const char* MemoryName(char memoryLetter) {
  switch (memoryLetter) {
    case 'A':
      return "flash";
    case 'F':
      return "fiscal";
    case 'O':
      return "operative";
    case 'P':
      return "program";
    default:
      return "";
  }
}

namespace {

// pData := the code; on failure pString := its text ("User break" for a stop) and 111.
void FinishDownload(const TransferContext& context, int32_t code, std::u16string* pString, int32_t* pData,
                    int32_t* pRC) {
  *pData = code;
  if (code == kResultOk) {
    context.reportSuccess(pRC);
    return;
  }
  if (code == kResultUnknown) {
    *pString = u"User break";
  } else {
    char text[kResultTextSize];
    DescribeResult(code, text, sizeof text);
    *pString = FromDeviceText(text, std::strlen(text));
  }
  context.reportError(pRC, OPOS_E_FAILURE);
}

int32_t ReadFiscalMemoryStream(CSerialA& serial, DownloadFile& file, TransferProgress& progress) {
  uint8_t block[kStreamFrameCapacity];
  int64_t count = 0;
  for (;;) {
    size_t n = 0;
    while (n < kStreamFrameCapacity) {
      if (!ReadStreamByte(serial, kFiscalMemoryByteTimeoutMs, &block[n], FrameBytesToCome(block, n)))
        return kResultTimeout;
      ++n;
      if (n > 4 && block[4] == kEndMark) return kResultOk;  // the end frame is not written
      if (block[n - 1] == kLineFeed) break;
    }
    if (n < 7 || static_cast<size_t>(block[1]) - 32 != n - 4) return kResultBadInput;
    uint8_t sum = 0;
    for (size_t i = 1; i <= n - 4; ++i) sum ^= block[i];
    if (block[n - 3] != ((sum >> 4) & 0x0F) + 0x30 || block[n - 2] != (sum & 0x0F) + 0x30) return kResultChecksum;
    static constexpr uint8_t kLineEnd[] = {kCarriageReturn, kLineFeed};
    if (!file.Write(block + 4, n - 7) || !file.Write(kLineEnd, sizeof kLineEnd)) return kResultFileError;
    count += static_cast<int64_t>(n - 7);
    if (progress.UpdateThenTest(ClampPosition(count), BytesReadText(count))) return kResultUnknown;
  }
}

int32_t ReadJournalStream(CSerialA& serial, DownloadFile& file, TransferProgress& progress) {
  // Frames of up to 255 bytes, and one byte more: a stream without a line feed for that long
  // is not made of frames.
  uint8_t line[kStreamFrameCapacity];
  size_t length = 0;
  int64_t received = 0;
  int64_t shown = 0;
  for (;;) {
    uint8_t byte = 0;
    if (!ReadStreamByte(serial, kJournalByteTimeoutMs, &byte, FrameBytesToCome(line, length))) return kResultTimeout;
    line[length++] = byte;
    ++received;
    if (length > 6 && byte == kLineFeed) {
      // The two checksum characters become the line end; the frame's own line feed goes.
      line[length - 3] = kCarriageReturn;
      line[length - 2] = kLineFeed;
      if (!file.Write(line + 4, length - 5)) return kResultFileError;
      length = 0;
    }
    if (received - shown > kJournalProgressBytes) {
      shown = received;
      if (progress.UpdateThenTest(ClampPosition(received), BytesReadText(received))) return kResultUnknown;
    }
    if ((length > 3 && line[3] == kEndMark) || (length > 4 && line[4] == kEndMark)) return kResultOk;
    if (length == kStreamFrameCapacity) return kResultBadInput;
  }
}

int32_t ReadMemoryImage(CSerialA& serial, DownloadFile& file, TransferProgress& progress) {
  uint8_t announcement[kAnnouncementCapacity + 1] = {};
  const size_t got = serial.ReadUntil(kAnnouncementCapacity, announcement, kAnnouncementTimeoutMs, false);
  if (got < 4) return kResultBadAnswer;
  ScanValue values[2];
  if (!ScanMatches(AnswerText(announcement, static_cast<int32_t>(got)), "%u;%u", values, 2) || values[0].u == 0 ||
      values[1].u == 0)
    return kResultBadAnswer;
  const uint64_t total = values[0].u;
  char eventText[48];
  std::snprintf(eventText, sizeof eventText, "%d;%d;%d", 0, ClampPosition(static_cast<int64_t>(total)), 0);
  progress.SetRange(ClampPosition(static_cast<int64_t>(total)));
  progress.Announce(Ascii(eventText));

  serial.Write(kAcknowledgement, sizeof kAcknowledgement);
  std::vector<uint8_t> block;
  uint64_t received = 0;
  while (received < total) {
    uint8_t head[2];
    if (serial.ReadUntil(2, head, kBlockLengthTimeoutMs, true) < 2) return kResultBadAnswer;
    const size_t length = static_cast<size_t>(head[0]) | static_cast<size_t>(head[1]) << 8;
    if (length == 0) return kResultBadAnswer;
    block.resize(length + 2);
    if (serial.ReadUntil(length + 2, block.data(), kBlockBodyTimeoutMs, true) < length + 2) return kResultBadAnswer;
    const uint16_t crc = static_cast<uint16_t>(block[length] | block[length + 1] << 8);
    if (Crc16Mcrf4xx(block.data(), length) != crc) return kResultChecksum;
    received += length;
    if (!file.Write(block.data(), length)) return kResultFileError;
    char percent[24];
    std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>((received * 100 + 5) / total));
    if (progress.UpdateThenTest(ClampPosition(static_cast<int64_t>(received)), Ascii(percent))) return kResultUnknown;
    // Acknowledged only once the block is stored and the transfer goes on: the device sends
    // the next block for it, which after a stop or a failed write nobody would read, and
    // whose bytes the next command would take for the device's answers.
    serial.Write(kAcknowledgement, sizeof kAcknowledgement);
  }
  return kResultOk;
}

}  // namespace

// Each download makes its output file and its progress window before it sends the start
// command: when either cannot be made, nothing has been sent (a window that cannot be made
// is a user break, 256; a file, 268), so the device is never left waiting for a transfer
// that nobody reads. The window is closed and the file written out before the line is given
// back.

void DataTransfers::DownloadFiscalMemory(std::u16string* pString, int32_t* pData, int32_t* pRC, bool events) {
  CVornFP& fp = context_.device();
  *pData = kResultBadInput;
  if (pString->empty()) return FinishDownload(context_, kResultBadInput, pString, pData, pRC);
  DownloadFile file;
  if (!file.Create(*pString)) return FinishDownload(context_, kResultFileError, pString, pData, pRC);
  TransferProgress progress(context_, events);
  if (!progress.Open(0, u"Downloading fiscal memory", true, ProgressUnit::kBytes))
    return FinishDownload(context_, kResultUnknown, pString, pData, pRC);
  if (fp.StartFiscalMemoryTransfer() != kResultOk)
    return FinishDownload(context_, kResultBadAnswer, pString, pData, pRC);
  int32_t code = kResultOk;
  {
    HeldChannel channel(fp);
    progress.Announce(u"0;0;0");
    code = ReadFiscalMemoryStream(fp.serial(), file, progress);
    progress.Finish();
    if (!file.Close() && code == kResultOk) code = kResultFileError;
  }
  FinishDownload(context_, code, pString, pData, pRC);
}

void DataTransfers::DownloadJournal(std::u16string* pString, int32_t* pData, int32_t* pRC, bool events) {
  CVornFP& fp = context_.device();
  *pData = kResultBadInput;
  char request[256];
  ToDeviceText(*pString, request, sizeof request);
  char* firstMark = std::strchr(request, '>');
  const size_t lastMark = pString->rfind(u'>');
  if (!firstMark || lastMark == std::u16string::npos)
    return FinishDownload(context_, kResultBadInput, pString, pData, pRC);
  *firstMark = '\0';
  DownloadFile file;
  if (!file.Create(pString->substr(lastMark + 1)))
    return FinishDownload(context_, kResultFileError, pString, pData, pRC);
  TransferProgress progress(context_, events);
  if (!progress.Open(0, u"Downloading EJ report", true, ProgressUnit::kBytes))
    return FinishDownload(context_, kResultUnknown, pString, pData, pRC);
  int32_t code = fp.StartJournalTransfer(request);
  if (code != kResultOk) return FinishDownload(context_, code, pString, pData, pRC);
  {
    HeldChannel channel(fp);
    progress.Announce(u"0;0;0");
    code = ReadJournalStream(fp.serial(), file, progress);
    progress.Finish();
    if (!file.Close() && code == kResultOk) code = kResultFileError;
  }
  FinishDownload(context_, code, pString, pData, pRC);
}

void DataTransfers::DownloadMemory(std::u16string* pString, int32_t* pData, int32_t* pRC, bool events) {
  CVornFP& fp = context_.device();
  *pData = kResultBadInput;
  if (pString->size() < 2 || (*pString)[1] != u'>')
    return FinishDownload(context_, kResultBadInput, pString, pData, pRC);
  char letter[8] = {};
  ToDeviceText(pString->substr(0, 1), letter, sizeof letter);
  DownloadFile file;
  if (!file.Create(pString->substr(2))) return FinishDownload(context_, kResultFileError, pString, pData, pRC);
  // The bar runs until the announcement gives the total, which then becomes its range.
  char caption[64];
  std::snprintf(caption, sizeof caption, "Downloading %s memory", MemoryName(letter[0]));
  TransferProgress progress(context_, events);
  if (!progress.Open(0, Ascii(caption), true, ProgressUnit::kBytes))
    return FinishDownload(context_, kResultUnknown, pString, pData, pRC);
  int32_t code = fp.StartMemoryDump(letter[0]);
  if (code != kResultOk) return FinishDownload(context_, code, pString, pData, pRC);
  {
    HeldChannel channel(fp);
    code = ReadMemoryImage(fp.serial(), file, progress);
    progress.Finish();
    if (!file.Close() && code == kResultOk) code = kResultFileError;
  }
  FinishDownload(context_, code, pString, pData, pRC);
}

}  // namespace fptr
