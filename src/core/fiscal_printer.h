#pragma once
// COPOSFiscalPrinter: the OPOS FiscalPrinter service object.
//
// One instance serves one opened device. Its interface methods are the 81 methods of
// IOPOSFiscalPrinter, in interface order; each returns the COM success code (0) and
// leaves the OPOS outcome in pRC (when given) and in the ResultCode property.
// The methods live in the folder of their subsystem: core/ (properties, configuration,
// lifecycle, results, callbacks, asynchronous output, logs, encoding), fiscal/ (receipts,
// items, totals, reports, queries, setup) and dataservices/ (DirectIO and the PC files).
//
// Lifetime is reference counted as for a COM object: Create() returns an instance with one
// reference; Release() of the last reference runs the destruction steps.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "core/device_session.h"
#include "core/opos_constants.h"
#include "core/pidx.h"
#include "core/property_values.h"
#include "core/service_configuration.h"
#include "platform/control_object.h"
#include "platform/platform.h"

namespace fptr {

class DataServices;
class DataTransfers;
class ReceiptState;

class COPOSFiscalPrinter {
 public:
  static COPOSFiscalPrinter* Create(Platform& platform = DefaultPlatform());
  uint32_t AddRef();
  uint32_t Release();

  // ---- IOPOSFiscalPrinter, in interface order -------------------------------------------
  int32_t COFreezeEvents(int32_t Freeze, int32_t* pRC);  // DISPID 0
  int32_t GetPropertyNumber(int32_t PropIndex, int32_t* pNumber);  // DISPID 1
  int32_t SetPropertyNumber(int32_t PropIndex, int32_t Number);  // DISPID 2
  int32_t GetPropertyString(int32_t PropIndex, std::u16string* pString);  // DISPID 3
  int32_t SetPropertyString(int32_t PropIndex, const std::u16string& String);  // DISPID 4
  int32_t OpenService(const std::u16string& DeviceClass, const std::u16string& DeviceName, ControlObject* pDispatch, int32_t* pRC);  // DISPID 5
  int32_t CheckHealth(int32_t Level, int32_t* pRC);  // DISPID 31
  int32_t ClaimDevice(int32_t Timeout, int32_t* pRC);  // DISPID 32
  int32_t ClearOutput(int32_t* pRC);  // DISPID 34
  int32_t Close(int32_t* pRC);  // DISPID 35
  int32_t DirectIO(int32_t Command, int32_t* pData, std::u16string* pString, int32_t* pRC);  // DISPID 36
  int32_t Open(const std::u16string& DeviceName, int32_t* pRC);  // DISPID 37
  int32_t ReleaseDevice(int32_t* pRC);  // DISPID 38
  int32_t GetOpenResult(int32_t* pRC);  // DISPID 49
  int32_t BeginFiscalDocument(int32_t DocumentAmount, int32_t* pRC);  // DISPID 140
  int32_t BeginFiscalReceipt(int32_t PrintHeader, int32_t* pRC);  // DISPID 141
  int32_t BeginFixedOutput(int32_t Station, int32_t DocumentType, int32_t* pRC);  // DISPID 142
  int32_t BeginInsertion(int32_t Timeout, int32_t* pRC);  // DISPID 143
  int32_t BeginItemList(int32_t VatID, int32_t* pRC);  // DISPID 144
  int32_t BeginNonFiscal(int32_t* pRC);  // DISPID 145
  int32_t BeginRemoval(int32_t Timeout, int32_t* pRC);  // DISPID 146
  int32_t BeginTraining(int32_t* pRC);  // DISPID 147
  int32_t ClearError(int32_t* pRC);  // DISPID 148
  int32_t EndFiscalDocument(int32_t* pRC);  // DISPID 149
  int32_t EndFiscalReceipt(int32_t PrintHeader, int32_t* pRC);  // DISPID 150
  int32_t EndFixedOutput(int32_t* pRC);  // DISPID 151
  int32_t EndInsertion(int32_t* pRC);  // DISPID 152
  int32_t EndItemList(int32_t* pRC);  // DISPID 153
  int32_t EndNonFiscal(int32_t* pRC);  // DISPID 154
  int32_t EndRemoval(int32_t* pRC);  // DISPID 155
  int32_t EndTraining(int32_t* pRC);  // DISPID 156
  int32_t GetData(int32_t DataItem, int32_t* OptArgs, std::u16string* Data, int32_t* pRC);  // DISPID 157
  int32_t GetDate(std::u16string* Date, int32_t* pRC);  // DISPID 158
  int32_t GetTotalizer(int32_t VatID, int32_t OptArgs, std::u16string* Data, int32_t* pRC);  // DISPID 159
  int32_t GetVatEntry(int32_t VatID, int32_t OptArgs, int32_t* VatRate, int32_t* pRC);  // DISPID 160
  int32_t PrintDuplicateReceipt(int32_t* pRC);  // DISPID 161
  int32_t PrintFiscalDocumentLine(const std::u16string& DocumentLine, int32_t* pRC);  // DISPID 162
  int32_t PrintFixedOutput(int32_t DocumentType, int32_t LineNumber, const std::u16string& Data, int32_t* pRC);  // DISPID 163
  int32_t PrintNormal(int32_t Station, const std::u16string& Data, int32_t* pRC);  // DISPID 164
  int32_t PrintPeriodicTotalsReport(const std::u16string& Date1, const std::u16string& Date2, int32_t* pRC);  // DISPID 165
  int32_t PrintPowerLossReport(int32_t* pRC);  // DISPID 166
  int32_t PrintRecItem(const std::u16string& Description, int64_t Price, int32_t Quantity, int32_t VatInfo, int64_t UnitPrice, const std::u16string& UnitName, int32_t* pRC);  // DISPID 167
  int32_t PrintRecItemAdjustment(int32_t AdjustmentType, const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC);  // DISPID 168
  int32_t PrintRecMessage(const std::u16string& Message, int32_t* pRC);  // DISPID 169
  int32_t PrintRecNotPaid(const std::u16string& Description, int64_t Amount, int32_t* pRC);  // DISPID 170
  int32_t PrintRecRefund(const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC);  // DISPID 171
  int32_t PrintRecSubtotal(int64_t Amount, int32_t* pRC);  // DISPID 172
  int32_t PrintRecSubtotalAdjustment(int32_t AdjustmentType, const std::u16string& Description, int64_t Amount, int32_t* pRC);  // DISPID 173
  int32_t PrintRecTotal(int64_t Total, int64_t Payment, const std::u16string& Description, int32_t* pRC);  // DISPID 174
  int32_t PrintRecVoid(const std::u16string& Description, int32_t* pRC);  // DISPID 175
  int32_t PrintRecVoidItem(const std::u16string& Description, int64_t Amount, int32_t Quantity, int32_t AdjustmentType, int64_t Adjustment, int32_t VatInfo, int32_t* pRC);  // DISPID 176
  int32_t PrintReport(int32_t ReportType, const std::u16string& StartNum, const std::u16string& EndNum, int32_t* pRC);  // DISPID 177
  int32_t PrintXReport(int32_t* pRC);  // DISPID 178
  int32_t PrintZReport(int32_t* pRC);  // DISPID 179
  int32_t ResetPrinter(int32_t* pRC);  // DISPID 180
  int32_t SetDate(const std::u16string& Date, int32_t* pRC);  // DISPID 181
  int32_t SetHeaderLine(int32_t LineNumber, const std::u16string& Text, int32_t DoubleWidth, int32_t* pRC);  // DISPID 182
  int32_t SetPOSID(const std::u16string& POSID, const std::u16string& CashierID, int32_t* pRC);  // DISPID 183
  int32_t SetStoreFiscalID(const std::u16string& ID, int32_t* pRC);  // DISPID 184
  int32_t SetTrailerLine(int32_t LineNumber, const std::u16string& Text, int32_t DoubleWidth, int32_t* pRC);  // DISPID 185
  int32_t SetVatTable(int32_t* pRC);  // DISPID 186
  int32_t SetVatValue(int32_t VatID, const std::u16string& VatValue, int32_t* pRC);  // DISPID 187
  int32_t VerifyItem(const std::u16string& ItemName, int32_t VatID, int32_t* pRC);  // DISPID 188
  int32_t PrintRecCash(int64_t Amount, int32_t* pRC);  // DISPID 189
  int32_t PrintRecItemFuel(const std::u16string& Description, int64_t Price, int32_t Quantity, int32_t VatInfo, int64_t UnitPrice, const std::u16string& UnitName, int64_t SpecialTax, const std::u16string& SpecialTaxName, int32_t* pRC);  // DISPID 190
  int32_t PrintRecItemFuelVoid(const std::u16string& Description, int64_t Price, int32_t VatInfo, int64_t SpecialTax, int32_t* pRC);  // DISPID 191
  int32_t PrintRecPackageAdjustment(int32_t AdjustmentType, const std::u16string& Description, const std::u16string& VatAdjustment, int32_t* pRC);  // DISPID 192
  int32_t PrintRecPackageAdjustVoid(int32_t AdjustmentType, const std::u16string& VatAdjustment, int32_t* pRC);  // DISPID 193
  int32_t PrintRecRefundVoid(const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC);  // DISPID 194
  int32_t PrintRecSubtotalAdjustVoid(int32_t AdjustmentType, int64_t Amount, int32_t* pRC);  // DISPID 195
  int32_t PrintRecTaxID(const std::u16string& TaxID, int32_t* pRC);  // DISPID 196
  int32_t SetCurrency(int32_t NewCurrency, int32_t* pRC);  // DISPID 197
  int32_t ResetStatistics(const std::u16string& StatisticsBuffer, int32_t* pRC);  // DISPID 41
  int32_t RetrieveStatistics(std::u16string* pStatisticsBuffer, int32_t* pRC);  // DISPID 42
  int32_t UpdateStatistics(const std::u16string& StatisticsBuffer, int32_t* pRC);  // DISPID 43
  int32_t CompareFirmwareVersion(const std::u16string& FirmwareFileName, int32_t* pResult, int32_t* pRC);  // DISPID 46
  int32_t UpdateFirmware(const std::u16string& FirmwareFileName, int32_t* pRC);  // DISPID 47
  int32_t PrintRecItemAdjustmentVoid(int32_t AdjustmentType, const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC);  // DISPID 199
  int32_t PrintRecItemVoid(const std::u16string& Description, int64_t Price, int32_t Quantity, int32_t VatInfo, int64_t UnitPrice, const std::u16string& UnitName, int32_t* pRC);  // DISPID 198
  int32_t PrintRecItemRefund(const std::u16string& Description, int64_t Amount, int32_t Quantity, int32_t VatInfo, int64_t UnitAmount, const std::u16string& UnitName, int32_t* pRC);  // DISPID 200
  int32_t PrintRecItemRefundVoid(const std::u16string& Description, int64_t Amount, int32_t Quantity, int32_t VatInfo, int64_t UnitAmount, const std::u16string& UnitName, int32_t* pRC);  // DISPID 201

