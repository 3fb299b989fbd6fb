#pragma once
// CVornFP: the device protocol object. Frames, readiness handshake of both device
// generations, resends, sequence numbers, status-block capture, channel lock, I/O log,
// and one typed operation per device command (the command groups live in their own files).
//
// Every operation returns a device result code (device/device_result.h): 0 success,
// 1..255 the device's result byte, 256 and above a transport or input result.
//
// Channel lock discipline (one holder at a time, from the preamble to the end of the answer):
//   short-answer command:  LockChannel(); return SendCommand(code, true, data);
//                          (SendCommand with waitForAnswer always releases the lock)
//   readout:               LockChannel(); r = SendCommand(code, false, data);
//                          if (r != 0) return r;            // a failed send released the lock
//                          r = ReceiveAnswer(buffer, &length); UnlockChannel(); parse...
//   Execute() and Readout() below run these two patterns whole.
// A caller never unlocks after SendCommand failed: the lock may already be someone else's.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "device/command_data.h"
#include "device/field_encoding.h"
#include "device/programming_commands.h"
#include "device/readout_commands.h"
#include "device/receipt_commands.h"
#include "device/report_commands.h"
#include "device/serial_a.h"

namespace fptr {

struct Platform;

class CVornFP {
 public:
  CVornFP(Clock& clock, std::unique_ptr<SerialPort> port);
  // Uses the platform's clock, a new port of makeSerialPort and its COM port naming.
  explicit CVornFP(Platform& platform);
  virtual ~CVornFP();
  CVornFP(const CVornFP&) = delete;
  CVornFP& operator=(const CVornFP&) = delete;

  // ---- frame engine ----------------------------------------------------------------------
  // Writes the I/O-log request record, runs the readiness preamble (not for code 'X'),
  // refuses data over 220 bytes with 257, builds the frame with the next sequence number
  // and writes it. With waitForAnswer it then runs ReceiveAnswer(nullptr, nullptr) and
  // releases the channel lock; without it, it returns 0 holding the lock. Any nonzero
  // result leaves the lock released. The caller holds the lock when calling.
  int32_t SendCommand(uint8_t code, bool waitForAnswer, const CommandData& data);
  // Waits for the answer to txFrame, resending on 0x15 / 0x0E. A data answer's data go to
  // buffer (nullptr: verified and discarded; it must hold kAnswerDataCapacity = 249 bytes),
  // zero-terminated, with their count in *length; a short answer gives its result byte.
  int32_t ReceiveAnswer(uint8_t* buffer, int32_t* length);
  // Locks, sends code with data and waits for the short answer; the lock is released.
  int32_t Execute(uint8_t code, const CommandData& data);
  // Locks, sends, receives the data answer into buffer (249 bytes) and unlocks.
  int32_t Readout(uint8_t code, const CommandData& data, uint8_t* buffer, int32_t* length);
  // Locks, sends code with data and waits for the short answer. On success the lock stays
  // held, for a transfer that streams after the answer; the caller releases it at its end.
  int32_t ExecuteAndHold(uint8_t code, const CommandData& data);
  // First-generation enquiry (and generation detection while generation is -1); code 4
  // presence, 5 readiness; attempts of 200 ms each. A "wait" reply (0x09) counts the attempts
  // from the first again, for as long as the wait limit allows (SetBusyTimeoutMs,
  // SetWaitDeadline); past it the enquiry ends with 266.
  int32_t Enquire(uint8_t code, int32_t failResult, int attempts);
  // Second-generation status poll; attempts of up to 600 ms each.
  int32_t PollStatus(int attempts);
  // The presence half of the preamble: generation 1 only clears pollStatus; otherwise
  // Enquire(4, 265, attempts). The caller holds the lock when the line may be in use.
  int32_t CheckPresence(int attempts);
  // Takes the lock and waits until the device is ready or timeoutMs have passed:
  // 0 ready, 16 paper out (0x07), 269 still busy, 265 gone, 270 not a fiscal printer.
  int32_t WaitUntilReady(uint32_t timeoutMs);
  // Delivers the four bytes of an automatic status block, from the link's pending area or from
  // the line. Both are read under the lock (commands capture blocks into pendingBytes while
  // they hold it); given up after seven 100 ms waits with 258.
  int32_t ReadStatusBlock(uint8_t status[4]);
  // Waits until the lock is free and takes it; a release wakes the waiters at once.
  void LockChannel();
  // Takes the lock, waiting at most `waits` times 100 ms for its release; false when not taken.
  bool TryLockChannel(int waits);
  void UnlockChannel();
  bool ChannelBusy() const { return busy_.load(); }

