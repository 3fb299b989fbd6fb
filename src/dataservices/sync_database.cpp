// SyncDatabase (DirectIO 260 to 267 and 269): the entry that picks the database, the mode,
// the slot count and the files, and the result step; and AddOrUpdateClient (DirectIO 271),
// which programs one client and reads it back into its line of the client file.
#include <cstdio>
#include <cstring>

#include "core/opos_constants.h"
#include "core/text_encoding.h"
#include "dataservices/data_services.h"
#include "dataservices/data_transfers.h"
#include "dataservices/pc_text_file.h"
#include "dataservices/sync_database.h"
#include "device/device_result.h"
#include "device/vorn_fp.h"
#include "platform/utf8.h"

namespace fptr {

namespace {

constexpr size_t kPathBufferBytes = 520;   // paths of up to 259 characters
constexpr size_t kTitleBufferBytes = 512;  // titles of up to 255 characters
constexpr size_t kMaxWorkingPath = 259;
constexpr int32_t kFirstClientFunction = 264;
constexpr int32_t kReadAllItems = 261;
constexpr int32_t kClientFieldCount = 5;
constexpr int32_t kNoClientSlot = 2;  // AddOrUpdateClient's refusal: bad fields or no slot

// "#n" with n a decimal number; 0 when the text is not that.
int32_t RecordNumber(const std::u16string& text) {
  // At most six digits, so n stays at or below 999999 and cannot overflow.
  if (text.size() < 2 || text.size() > 7 || text[0] != u'#') return 0;
  int32_t n = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return 0;
    n = n * 10 + (text[i] - u'0');
  }
  return n;
}

}  // namespace

std::u16string SyncCaption(const TransferContext& context, const SyncRequest& request, const char16_t* titleValue,
                           const char16_t* fallback) {
  if (!request.request.empty() && request.request[0] != u'+') return request.request;
  std::u16string title;
  if (titleValue && context.readString(titleValue, kTitleBufferBytes, &title) && !title.empty()) return title;
  return fallback;
}

std::u16string SyncPercent(int32_t step, int32_t count) {
  char text[24];
  // Multiplied in 64 bits, since a large step times 100 would overflow int32_t; a count of 0 gives
  // 0% instead of a division by zero. Step 1 of 8 is 105 / 8, shown as 13%.
  std::snprintf(text, sizeof text, "%d%%",
                count > 0 ? static_cast<int>((static_cast<int64_t>(step) * 100 + 5) / count) : 0);
  return std::u16string(text, text + std::strlen(text));
}

int32_t DataTransfers::SyncDatabase(std::u16string* pString, int32_t* pData, int32_t* pRC, bool events, bool print) {
  DataServices& data = context_.data();
  if (print) *pData = kReadAllItems;
  SyncRequest request;
  request.clients = (*pData & ~3) == kFirstClientFunction;
  request.mode = *pData & 3;
  request.print = print;
  request.events = events;
  request.request = *pString;
  const char16_t* fileValue = request.clients ? u"SyncClientDB" : u"SyncItemDB";
  request.count = context_.readDword(request.clients ? u"SyncClientCount" : u"SyncItemCount", 0);
  if (!context_.readString(fileValue, kPathBufferBytes, &request.registryPath)) {
    *pString = u"OPOS Registry value " + std::u16string(fileValue) + u" not set.";
    context_.reportError(pRC, OPOS_E_FAILURE);
    return kResultFileError;
  }
  // A read of all items (or the item list) takes the device's item count as it is now, not
  // as it was at the claim: items programmed since then are read too. Without the device's
  // count the configured one stands.
  if (*pData == kReadAllItems && data.RefreshSyncState() && data.DeviceItemCount >= 0) {
    request.count = data.DeviceItemCount;
  }
  request.workingPath = !pString->empty() && (*pString)[0] == u'+' && request.mode != 3
                            ? pString->substr(1, kMaxWorkingPath)
                            : request.registryPath;

  SyncOutcome out;
  if (request.mode == 0) {
    request.record = RecordNumber(*pString);
    if (events || request.record < 1 || request.record > request.count) {
      context_.reportError(pRC, OPOS_E_ILLEGAL);
      return kResultBadInput;
    }
    out = ReadRecords(context_, request);
  } else if (request.mode == 1) {
    // Nothing to read: neither the device nor the file is touched.
    if (request.count > 0) out = ReadRecords(context_, request);
  } else {
    out = ProgramRecords(context_, request);
  }

  if (out.registryFailure) {
    WideFromUtf8(out.text, pString);
    context_.reportError(pRC, OPOS_E_FAILURE);
    return kResultFileError;
  }
  if (out.code == kResultOk) {
    context_.reportSuccess(pRC);
    return kResultOk;
  }
  if (out.text.empty()) {
    char text[kResultTextSize];
    DescribeResult(out.code, text, sizeof text);
    *pString = FromDeviceText(text, std::strlen(text));
  } else {
    WideFromUtf8(out.text, pString);
  }
  context_.reportDeviceResult(pRC, out.code);
  return out.code;
}

int32_t DataTransfers::AddOrUpdateClient(std::string* request) {
  DataServices& data = context_.data();
  std::string line = *request;
  char* fields[kMaxTabFields];
  if (SplitTabFields(line.data(), fields) != kClientFieldCount) return kNoClientSlot;
  int32_t number = 0;
  for (int32_t i = 0; i < data.clientIndex.count() && number == 0; ++i)
    if (data.clientIndex.Entry(i) == fields[0]) number = i + 1;
  for (int32_t i = 0; i < data.clientIndex.count() && number == 0; ++i)
    if (data.clientIndex.Entry(i).empty()) number = i + 1;
  if (number == 0 && data.DeviceClientCount != -1) number = data.DeviceClientCount + 1;
  if (number == 0) return kNoClientSlot;
  const int32_t result = context_.device().ProgramClient(static_cast<uint32_t>(number), fields[0], fields[1],
                                                         fields[2], fields[3], fields[4]);
  if (result != kResultOk) return result;
  *request = std::to_string(number);
  std::u16string readBack = u"#" + std::u16string(request->begin(), request->end());
  int32_t function = kFirstClientFunction;
  int32_t rc = 0;
  return SyncDatabase(&readBack, &function, &rc, false, false) == kResultOk ? kResultOk : kFirstClientFunction;
}

}  // namespace fptr