  // ---- Host interface --------------------------------------------------------------------
  // For a host that plays the control object (fptr) or wraps the object (the public API's
  // library, the COM server). The views (DeviceExchangeCount, LastDeviceResult,
  // DevicePaymentName) change nothing in the object, so DirectIO function 7 and the
  // properties stay as the calls left them; ClearLastDeviceResult, SetDeviceBusyTimeoutMs and
  // DetachControlObject change only what they name.
  //
  // The number of command exchanges with the device so far (every command frame sent, by
  // any thread, the status monitor's included). A host reads it before and after a call: a
  // call that left it unchanged got no answer from the device.
  uint32_t DeviceExchangeCount() const { return session_.Device().exchangeCount(); }
  // The device result of the last exchange, or the failure the result mapping recorded after
  // it (what DirectIO function 7 reports), without reporting it.
  int32_t LastDeviceResult() const { return session_.Device().lastDeviceError(); }
  // Forgets the device result of the last exchange, so that LastDeviceResult (and DirectIO
  // function 7) afterwards reports only what the next calls got.
  void ClearLastDeviceResult() { session_.Device().ClearLastDeviceError(); }
  // How long a command whose device keeps answering "wait" is retried, in ms (the link's own
  // limit, used by every later command).
  void SetDeviceBusyTimeoutMs(uint32_t ms) { session_.Device().SetBusyTimeoutMs(ms); }
  // The device's name of payment type 0..6 as ClaimDevice read it (device text; empty when
  // the readout failed, before a claim, or for a type outside 0..6).
  std::string DevicePaymentName(uint32_t type) const {
    return type < 7 ? session_.paymentNames.names[type] : std::string();
  }
  // Detaches the control object given to OpenService: from here on no event reaches it (a
  // host whose control object goes away before the service object does).
  void DetachControlObject() { controlObject_.store(nullptr); }

