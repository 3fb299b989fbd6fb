// The read direction of SyncDatabase: records of the device's item or client database into
// the PC file (all of them, or one record into its own line), and the item list printed on
// the device. The file is rewritten through a temporary file renamed over it, so a crash
// leaves the old file or the new one.
#include <cstdio>
#include <fstream>
#include <string>

#include "core/text_encoding.h"
#include "dataservices/data_services.h"
#include "dataservices/data_transfers.h"
#include "dataservices/file_rewrite.h"
#include "dataservices/pc_text_file.h"
#include "dataservices/sync_database.h"
#include "dataservices/transfer_progress.h"
#include "device/device_result.h"
#include "device/vorn_fp.h"
#include "platform/file_open.h"
#include "platform/text_format.h"
#include "platform/utf8.h"

namespace fptr {

namespace {

constexpr char kFileError[] = "File I/O error";
constexpr size_t kPriceRightMargin = 7;

std::string UserBreakText(int32_t line) { return "User break at line " + std::to_string(line); }

std::string Digits(int32_t value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

std::string WithoutTrailingSpaces(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string FormatClientLine(int32_t r, int32_t count, const ClientRecord& client) {
  std::string line = Digits(r, count >= kFiveDigitClientCount ? 5 : 4);
  for (const std::string& text : client.texts) line += "\t" + text;
  return line + "\n";
}

// The printed text of one item: its number and name, the bar code when it has one, and its
// price with a decimal comma at the right end of the line.
std::string ItemListText(int32_t r, int32_t count, const ItemRecord& item, const std::string& barCode,
                         int32_t messageLength) {
  std::string text = Digits(r, count >= kFiveDigitClientCount ? 5 : 4) + "\n" + item.name;
  if (!barCode.empty() && barCode[0] != ' ') text += "\n" + barCode;
  text += "\nCijena:";
  std::string price = FormatText("%.2f", item.price);
  for (char& c : price)
    if (c == '.') c = ',';
  const int64_t room = static_cast<int64_t>(messageLength) - static_cast<int64_t>(price.size());
  if (room > static_cast<int64_t>(kPriceRightMargin)) text.append(static_cast<size_t>(room) - kPriceRightMargin, ' ');
  return text + price;
}

// The old content of the file for a single-record rewrite, split around line n: what goes
// before the new record (padded with line feeds when the file is shorter) and what follows
// it. False when the file is too large to be read whole.
bool SplitAroundLine(const std::string& path, int32_t n, std::string* before, std::string* after) {
  before->clear();
  after->clear();
  // No file yet, or an empty one: the record becomes line n of a new one.
  std::string content;
  if (std::FILE* in = OpenFile(path, "rb")) {
    char buffer[4096];
    size_t count = 0;
    while (content.size() <= static_cast<size_t>(kLargestPcFile) && (count = std::fread(buffer, 1, sizeof buffer, in)) > 0)
      content.append(buffer, count);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed || content.size() > static_cast<size_t>(kLargestPcFile)) return false;
  }
  size_t start = 0;
  int32_t line = 1;
  while (line < n && start < content.size()) {
    const size_t feed = content.find('\n', start);
    if (feed == std::string::npos) {
      start = content.size();
      break;
    }
    start = feed + 1;
    ++line;
  }
  if (line == n && start < content.size()) {
    const size_t end = content.find('\n', start);
    *before = content.substr(0, start);
    if (end != std::string::npos) *after = content.substr(end + 1);
    return true;
  }
  // Line n does not exist: the whole old content, then empty lines up to line n.
  int64_t feeds = 0;
  for (char c : content) feeds += c == '\n';
  *before = content;
  const int64_t padding = static_cast<int64_t>(n) - 1 - feeds;
  if (padding > 0) before->append(static_cast<size_t>(padding), '\n');
  return true;
}

}  // namespace

std::string FormatItemLine(int32_t r, const ItemRecord& item, const std::string& barCode) {
  char vat = item.taxGroup;
  if (static_cast<uint8_t>(vat) > 128) vat = static_cast<char>(vat & 0x7F);
  std::string line = Digits(r, 5) + "\t" + item.name + "\t" + FormatText("%.2f", item.price) + "\t";
  line.push_back(vat);
  line += "\t" + std::to_string(item.subgroup) + "\t" + item.unitCode + "\t" + FormatText("%.3f", item.number) + "\t" +
          std::to_string(item.char142 & 0x0F) + "\t" + FormatText("%.3f", item.quantity) + "\t" +
          FormatText("%.2f", item.amount) + "\t" + FormatText("%.3f", item.number130) + "\t" +
          FormatText("%.2f", item.number118) + "\t" + barCode + "\n";
  return line;
}

SyncOutcome ReadRecords(const TransferContext& context, const SyncRequest& request) {
  CVornFP& fp = context.device();
  DataServices& data = context.data();
  const bool single = request.mode == 0;
  const std::string path = Utf8FromWide(request.workingPath);
  const std::u16string caption =
      request.print ? SyncCaption(context, request, nullptr, u"Printing item list")
      : request.clients ? SyncCaption(context, request, u"TitleReadClients", u"Reading clients from device")
                        : SyncCaption(context, request, u"TitleReadItems", u"Reading items from device");
  TransferProgress progress(context, request.events);
  const std::string eventText = "0;" + std::to_string(request.count) + ";0";
  progress.Start(request.count, caption, !single, ProgressUnit::kRecords,
                 std::u16string(eventText.begin(), eventText.end()));

  SyncOutcome out;
  FileRewrite file;
  std::string after;
  const int32_t first = single ? request.record : 1;
  const int32_t last = single ? request.record : request.count;
  if (request.print) {
    // Neither result stops the list: a failure shows at the first printed item.
    context.resetPrinter();
    fp.OpenNonFiscalReceipt(context.receiptOperatorNumber(), context.receiptOperatorPassword(), /*withZero=*/false);
  } else if (single) {
    std::string before;
    if (!SplitAroundLine(path, request.record, &before, &after) || !file.Begin(path, LineEnds::kCrLf) ||
        !file.Write(before))
      out = {kResultFileError, kFileError};
  } else if (!file.Begin(path, LineEnds::kCrLf)) {
    out = {kResultFileError, kFileError};
  }

  const int32_t messageLength = context.messageLength();
  for (int32_t r = first; out.code == kResultOk && r <= last; ++r) {
    if (request.clients) {
      ClientRecord client;
      out.code = fp.ReadClient(static_cast<uint32_t>(r), &client);
      if (out.code != kResultOk) break;
      file.Write(FormatClientLine(r, request.count, client));
    } else {
      ItemRecord item;
      out.code = fp.ReadItem(static_cast<uint32_t>(r), &item);
      if (out.code != kResultOk) break;
      std::string barCode = WithoutTrailingSpaces(item.text144);
      if (barCode.empty() && item.price != 0 && r <= ItemIndex::kCapacity) barCode = data.itemIndex.Code(r - 1);
      if (request.print) {
        if (item.price != 0) {
          const std::string text = ItemListText(r, request.count, item, barCode, messageLength);
          out.code = context.printTextBlock(FromDeviceText(text.c_str(), text.size()));
          if (out.code != kResultOk) break;
        }
      } else {
        file.Write(FormatItemLine(r, item, barCode));
      }
    }
    if (progress.TestThenUpdate(r, SyncPercent(r, request.count))) out = {kResultFileError, UserBreakText(r)};
  }

  if (request.print) fp.CloseNonFiscalReceipt();
  if (file.active()) {
    // A single record replaces its line only when it was read; the records of a whole read
    // are kept as far as the read went.
    const bool keep = !single || out.code == kResultOk;
    if (single && keep) file.Write(after);
    if (keep && !file.Commit() && out.code == kResultOk) out = {kResultFileError, kFileError};
    file.Abandon();
  }
  progress.Finish();

  if (request.clients) {
    data.BuildClientIndex();
  } else if (!request.print) {
    data.BuildItemIndex(-1);
    if (request.mode == 1 && out.code == kResultOk && out.text.empty() && data.RefreshSyncState() &&
        data.SyncItemID != -1 && data.DeviceItemCount != -1 &&
        data.StoreSyncItemID(data.DeviceSyncId) != 0) {
      out.registryFailure = true;
      out.text = "Can't update SyncItemID";
      if (!data.syncStoreError.empty()) out.text += ": " + data.syncStoreError;
    }
  }
  return out;
}

}  // namespace fptr
