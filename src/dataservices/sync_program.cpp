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

#include "core/text_encoding.h"
#include "dataservices/data_services.h"
#include "dataservices/data_transfers.h"
#include "dataservices/file_rewrite.h"
#include "dataservices/pc_text_file.h"
#include "dataservices/sync_database.h"
#include "dataservices/transfer_progress.h"
#include "device/device_result.h"
#include "device/vorn_fp.h"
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

// Where the fields of a programming line stand (0-based, as SplitTabFields gives them).
enum ItemField : int {
  kItemNumberField = 0,
  kItemNameField = 1,
  kItemPriceField = 2,
  kItemVatField = 3,
  kItemSubgroupField = 4,
  kItemUnitField = 5,
  kItemQuantityField = 6,
  kItemFlagField = 7,   // 13-field lines only
  kItemCodeField = 12,  // 13-field lines only
};
enum ClientField : int {
  kClientNumberField = 0,
  kClientKeyField = 1,
  kClientFirstTextField = 2,  // to kClientFields - 1
};

// One line of the input file, cut into its fields.
struct ProgrammingLine {
  std::string text;  // the line, at most kMaxLineBytes
  std::string cut;   // the line with its tabs turned into terminators
  char* fields[kMaxTabFields] = {};
  int count = 0;

  void Split(const std::string& line) {
    text = line.substr(0, std::min(line.size(), kMaxLineBytes));
    cut = text;
    count = SplitTabFields(cut.data(), fields);
  }
};

// One programming run: the input file's lines into the device, with the mirror, the output
// lines, the progress and the outcome it builds on the way.
class ProgrammingRun {
 public:
  ProgrammingRun(const TransferContext& context, const SyncRequest& request)
      : context_(context),
        fp_(context.device()),
        data_(context.data()),
        request_(request),
        clients_(request.clients),
        mirrored_(request.mode == 2),
        ba_(context.isCountry(u"BA")),
        mirror_(mirrored_ ? request.count : 0),
        progress_(context, request.events) {}

  SyncOutcome Run() {
    if (!UpdateAllowed() || !OpenInput()) return out_;
    if (mirrored_) mirror_.Load(Utf8FromWide(request_.registryPath));
    StartProgress();
    ProgramLines();
    input_.Close();
    if (taken_ > 0) RewriteFiles();
    progress_.Finish();
    if (clients_) data_.BuildClientIndex();
    else data_.BuildItemIndex(-1);
    return out_;
  }

 private:
  // Update mode on items: the device takes no change while its status says so.
  bool UpdateAllowed() {
    if (request_.mode != 3 || clients_) return true;
    uint8_t status[8] = {};
    size_t got = 0;
    out_.code = fp_.ReadStatus(status, sizeof status, &got);
    if (out_.code != kResultOk) return false;
    if (status[1] & kStatus1UncommittedReport) {
      out_ = SyncOutcome{kRefusedNow, {}};
      return false;
    }
    return true;
  }

  bool OpenInput() {
    if (input_.Open(Utf8FromWide(request_.workingPath))) return true;
    out_.code = kResultFileError;
    out_.text = "Cannot open file: " + Utf8FromWide(request_.workingPath);
    return false;
  }

  void StartProgress() {
    const std::u16string caption =
        clients_ ? SyncCaption(context_, request_, u"TitleProgramClients", u"Programming clients into device")
                 : SyncCaption(context_, request_, u"TitleProgramItems", u"Programming items into device");
    const std::string eventText = "0;" + std::to_string(request_.count) + ";0";
    progress_.Start(request_.count, caption, true, ProgressUnit::kRecords,
                    std::u16string(eventText.begin(), eventText.end()));
  }

  // Line k of the input goes into its slot, until the count, the end of the file, an error
  // or a stop.
  void ProgramLines() {
    std::string text;
    ProgrammingLine line;
    for (int32_t k = 1; k <= request_.count && input_.ReadLine(&text); ++k) {
      line.Split(text);
      if (line.count < 2) {
        taken_ = k;
        continue;  // an empty line, or one without a tab: nothing to program
      }
      if (!HasFieldCount(line, k)) break;
      if (clients_) CutClientTexts(line);
      const int32_t record = TakeSlot(line, k);
      if (record == 0) break;
      if (!(clients_ ? ProgramClient(line, record) : ProgramItem(line, record))) break;
      if (mirrored_) NoteProgrammed(line, record, k);
      taken_ = k;
      if (progress_.TestThenUpdate(k, SyncPercent(k, request_.count))) {
        out_ = {kResultFileError, Numbered("User break at line %d", k)};
        break;
      }
    }
  }

  bool HasFieldCount(const ProgrammingLine& line, int32_t k) {
    const int n = line.count;
    if (clients_ ? n == kClientFields : (n == kItemFields || (n == kShortItemFields && !ba_))) return true;
    out_ = {kResultFileError, Numbered("Invalid number of fields at line %d", k)};
    return false;
  }

  static void CutClientTexts(ProgrammingLine& line) {
    if (std::strlen(line.fields[kClientKeyField]) > kClientKeyWidth) line.fields[kClientKeyField][kClientKeyWidth] = '\0';
    for (int f = kClientFirstTextField; f < kClientFields; ++f)
      if (std::strlen(line.fields[f]) > kClientTextWidth) line.fields[f][kClientTextWidth] = '\0';
  }