  // Completion threads of all service objects that have not finished yet.
  static int RunningOutputTasks();
  // Blocks until no completion thread runs or timeoutMs of real time passed; true when none runs.
  static bool WaitForOutputTasks(uint32_t timeoutMs);
  // Blocks until every service object of the process is destroyed and the monitor threads
  // that outlived theirs are joined, or timeoutMs of real time passed; true when none is
  // left. An object whose last reference was held by its status monitor across an event is
  // destroyed on that monitor's thread once the event returns, a moment after the caller's
  // own Release: a host waits here before it takes the platform away.
  static bool WaitForObjectsGone(uint32_t timeoutMs) { return DeviceSession::WaitForObjectsGone(timeoutMs); }

  // ---- Internal operations ---------------------------------------------------------------
  // For the subsystems' own functions (DirectIO's, the fiscal steps) and the tests; no host
  // uses them.
  Platform& platform() { return platform_; }

  // The device session component (core/device_session.h): the protocol object, the claim's
  // readouts, the release steps, the status monitor and the transfer scope state.
  DeviceSession& Session() { return session_; }
  const DeviceSession& Session() const { return session_; }
  // The device protocol object with its serial line (the session's).
  CVornFP& Device() { return session_.Device(); }
  const CVornFP& Device() const { return session_.Device(); }

