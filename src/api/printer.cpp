// fptr::Printer: opening a configured device, the calls other than the receipt, and the steps
// they share. Everything goes through the service object's OPOS methods.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "api/printer_impl.h"
#include "core/host_interface.h"
#include "core/opos_constants.h"
#include "core/pidx.h"
#include "device/device_result.h"
#include "platform/posix/reg_file_store.h"
#include "platform/utf8.h"
#include "result_names.h"

namespace fptr {

namespace {

// GetData's items (the OPOS FPTR_GD_ values).
constexpr int32_t kGdZReport = 7;
constexpr int32_t kGdPrinterId = 9;
constexpr int32_t kGdFirmware = 10;
// DirectIO's command words: a raw command with its answer as text, an extended function.
constexpr int32_t kDirectIORaw = 1;
constexpr int32_t kDirectIOFunction = 9;
// Function numbers of the extended command travel in DirectIO's data argument; the command word
// itself is the first argument.
constexpr int32_t kFunctionRefreshState = 1;
// The wait of ClaimDevice for the device.
constexpr int32_t kClaimTimeoutMs = 5000;

// Spaces are the one character cut, from both ends: "  12 " has its first other character at 2 and
// its last at 3, so two characters are kept. Text of spaces alone gives an empty string.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The numbers of a text such as "12;7;" in order; stops at the first field that is not one.
std::vector<int64_t> Numbers(const std::string& text) {
  // "12;7;" gives 12 and 7: each pass reads a number and steps over one semicolon. "12;;7" gives
  // 12 alone, as the second field is empty.
  std::vector<int64_t> numbers;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    int64_t n = 0;
    const auto [next, ec] = std::from_chars(p, end, n);
    // A number too large for 64 bits ends the list here too, and the numbers read before it are
    // kept.
    if (ec != std::errc()) break;
    numbers.push_back(n);
    p = next;
    if (p < end && *p == ';') ++p;
  }
  return numbers;
}

}  // namespace

std::u16string Wide(const std::string& utf8) {
  std::u16string text;
  WideFromUtf8(utf8, &text);
  return text;
}

// 12.34 becomes 123400. Rounding to the nearest unit absorbs the binary error of a double, where
// plain truncation could lose a unit. The result is unspecified for NaN, infinity or a product
// beyond 64 bits, so callers must refuse such amounts first, as CashReceipt does for the first
// two.
int64_t Currency(double amount) { return std::llround(amount * 10000); }

void AddMessage(Result* result, const char* type, const char* code, const std::string& text) {
  result->messages.push_back(Message{type, code, text});
}

// All names get the same id, which is enough because Invoke ignores the id it is given.
int32_t SilentControlObject::GetIdOfName(const std::u16string&, int32_t* dispId) {
  *dispId = 1;
  return kHrOk;
}

// The arguments stay untouched, so a value passed by reference keeps what the service object put
// there.
int32_t SilentControlObject::Invoke(int32_t, ControlObjectArg*, size_t) { return kHrOk; }

// Undoes the opening in reverse: disable, release, close, then drop the reference. This body runs
// before the members are destroyed, so platform, owned and sink still exist while the service
// object shuts down.
PrinterCore::~PrinterCore() {
  // An opening that failed before the service object was created, as with an empty device name,
  // leaves nothing to undo.
  if (!so) return;
  int32_t rc = 0;
  if (claimed) {
    so->SetPropertyNumber(PIDX_DeviceEnabled, 0);
    // Stops and joins the status monitor, so the last reference below is this one.
    so->ReleaseDevice(&rc);
  }
  so->Close(&rc);
  so->Release();
  so = nullptr;
}

// The main code is the rc handed in; the extended code and the device result are read from the
// service object now. Call this before another OPOS method, which could replace them.
void PrinterCore::TakeCodes(int32_t rc, Result* result) {
  int32_t extended = 0;
  so->GetPropertyNumber(PIDX_ResultCodeExtended, &extended);
  result->resultCode = rc;
  // The extended code has a meaning only beside OPOS_E_EXTENDED, so with any other rc it is
  // reported as 0 and its name stays empty.
  result->resultCodeExtended = rc == OPOS_E_EXTENDED ? extended : 0;
  result->resultCodeName = std::string(tool::ResultCodeName(rc));
  result->resultCodeExtendedName =
      rc == OPOS_E_EXTENDED ? std::string(tool::ExtendedResultName(extended)) : std::string();
  const int32_t deviceResult = so->LastDeviceResult();
  // The device result stays until it is cleared, so the public calls run ClearLastDeviceResult
  // before their first command. Without that, a failure could be described with the text of an
  // earlier one.
  if (rc != OPOS_SUCCESS && deviceResult != 0) {
    char text[kResultTextSize];
    DescribeResult(deviceResult, text, sizeof text);
    result->deviceText = text;
  } else {
    result->deviceText.clear();
  }
}