  // The record a line goes to: line k in update mode; otherwise the slot its first field
  // names, or the next free slot of the mirror. 0 (with the outcome set) when none is free.
  int32_t TakeSlot(const ProgrammingLine& line, int32_t k) {
    if (!mirrored_) return k;
    const double named = ParseDecimal(line.fields[kItemNumberField]);
    if (named >= 1 && named <= request_.count) return static_cast<int32_t>(named);
    int32_t record = 0;
    for (int32_t slot = searchFrom_; slot <= request_.count && record == 0; ++slot)
      if (mirror_.Free(slot, clients_)) record = slot;
    if (record == 0) {
      out_ = {kResultFileError, Numbered(clients_ ? "Client database is full. Cannot add client line %d"
                                                  : "PLU database is full. Cannot add item line %d",
                                         k)};
      return 0;
    }
    searchFrom_ = record + 1;
    return record;
  }

  bool ProgramClient(const ProgrammingLine& line, int32_t record) {
    char* const* f = line.fields;
    const int32_t r = fp_.ProgramClient(static_cast<uint32_t>(record), f[kClientKeyField],
                                           f[kClientFirstTextField], f[kClientFirstTextField + 1],
                                           f[kClientFirstTextField + 2], f[kClientFirstTextField + 3]);
    if (r == kResultOk) return true;
    out_ = {AsRefusal(r), Numbered("Error programming client %d", record)};
    return false;
  }

  // The item record, its quantity, the change counter and, on "BA" devices, its item code.
  bool ProgramItem(const ProgrammingLine& line, int32_t record) {
    char* const* f = line.fields;
    const uint32_t number = static_cast<uint32_t>(record);
    const double price = ParseDecimal(f[kItemPriceField]);
    const int32_t vat = f[kItemVatField][0] & 0x0F;
    const uint32_t subgroup = LowSixteenBits(f[kItemSubgroupField]);
    const std::string unitCode = std::string(f[kItemUnitField]).substr(0, 2);
    const double quantity = ParseDecimal(f[kItemQuantityField]);
    const bool full = line.count == kItemFields;
    const uint32_t flag = full ? static_cast<uint32_t>(f[kItemFlagField][0] & 0x0F) : kItemNoExtra;
    const int32_t r = fp_.ProgramItem(number, f[kItemNameField], vat, subgroup, unitCode, flag, price);
    if (r != kResultOk) {
      out_ = {AsRefusal(r), Numbered("Error programming PLU %d", record)};
      return false;
    }
    // The quantity record carries the unit code so that the quantity field is sent.
    fp_.ProgramItem(number, f[kItemNameField], kItemQuantityRecord, subgroup,
                       unitCode.empty() ? std::string("  ") : unitCode, kItemNoExtra, quantity);
    if (data_.SyncItemID != -1 && data_.StoreSyncItemID((data_.SyncItemID + 1) % 65536) != 0) {
      out_ = {kResultFileError, Numbered("Can't update SyncItemID at PLU %d", record)};
      return false;
    }
    std::string barCode;
    if (full && std::strlen(f[kItemCodeField]) <= kLongestBarCode) barCode = f[kItemCodeField];
    if (barCode.size() >= kZeroFilledBarCode && barCode[0] == ' ')
      for (char& c : barCode)
        if (c == ' ') c = '0';
    if (ba_) fp_.ProgramItem(number, barCode, kItemExtraRecord, subgroup, "", kItemNoExtra, 0);
    return true;
  }

  // The programmed line, numbered with its record, as the mirror's slot and output line k.
  void NoteProgrammed(const ProgrammingLine& line, int32_t record, int32_t k) {
    std::string text = Numbered(clients_ && request_.count < kFiveDigitClientCount ? "%04u" : "%05u", record);
    for (int f = 1; f < line.count; ++f) text += std::string("\t") + line.fields[f];
    mirror_.Set(record, text);
    output_.resize(static_cast<size_t>(k));
    output_[static_cast<size_t>(k - 1)] = text;
  }

  // The file read (with the numbers the lines were given), the change counter after an
  // update of every item, and the mirror.
  void RewriteFiles() {
    if (!output_.empty() && !output_[0].empty()) {
      std::string text;
      for (const std::string& programmed : output_) {
        if (programmed.empty()) break;
        text += programmed + "\n";
      }
      if (!RewriteFile(Utf8FromWide(request_.workingPath), text, LineEnds::kCrLf) && out_.code == kResultOk)
        out_ = {kResultFileError, "File I/O error"};
    }
    if (request_.mode == 3 && data_.RefreshSyncState() && data_.DeviceItemCount != -1 &&
        data_.SyncItemID != -1 && data_.DeviceItemCount == taken_)
      data_.StoreSyncItemID(data_.DeviceSyncId);
    if (mirrored_ && !RewriteFile(Utf8FromWide(request_.registryPath), mirror_.Text(), LineEnds::kCrLf) &&
        out_.code == kResultOk)
      out_ = {kResultFileError, "File I/O error"};
  }

  const TransferContext& context_;
  CVornFP& fp_;
  DataServices& data_;
  const SyncRequest& request_;
  const bool clients_;
  const bool mirrored_;  // mode 2: the configured file is the mirror of the device's slots
  const bool ba_;
  SlotLines mirror_;
  std::vector<std::string> output_;  // mode 2: line k of the file as programmed
  PcTextFileReader input_;
  TransferProgress progress_;
  SyncOutcome out_;
  int32_t taken_ = 0;       // the lines taken so far
  int32_t searchFrom_ = 1;  // where the search for a free slot goes on
};

}  // namespace

SyncOutcome ProgramRecords(const TransferContext& context, const SyncRequest& request) {
  return ProgrammingRun(context, request).Run();
}

}  // namespace fptr
