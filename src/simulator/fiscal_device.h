#pragma once
// The device behind the wire: executes one command (code and data) against its state and
// says what to answer. Knows nothing of bytes on the line (that is DeviceModel's job).
// Not thread-safe by itself; DeviceModel serialises every call.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/device_state.h"
#include "simulator/model_options.h"
#include "simulator/paper_roll.h"

namespace fptr::sim {

// Command results (low four bits of a refusal).
namespace reason {
constexpr uint8_t kNone = 0, kInvalid = 1, kIllegal = 2, kUncommitted = 3, kSyntax = 4,
                  kOverflow = 5, kZero = 6, kNoVoid = 7, kInsufficient = 8, kTaxConflict = 9;
}
// Printer states (high four bits of a refusal).
namespace pstate {
constexpr uint8_t kOk = 0, kPaperOut = 1, kOverflow = 2, kBadClock = 3, kFiscalOpen = 4, kRemainder = 5,
                  kNonFiscalOpen = 6, kPaid = 7, kFiscalMemoryFull = 8, kWrongPassword = 9,
                  kDayTooLong = 11, kPowerDown = 13, kJournalFull = 14;
}

// What the device answers to one command.
struct Reply {
  enum class Kind { kShort, kData };
  Kind kind = Kind::kShort;
  uint8_t result = 0;             // short answer: 0 = done, else printer state and reason
  std::string data;               // data answer
  uint8_t streamCommand = 0;      // frames streamed after the answer carry this command byte
  std::vector<std::string> stream;  // data of each streamed frame, end frame included
  std::vector<uint8_t> image;     // memory image sent in acknowledged blocks after the answer
  uint32_t busyMs = 0;            // the device stays busy this long after answering
};

// A short answer with this result.
inline Reply ShortReply(uint8_t result) {
  Reply r;
  r.result = result;
  return r;
}

// Physical conditions the tests and the tool set.
struct Sensors {
  bool paperOut = false;
  bool coverOpen = false;
  bool nearEnd = false;
  bool journalOut = false;
  bool journalNearEnd = false;
};

class FiscalDevice {
 public:
  FiscalDevice(const ModelOptions& options, PaperRoll& paper);

  Reply Execute(uint8_t code, std::string_view data, uint64_t nowMs);
  // The logo-load message (not a frame): index digit and the bitmap.
  uint8_t LoadLogo(int index, const std::vector<uint8_t>& bitmap);

  // Status as the device reports it.
  std::vector<uint8_t> StatusBytes(uint64_t nowMs);        // read-status answer
  std::array<uint8_t, 4> ExtendedStatus() const;           // S0..S3
  uint8_t PollByte(bool busy) const;                       // second-generation poll answer
  bool CanPrint() const { return !sensors_.paperOut && !sensors_.coverOpen; }

  Sensors& sensors() { return sensors_; }
  const Sensors& sensors() const { return sensors_; }
  DeviceState& state() { return state_; }
  const DeviceState& state() const { return state_; }
  void SetPowerDown() { powerDown_ = true; }
  // Device clock now.
  DateTime Now(uint64_t nowMs);
  // Replaces the state (loaded from a file), keeping nothing of the old one.
  void ReplaceState(DeviceState state) { state_ = std::move(state); }

 private:
  uint8_t StateNibble(uint64_t nowMs);
  uint8_t Fail(uint8_t why) { return static_cast<uint8_t>((StateNibble(now_) << 4) | why); }
  static uint8_t FailAs(uint8_t nibble, uint8_t why) { return static_cast<uint8_t>((nibble << 4) | why); }
  // The operator's password equals the given one (trailing blanks ignored); `prefix` limits
  // the programmed password to its first characters (the cash command carries four).
  bool PasswordOk(int op, std::string_view password, size_t prefix = std::string::npos) const;

  // Printing: paper, the document's copy and the journal.
  void PrintLine(const std::string& text);
  void PrintCentered(const std::string& text);
  void PrintTwoColumns(const std::string& left, const std::string& right);
  void PrintHeader();
  void PrintFooter();
  void PrintDocumentEnd(const char* title);
  void Cut();
  std::string Width(const std::string& text) const;
  int Columns() const { return options_.paperColumns; }
  void OpenDay();

  // Receipt commands
  Reply OpenNonFiscal(std::string_view data);
  Reply CloseNonFiscal();
  Reply OpenFiscal(std::string_view data);
  Reply Sell(std::string_view data);
  Reply SellProgrammed(std::string_view data);
  Reply SellDepartment(std::string_view data);
  Reply SellLine(const std::string& text, int group, Cents price, Milli quantity, std::string_view adjustment,
                 uint32_t item, bool isVoid);
  Reply Subtotal(std::string_view data);
  Reply Pay(std::string_view data);
  Reply CashInOut(std::string_view data);
  Reply PrintText(std::string_view data);
  Reply CloseFiscal();
  Reply CancelFiscal();
  Reply EndOfReceipt();
  void PrintVatBreakdown();

  // Reports, journal and service commands
  Reply DailyReport(std::string_view data);
  Reply OperatorReport(std::string_view data);
  Reply ReportByBlocks(std::string_view data);
  Reply ReportByDates(uint8_t code, std::string_view data);
  Reply Duplicate();
  Reply Diagnostics();
  Reply FiscalMemoryTransfer();
  Reply JournalTransfer(std::string_view request);
  Reply MemoryDump(std::string_view data);
  void PrintBlocks(const std::vector<const FiscalBlock*>& blocks, bool summary, const char* title);

  // Programming commands
  Reply SetDateTime(std::string_view data);
  Reply ProgramLine(std::string_view data);
  Reply ProgramOperator(std::string_view data);
  Reply ProgramItem(std::string_view data);
  Reply ProgramVatRates(std::string_view data);
  Reply ProgramParameters(std::string_view data);
  Reply Client(std::string_view data);

  // Readouts
  Reply ReadStatus();
  Reply ReadExtendedStatus();
  Reply ReadIdentification();
  Reply ReadPrinterNumber();
  Reply ReadDeviceInformation();
  Reply ReadDateTime();
  Reply ReadOperator(std::string_view data);
  Reply ReadItem(std::string_view data);
  Reply ReadCounters(std::string_view data);
  Reply ReadReceiptNumber();
  Reply ReadCurrentReceipt();
  Reply ReadLastReport();
  Reply ReadFreeFiscalMemory();
  Reply ReadVatRates();
  Reply ReadParameters();
  Reply ReadPaymentNames();
  Reply ReadDailyTotals();

  const ModelOptions& options_;
  PaperRoll& paper_;
  DeviceState state_;
  Sensors sensors_;
  bool powerDown_ = false;
  uint64_t now_ = 0;
  bool clockStarted_ = false;
  uint64_t clockStartMs_ = 0;
};

// Small text helpers shared by the command units.
std::vector<std::string_view> SplitFields(std::string_view data, char separator = ';');
bool ParseAmount(std::string_view text, Cents* cents);
bool ParseQuantity(std::string_view text, Milli* milli);
bool ParseUnsigned(std::string_view text, uint32_t* value);
std::string Money(Cents cents);          // 12.50, -3.00
std::string Quantity(Milli milli);       // 2.500
std::string Fixed(Cents value, int width, int decimals);  // zero-filled like %010.2f
std::string TrimRight(std::string_view text);
std::string PadRight(std::string_view text, size_t width);  // truncate or pad with spaces
std::string FormatDate(const DateTime& t);   // DD-MM-YYYY
std::string FormatDateTime(const DateTime& t);  // DD-MM-YYYY HH:MM:SS

}  // namespace fptr::sim
