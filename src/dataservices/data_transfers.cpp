// DirectIO's long-running data services, as the dispatch hands them over: the fiscal memory
// (12), memory (268) and journal (270) downloads, the item and client synchronisation
// (260 .. 267), the item list (269) and AddOrUpdateClient (271). DirectIO has checked each
// function's country and enabled rules before it comes here; pRC is already 0. The downloads
// and the synchronisation read pString themselves; AddOrUpdateClient takes the request's
// device text.
//
// Returns the device result code the service reported (0 = success), for the callers inside
// the service object (the read-back of an item programmed on the fly).
#include <cstring>

#include "core/opos_constants.h"
#include "core/text_encoding.h"
#include "dataservices/data_transfers.h"
#include "dataservices/direct_io_request.h"
#include "device/device_result.h"

namespace fptr {

namespace {
constexpr int32_t kFiscalMemoryDownload = 12;
constexpr int32_t kItemListPrint = 269;
constexpr int32_t kMemoryDownload = 268;
constexpr int32_t kJournalDownload = 270;
constexpr int32_t kAddOrUpdateClient = 271;
}  // namespace

int32_t DataTransfers::Run(const DirectIORequest& request, int32_t* pData, std::u16string* pString, int32_t* pRC) {
  const bool events = request.eventProgress();
  // A release or close from inside the transfer's events stops it and completes here.
  const std::unique_ptr<TransferHold> transfer = context_.enterTransfer();
  switch (request.function) {
    case kFiscalMemoryDownload:
      DownloadFiscalMemory(pString, pData, pRC, events);
      return *pData;
    case kMemoryDownload:
      DownloadMemory(pString, pData, pRC, events);
      return *pData;
    case kJournalDownload:
      DownloadJournal(pString, pData, pRC, events);
      return *pData;
    case kItemListPrint:
      return SyncDatabase(pString, pData, pRC, events, true);
    case kAddOrUpdateClient: {
      std::string text(request.Argument());
      const int32_t result = AddOrUpdateClient(&text);
      if (result == kResultOk) {
        *pData = 0;
        *pString = FromDeviceText(text.c_str(), text.size());
        context_.reportSuccess(pRC);
        return result;
      }
      char description[kResultTextSize];
      DescribeResult(result, description, sizeof description);
      *pData = result;
      *pString = FromDeviceText(description, std::strlen(description));
      context_.reportError(pRC, OPOS_E_FAILURE);
      return result;
    }
    default:
      return SyncDatabase(pString, pData, pRC, events, false);
  }
}

}  // namespace fptr