// Success leaves *result as it was and does not set ok, so a method of several steps sets ok
// itself after its last one. Failures append their message, so earlier messages are kept.
bool PrinterCore::Check(int32_t rc, const std::string& what, Result* result) {
  if (rc == OPOS_SUCCESS) return true;
  TakeCodes(rc, result);
  result->ok = false;
  std::string text = what + " failed: " + result->resultCodeName + " (" + std::to_string(rc) + ")";
  if (rc == OPOS_E_EXTENDED) {
    text += " " + result->resultCodeExtendedName + " (" + std::to_string(result->resultCodeExtended) + ")";
  }
  if (!result->deviceText.empty()) text += ": " + result->deviceText;
  AddMessage(result, "error", code::kPrinterError, text);
  return false;
}

// A value stored as a number counts as absent here, while HasConfigValue finds a value of either
// type.
std::optional<std::string> PrinterCore::ConfigText(const std::string& name) const {
  ConfigValue value;
  if (!platform.config ||
      !platform.config->Read(ConfigHive::kLocalMachine, DeviceKey(deviceWide), Wide(name), &value) ||
      value.type != ConfigType::kString) {
    return std::nullopt;
  }
  return Utf8FromWide(value.text);
}

bool PrinterCore::HasConfigValue(const std::u16string& name) const {
  ConfigValue value;
  return platform.config && platform.config->Read(ConfigHive::kLocalMachine, DeviceKey(deviceWide), name, &value);
}

