#pragma once
// What became of a task that was running when the service stopped, found from the printer at
// the next start: a receipt left open was cancelled by then, and the fiscal receipt counter
// tells whether the receipt closed. The counter counts again from 0 after a Z report, so a
// task whose counter cannot be compared (either read failed, a Z report came in between, or
// it moved by more than one receipt) is uncertain: not printed as far as the caller can tell,
// with a warning, and never retried by the service.
#include <string>

#include "fptr/printer.h"

namespace fptr::serve {

struct Settled {
  std::string outcome;  // printed, not-printed, uncertain
  Result result;
};

// kind: the task's kind (receipt, reversalreceipt, xreport, ...); before: the counter the
// journal kept; now: the counter read after any open receipt was cancelled.
Settled Settle(const std::string& kind, const ReceiptCounter& before, const ReceiptCounter& now);

// The outcome of a receipt the printer answered: printed, not-printed or uncertain.
std::string ReceiptOutcome(const Result& result);

}  // namespace fptr::serve
