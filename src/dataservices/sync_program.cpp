// The programming direction of SyncDatabase: the lines of a PC file programmed into the
// device's item or client database, into the slot each line names or the next free one
// (mode 2), or line k into slot k (mode 3, update). Mode 2 then rewrites the file it read
// and the mirror (the configured file) with the numbers the lines were given; both go
// through a temporary file renamed over the old one.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/fiscal_printer.h"
#include "core/text_encoding.h"
#include "dataservices/file_rewrite.h"
#include "dataservices/pc_text_file.h"
#include "dataservices/sync_database.h"
#include "dataservices/transfer_progress.h"
#include "device/device_result.h"
#include "platform/utf8.h"

namespace fptr {

namespace {

constexpr size_t kMaxLineBytes = 255;
constexpr int kItemFields = 13;
constexpr int kShortItemFields = 7;  // without the readout values and the bar code
constexpr int kClientFields = 6;
constexpr size_t kClientKeyWidth = 13;
constexpr size_t kClientTextWidth = 18;
constexpr size_t kLongestBarCode = 13;
constexpr size_t kZeroFilledBarCode = 7;  // codes this long that start with a space are zero-filled
constexpr int32_t kRefusedNow = 3;        // the device will not take the change in its state

std::string Numbered(const char* format, int32_t n) {
  char text[96];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// The slots of the database as the mirror file holds them (line k = slot k); an absent slot
// has no line at all.
class SlotLines {
 public:
  explicit SlotLines(int32_t count) : lines_(static_cast<size_t>(count > 0 ? count : 0)), present_(lines_.size()) {}
  void Load(const std::string& path) {
    PcTextFileReader reader;
    if (!reader.Open(path)) return;
    std::string line;
    for (size_t k = 0; k < lines_.size() && reader.ReadLine(&line); ++k) {
      lines_[k] = line.substr(0, kMaxLineBytes);
      present_[k] = true;
    }
  }
  bool present(int32_t slot) const { return present_[static_cast<size_t>(slot - 1)]; }
  const std::string& line(int32_t slot) const { return lines_[static_cast<size_t>(slot - 1)]; }
  void Set(int32_t slot, std::string text) {
    lines_[static_cast<size_t>(slot - 1)] = std::move(text);
    present_[static_cast<size_t>(slot - 1)] = true;
  }
  // A slot without a record: no line, or a line whose third field (the item's price, the
  // client's first text) is 0 or empty.
  bool Free(int32_t slot, bool clients) const {
    if (!present(slot)) return true;
    std::string copy = line(slot);
    char* fields[kMaxTabFields];
    const int n = SplitTabFields(copy.data(), fields);
    if (n < 3) return true;
    if (!clients) return ParseDecimal(fields[2]) == 0;
    return TrimTrailingBlanks(fields[2]) == 0;
  }
  // Every slot up to the last present one, an absent slot as an empty line.
  std::string Text() const {
    size_t end = lines_.size();
    while (end > 0 && !present_[end - 1]) --end;
    std::string text;
    for (size_t k = 0; k < end; ++k) text += lines_[k] + "\n";
    return text;
  }

 private:
  std::vector<std::string> lines_;
  std::vector<bool> present_;
};

// The decimal number at the start of a field (after blanks, with an optional sign), cut to
// its low 16 bits as the device's 16-bit field takes it. Integer arithmetic throughout, so a
// number of any length is cut, never overflowed.
uint16_t LowSixteenBits(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = (value * 10 + static_cast<uint32_t>(text[i] - '0')) & 0xFFFFu;
  return static_cast<uint16_t>(negative ? (0x10000u - value) & 0xFFFFu : value);
}

int32_t AsRefusal(int32_t code) { return code == 2 || code == 3 ? kRefusedNow : code; }

}  // namespace

SyncOutcome ProgramRecords(COPOSFiscalPrinter& so, const SyncRequest& request) {
  const bool clients = request.clients;
  SyncOutcome out;
  if (request.mode == 3 && !clients) {
    uint8_t status[8] = {};
    size_t got = 0;
    out.code = so.fp.ReadStatus(status, sizeof status, &got);
    if (out.code != kResultOk) return out;
    if (status[1] & kStatus1UncommittedReport) return SyncOutcome{kRefusedNow, {}};
  }
  PcTextFileReader input;
  if (!input.Open(Utf8FromWide(request.workingPath))) {
    out.code = kResultFileError;
    out.text = "Cannot open file: " + Utf8FromWide(request.workingPath);
    return out;
  }
  const bool mirrored = request.mode == 2;
  SlotLines mirror(mirrored ? request.count : 0);
  if (mirrored) mirror.Load(Utf8FromWide(request.registryPath));
  std::vector<std::string> output;  // mode 2: line k of the file as programmed

  const std::u16string caption =
      clients ? SyncCaption(so, request, u"TitleProgramClients", u"Programming clients into device")
              : SyncCaption(so, request, u"TitleProgramItems", u"Programming items into device");
  TransferProgress progress(so, request.events);
  const std::string eventText = "0;" + std::to_string(request.count) + ";0";
  progress.Start(request.count, caption, true, ProgressUnit::kRecords,
                 std::u16string(eventText.begin(), eventText.end()));

  const bool ba = so.IsCountry(u"BA");
  int32_t taken = 0;
  int32_t searchFrom = 1;
  std::string line;
  for (int32_t k = 1; k <= request.count && input.ReadLine(&line); ++k) {
    line.resize(std::min(line.size(), kMaxLineBytes));
    std::string cut = line;
    char* fields[kMaxTabFields];
    const int n = SplitTabFields(cut.data(), fields);
    if (n < 2) {
      taken = k;
      continue;  // an empty line, or one without a tab: nothing to program
    }
    if (clients ? n != kClientFields : !(n == kItemFields || (n == kShortItemFields && !ba))) {
      out = {kResultFileError, Numbered("Invalid number of fields at line %d", k)};
      break;
    }
    if (clients) {
      if (std::strlen(fields[1]) > kClientKeyWidth) fields[1][kClientKeyWidth] = '\0';
      for (int f = 2; f < kClientFields; ++f)
        if (std::strlen(fields[f]) > kClientTextWidth) fields[f][kClientTextWidth] = '\0';
    }

    int32_t record = k;
    if (mirrored) {
      const double named = ParseDecimal(fields[0]);
      if (named >= 1 && named <= request.count) {
        record = static_cast<int32_t>(named);
      } else {
        record = 0;
        for (int32_t slot = searchFrom; slot <= request.count && record == 0; ++slot)
          if (mirror.Free(slot, clients)) record = slot;
        if (record == 0) {
          out = {kResultFileError, Numbered(clients ? "Client database is full. Cannot add client line %d"
                                                    : "PLU database is full. Cannot add item line %d",
                                            k)};
          break;
        }
        searchFrom = record + 1;
      }
    }

    if (clients) {
      const int32_t r = so.fp.ProgramClient(static_cast<uint32_t>(record), fields[1], fields[2], fields[3], fields[4],
                                            fields[5]);
      if (r != kResultOk) {
        out = {AsRefusal(r), Numbered("Error programming client %d", record)};
        break;
      }
    } else {
      const double price = ParseDecimal(fields[2]);
      const int32_t vat = fields[3][0] & 0x0F;
      const uint32_t subgroup = LowSixteenBits(fields[4]);
      const std::string unitCode = std::string(fields[5]).substr(0, 2);
      const double quantity = ParseDecimal(fields[6]);
      const uint32_t flag = n == kItemFields ? static_cast<uint32_t>(fields[7][0] & 0x0F) : kItemNoExtra;
      const int32_t r =
          so.fp.ProgramItem(static_cast<uint32_t>(record), fields[1], vat, subgroup, unitCode, flag, price);
      if (r != kResultOk) {
        out = {AsRefusal(r), Numbered("Error programming PLU %d", record)};
        break;
      }
      // The quantity record carries the unit code so that the quantity field is sent.
      so.fp.ProgramItem(static_cast<uint32_t>(record), fields[1], kItemQuantityRecord, subgroup,
                        unitCode.empty() ? std::string("  ") : unitCode, kItemNoExtra, quantity);
      if (so.SyncItemID != -1 && so.StoreSyncItemID((so.SyncItemID + 1) % 65536) != 0) {
        out = {kResultFileError, Numbered("Can't update SyncItemID at PLU %d", record)};
        break;
      }
      std::string barCode;
      if (n == kItemFields && std::strlen(fields[12]) <= kLongestBarCode) barCode = fields[12];
      if (barCode.size() >= kZeroFilledBarCode && barCode[0] == ' ')
        for (char& c : barCode)
          if (c == ' ') c = '0';
      if (ba) so.fp.ProgramItem(static_cast<uint32_t>(record), barCode, kItemExtraRecord, subgroup, "", kItemNoExtra, 0);
    }

    if (mirrored) {
      std::string text = Numbered(clients && request.count < kFiveDigitClientCount ? "%04u" : "%05u", record);
      for (int f = 1; f < n; ++f) text += std::string("\t") + fields[f];
      mirror.Set(record, text);
      output.resize(static_cast<size_t>(k));
      output[static_cast<size_t>(k - 1)] = text;
    }
    taken = k;
    if (progress.TestThenUpdate(k, SyncPercent(k, request.count))) {
      out = {kResultFileError, Numbered("User break at line %d", k)};
      break;
    }
  }
  input.Close();

  if (taken > 0) {
    if (!output.empty() && !output[0].empty()) {
      std::string text;
      for (const std::string& programmed : output) {
        if (programmed.empty()) break;
        text += programmed + "\n";
      }
      if (!RewriteFile(Utf8FromWide(request.workingPath), text) && out.code == kResultOk)
        out = {kResultFileError, "File I/O error"};
    }
    if (request.mode == 3 && so.RefreshSyncState() && so.DeviceItemCount != -1 && so.SyncItemID != -1 &&
        so.DeviceItemCount == taken)
      so.StoreSyncItemID(so.DeviceSyncId);
    if (mirrored && !RewriteFile(Utf8FromWide(request.registryPath), mirror.Text()) && out.code == kResultOk)
      out = {kResultFileError, "File I/O error"};
  }
  progress.Finish();
  if (clients) so.BuildClientIndex();
  else so.BuildItemIndex(-1);
  return out;
}

}  // namespace fptr
