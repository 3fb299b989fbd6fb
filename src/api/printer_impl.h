#pragma once
// The inside of fptr::Printer: the service object it drives through its OPOS methods, the
// platform it runs on, and the steps the public calls share (a call with its result, the
// device-key values, the receipt counter).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/fiscal_printer.h"
#include "fptr/printer.h"
#include "platform/platform.h"

namespace fptr {

// The events of the service object go nowhere: a Printer answers with results, not events.
class SilentControlObject : public ControlObject {
 public:
  int32_t GetIdOfName(const std::u16string& name, int32_t* dispId) override;
  int32_t Invoke(int32_t dispId, ControlObjectArg* args, size_t count) override;
};

struct PrinterCore {
  ~PrinterCore();

  // The platform the service object uses; owned parts (a configuration store of its own)
  // live in owned.
  Platform platform;
  std::shared_ptr<void> owned;
  SilentControlObject sink;
  COPOSFiscalPrinter* so = nullptr;
  std::string device;        // UTF-8
  std::u16string deviceWide;
  bool claimed = false;

  // The OPOS outcome of the last method: true when it succeeded; otherwise *result gets
  // ok false, the codes, their names, the device's text and an error message naming what.
  bool Check(int32_t rc, const std::string& what, Result* result);
  // Fills the codes of result from the service object's ResultCode and ResultCodeExtended.
  void TakeCodes(int32_t rc, Result* result);
  // The device-key value as text when it is a string value; nullopt otherwise.
  std::optional<std::string> ConfigText(const std::string& name) const;
  bool HasConfigValue(const std::u16string& name) const;
  // The Country the service object works for ("BG" when none is configured), upper case.
  std::string Country() const;

  // The extended DirectIO function fn with its text; its OPOS result.
  int32_t DirectIOFunction(int32_t fn, const std::string& text);
  // One raw device command; its OPOS result, the answer text in *answer.
  int32_t RawCommand(const std::string& request, std::string* answer);
  // GetData's text for the item, trimmed.
  int32_t Data(int32_t item, std::string* text);
  // The amount GetData gives for the item (the amount still due, the current total).
  int32_t Amount(int32_t item, double* amount);
  Result Counter(ReceiptCounter* counter);
  // The printer's date and time as YYYY-MM-DDTHH:MM:SS (seconds 00: the printer's clock
  // readout has minutes only).
  int32_t DeviceDateTime(std::string* text);
  // Re-reads the printer state from the device; the PrinterState property then.
  int32_t CurrentPrinterState();
  // Cancels a receipt the printer has open (fiscal or not); *wasOpen tells whether it had one.
  Result CancelOpen(bool* wasOpen);
};

struct Printer::Impl : PrinterCore {};

// Makes a Printer of its inside (the constructor is private to the public class).
struct PrinterAccess {
  static std::unique_ptr<Printer> New() {
    return std::unique_ptr<Printer>(new Printer(std::make_unique<Printer::Impl>()));
  }
  static PrinterCore& Of(Printer& printer) { return *printer.impl_; }
};

// Opens a Printer on a given platform (the tests' virtual printer); Printer::Open uses the
// host's platform with the named configuration file.
std::unique_ptr<Printer> OpenPrinterOn(const Platform& platform, std::shared_ptr<void> owned,
                                       const std::string& device, const OpenOptions& options, Result* error);

// Message codes of results (docs/api.md lists them).
namespace code {
inline constexpr char kOpenFailed[] = "open-failed";
inline constexpr char kPrinterError[] = "printer-error";
inline constexpr char kBadInput[] = "bad-input";
inline constexpr char kTextCut[] = "text-cut";
inline constexpr char kReceiptOpen[] = "receipt-open";
inline constexpr char kReceiptCancelled[] = "receipt-cancelled";
inline constexpr char kCancelFailed[] = "cancel-failed";
inline constexpr char kCounterUnreadable[] = "counter-unreadable";
inline constexpr char kPrintedAnswerLost[] = "printed-answer-lost";
inline constexpr char kNotPrinted[] = "not-printed";
inline constexpr char kUncertain[] = "uncertain";
inline constexpr char kStopped[] = "stopped";
inline constexpr char kNotPaid[] = "not-paid";
inline constexpr char kPaymentType[] = "payment-type";
inline constexpr char kRefundCountry[] = "refund-country";
}  // namespace code

// The device's payment type (0 to 6) of a payment type name: the device-key value
// "PaymentType <name>" (text or number), cash 0 unless configured. -1 with *error naming it
// when the type has no mapping or the device's payment name of that number is empty.
int PaymentTypeNumber(PrinterCore& p, const std::string& type, std::string* error);

// UTF-8 to the service object's wide text; an amount as OPOS currency (units of 1/10000).
std::u16string Wide(const std::string& utf8);
int64_t Currency(double amount);

void AddMessage(Result* result, const char* type, const char* code, const std::string& text);

}  // namespace fptr
