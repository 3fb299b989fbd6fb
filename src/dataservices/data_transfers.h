#pragma once
// The data transfers of the service object: DirectIO's long-running functions, the memory
// downloads (12 fiscal memory, 268 memory image, 270 journal), the item and client
// synchronisation (260 .. 267), the item list (269) and AddOrUpdateClient (271).
//
// Owns no state of its own beyond one run: what a run reads and writes lives in the device,
// in the PC files, and in the data services component (its indexes and change counters).
//
// May call only what its context gives it: the protocol object (the commands and the line a
// download reads), the data services component, the device key's values and the Country
// check, the result steps, the SODirectIO event and the platform's progress windows, the
// transfer scope that lets a release or a close from the transfer's own thread stop it, and
// for the item list the printer reset, the receipt operator, the message length and the
// printing of text lines. It knows nothing else of the service object; the object holds it
// and hands it out through one accessor (COPOSFiscalPrinter::Transfers()), and DirectIO's
// dispatch calls Run.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace fptr {

class CVornFP;
class DataServices;
class ProgressUi;
struct DirectIORequest;

// Held by a transfer from its start to its end (the object's transfer scope): a release or
// a close called on the transfer's thread meanwhile asks it to stop and completes when the
// hold goes.
class TransferHold {
 public:
  virtual ~TransferHold() = default;
};

// The services the transfers use, filled in by the object that holds them.
struct TransferContext {
  // The protocol object: the commands the transfers send and the line a download reads.
  std::function<CVornFP&()> device;
  // The data services component: the indexes rebuilt after a run, the change counters.
  std::function<DataServices&()> data;
  // The device key's values, read through the configuration readers' rules.
  std::function<int32_t(const std::u16string& valueName, int32_t defaultValue)> readDword;
  std::function<bool(const std::u16string& valueName, size_t bufferBytes, std::u16string* text)> readString;
  // Country compared without regard to case ("BA", "ME", ...).
  std::function<bool(const std::u16string& code)> isCountry;
  // The result steps: success, an OPOS error code, a device result mapped to the OPOS codes.
  std::function<void(int32_t* pRC)> reportSuccess;
  std::function<void(int32_t* pRC, int32_t code)> reportError;
  std::function<void(int32_t* pRC, int32_t result)> reportDeviceResult;
  // The SODirectIO event of event progress, and the platform's progress windows (may be null).
  std::function<void(int32_t eventNumber, int32_t* pData, std::u16string* pString)> fireDirectIO;
  std::function<ProgressUi*()> progressUi;
  // The transfer scope, held for the whole run, and whether a release or a close asked the
  // running transfer to stop (its user break).
  std::function<std::unique_ptr<TransferHold>()> enterTransfer;
  std::function<bool()> stopRequested;
  // The item list: the printer reset before it, the operator its non-fiscal receipt is
  // opened with, the device's message length, and the printing of a text as device lines
  // (0, or the result of the first line that failed).
  std::function<void()> resetPrinter;
  std::function<uint32_t()> receiptOperatorNumber;
  std::function<std::string()> receiptOperatorPassword;
  std::function<int32_t()> messageLength;
  std::function<int32_t(const std::u16string& text)> printTextBlock;
};

class DataTransfers {
 public:
  explicit DataTransfers(TransferContext context) : context_(std::move(context)) {}
  DataTransfers(const DataTransfers&) = delete;
  DataTransfers& operator=(const DataTransfers&) = delete;

  // DirectIO's long-running functions (downloads 12, 268, 270; synchronisation 260 .. 267;
  // the item list 269; AddOrUpdateClient 271), called once their country and enabled rules
  // hold; each sets pData, pString and the result itself and returns the device result code
  // it reported, 0 for success. The whole run is inside the transfer scope.
  int32_t Run(const DirectIORequest& request, int32_t* pData, std::u16string* pString, int32_t* pRC);

  // Memory downloads (memory_downloads.cpp), DirectIO 12, 270 and 268. pString carries the
  // output path (12), "request>path" (270) or "letter>path" (268); events selects SODirectIO
  // progress instead of the progress window. Each ends with *pData = the result code (0:
  // done), *pString = its text on failure ("User break" for a stop) and the success step, or
  // the error step with OPOS_E_FAILURE.
  void DownloadFiscalMemory(std::u16string* pString, int32_t* pData, int32_t* pRC, bool events);
  void DownloadJournal(std::u16string* pString, int32_t* pData, int32_t* pRC, bool events);
  void DownloadMemory(std::u16string* pString, int32_t* pData, int32_t* pRC, bool events);

  // Item and client synchronisation (sync_*.cpp), DirectIO 260 to 267 and 269: *pData is
  // the function (260..263 items, 264..267 clients; the two low bits the mode), print the
  // item list mode (pData becomes 261). Sets pRC, ResultCode and ResultCodeExtended; on
  // failure pString holds the text. Returns the device result code (0: done).
  int32_t SyncDatabase(std::u16string* pString, int32_t* pData, int32_t* pRC, bool events, bool print);
  // DirectIO 271: the five tab-separated client fields (device text) programmed into the
  // slot of the client with the same first field, else the first free one; 0 and the client
  // number as text in *request, or a nonzero result (2: bad fields or no slot).
  int32_t AddOrUpdateClient(std::string* request);

 private:
  TransferContext context_;
};

}  // namespace fptr