  // ---- command operations (receipt, report, programming, readout) ------------------------
  // Each checks its parameters (257 with nothing sent), formats the data with the field
  // encodings (device/field_encoding.h) and runs one transaction under the channel lock.
  // The data builders and answer parsers are the pure functions of the group headers.

  // Receipts (device/receipt_commands.cpp).
  int32_t OpenNonFiscalReceipt(uint32_t operatorNumber, std::string_view password, bool withZero);
  int32_t CloseNonFiscalReceipt();
  int32_t OpenFiscalReceipt(const SalesReceiptOpening& opening);     // short form
  int32_t OpenFiscalReceipt(const InvoiceReceiptOpening& opening);   // client form
  int32_t OpenFiscalReceipt(const DocumentReceiptOpening& opening);  // document form
  int32_t SellItem(std::string_view text, int32_t taxGroup, bool adjustmentIsAmount, double price, double quantity,
                   double adjustment);
  int32_t SellProgrammedItem(uint32_t itemNumber, bool isVoid, double quantity, double adjustment,
                             int32_t adjustmentIsAmount);
  int32_t SellProgrammedItem(uint32_t itemNumber, bool isVoid, double quantity, double adjustment,
                             int32_t adjustmentIsAmount, double price);
  int32_t SellDepartmentItem(std::string_view text, uint32_t department, bool adjustmentIsAmount, double price,
                             double quantity, double adjustment);
  // flags: kSubtotalFlagOne, kSubtotalFlagTwo, kSubtotalPercentage; subtotal may be nullptr.
  int32_t Subtotal(uint32_t flags, double value, double* subtotal);
  int32_t Payment(double amount);  // -1: the rest of a started payment
  int32_t PaymentFull(uint32_t paymentType, uint32_t changeType, bool exact, double amount);
  int32_t CashInOut(uint32_t operatorNumber, std::string_view password, uint32_t currency, double amount,
                    std::string_view text);
  int32_t PrintTextLine(std::string_view text);
  int32_t CloseFiscalReceipt();
  int32_t CancelFiscalReceipt();
  int32_t EndOfReceiptCommand();
  // Clears whatever receipt the device still has open.
  int32_t ResetReceipt();

  // Reports, journal and service (device/report_commands.cpp).
  int32_t DailyReport(bool zeroing);
  int32_t OperatorReport();
  int32_t ReportByBlocks(uint32_t first, uint32_t last);
  int32_t ReportByDates(bool periodic, uint32_t day1, uint32_t month1, uint32_t year1, uint32_t day2,
                        uint32_t month2, uint32_t year2);
  int32_t PrintDuplicate();
  int32_t PrintDiagnostics();
  // The transfer starts hold the channel lock when they succeed (ExecuteAndHold): the device
  // streams right after its answer, and the caller reads the stream and then unlocks.
  int32_t StartFiscalMemoryTransfer();
  int32_t StartJournalTransfer(std::string_view parameters);
  // memoryLetter 'A' flash, 'F' fiscal, 'O' operative, 'P' program memory; sends memoryReadKey.
  int32_t StartMemoryDump(char memoryLetter);
  int32_t LoadLogo(const std::string& path, int32_t index);

  // Programming (device/programming_commands.cpp).
  int32_t SetDateTime(uint32_t day, uint32_t month, uint32_t year, uint32_t hour, uint32_t minute);
  int32_t ProgramLine(uint32_t lineIndex, std::string_view text);
  int32_t ProgramOperator(uint32_t operatorNumber, std::string_view name, std::string_view password);
  // taxGroup 0..9, or kItemQuantityRecord ('#') / kItemExtraRecord ('&'); extra kItemNoExtra for none.
  int32_t ProgramItem(uint32_t itemNumber, std::string_view name, int32_t taxGroup, uint32_t subgroup,
                      std::string_view unitCode, uint32_t extra, double price);
  // Sends vatAccessCode.
  int32_t ProgramVatRates(const double rates[8]);
  int32_t ProgramParameters(const DeviceParameters& record);
  int32_t ProgramClient(uint32_t clientNumber, std::string_view text13, std::string_view text18a,
                        std::string_view text18b, std::string_view text18c, std::string_view text18d);