 private:
  // Counts the object among the live ones until its last member is gone (declared first,
  // so destroyed last).
  struct LiveObject {
    LiveObject() { DeviceSession::ServiceObjectCreated(); }
    ~LiveObject() { DeviceSession::ServiceObjectDestroyed(); }
  } live_;
  // The device session, made from the platform's clock and a new serial port of the
  // platform, with the context the constructor fills in (SessionContext).
  DeviceSession session_;
  DeviceSessionContext SessionContext();

 public:

  // core: property store. The value GetPropertyNumber gives (0 for an index outside both
  // tables), for internal readers that want a plain value.
  int32_t PropertyNumber(int32_t PropIndex);
  // The text GetPropertyString gives.
  std::u16string PropertyString(int32_t PropIndex);

  // core: result steps
  void ReportSuccess(int32_t* pRC);
  void ReportError(int32_t* pRC, int32_t code);
  void ReportExtendedError(int32_t* pRC, int32_t ext);

  // core: the remaining internal operations of each subsystem follow, one block each. In each
  // block the operations that code outside the class uses (the subsystems' own functions,
  // DirectIO's, the tests) are public; those only the class's member functions call are
  // private.

 private:
  explicit COPOSFiscalPrinter(Platform& platform);
  ~COPOSFiscalPrinter();
  COPOSFiscalPrinter(const COPOSFiscalPrinter&) = delete;
  COPOSFiscalPrinter& operator=(const COPOSFiscalPrinter&) = delete;

  Platform& platform_;
  std::atomic<uint32_t> refCount_{1};

