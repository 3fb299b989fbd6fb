#pragma once
// The current-receipt record of the current-receipt readout.
#include <cstdint>

namespace fptr {

struct ReceiptRecord {
  // bit 0: a receipt is open; bits 1 to 7: the seven flag characters of the answer, each set
  // when the character is "1" (bit 4: total state, bit 5: ending state, bit 4 or 5: a payment
  // has been started; bit 7: the open receipt is an invoice).
  uint32_t flags = 0;
  uint32_t counter = 0;      // first answer field
  double amount = 0;         // the number before the digit
  uint8_t digit = 0;         // the single digit
  double groupAmounts[8] = {};  // receipt amounts per tax group 0 to 7
};

constexpr uint32_t kReceiptOpen = 0x01;
constexpr uint32_t kReceiptTotalState = 0x10;
constexpr uint32_t kReceiptEndingState = 0x20;
constexpr uint32_t kReceiptPaymentStarted = kReceiptTotalState | kReceiptEndingState;
constexpr uint32_t kReceiptInvoice = 0x80;

}  // namespace fptr