  // Readouts (device/readout_commands.cpp). A malformed answer gives 262.
  // Read status (' '): at most capacity answer bytes (the rest zeroed); *count the number copied.
  int32_t ReadStatus(uint8_t* bytes, size_t capacity, size_t* count = nullptr);
  // Read extended status ('f'): the four status bytes S0..S3 (all 0 when the answer does not
  // carry them).
  int32_t ReadExtendedStatus(uint8_t s[4]);
  int32_t ReadIdentification(std::string* text);
  int32_t ReadPrinterNumber(std::string* number);
  // Text form: at most 15 characters, ';' removed at both ends.
  int32_t ReadDeviceInformation(std::string* text);
  // Numeric form: the item database's change counter and the item and client counts; 257
  // when a place is missing.
  int32_t ReadDeviceInformation(uint16_t* syncId, int32_t* itemCount, int32_t* clientCount);
  int32_t ReadDateTime(DeviceDateTime* value);
  int32_t ReadOperator(uint32_t operatorNumber, std::string* name);
  int32_t ReadClient(uint32_t clientNumber, ClientRecord* client);
  // withSubgroup false: only the ten-field layout is tried (the subgroup reads 0).
  int32_t ReadItem(uint32_t itemNumber, ItemRecord* item, bool withSubgroup = true);
  int32_t ReadCounters(DeviceCounters* counters);
  int32_t ReadReceiptNumber(uint32_t* number);
  int32_t ReadCurrentReceipt(ReceiptRecord* receipt);
  int32_t ReadLastReport(LastReport* report);
  int32_t ReadFreeFiscalMemory(uint32_t* count);
  // rates: in/out; the rates the answer does not hold keep their values.
  int32_t ReadVatRates(double rates[8]);
  int32_t ReadParameters(DeviceParameters* record);
  int32_t ReadPaymentNames(PaymentNames* names);
  int32_t ReadDailyTotals(double totals[8]);

  // ---- the line and the shared state ----------------------------------------------------
  // None of these takes the channel lock: a caller may already hold it.
  CSerialA& serial() { return serial_; }
  const CSerialA& serial() const { return serial_; }

  // Handshake generation: -1 not yet known, 0 first generation (enquiry), 1 second (poll);
  // pollStatus the last status byte of the second-generation handshake (0 = none known).
  int16_t generation() const { return generation_.load(); }
  uint8_t pollStatus() const { return pollStatus_.load(); }
  // A new claim: the generation is settled again by the next enquiry.
  void ForgetGeneration() {
    generation_.store(-1);
    pollStatus_.store(0);
  }
  void ClearPollStatus() { pollStatus_.store(0); }
  // Settles the generation (and the last poll status) without a wire exchange; a test seam.
  void SetGeneration(int16_t generation, uint8_t pollStatus = 0) {
    generation_.store(generation);
    pollStatus_.store(pollStatus);
  }

  // Set when the presence enquiry of a command's preamble failed; cleared by the status
  // monitor once the device answers again.
  bool deviceLost() const { return deviceLost_.load() != 0; }
  void ClearDeviceLost() { deviceLost_.store(0); }

  // The result byte of the last short answer (0 at the start of every wait for an answer);
  // the result mapping records a failure into it while it holds 0.
  int32_t lastDeviceError() const { return lastDeviceError_.load(); }
  void RecordDeviceError(int32_t result) {
    int32_t none = 0;
    if (result != 0) lastDeviceError_.compare_exchange_strong(none, result);
  }
  void ClearLastDeviceError() { lastDeviceError_.store(0); }
  // Exchanges with the device since construction, by any thread: every SendCommand on an
  // open port (its preamble, frame and answer are one) and every WaitUntilReady. A host
  // tells from two readings whether a call exchanged anything with the device.
  uint32_t exchangeCount() const { return exchangeCount_.load(); }

