/*
 * Turns a numeric device result into English text. DescribeResult splits the number space by
 * range: a device byte is cut into two halves, and each half indexes its own sixteen-entry table,
 * while other codes are searched for in a list of code and text pairs. The tables are constant and
 * nothing is kept between calls, so the functions can be called in any order.
 */
#include "device/device_result.h"

#include <cstdio>

namespace fptr {

namespace {

// The position in the table is the printer state itself, so an entry may be reworded but not moved
// or removed.
constexpr const char* kPrinterStateTexts[16] = {
    "OK",
    "Paper out",
    "Daily registers overflow",
    "Invalid RTC date/time",
    "Open fiscal receipt",
    "Bill remainder not paid; Open receipt",
    "Open non-fiscal receipt",
    "Bill payment finished; Open receipt",
    "Fiscal memory is read-only",
    "Wrong password or command not allowed",
    "Missing display",
    "24 hours without daily report",
    "Printer overheat",
    "Power down",
    "Electronic journal is full",
    "Not enough conditions met",
};

// States 0x0A to 0x0F show their own number, so a masked index finds a string in all sixteen
// slots.
constexpr const char* kCommandResultTexts[16] = {
    "OK",
    "Invalid",
    "Illegal",
    "Denied because of uncommitted report",
    "Syntax error",
    "Syntax error / Input register overflow",
    "Syntax error / Input register is zero",
    "Missing transaction for void",
    "Insufficient subtotal",
    "Tax groups conflict",
    "0x0A",
    "0x0B",
    "0x0C",
    "0x0D",
    "0x0E",
    "0x0F",
};

struct ResultText {
  int32_t result;
  const char* text;
};

// Searched by code, so the order of the entries is free. Success belongs here because 0 lies
// outside the device byte range.
constexpr ResultText kServiceResultTexts[] = {
    {kResultOk, "Operation completed successfully."},
    {kResultUnknown, "Unknown error."},
    {kResultBadInput, "Incorrect input data."},
    {kResultTimeout, "Timeout while waiting for fiscal printer response."},
    {kResultNak, "Negative response from FP."},
    {kResultChecksum, "CRC error."},
    {kResultBadShortAnswer, "Wrong FP receipt; Communication error."},
    {kResultBadAnswer, "Wrong FP response content; Communication error."},
    {kResultCannotComplete, "The Fiscal Printer cannot complete the operation; Try again later."},
    {kResultBadLogo, "Unknown error."},
    {kResultNotFound, "Fiscal Printer device cannot be found."},
    {kResultBusy, "The Fiscal Printer is busy; Try again later."},
    {kResultWrongSequence, "Wrong data block number; Communication error."},
    {kResultFileError, "File I/O error."},
    {kResultBusyTooLong, "The Fiscal Printer is busy more than expected."},
    {kResultIncompatible, "Incompatible device; Not a FP/ECR."},
    {kResultItemDbNotSynchronised, "Item database in FP is not synchronized with PC file."},
};

}  // namespace

// The mask keeps the index within 0 to 15 even when a caller passes a whole result byte or a
// negative number.
const char* PrinterStateText(int state) { return kPrinterStateTexts[state & 0x0F]; }

const char* CommandResultText(int commandResult) { return kCommandResultTexts[commandResult & 0x0F]; }

void DescribeResult(int32_t result, char* text, size_t size) {
  if (text == nullptr || size == 0) return;
  // Example: 71 is 0x47, state 4 and command result 7, which gives "FP: Open fiscal receipt;
  // Command: Missing transaction for void."
  if (result >= 1 && result <= 255) {
    std::snprintf(text, size, "FP: %s; Command: %s.", PrinterStateText(PrinterStateOf(result)),
                  CommandResultText(CommandResultOf(result)));
    return;
  }
  // Stays in place for codes without an entry, such as 271 or a negative number.
  const char* found = "Unknown error.";
  for (const ResultText& entry : kServiceResultTexts) {
    if (entry.result == result) {
      found = entry.text;
      break;
    }
  }
  std::snprintf(text, size, "%s", found);
}

}  // namespace fptr