  // ---- core: property store --------------------------------------------------------------
  // The values of the properties (core/property_values.h); the accessors decide what a read
  // computes and what a write sets off.
  PropertyStore properties_;
  // The device name given to OpenService (up to 255 characters); PIDX_DeviceName reads it.
  std::u16string deviceNameText_;
  // Cached texts of the computed string properties: the device's identification and the
  // PredefinedPaymentLines text (filled at claim time or from the configuration).
  std::u16string deviceIdentification_;
  std::u16string predefinedPaymentLinesText_;

  // The table entry of an index, or nullptr outside both tables.
  std::atomic<int32_t>* NumberEntry(int32_t PropIndex) { return properties_.Number(PropIndex); }
  // The string slot of an index, or nullptr outside both ranges.
  std::u16string* StringSlot(int32_t PropIndex) { return properties_.String(PropIndex); }
  // The indexes whose reads are computed or whose writes have side effects. The accessors
  // call these hooks; computed_properties.cpp defines them.
  // Runs before a nonzero DeviceEnabled is stored.
  void OnEnableDevice();
  // The value of RemainingFiscalMemory at a read; the accessor stores it and returns it.
  int32_t ComputeRemainingFiscalMemory();
  // The text of DeviceDescription, ServiceObjectDescription or PredefinedPaymentLines.
  std::u16string ComputedString(int32_t PropIndex);

  // ---- core: configuration ---------------------------------------------------------------
 public:
  // The configuration component (core/service_configuration.h): the values OpenService reads
  // and keeps, the operation log's path, whether the service is open and the port marker.
  ServiceConfiguration& Config() { return config_; }
  const ServiceConfiguration& Config() const { return config_; }

  // Values of the device key (docs/configuration.md), read through the readers' rules:
  // only a DWORD counts as a number; a string longer than bufferBytes (with its terminator)
  // counts as absent.
  bool ReadRegistryString(const std::u16string& valueName, size_t bufferBytes, std::u16string* text);
  // Country compared without regard to case ("BA", "BG", ...).
  bool IsCountry(const std::u16string& code) const { return config_.IsCountry(code); }
  // Releases the named marker of OpenService (Close does this).
  void ReleasePortMarker();
 private:
  // The device key's numbers, read through the same rules as ReadRegistryString.
  int32_t ReadRegistryDword(const std::u16string& valueName, int32_t defaultValue);
  ServiceConfiguration config_;

  // ---- core: lifecycle and status monitors -----------------------------------------------
 public:
  // StatusUpdate values due, in the order they go out (core/device_session.h).
  using StatusEvents = fptr::StatusEvents;

  // PrinterState (and FiscalReceiptType, when a receipt is open) from the device's status;
  // returns the device result of the first readout that failed, else 0.
  int32_t RefreshPrinterState();
  // A long transfer (a download or a synchronisation) running on its caller's thread, from
  // the start of DataTransfers::Run to its end; nested transfers belong to the outer one.
  // ReleaseDevice or Close called on that thread while it runs (from inside one of its
  // events: an SODirectIO event, or a handler reached through the progress window's message
  // pump) does not wait for the line that the transfer holds: it asks the transfer to stop
  // and returns; the release is completed when the transfer has ended, before DirectIO
  // returns.
  class TransferScope {
   public:
    explicit TransferScope(COPOSFiscalPrinter& so);
    ~TransferScope();
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;

   private:
    COPOSFiscalPrinter& so_;
    bool outer_;
  };

 private:
  // True once a release or a close asked the running transfer to stop (its user break).
  bool TransferStopRequested() const { return session_.TransferStopRequested(); }
  // Takes a reference unless the last one is already gone (destruction under way); the
  // status monitor holds one across its events.
  bool TryAddRef();
  // Close's steps without its result step: the pending adjustment, the session's release
  // steps, the marker.
  void CloseSteps();
  std::u16string FormatDescription(const std::u16string& valueName, const std::u16string& fallback);