  // Answer layouts of the countries "RO" and "MD"; set by GetData on the caller's thread,
  // read by the readouts on any thread.
  bool countryLayout() const { return countryLayout_.load() != 0; }
  void SetCountryLayout(bool on) { countryLayout_.store(on ? 1 : 0); }

  // The shaping state of the command data as the builders take it: the operator password
  // width, the deferred-print bits of the open-receipt commands (kDeferredPrintOne,
  // kDeferredPrintTwo), the printer line width and the free-text line width.
  CommandContext commandContext() const {
    return {passwordWidth_.load(), receiptFlags_.load(), columns_.load(), messageLength_.load()};
  }
  int32_t passwordWidth() const { return passwordWidth_.load(); }
  void SetPasswordWidth(int32_t width) { passwordWidth_.store(width); }
  uint32_t receiptFlags() const { return receiptFlags_.load(); }
  void SetReceiptFlags(uint32_t flags) { receiptFlags_.store(flags); }
  int32_t columns() const { return columns_.load(); }
  void SetColumns(int32_t columns) { columns_.store(columns); }
  int32_t messageLength() const { return messageLength_.load(); }
  void SetMessageLength(int32_t length) { messageLength_.store(length); }
  // The smallest money amount (the receipt reset pays it).
  double minimumAmount() const { return minimumAmount_.load(); }
  void SetMinimumAmount(double amount) { minimumAmount_.store(amount); }

  // Name of the I/O log as UTF-8 text (opened by its Unicode name); empty: no log.
  std::string ioLogPath() const { return ioLogPath_.Get(); }
  void SetIoLogPath(std::string path) { ioLogPath_.Set(std::move(path)); }
  // "IOLogDetail": the I/O log also records enquiries, polls, short answers, NAK and 0x0E
  // bytes and status blocks, in the layout of the other records.
  bool ioLogDetail() const { return ioLogDetail_.load(); }
  void SetIoLogDetail(bool on) { ioLogDetail_.store(on); }
  // One record of the service object's own in the I/O log: "hh:mm:ss.mmm\t!!!\t<text>".
  void LogNote(const char* text);
  // Keys the device requires; the service object sets them from the configuration values
  // "MemoryReadKey" and "VatAccessCode". Both are sent as six characters and never logged.
  std::string memoryReadKey() const { return memoryReadKey_.Get(); }
  void SetMemoryReadKey(std::string key) { memoryReadKey_.Set(std::move(key)); }
  std::string vatAccessCode() const { return vatAccessCode_.Get(); }
  void SetVatAccessCode(std::string code) { vatAccessCode_.Set(std::move(code)); }

  // The limit on a device that keeps answering "wait" to the enquiry: at most ms
  // milliseconds from its first "wait" (0: no limit, as a printer printing a long report
  // answers "wait" all along). The wait then ends with 266 and nothing more is sent.
  void SetBusyTimeoutMs(uint32_t ms) { busyTimeoutMs_.store(ms); }
  uint32_t busyTimeoutMs() const { return busyTimeoutMs_.load(); }
  // While set, a "wait" ends at this time of the clock at the latest, whatever BusyTimeout
  // says (a claim bounds its whole wait by its Timeout); ClearWaitDeadline lifts it.
  void SetWaitDeadline(uint64_t atMs) { waitDeadline_.store(atMs); }
  void ClearWaitDeadline() { waitDeadline_.store(kNoDeadline); }

  // The wait before a resend (1000 ms); a test seam for runs that must not wait.
  void SetResendDelayMs(uint32_t ms) { resendDelayMs_.store(ms); }
  // The last request frame and the last answer as received. Read them only while no other
  // thread can use the line (under the channel lock, or in a test).
  const uint8_t* lastRequest() const { return txFrame_; }
  int32_t lastRequestLength() const { return txLength_; }
  const uint8_t* lastAnswer() const { return rxFrame_; }
  int32_t lastAnswerLength() const { return rxLength_; }

