/*
 * Names the one-byte command codes, grouped by what they are used for and not by value, so a new
 * code must be checked against all the groups for a clash.
 */
#pragma once
// Command codes (the CMD byte of a request frame) of the device command set.
#include <cstdint>

namespace fptr::cmd {

// Receipts.
constexpr uint8_t kOpenNonFiscalReceipt = 0x2E;
constexpr uint8_t kCloseNonFiscalReceipt = 0x2F;
constexpr uint8_t kOpenFiscalReceipt = 0x30;
constexpr uint8_t kSellItem = 0x31;
constexpr uint8_t kSellProgrammedItem = 0x32;
constexpr uint8_t kSubtotal = 0x33;
constexpr uint8_t kSellDepartmentItem = 0x34;
constexpr uint8_t kPayment = 0x35;
constexpr uint8_t kPrintTextLine = 0x37;
// Opening and closing codes are not always neighbours: the non-fiscal pair is 0x2E and 0x2F, the
// fiscal one 0x30 and 0x38.
constexpr uint8_t kCloseFiscalReceipt = 0x38;
constexpr uint8_t kCancelFiscalReceipt = 0x39;
constexpr uint8_t kCashInOut = 0x3B;
constexpr uint8_t kEndOfReceipt = 0x29;

// Reports, journal and service.
constexpr uint8_t kReport = 0x7C;
constexpr uint8_t kOperatorReport = 0x7D;
constexpr uint8_t kReportByBlocks = 0x79;
constexpr uint8_t kPeriodicReportByDates = 0x7A;
constexpr uint8_t kReportByDates = 0x7B;
// Lies between the receipt codes 0x39 and 0x3B, so a range test on the value cannot tell the
// groups apart.
constexpr uint8_t kPrintDuplicate = 0x3A;
constexpr uint8_t kPrintDiagnostics = 0x22;
constexpr uint8_t kStartFiscalMemoryTransfer = 0x75;
constexpr uint8_t kStartMemoryDump = 0x55;

// Programming.
constexpr uint8_t kSetDateTime = 0x48;
constexpr uint8_t kProgramLine = 0x49;
constexpr uint8_t kProgramOperator = 0x4A;
constexpr uint8_t kProgramItem = 0x4B;
constexpr uint8_t kProgramVatRates = 0x42;
constexpr uint8_t kProgramParameters = 0x45;
// One code serves both directions, so the data must say which is meant. Adding 0x20 would give
// 0x72, which is kReadCurrentReceipt.
constexpr uint8_t kClient = 0x52;  // program client ("P;...") and read client ("R;...")

// Readouts.
constexpr uint8_t kReadStatus = 0x20;
constexpr uint8_t kReadExtendedStatus = 0x66;
constexpr uint8_t kReadIdentification = 0x21;
constexpr uint8_t kReadPrinterNumber = 0x60;
constexpr uint8_t kReadDeviceInformation = 0x61;
// The readout is the programming code plus 0x20: 0x48 sets the clock and 0x68 reads it. Operator,
// item, VAT rates and parameters pair up likewise.
constexpr uint8_t kReadDateTime = 0x68;
constexpr uint8_t kReadOperator = 0x6A;
constexpr uint8_t kReadItem = 0x6B;
constexpr uint8_t kReadCounters = 0x6E;
constexpr uint8_t kReadReceiptNumber = 0x71;
constexpr uint8_t kReadCurrentReceipt = 0x72;
constexpr uint8_t kReadLastReport = 0x73;
constexpr uint8_t kReadFreeFiscalMemory = 0x74;
constexpr uint8_t kReadVatRates = 0x62;
constexpr uint8_t kReadParameters = 0x65;
constexpr uint8_t kReadPaymentNames = 0x64;
constexpr uint8_t kReadDailyTotals = 0x6D;

}  // namespace fptr::cmd
