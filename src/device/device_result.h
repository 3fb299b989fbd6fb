#pragma once
// Device result codes: the one number space of every device operation, their texts, and
// the meaning of the status bits the device sends.
//   0           success
//   1 to 255    the device's result byte: high four bits printer state, low four bits
//               command result
//   256 and up  results of the service object itself (transport, input, files)
#include <cstddef>
#include <cstdint>

namespace fptr {

constexpr int32_t kResultOk = 0;
constexpr int32_t kResultUnknown = 256;            // also "User break" of a memory download
constexpr int32_t kResultBadInput = 257;
constexpr int32_t kResultTimeout = 258;
constexpr int32_t kResultNak = 259;
constexpr int32_t kResultChecksum = 260;
constexpr int32_t kResultBadShortAnswer = 261;
constexpr int32_t kResultBadAnswer = 262;
constexpr int32_t kResultCannotComplete = 263;
constexpr int32_t kResultBadLogo = 264;
constexpr int32_t kResultNotFound = 265;
constexpr int32_t kResultBusy = 266;
constexpr int32_t kResultWrongSequence = 267;
constexpr int32_t kResultFileError = 268;
constexpr int32_t kResultBusyTooLong = 269;
constexpr int32_t kResultIncompatible = 270;
constexpr int32_t kResultItemDbNotSynchronised = 272;

// Device result byte 0x10: printer state "Paper out", command result "OK"; the wait for
// readiness reports a busy device that refuses with 0x07 this way.
constexpr int32_t kResultPaperOut = 0x10;

// Parts of a device result byte.
constexpr int PrinterStateOf(int32_t result) { return (result >> 4) & 0x0F; }
constexpr int CommandResultOf(int32_t result) { return result & 0x0F; }

// The printer states of a result byte's high four bits (their texts: PrinterStateText).
enum PrinterStateCode : int {
  kStateOk = 0,
  kStatePaperOut = 1,
  kStateDailyRegistersOverflow = 2,
  kStateInvalidClock = 3,
  kStateFiscalReceiptOpen = 4,
  kStateBillNotPaid = 5,
  kStateNonFiscalReceiptOpen = 6,
  kStatePaymentFinished = 7,
  kStateFiscalMemoryReadOnly = 8,
  kStateWrongPasswordOrNotAllowed = 9,
  kStateMissingDisplay = 10,
  kStateDayReportOverdue = 11,
  kStateOverheat = 12,
  kStatePowerDown = 13,
  kStateJournalFull = 14,
  kStateConditionsNotMet = 15,
};

// The command results of a result byte's low four bits (their texts: CommandResultText).
// 10 has no text of its own ("0x0A"); the device uses it for a VAT rate it refuses.
enum CommandResultCode : int {
  kCommandOk = 0,
  kCommandInvalid = 1,
  kCommandIllegal = 2,
  kCommandUncommittedReport = 3,
  kCommandSyntaxError = 4,
  kCommandInputOverflow = 5,
  kCommandInputZero = 6,
  kCommandNoTransactionForVoid = 7,
  kCommandInsufficientSubtotal = 8,
  kCommandTaxGroupsConflict = 9,
  kCommandVatRefused = 10,
};

// Buffer size that holds every text DescribeResult produces (the longest has 91 characters).
constexpr size_t kResultTextSize = 255;

// Writes the text of a result, zero-terminated, into text (of size bytes; it is cut to fit).
// Never fails.
void DescribeResult(int32_t result, char* text, size_t size);

// The printer-state and command-result texts of a device result byte's two halves (0..15).
const char* PrinterStateText(int state);
const char* CommandResultText(int commandResult);

// ---- status bits ---------------------------------------------------------------------------
// Automatic status block and extended status: four bytes S0..S3 (same layout in both).
constexpr uint8_t kS0ExtendedValid = 0x80;   // S0 bit 7: required in the extended-status readout
constexpr uint8_t kS0CoverOpen = 0x20;       // S0 bit 5
constexpr uint8_t kS1AutoStatus = 0x80;      // S1 bit 7: the device sends automatic status blocks
constexpr uint8_t kS2ReceiptPaperOut = 0x08; // S2 bit 3
constexpr uint8_t kS2JournalPaperOut = 0x04; // S2 bit 2
constexpr uint8_t kS2ReceiptNearEnd = 0x02;  // S2 bit 1
constexpr uint8_t kS2JournalNearEnd = 0x01;  // S2 bit 0

// Status readout (read-status command): status byte 1 and status byte 2 of its answer.
constexpr uint8_t kStatus1ReceiptPaperOut = 0x01;    // byte 1 bit 0
constexpr uint8_t kStatus1FiscalDayOpen = 0x08;      // byte 1 bit 3
constexpr uint8_t kStatus1UncommittedReport = 0x10;  // byte 1 bit 4: item synchronisation refused
constexpr uint8_t kStatus2NonFiscalOpen = 0x01;      // byte 2 bit 0
constexpr uint8_t kStatus2FiscalOpen = 0x02;         // byte 2 bit 1

// Second-generation poll status byte: always 0x40..0x7F; bit 0 set means busy.
constexpr uint8_t kPollBusy = 0x01;
constexpr bool IsPollStatusByte(uint8_t b) { return b >= 0x40 && b <= 0x7F; }

// First-generation enquiry replies besides the echoed enquiry code.
constexpr uint8_t kReplyPaperOut = 0x07;
constexpr uint8_t kReplyRefused = 0x08;
constexpr uint8_t kReplyWait = 0x09;

}  // namespace fptr
