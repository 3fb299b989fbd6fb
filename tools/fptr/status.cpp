// fptr status: one look at a device.
#include "status.h"

#include <charconv>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/opos_constants.h"
#include "core/pidx.h"
#include "platform/utf8.h"
#include "output_format.h"
#include "result_names.h"

namespace fptr::tool {

namespace {

using Json = nlohmann::ordered_json;

// Passed to ClaimDevice as its timeout, so a device held by another application delays the command
// for a limited time only.
constexpr int32_t kClaimTimeoutMs = 3000;
// GetData items.
constexpr int32_t kDataReceiptNumber = 3;
constexpr int32_t kDataZReport = 7;
constexpr int32_t kDataPrinterId = 9;
constexpr int32_t kDataFirmware = 10;

// Strips blanks at both ends and keeps those inside; a text of blanks alone becomes empty, as if
// the device had sent nothing.
std::string Trimmed(const std::u16string& text) {
  std::string s = Utf8FromWide(text);
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Call this straight after the failing call, before Close or any other method, since the extended
// code is read from the service object's current state. The extended code is added only for
// OPOS_E_EXTENDED, and a code without a known name is shown as its number alone.
std::string Failure(COPOSFiscalPrinter& so, const char* call, int32_t rc) {
  int32_t extended = 0;
  so.GetPropertyNumber(PIDX_ResultCodeExtended, &extended);
  std::string text = std::string(call) + " failed: " + std::to_string(rc);
  if (const auto name = ResultCodeName(rc); !name.empty()) text += " " + std::string(name);
  if (rc == OPOS_E_EXTENDED) {
    text += ", extended " + std::to_string(extended);
    if (const auto name = ExtendedResultName(extended); !name.empty()) text += " " + std::string(name);
  }
  return text;
}

// The GetData text of an item, or empty when the device does not answer it.
std::string Data(COPOSFiscalPrinter& so, int32_t item) {
  int32_t optArgs = 0, rc = 0;
  std::u16string data;
  so.GetData(item, &optArgs, &data, &rc);
  // A refused item becomes an empty text instead of an error, so one item the device lacks does
  // not end the whole look.
  return rc == OPOS_SUCCESS ? Trimmed(data) : std::string();
}

// A counter's GetData text as a JSON number; null when the device gave none (or not a number).
Json NumberOrNull(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // The whole text has to be a number that fits 64 bits: "0042" gives 42, while "12a", an empty
  // text or an overflowing one gives null. Null keeps "no answer" apart from a counter that stands
  // at 0.
  if (text.empty() || error != std::errc() || at != end) return nullptr;
  return value;
}

// The value starts at 0, so a read that does not set it shows up as 0 and, for the yes/no
// properties, as false.
int32_t Number(COPOSFiscalPrinter& so, int32_t pidx) {
  int32_t value = 0;
  so.GetPropertyNumber(pidx, &value);
  return value;
}

std::string Text(COPOSFiscalPrinter& so, int32_t pidx) {
  std::u16string value;
  so.GetPropertyString(pidx, &value);
  return Utf8FromWide(value);
}

// GetDate's ddmmyyyyhhnn as "dd.mm.yyyy hh:nn".
std::string ShownDate(const std::u16string& date) {
  const std::string d = Utf8FromWide(date);
  // Only a text of exactly 12 characters is cut up: "010220231530" becomes "01.02.2023 15:30".
  // Anything else is shown as the device sent it.
  if (d.size() != 12) return d;
  return d.substr(0, 2) + "." + d.substr(2, 2) + "." + d.substr(4, 4) + " " + d.substr(8, 2) + ":" + d.substr(10, 2);
}

// Wider than its name: non-fiscal and fiscal documents count too. Recovery has advice for the same
// five states, so a state added here needs a case there, or the advice is empty.
bool IsReceiptOpen(int32_t state) {
  return state == FPTR_PS_FISCAL_RECEIPT || state == FPTR_PS_FISCAL_RECEIPT_TOTAL ||
         state == FPTR_PS_FISCAL_RECEIPT_ENDING || state == FPTR_PS_NONFISCAL || state == FPTR_PS_FISCAL_DOCUMENT;
}

std::string Recovery(int32_t state) {
  switch (state) {
    case FPTR_PS_FISCAL_RECEIPT:
    case FPTR_PS_FISCAL_RECEIPT_TOTAL:
      return "a fiscal receipt is open: finish it with PrintRecTotal and EndFiscalReceipt 0, or cancel it with "
             "PrintRecVoid \"cancelled\" and EndFiscalReceipt 0, or ResetPrinter";
    case FPTR_PS_FISCAL_RECEIPT_ENDING:
      return "a fiscal receipt is paid but not ended: EndFiscalReceipt 0, or ResetPrinter";
    case FPTR_PS_NONFISCAL:
      return "a non-fiscal document is open: EndNonFiscal, or ResetPrinter";
    case FPTR_PS_FISCAL_DOCUMENT:
      return "a fiscal document is open: EndFiscalDocument, or ResetPrinter";
    default:
      return {};
  }
}

}  // namespace

// Calls the service object directly instead of through Host::Run, so it has to pair open, claim,
// release and close itself. All values are collected in one JSON object first, and both output
// forms are made from it.
int RunStatus(Host& host, const std::string& deviceName, bool json, std::ostream& out, std::ostream& err) {
  COPOSFiscalPrinter& so = host.serviceObject();
  std::u16string device;
  WideFromUtf8(deviceName, &device);
  int32_t rc = 0;
  // The host's sink serves as the control object, as the service object needs one to send its
  // events to.
  so.OpenService(u"FiscalPrinter", device, &host.sink(), &rc);
  if (rc != OPOS_SUCCESS) {
    int32_t openResult = 0;
    so.GetOpenResult(&openResult);
    err << "fptr status: " << Failure(so, "OpenService", rc) << " (GetOpenResult " << openResult
        << "); fptr check " << deviceName << " says why" << std::endl;
    return 1;
  }
  so.ClaimDevice(kClaimTimeoutMs, &rc);
  if (rc != OPOS_SUCCESS) {
    err << "fptr status: " << Failure(so, "ClaimDevice", rc) << "; fptr check " << deviceName
        << " shows whether the port opens" << std::endl;
    // The open succeeded, so it has to be undone before leaving. This comes after the message,
    // because Close overwrites rc and Failure reads the state the claim left.
    so.Close(&rc);
    return 1;
  }
  // Enabling refuses a device left in some states (a receipt open, for one); what the claim
  // read is still worth showing, so the look goes on and says so.
  so.SetPropertyNumber(PIDX_DeviceEnabled, 1);
  // The setter returns no result, so the outcome is read from ResultCode at once, before another
  // call can change it.
  const int32_t enabled = Number(so, PIDX_ResultCode);
  const std::string enableFailure = enabled == OPOS_SUCCESS ? std::string() : Failure(so, "enabling", enabled);
  // Read separately from the result, since a device may report itself enabled although the call
  // gave an error; the readable output then says "yes, but" with the reason.
  const bool isEnabled = Number(so, PIDX_DeviceEnabled) != 0;

  std::u16string date;
  // This rc is used only further down, for the date field. The calls in between keep their results
  // in variables of their own; reusing rc before then would blank or falsify the date.
  so.GetDate(&date, &rc);
  // Read once, so that the state's number, its name, the open-receipt flag and the recovery advice
  // all describe the same moment.
  const int32_t printerState = Number(so, PIDXFptr_PrinterState);
  // An ordered_json keeps its keys in the order they are added, so the order of these lines is the
  // order in the output.
  Json j;
  j["version"] = kJsonRecordVersion;
  j["device"] = deviceName;
  j["enabled"] = isEnabled;
  if (!enableFailure.empty()) j["enableFailure"] = enableFailure;
  j["description"] = Text(so, PIDX_DeviceDescription);
  j["printerId"] = Data(so, kDataPrinterId);
  j["firmware"] = Data(so, kDataFirmware);
  j["dayOpened"] = Number(so, PIDXFptr_DayOpened) != 0;
  j["trainingMode"] = Number(so, PIDXFptr_TrainingModeActive) != 0;
  j["lastReceiptNumber"] = NumberOrNull(Data(so, kDataReceiptNumber));
  j["zReports"] = NumberOrNull(Data(so, kDataZReport));
  j["date"] = rc == OPOS_SUCCESS ? ShownDate(date) : std::string();
  j["receiptEmpty"] = Number(so, PIDXFptr_RecEmpty) != 0;
  j["receiptNearEnd"] = Number(so, PIDXFptr_RecNearEnd) != 0;
  j["journalEmpty"] = Number(so, PIDXFptr_JrnEmpty) != 0;
  j["journalNearEnd"] = Number(so, PIDXFptr_JrnNearEnd) != 0;
  j["coverOpen"] = Number(so, PIDXFptr_CoverOpen) != 0;
  j["printerState"] = printerState;
  j["printerStateName"] = std::string(PrinterStateName(printerState));
  j["receiptOpen"] = IsReceiptOpen(printerState);
  // Present only with a receipt or document open, just as enableFailure is present only when
  // enabling failed; readers of the JSON must expect both to be absent.
  if (IsReceiptOpen(printerState)) j["recovery"] = Recovery(printerState);
  j["remainingFiscalMemory"] = Number(so, PIDXFptr_RemainingFiscalMemory);
  // The last use of the device: everything below works on the collected values, so the device is
  // free again before anything is printed.
  so.ReleaseDevice(&rc);
  so.Close(&rc);

  if (json) {
    // An indent of -1 keeps the object on one line. The replace handler puts a substitute
    // character for malformed UTF-8, where the default handler would throw.
    out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
    return 0;
  }
  auto yesNo = [](bool b) { return b ? "yes" : "no"; };
  // Out of paper wins over near the end, so with both flags set the row says "out".
  auto paper = [](bool empty, bool nearEnd) { return empty ? "out" : nearEnd ? "near its end" : "present"; };
  std::ostringstream s;
  auto row = [&s](const char* name, const std::string& value) { s << "  " << std::left << std::setw(24) << name << value << "\n"; };
  s << "Device " << deviceName << "\n";
  if (!enableFailure.empty()) row("enabled", std::string(isEnabled ? "yes, but " : "no: ") + enableFailure);
  row("description", j["description"]);
  row("printer number", j["printerId"]);
  row("firmware", j["firmware"]);
  row("fiscal day open", yesNo(j["dayOpened"]));
  row("training mode", yesNo(j["trainingMode"]));
  // A counter the device did not give is left blank in the readable form, where a printed "null"
  // would mean little to the user.
  auto numberText = [](const Json& value) { return value.is_null() ? std::string() : value.dump(); };
  row("last receipt number", numberText(j["lastReceiptNumber"]));
  row("Z reports", numberText(j["zReports"]));
  row("date and time", j["date"]);
  row("receipt paper", paper(j["receiptEmpty"], j["receiptNearEnd"]));
  row("journal paper", paper(j["journalEmpty"], j["journalNearEnd"]));
  row("cover", j["coverOpen"] ? "open" : "closed");
  row("PrinterState", std::to_string(printerState) + " " + std::string(PrinterStateName(printerState)));
  row("open receipt", IsReceiptOpen(printerState) ? "yes: " + Recovery(printerState) : "no");
  row("fiscal memory left", std::to_string(j["remainingFiscalMemory"].get<int32_t>()) + " records");
  out << s.str() << std::flush;
  return 0;
}

}  // namespace fptr::tool
