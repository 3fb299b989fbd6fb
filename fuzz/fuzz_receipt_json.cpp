// Fuzz target: the receipt document's reader and the service's task bodies. Every input is
// read as a sale and as a reversal document and as each task's body: each is accepted or
// refused with at least one problem, a refused one leaves the receipt untouched, and an
// accepted sale has what the printer needs (a sale line, tax groups 1 to 8, quantities above 0).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fptr/json.h"
#include "serve/task.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool reversal : {false, true}) {
    fptr::Receipt receipt;
    receipt.uniqueSaleNumber = "untouched";
    std::vector<fptr::Problem> problems;
    if (fptr::ParseReceiptJson(text, reversal, &receipt, &problems)) {
      if (!problems.empty() || receipt.uniqueSaleNumber.empty() || receipt.items.empty()) std::abort();
      bool sale = false;
      for (const fptr::ReceiptLine& line : receipt.items) {
        if (line.type != fptr::LineType::kSale) continue;
        sale = true;
        if (line.quantity <= 0 || (!line.department && (line.taxGroup < 1 || line.taxGroup > 8))) std::abort();
      }
      if (!sale || receipt.reversal.has_value() != reversal) std::abort();
    } else if (problems.empty() || receipt.uniqueSaleNumber != "untouched") {
      std::abort();
    }
  }
  for (const char* kind : {"deposit", "datetime", "rawrequest", "xreport"}) {
    fptr::serve::Task task;
    std::vector<fptr::Problem> problems;
    if (fptr::serve::ReadTaskBody(kind, text, &task, &problems) == problems.empty()) continue;
    std::abort();  // accepted exactly when no problem was found
  }
  return 0;
}
