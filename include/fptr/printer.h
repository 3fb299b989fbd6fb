#pragma once
// fptr/printer.h: a fiscal printer as one object, and a receipt as one transaction.
//
// A Printer opens a configured device (its key in the registry, or in a .reg file on Linux),
// claims and enables it, and prints whole documents: a receipt with its items, adjustments,
// comments and payments is one call that either prints and closes the receipt or cancels it on
// the printer. Every call returns a Result with the OPOS result codes, their names and the
// device's text. Texts are UTF-8; amounts are in the currency's units (2.40 is 2.40).
//
// Thread rules: one Printer is used by one thread at a time; different Printers may be used
// from different threads at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fptr/export.h"

namespace fptr {

// One message of a result. type: "info", "warning" or "error"; code: a short stable identifier
// (docs/api.md lists them); text: for people.
struct Message {
  std::string type;
  std::string code;
  std::string text;
};

// The printer's fiscal receipt counter: the number of closed fiscal receipts and the number of
// the last Z report (the count starts again after a Z report). known is false when it could not
// be read.
struct ReceiptCounter {
  bool known = false;
  int64_t receipts = 0;
  int64_t lastZReport = 0;
};

// The outcome of a call.
struct Result {
  bool ok = false;
  std::vector<Message> messages;
  // The OPOS result of the failing call (0 and "OPOS_SUCCESS" when none failed).
  int32_t resultCode = 0;
  int32_t resultCodeExtended = 0;
  std::string resultCodeName;
  std::string resultCodeExtendedName;
  std::string deviceText;
  // A printed receipt.
  std::optional<std::string> receiptNumber;
  std::optional<std::string> receiptDateTime;  // YYYY-MM-DDTHH:MM:SS, the printer's local time
  std::optional<double> receiptAmount;
  std::optional<std::string> fiscalMemorySerialNumber;
  // Receipts: the counter read before the first receipt command and after the last one.
  ReceiptCounter counterBefore;
  ReceiptCounter counterAfter;
  // A receipt that failed inside and was cancelled on the printer.
  bool receiptCancelled = false;
  // The outcome could not be told (the closing command's answer was lost and the counter could
  // not be compared): ok is false, a warning says so, and the receipt must not be retried blindly.
  bool uncertain = false;
};

// One line of a receipt.
enum class LineType { kSale, kComment, kFooterComment, kDiscountAmount, kSurchargeAmount };
enum class PriceModifierType { kNone, kDiscountPercent, kDiscountAmount, kSurchargePercent, kSurchargeAmount };

struct ReceiptLine {
  LineType type = LineType::kSale;
  std::string text;          // sale, comment, footer comment
  double quantity = 1;       // sale
  double unitPrice = 0;      // sale
  int taxGroup = 1;          // sale: 1 to 8 (ignored with a department)
  std::optional<int> department;  // sale
  PriceModifierType priceModifierType = PriceModifierType::kNone;  // sale
  double priceModifierValue = 0;  // sale: a percentage or an amount
  double amount = 0;         // discount and surcharge on the subtotal
};

// A payment. No amount: the rest still due. paymentType: cash, check, card, coupons,
// ext-coupons, packaging, internal-usage, damage, bank, reserved1, reserved2.
struct Payment {
  std::optional<double> amount;
  std::string paymentType = "cash";
};

enum class ReversalReason { kOperatorError, kRefund, kTaxBaseReduction };

// The original receipt of a reversal (refund) receipt.
struct Reversal {
  std::string receiptNumber;
  std::string receiptDateTime;           // YYYY-MM-DDTHH:MM:SS
  std::string fiscalMemorySerialNumber;
  std::optional<std::string> serialNumber;  // the original printer's; absent: this printer's
  ReversalReason reason = ReversalReason::kRefund;
};

struct Receipt {
  std::string uniqueSaleNumber;
  std::optional<std::string> operatorId;
  std::optional<std::string> operatorPassword;
  std::vector<ReceiptLine> items;
  std::vector<Payment> payments;        // none: the whole amount in cash
  std::optional<Reversal> reversal;     // set: a reversal receipt
};

// What the printer is.
struct PrinterInfo {
  std::string serialNumber;
  std::string firmwareVersion;
  std::optional<std::string> model;
  std::optional<std::string> fiscalMemorySerialNumber;
  std::optional<std::string> taxIdentificationNumber;
  int itemTextMaxLength = 0;
  int commentTextMaxLength = 0;
  int operatorPasswordMaxLength = 0;
  std::vector<std::string> supportedPaymentTypes;
  std::string uri;  // the line: serial:/dev/ttyUSB0, tcp://host:port
};

// How the printer is.
struct PrinterStatus {
  std::string deviceDateTime;  // YYYY-MM-DDTHH:MM:SS
  std::string paper;           // "ok", "near-end", "empty"
  bool coverOpen = false;
  std::string printerState;    // the printer state by name (monitor, fiscal-receipt, ...)
  bool receiptOpen = false;
  std::optional<int64_t> fiscalMemoryLeft;
};

struct OpenOptions {
  // The busy time-out the printer uses when its device key sets no "BusyTimeout".
  std::optional<int32_t> defaultBusyTimeoutMs;
};

// Told the steps of a receipt, for a caller that records them (a journal).
class ReceiptObserver {
 public:
  virtual ~ReceiptObserver() = default;
  // The counter was read and the first receipt command is next. Returning false stops the
  // receipt before anything is printed.
  virtual bool BeforeFirstCommand(const ReceiptCounter& before) = 0;
};

class FPTR_API Printer {
 public:
  // Opens, claims and enables the device of that name. registryPath: a .reg file; empty: the
  // default search of `fptr run`. Null on failure, with the reason in *error when given.
  static std::unique_ptr<Printer> Open(const std::string& device, const std::string& registryPath,
                                       const OpenOptions& options = {}, Result* error = nullptr);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  Result PrintReceipt(const Receipt& receipt, ReceiptObserver* observer = nullptr);
  Result XReport();
  Result ZReport();
  Result PrintDuplicate();
  Result CashIn(double amount);
  Result CashOut(double amount);
  Result SetDateTime(const std::string& localDateTime);  // YYYY-MM-DDTHH:MM:SS
  // One raw device command: the command character and its data as text; the answer's text.
  Result RawRequest(const std::string& request, std::string* response);
  Result ReadInfo(PrinterInfo* info);
  Result ReadStatus(PrinterStatus* status);
  Result ReadCounter(ReceiptCounter* counter);
  // Cancels a receipt left open on the printer; *wasOpen tells whether there was one.
  Result CancelOpenReceipt(bool* wasOpen);

 private:
  struct Impl;
  friend struct PrinterAccess;
  explicit Printer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace fptr