  // ---- frame engine internals ------------------------------------------------------------
 private:
  Clock& clock() { return serial_.clock(); }
  // Blocks until a byte is readable or ms have passed (never spins, also on a closed port).
  void WaitForByte(uint32_t ms, size_t expected = 1);
  // Waits for a byte for at most idleMs, but not beyond windowMs after startMs; false, without
  // waiting, once the window has passed. `expected` is the count of bytes known to be on
  // their way (the rest of an answer whose length is known).
  bool WaitInWindow(uint64_t startMs, uint64_t windowMs, uint64_t idleMs, size_t expected = 1);
  // True while less than windowMs have passed since startMs.
  bool WindowOpen(uint64_t startMs, uint64_t windowMs) { return clock().NowMs() - startMs < windowMs; }
  // Reads one byte that is waiting; false when none.
  bool ReadByte(uint8_t* byte);
  // The enquiry; ownDeadline, when given, is the only limit of its "wait" (WaitUntilReady's
  // own deadline), otherwise the link's wait limits apply.
  int32_t Enquire(uint8_t code, int32_t failResult, int attempts, std::optional<uint64_t> ownDeadline);
  // When a "wait" first seen at nowMs must end under the link's wait limits.
  uint64_t WaitEndFrom(uint64_t nowMs) const;
  int32_t ReadinessPreamble();
  int32_t ReceiveShortAnswer(uint64_t startMs);
  int32_t ReceiveDataAnswer(uint64_t startMs, uint8_t* buffer, int32_t* length);
  int32_t ReadStatusBlockFromLine(uint8_t status[4]);
  void LogRequest(uint8_t code, const CommandData& data);
  void LogAnswer();
  // A detail record (only with ioLogDetail): bytes sent ("-->") or received ("<<<").
  void LogDetail(bool sent, const uint8_t* bytes, size_t count, const char* what);
  // Keeps a status block that arrived inside another exchange for the monitor (and logs it).
  void CaptureStatusBlock();

  CSerialA serial_;
  // Shared with the status monitor and the service object's threads: atomics.
  std::atomic<int32_t> deviceLost_{0};
  std::atomic<int32_t> lastDeviceError_{0};
  std::atomic<uint32_t> exchangeCount_{0};
  // The channel lock: busy_ is set and cleared under channelMutex_, and every release wakes
  // the waiters; it stays an atomic so that ChannelBusy reads it without the mutex.
  std::mutex channelMutex_;
  std::condition_variable channelReleased_;
  std::atomic<bool> busy_{false};
  std::atomic<int32_t> countryLayout_{0};
  std::atomic<bool> ioLogDetail_{false};
  std::atomic<int16_t> generation_{-1};
  std::atomic<uint8_t> pollStatus_{0};
  std::atomic<double> minimumAmount_{0.01};
  std::atomic<uint32_t> receiptFlags_{0};
  std::atomic<int32_t> columns_{38};
  std::atomic<int32_t> messageLength_{34};
  std::atomic<int32_t> passwordWidth_{4};
  std::atomic<uint32_t> resendDelayMs_{1000};
  static constexpr uint64_t kNoDeadline = UINT64_MAX;
  std::atomic<uint32_t> busyTimeoutMs_{0};
  std::atomic<uint64_t> waitDeadline_{kNoDeadline};
  // A text of the configuration, behind a small lock of its own that is held only to copy it.
  class SharedText {
   public:
    explicit SharedText(std::string text = {}) : text_(std::move(text)) {}
    std::string Get() const {
      std::lock_guard<std::mutex> lock(mutex_);
      return text_;
    }
    void Set(std::string text) {
      std::lock_guard<std::mutex> lock(mutex_);
      text_ = std::move(text);
    }

   private:
    mutable std::mutex mutex_;
    std::string text_;
  };
  SharedText ioLogPath_;
  SharedText memoryReadKey_{kDefaultMemoryReadKey};
  SharedText vatAccessCode_{kDefaultVatAccessCode};
  // The transaction's working state: used only by the holder of the channel lock.
  static constexpr int16_t kResendCount = 3;
  int16_t resendsLeft_ = 0;
  uint8_t txFrame_[255] = {};
  uint8_t rxFrame_[255] = {};
  int32_t txLength_ = 0;
  int32_t rxLength_ = 0;
};


}  // namespace fptr
