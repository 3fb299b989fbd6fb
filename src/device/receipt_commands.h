#pragma once
// Receipt commands: the data builders of the open, sell, subtotal, payment, cash and close
// commands. Each builder checks its parameters and returns 0 with the data filled in, or
// 257 (incorrect input data) with nothing to send. The transactions are CVornFP operations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/command_data.h"
#include "device/field_encoding.h"

namespace fptr {

// Sales and refund receipts without client data (the short form).
struct SalesReceiptOpening {
  uint32_t operatorNumber = 1;
  std::string password;
  bool detailed = false;   // detailed receipt
  bool printVat = false;   // print the VAT breakdown
  uint32_t kind = 0;       // bits 1 and 2 of the mode field: 0 sale, 4 refund
  // A client code, also an empty one, is sent as a 13-character field when a client code or
  // a note is given; std::nullopt sends none.
  std::optional<std::string> clientCode;
  std::string note;        // reference text; empty: none
};

// Invoices (the client form).
struct InvoiceReceiptOpening {
  uint32_t operatorNumber = 1;  // 1 to 9
  std::string password;
  std::string client26, client16, client13a, client13b, client30;  // the five client texts
  int32_t clientNumber = 0;
  std::string note;  // reference text, sent up to 24 characters; empty: none
};

// Refund receipts that carry data of another document (the document form).
struct DocumentReceiptOpening {
  int32_t operatorNumber = 1;  // sent as a decimal number
  std::string password;
  bool detailed = false;
  bool printVat = false;
  std::string client26, client16, client13a, client13b, client30;
  int32_t clientNumber = 0;
  std::string clientCode;  // a client of the device's client list; empty: none
  char d1 = '0';           // one character
  std::string d2;          // sent left-justified to 6
  std::string d3;          // sent unchanged
  std::string d4;          // sent right-justified to 10; empty selects the first layout
  std::string d5;          // truncated to 8, sent right-justified to 8
  std::string note;        // sent up to 24 characters; empty: none
};

// Subtotal flags.
constexpr uint32_t kSubtotalFlagOne = 0x01;
constexpr uint32_t kSubtotalFlagTwo = 0x02;
constexpr uint32_t kSubtotalPercentage = 0x04;

int32_t BuildOpenNonFiscalReceipt(const CommandContext& ctx, uint32_t operatorNumber, std::string_view password,
                                  bool withZero, CommandData* out);
int32_t BuildOpenFiscalReceipt(const CommandContext& ctx, const SalesReceiptOpening& o, CommandData* out);
int32_t BuildOpenFiscalReceipt(const CommandContext& ctx, const InvoiceReceiptOpening& o, CommandData* out);
int32_t BuildOpenFiscalReceipt(const CommandContext& ctx, const DocumentReceiptOpening& o, CommandData* out);
int32_t BuildSellItem(std::string_view text, int32_t taxGroup, bool adjustmentIsAmount, double price,
                      double quantity, double adjustment, CommandData* out);
// price: std::nullopt for the plain form.
int32_t BuildSellProgrammedItem(uint32_t itemNumber, bool isVoid, double quantity, double adjustment,
                                int32_t adjustmentIsAmount, std::optional<double> price, CommandData* out);
int32_t BuildSellDepartmentItem(std::string_view text, uint32_t department, bool adjustmentIsAmount, double price,
                                double quantity, double adjustment, CommandData* out);
int32_t BuildSubtotal(uint32_t flags, double value, CommandData* out);
// The subtotal answer: one number; 262 otherwise.
int32_t ParseSubtotal(const uint8_t* answer, int32_t length, double* subtotal);
// amount -1 sends "-" (the rest of a started payment).
int32_t BuildPayment(double amount, CommandData* out);
int32_t BuildPaymentFull(uint32_t paymentType, uint32_t changeType, bool exact, double amount, CommandData* out);
int32_t BuildCashInOut(const CommandContext& ctx, uint32_t operatorNumber, std::string_view password,
                       uint32_t currency, double amount, std::string_view text, CommandData* out);
int32_t BuildPrintTextLine(const CommandContext& ctx, std::string_view text, CommandData* out);

}  // namespace fptr