  // ---- core: callbacks and asynchronous output --------------------------------------------
 public:
  // An OPOS outcome: ResultCode and, when rc is OPOS_E_EXTENDED, ResultCodeExtended.
  struct OposResult {
    int32_t rc = 0;
    int32_t ext = 0;
  };
  // One asynchronous output waiting for its event.
  struct OutputCompletion {
    COPOSFiscalPrinter* so = nullptr;  // holds one reference until the task ends
    int32_t rc = 0;
    int32_t ext = 0;
    int32_t outputId = 0;
  };
  // HRESULT of a callback when no control object is attached (E_POINTER).
  static constexpr int32_t kHrNoControlObject = static_cast<int32_t>(0x80004003);

  // Device result code -> OPOS result; records the first failure in Device().lastDeviceError.
  OposResult MapDeviceResult(int32_t result);
  // MapDeviceResult, then ReportExtendedError (rc 114) or ReportError (any other rc).
  void ReportDeviceResult(int32_t* pRC, int32_t result);
  // 114 with 203/202/201 for receipt paper out, journal paper out or cover open (handled,
  // true); otherwise out->rc := fallback and false. out->ext is left alone in that case.
  bool CheckPaperAndCover(int32_t fallback, OposResult* out);
  // Cover and paper bits of the four status bytes -> properties and StatusUpdate events.
  void ApplyDeviceStatus(uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3);
  // Calls a control-object method by name: fresh name lookup, then the call. Returns the
  // HRESULT of the failed lookup or of the call.
  int32_t InvokeControlObject(const std::u16string& name, ControlObjectArg* args, size_t count);
  void FireStatusUpdate(int32_t Data);
  void FireOutputComplete(int32_t OutputID);
  // Sets State to OPOS_S_ERROR once the name lookup is done, whatever its outcome.
  int32_t FireError(int32_t ResultCode, int32_t ResultCodeExtended, int32_t* ErrorResponse);
  void FireDirectIO(int32_t EventNumber, int32_t* pData, std::u16string* pString);

  // Last step of every output method: reports rc/ext directly, or with AsyncMode set answers
  // success at once and delivers the outcome as an event 100 ms later on its own thread.
  void CompleteOutput(int32_t* pRC, int32_t rc, int32_t ext);

  // Appends "<local time>\t<DeviceName>\t<message>" to the operation log, the message being
  // format applied to the arguments (printf rules). Never fails the caller.
  [[gnu::format(printf, 2, 3)]] void LogOperation(const char* format, ...);

  // The control object the events go to (OpenService attaches the one it is given;
  // nullptr: none, every event then fails its name lookup).
  void AttachControlObject(ControlObject* co) { controlObject_.store(co); }
  ControlObject* AttachedControlObject() const { return controlObject_.load(); }
 private:
  // The first half of ApplyDeviceStatus: writes the properties and gives the events due, in
  // their order, for the caller to fire.
  StatusEvents WriteDeviceStatus(uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3);
  void FireStatusEvents(const StatusEvents& events);
  // Body of the completion thread; releases the record's reference when done.
  static void OutputCompletionTask(OutputCompletion record);
  // The control object's dispatch, stored by OpenService; borrowed, never reference counted.
  // Atomic because the monitor and completion threads read it.
  std::atomic<ControlObject*> controlObject_{nullptr};

  // ---- fiscal ----------------------------------------------------------------------------
 public:
  // The receipts component (fiscal/receipt_state.h): the pending item adjustment, the
  // VAT-rate cache and the last item number. The fiscal methods, Close and DirectIO reach
  // it through this accessor only.
  ReceiptState& Receipt() { return *receipts_; }
  const ReceiptState& Receipt() const { return *receipts_; }

  // Receipt flow (fiscal/receipt_flow.cpp, fiscal/text_lines.cpp).
  // Prints a text as device text lines (print-text command per line); 0, or the result of
  // the first line that failed.
  int32_t PrintTextBlock(const std::u16string& text);

