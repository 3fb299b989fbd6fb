/*
 * Turns two readings of the receipt counter, or a finished printer result, into the outcome word
 * and the flags that go with it. Neither function talks to a printer or keeps state, so the caller
 * must take the second reading after cancelling any open receipt.
 */
#include "settle.h"

namespace fptr::serve {

Settled Settle(const std::string& kind, const ReceiptCounter& before, const ReceiptCounter& now) {
  Settled s;
  Result& r = s.result;
  r.counterBefore = before;
  r.counterAfter = now;
  const bool receipt = kind == "receipt" || kind == "reversalreceipt";
  // The counter counts receipts, so it proves nothing for other kinds; both readings are still
  // returned in the result.
  if (!receipt) {
    s.outcome = "uncertain";
    r.uncertain = true;
    r.messages.push_back({"warning", "settled-uncertain",
                          "the service stopped while this " + kind +
                              " was running; whether the printer carried it out cannot be told"});
    return s;
  }
  // Without the same Z report, 5 before and 6 after a restart from 0 would pass for one printed
  // receipt.
  const bool comparable = before.known && now.known && before.lastZReport == now.lastZReport;
  const int64_t moved = now.receipts - before.receipts;
  if (comparable && moved == 1) {
    s.outcome = "printed";
    r.ok = true;
    r.messages.push_back({"warning", "settled-printed",
                          "the service stopped while this receipt was printing; the printer's receipt counter "
                          "moved, so the receipt printed"});
  } else if (comparable && moved == 0) {
    s.outcome = "not-printed";
    r.receiptCancelled = true;
    r.messages.push_back({"error", "settled-not-printed",
                          "the service stopped while this receipt was printing; the printer's receipt counter did "
                          "not move, so the receipt did not print (a receipt left open was cancelled)"});
  } else {
    // Also reached when both readings compare but differ by neither 0 nor 1: from 41 to 43, one of
    // the two receipts may be someone else's.
    s.outcome = "uncertain";
    r.uncertain = true;
    r.messages.push_back({"warning", "settled-uncertain",
                          "the service stopped while this receipt was printing and the printer's receipt counter "
                          "cannot be compared; check the paper before printing this sale again"});
  }
  return s;
}

// The order matters: ok wins over uncertain, and a result with neither flag counts as not printed.
std::string ReceiptOutcome(const Result& result) {
  if (result.ok) return "printed";
  if (result.uncertain) return "uncertain";
  return "not-printed";
}

}  // namespace fptr::serve