std::string PrinterCore::Country() const {
  // An empty Country value is treated like a missing one.
  std::string country = ConfigText("Country").value_or("");
  if (country.empty()) country = "BG";
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (char& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return country;
}

// Text the function hands back is dropped, and the last device result is not cleared here, unlike
// in RawCommand.
int32_t PrinterCore::DirectIOFunction(int32_t fn, const std::string& text) {
  int32_t data = fn, rc = 0;
  std::u16string string = Wide(text);
  so->DirectIO(kDirectIOFunction, &data, &string, &rc);
  return rc;
}

int32_t PrinterCore::RawCommand(const std::string& request, std::string* answer) {
  int32_t data = 0, rc = 0;
  std::u16string string = Wide(request);
  so->ClearLastDeviceResult();
  // The string goes both ways: it carries the request in and the answer out. *answer is filled
  // whatever rc is, so callers must look at rc before using it.
  so->DirectIO(kDirectIORaw, &data, &string, &rc);
  if (answer) *answer = Utf8FromWide(string);
  return rc;
}

// *text is written on failure as well, so it counts only when the result is OPOS_SUCCESS.
int32_t PrinterCore::Data(int32_t item, std::string* text) {
  int32_t optArgs = 0, rc = 0;
  std::u16string data;
  so->GetData(item, &optArgs, &data, &rc);
  *text = Trimmed(Utf8FromWide(data));
  return rc;
}

// *amount is written on success only. The parsing does not depend on the locale: the decimal mark
// is a dot.
int32_t PrinterCore::Amount(int32_t item, double* amount) {
  std::string text;
  const int32_t rc = Data(item, &text);
  if (rc != OPOS_SUCCESS) return rc;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  // The call itself succeeded but its text does not start with a number, so the failure code is
  // made here.
  if (ec != std::errc()) return OPOS_E_FAILURE;
  *amount = value;
  return rc;
}

// Joins two readouts: an answer "1234;7;" and a Z report number "56" give receipts 7 and
// lastZReport 56. The count runs from the last Z report, so two counts compare only when their
// report numbers match. *counter is reset first, and known stays false unless both readouts
// succeed.
Result PrinterCore::Counter(ReceiptCounter* counter) {
  Result result;
  *counter = ReceiptCounter{};
  std::string answer;
  if (!Check(RawCommand("q", &answer), "reading the receipt counter", &result)) return result;
  // The receipt-number readout: the last receipt's number, then the closed fiscal receipts
  // since the last Z report.
  const std::vector<int64_t> numbers = Numbers(answer);
  if (numbers.size() < 2) {
    AddMessage(&result, "error", code::kCounterUnreadable,
               "the receipt counter readout gave no count: \"" + answer + "\"");
    return result;
  }
  std::string z;
  if (!Check(Data(kGdZReport, &z), "reading the last Z report number", &result)) return result;
  const std::vector<int64_t> zNumbers = Numbers(z);
  if (zNumbers.empty()) {
    AddMessage(&result, "error", code::kCounterUnreadable, "the last Z report number is not a number: \"" + z + "\"");
    return result;
  }
  // Set after both readouts have been parsed, so a known counter never holds half a reading.
  counter->known = true;
  counter->receipts = numbers[1];
  counter->lastZReport = zNumbers[0];
  result.ok = true;
  return result;
}

// DateType chooses which date GetDate returns, so it is set before the call, and it stays at
// FPTR_DT_RTC afterwards.
int32_t PrinterCore::DeviceDateTime(std::string* text) {
  so->SetPropertyNumber(PIDXFptr_DateType, FPTR_DT_RTC);
  std::u16string date;
  int32_t rc = 0;
  so->GetDate(&date, &rc);
  if (rc != OPOS_SUCCESS) return rc;
  // ddmmyyyyhhmm
  const std::string d = Utf8FromWide(date);
  // The fixed length makes the cuts below valid: "050320241430" becomes "2024-03-05T14:30:00".
  if (d.size() != 12) return OPOS_E_FAILURE;
  *text = d.substr(4, 4) + "-" + d.substr(2, 2) + "-" + d.substr(0, 2) + "T" + d.substr(8, 2) + ":" + d.substr(10, 2) +
          ":00";
  return rc;
}

int32_t PrinterCore::CurrentPrinterState() {
  int32_t data = kFunctionRefreshState, rc = 0;
  std::u16string string;
  // The refresh must come before the property is read, or the state could be the one from before
  // the last change at the printer.
  so->DirectIO(kDirectIOFunction, &data, &string, &rc);
  int32_t state = 0;
  so->GetPropertyNumber(PIDXFptr_PrinterState, &state);
  return state;
}

// Any state but monitor counts as open here, a running report included. *wasOpen is set before the
// reset, so it stays true when the reset fails.
Result PrinterCore::CancelOpen(bool* wasOpen) {
  Result result;
  *wasOpen = CurrentPrinterState() != FPTR_PS_MONITOR;
  if (!*wasOpen) {
    result.ok = true;
    return result;
  }
  int32_t rc = 0;
  so->ResetPrinter(&rc);
  if (!Check(rc, "ResetPrinter (cancelling the open receipt)", &result)) return result;
  result.ok = true;
  return result;
}

// ---- Opening ---------------------------------------------------------------------------------

std::unique_ptr<Printer> OpenPrinterOn(const Platform& platform, std::shared_ptr<void> owned,
                                       const std::string& device, const OpenOptions& options, Result* error) {
  // The Printer exists from the start, so every early return destroys it and ~PrinterCore undoes
  // the steps done so far.
  std::unique_ptr<Printer> printer = PrinterAccess::New();
  PrinterCore* impl = &PrinterAccess::Of(*printer);
  // The service object is created on this copy, which lives as long as the Printer, and not on the
  // caller's platform.
  impl->platform = platform;
  impl->owned = std::move(owned);
  impl->device = device;
  impl->deviceWide = Wide(device);
  Result result;
  auto fail = [&](const std::string& text) -> std::unique_ptr<Printer> {
    result.ok = false;
    // After a failed Check the message is already there, so fail("") passes that one on and its
    // own text is ignored.
    if (result.messages.empty()) AddMessage(&result, "error", code::kOpenFailed, text);
    if (error) *error = result;
    return nullptr;
  };
  if (device.empty()) return fail("no device name");
  impl->so = COPOSFiscalPrinter::Create(impl->platform);
  int32_t rc = 0;
  impl->so->OpenService(u"FiscalPrinter", impl->deviceWide, &impl->sink, &rc);
  if (rc != OPOS_SUCCESS) {
    // Without a "Port" value the result code alone would say little, so the codes are taken
    // without Check's message and the text names the missing setting.
    if (!impl->HasConfigValue(u"Port")) {
      impl->TakeCodes(rc, &result);
      return fail("device " + device + " is not configured (no \"Port\" in its device key)");
    }
    impl->Check(rc, "OpenService of " + device, &result);
    return fail("");
  }
  // A device that answers busy for ever must not hold the caller for ever.
  if (options.defaultBusyTimeoutMs && !impl->HasConfigValue(u"BusyTimeout")) {
    // A configured BusyTimeout wins over the default. Negative defaults become 0 before the cast;
    // -1 would otherwise turn into 4294967295 ms, about 49 days.
    impl->so->SetDeviceBusyTimeoutMs(static_cast<uint32_t>(std::max(*options.defaultBusyTimeoutMs, 0)));
  }
  impl->so->ClaimDevice(kClaimTimeoutMs, &rc);
  if (!impl->Check(rc, "ClaimDevice of " + device, &result)) return fail("");
  // Set only after the claim succeeded, because the destructor disables and releases the device on
  // the strength of it.
  impl->claimed = true;
  impl->so->SetPropertyNumber(PIDX_DeviceEnabled, 1);
  // Setting a property returns no rc here, so the outcome of enabling is read back from
  // ResultCode.
  impl->so->GetPropertyNumber(PIDX_ResultCode, &rc);
  // Enabling a printer with a receipt open stores DeviceEnabled and leaves
  // OPOS_E_EXTENDED / OPOS_EFPTR_WRONG_STATE behind: the printer is usable, and the receipt
  // left open is the caller's to cancel (CancelOpenReceipt).
  int32_t extended = 0, enabled = 0;
  impl->so->GetPropertyNumber(PIDX_ResultCodeExtended, &extended);
  impl->so->GetPropertyNumber(PIDX_DeviceEnabled, &enabled);
  // All three conditions are needed: the same codes with DeviceEnabled still 0 mean that enabling
  // failed. When a receipt was left open, the Printer is returned and *error is not written, so
  // callers judge by the returned pointer.
  const bool receiptLeftOpen = rc == OPOS_E_EXTENDED && extended == OPOS_EFPTR_WRONG_STATE && enabled != 0;
  if (!receiptLeftOpen && !impl->Check(rc, "enabling " + device, &result)) return fail("");
  return printer;
}

std::unique_ptr<Printer> Printer::Open(const std::string& device, const std::string& registryPath,
                                       const OpenOptions& options, Result* error) {
  RegFilePaths paths = DefaultRegFilePaths();
  if (!registryPath.empty()) {
    // A named file must be there: a mistyped name would run on default settings.
    struct stat info {};
    if (stat(registryPath.c_str(), &info) != 0) {
      if (error) {
        *error = Result{};
        AddMessage(error, "error", code::kOpenFailed, "configuration file " + registryPath + " not found");
      }
      return nullptr;
    }
    // The named file replaces the machine settings alone; the user path keeps its default.
    paths.machine = registryPath;
  }
  auto store = std::make_shared<RegFileStore>(paths.machine, paths.user);
  Platform platform = DefaultPlatform();
  // Platform holds a bare pointer to the store, so the shared pointer goes along as owned and
  // keeps it alive as long as the Printer.
  platform.config = store.get();
  return OpenPrinterOn(platform, store, device, options, error);
}

Printer::Printer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined where Impl is complete, which unique_ptr needs in order to delete it.
Printer::~Printer() = default;

// ---- Reports, cash, date, raw requests ---------------------------------------------------------

namespace {

// Ends a call of one step. Check fills the codes on failure; on success TakeCodes does, so the
// result carries a code and its name either way.
Result Done(PrinterCore& p, int32_t rc, const std::string& what) {
  Result result;
  if (p.Check(rc, what, &result)) {
    result.ok = true;
    p.TakeCodes(rc, &result);
  }
  return result;
}

}  // namespace

Result Printer::XReport() {
  int32_t rc = 0;
  impl_->so->ClearLastDeviceResult();
  impl_->so->PrintXReport(&rc);
  return Done(*impl_, rc, "PrintXReport");
}

Result Printer::ZReport() {
  int32_t rc = 0;
  impl_->so->ClearLastDeviceResult();
  impl_->so->PrintZReport(&rc);
  return Done(*impl_, rc, "PrintZReport");
}

Result Printer::PrintDuplicate() {
  int32_t rc = 0;
  impl_->so->ClearLastDeviceResult();
  impl_->so->PrintDuplicateReceipt(&rc);
  return Done(*impl_, rc, "PrintDuplicateReceipt");
}

namespace {

// A cash-in or cash-out receipt: its opening, the amount line and its end.
Result CashReceipt(PrinterCore& p, int32_t type, double amount) {
  Result result;
  // Written as a negation so that NaN, which fails every comparison, is refused too. Infinity
  // needs the second test.
  if (!(amount > 0) || !std::isfinite(amount)) {
    AddMessage(&result, "error", code::kBadInput, "the amount must be above 0");
    return result;
  }
  COPOSFiscalPrinter& so = *p.so;
  so.ClearLastDeviceResult();
  // The type must be set before BeginFiscalReceipt, which opens a receipt of the type then in
  // force.
  so.SetPropertyNumber(PIDXFptr_FiscalReceiptType, type);
  int32_t rc = 0;
  so.BeginFiscalReceipt(1, &rc);
  // Returns without cancelling: a receipt that was already open when this one was refused is not
  // this call's to cancel.
  if (!p.Check(rc, "BeginFiscalReceipt", &result)) return result;
  so.PrintRecCash(Currency(amount), &rc);
  // A failure of the amount line or of the end falls through to the cancel below, so the printer
  // is not left inside a half-made receipt.
  if (p.Check(rc, "PrintRecCash", &result)) {
    so.EndFiscalReceipt(0, &rc);
    if (p.Check(rc, "EndFiscalReceipt", &result)) {
      result.ok = true;
      p.TakeCodes(rc, &result);
      return result;
    }
  }
  bool wasOpen = false;
  const Result cancel = p.CancelOpen(&wasOpen);
  // The first error stays in front and a failed cancel adds its own after it. A successful cancel
  // adds nothing, and ok remains false.
  if (!cancel.ok) result.messages.insert(result.messages.end(), cancel.messages.begin(), cancel.messages.end());
  return result;
}

}  // namespace

Result Printer::CashIn(double amount) { return CashReceipt(*impl_, FPTR_RT_CASH_IN, amount); }
Result Printer::CashOut(double amount) { return CashReceipt(*impl_, FPTR_RT_CASH_OUT, amount); }

Result Printer::SetDateTime(const std::string& localDateTime) {
  Result result;
  // YYYY-MM-DDTHH:MM:SS; the printer's clock is set to the minute.
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // Both tests are needed, since sscanf also accepts shorter fields. "2024-3-05T14:30:00Z" has 19
  // characters too, but its last one lands in tail, which makes seven fields and not six.
  if (localDateTime.size() != 19 ||
      std::sscanf(localDateTime.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%c", &year, &month, &day, &hour, &minute, &second,
                  &tail) != 6 ||
      month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    AddMessage(&result, "error", code::kBadInput, "the date and time must be YYYY-MM-DDTHH:MM:SS: " + localDateTime);
    return result;
  }
  char date[16];
  // The layout DeviceDateTime takes apart: "2024-03-05T14:30:59" is sent as "050320241430".
  // Seconds are checked above but not sent.
  std::snprintf(date, sizeof date, "%02u%02u%04u%02u%02u", day, month, year, hour, minute);
  int32_t rc = 0;
  impl_->so->ClearLastDeviceResult();
  impl_->so->SetDate(Wide(date), &rc);
  return Done(*impl_, rc, "SetDate");
}

Result Printer::RawRequest(const std::string& request, std::string* response) {
  if (request.empty()) {
    Result result;
    AddMessage(&result, "error", code::kBadInput, "the raw request is empty");
    return result;
  }
  std::string answer;
  const int32_t rc = impl_->RawCommand(request, &answer);
  Result result = Done(*impl_, rc, "DirectIO raw request");
  // A failed request gives an empty response, so leftover text cannot pass for an answer.
  if (response) *response = result.ok ? answer : std::string();
  return result;
}

// A null counter is allowed: the result then still tells whether the counter could be read.
Result Printer::ReadCounter(ReceiptCounter* counter) {
  ReceiptCounter scratch;
  return impl_->Counter(counter ? counter : &scratch);
}

Result Printer::CancelOpenReceipt(bool* wasOpen) {
  bool scratch = false;
  impl_->so->ClearLastDeviceResult();
  return impl_->CancelOpen(wasOpen ? wasOpen : &scratch);
}

// The answer is gathered in out and handed over at the end, so *info is unchanged on failure. The
// two GetData calls are what can fail the read; missing device-key values stay empty.
Result Printer::ReadInfo(PrinterInfo* info) {
  Result result;
  PrinterInfo out;
  PrinterCore& p = *impl_;
  p.so->ClearLastDeviceResult();
  if (!p.Check(p.Data(kGdPrinterId, &out.serialNumber), "GetData (printer id)", &result)) return result;
  if (!p.Check(p.Data(kGdFirmware, &out.firmwareVersion), "GetData (firmware)", &result)) return result;
  out.model = p.ConfigText("Model");
  out.fiscalMemorySerialNumber = p.ConfigText("FiscalMemorySerialNumber");
  out.taxIdentificationNumber = p.ConfigText("TaxIdentificationNumber");
  int32_t n = 0;
  p.so->GetPropertyNumber(PIDXFptr_DescriptionLength, &n);
  out.itemTextMaxLength = n;
  p.so->GetPropertyNumber(PIDXFptr_MessageLength, &n);
  out.commentTextMaxLength = n;
  // The operator password the document data keep (DirectIO function 14).
  out.operatorPasswordMaxLength = 4;
  for (const char* type : {"cash", "check", "card", "coupons", "ext-coupons", "packaging", "internal-usage", "damage",
                           "bank", "reserved1", "reserved2"}) {
    std::string error;
    // A type without a usable number is left out of the list and its error text dropped; it does
    // not fail the read.
    if (PaymentTypeNumber(p, type, &error) >= 0) out.supportedPaymentTypes.push_back(type);
  }
  // The line: tcp://host:port as configured, else the serial device (COMn by its path here).
  std::string port = p.ConfigText("Port").value_or("");
  unsigned comPort = 0;
  // The length test ensures that something follows the prefix, and the platform may have no path
  // function, in which case the name stays as configured.
  if (port.size() > 3 && (port.compare(0, 3, "COM") == 0 || port.compare(0, 3, "com") == 0) && p.platform.comPortPath) {
    const auto [end, ec] = std::from_chars(port.data() + 3, port.data() + port.size(), comPort);
    // The digits must reach the end of the text: "COM3" is turned into a path, "COM3x" is kept as
    // it stands.
    if (ec == std::errc() && end == port.data() + port.size()) port = p.platform.comPortPath(comPort);
  }
  out.uri = port.starts_with("tcp://") ? port : "serial:" + port;
  result.ok = true;
  if (info) *info = std::move(out);
  return result;
}

// Reading the date is the one step that can fail the call, and *status is written only after it
// succeeded.
Result Printer::ReadStatus(PrinterStatus* status) {
  Result result;
  PrinterStatus out;
  PrinterCore& p = *impl_;
  p.so->ClearLastDeviceResult();
  if (!p.Check(p.DeviceDateTime(&out.deviceDateTime), "GetDate", &result)) return result;
  const int32_t state = p.CurrentPrinterState();
  static const std::pair<int32_t, const char*> kStates[] = {
      {FPTR_PS_MONITOR, "monitor"},
      {FPTR_PS_FISCAL_RECEIPT, "fiscal-receipt"},
      {FPTR_PS_FISCAL_RECEIPT_TOTAL, "fiscal-receipt-total"},
      {FPTR_PS_FISCAL_RECEIPT_ENDING, "fiscal-receipt-ending"},
      {FPTR_PS_NONFISCAL, "non-fiscal"},
      {FPTR_PS_REPORT, "report"},
  };
  // Stays for a state that is not in the table.
  out.printerState = "unknown";
  for (const auto& [value, name] : kStates) {
    if (value == state) out.printerState = name;
  }
  // A state outside the table counts as an open receipt, a report does not. CancelOpen is broader
  // and resets during a report as well.
  out.receiptOpen = state != FPTR_PS_MONITOR && state != FPTR_PS_REPORT;
  int32_t n = 0;
  p.so->GetPropertyNumber(PIDXFptr_RecEmpty, &n);
  out.paper = n ? "empty" : "ok";
  // Empty paper outranks the near-end sign, which is therefore asked for only while there is
  // paper.
  if (!n) {
    p.so->GetPropertyNumber(PIDXFptr_RecNearEnd, &n);
    if (n) out.paper = "near-end";
  }
  p.so->GetPropertyNumber(PIDXFptr_CoverOpen, &n);
  out.coverOpen = n != 0;
  p.so->GetPropertyNumber(PIDXFptr_CapRemainingFiscalMemory, &n);
  // The amount left is read only if the printer can report it; otherwise fiscalMemoryLeft keeps
  // its initial value.
  if (n) {
    p.so->GetPropertyNumber(PIDXFptr_RemainingFiscalMemory, &n);
    out.fiscalMemoryLeft = n;
  }
  result.ok = true;
  if (status) *status = std::move(out);
  return result;
}

}  // namespace fptr