  // Item lines (fiscal/item_lines.cpp, fiscal/item_text.cpp).
  // VatInfo -> VAT group 0..8, or -1 for a VatInfo no group stands for ("BG": low four bits 0
  // but VatInfo not 0).
  int32_t MapVatInfo(int32_t VatInfo) const;
  // The device text of an item line: the description cut so that "/unit" fits in
  // DescriptionLength characters (the unit itself is cut when it alone is too long).
  std::string BuildItemText(const std::u16string& Description, const std::u16string& UnitName);
  // The item number a description carries after ItemCodePrefix: 0 without a prefix
  // configured, -1 when the description does not carry one (or an unknown bar code).
  int32_t ItemCodeLookup(const std::u16string& Description);

  // Totals and payments (fiscal/totals_payments.cpp).
  // Payment type 0..6 whose device name equals the text (ASCII case ignored), or 255.
  uint32_t MatchPaymentName(const std::u16string& text);
 private:
  // The steps only the fiscal methods take.
  // Receipt flow: print PreLine / PostLine when CapPostPreLine allows it, then empty the
  // property.
  void PrintPreLine();
  void PrintPostLine();
  // Empties PostLine without printing it (the failure paths of the line methods).
  void DropPostLine();
  // The end-of-receipt command ')' after a closed receipt, when DeviceParameters ask for it.
  void SendEndOfReceiptCommand();
  // A device result mapped to the OPOS codes and finished through CompleteOutput.
  void CompleteDeviceOutput(int32_t* pRC, int32_t result);
  // The operator the receipt commands are sent with.
  uint32_t ReceiptOperatorNumber() const;
  std::string ReceiptOperatorPassword() const;

  // Item lines: the shared body of the item voids and line refunds; price is a CY value.
  void VoidItemLine(const std::u16string& UnitName, const std::u16string& Description, int32_t VatInfo,
                    int32_t Quantity, int64_t price, int32_t* pRC);

  // Automatic item programming of "BA" devices (fiscal/item_programming.cpp).
  // On "BA", an item line without an item number (*n <= 0) looks its name up in itemIndex
  // and, when it is missing or has no price, programs it into a free slot of the device and
  // of the PC item file. *n: the item number to sell (0: sell the text); the result is 0 or
  // the device result that stops the line.
  int32_t FindOrProgramItem(const std::u16string& UnitName, const std::u16string& Description, int32_t* n,
                            int32_t v, double p);
  // Writes price p into the price column of line n of the PC item file (the file is
  // replaced whole); any problem leaves the file as it was.
  void UpdateItemFilePrice(int32_t n, double p);

  // Totals and payments: the payment command for type k and amount x with the configured change type.
  int32_t MakePayment(uint32_t k, double x);

  std::unique_ptr<ReceiptState> receipts_;

  // Data queries and device setup (fiscal/data_queries.cpp, fiscal/device_setup.cpp).
  // Reads the VAT rates into the cache (Receipt().VatRateTable) when not loaded yet
  // (NumVatRates := the rates in use); returns Receipt().vatRatesLoaded.
  int32_t EnsureVatRates();
  // The answer layout of the protocol object from Country: 1 for "RO" and "MD", else 0.
  void SetCountryLayout();

  // ---- dataservices ----------------------------------------------------------------------
 public:
  // The data services component (dataservices/data_services.h): the PC item and client
  // indexes, the item-database change counters and the document data. The fiscal methods and
  // DirectIO reach them through this accessor only.
  DataServices& Data() { return *dataServices_; }
  const DataServices& Data() const { return *dataServices_; }

  // The data transfers (dataservices/data_transfers.h): DirectIO's long-running functions,
  // the downloads and the item and client synchronisation. DirectIO's dispatch and the
  // read-back of an item programmed on the fly reach them through this accessor only.
  DataTransfers& Transfers() { return *transfers_; }

 private:
  std::unique_ptr<DataServices> dataServices_;
  // Builds the transfers with the context they use (dataservices/data_service_hook.cpp).
  std::unique_ptr<DataTransfers> MakeTransfers();
  std::unique_ptr<DataTransfers> transfers_;
};

}  // namespace fptr
