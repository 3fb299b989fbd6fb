#include "core/method_guard.h"

#include <cstdio>

#include "core/fiscal_printer.h"

namespace fptr {

namespace {
constexpr size_t kReasonChars = 200;
}  // namespace

void ReportMethodException(COPOSFiscalPrinter* so, const char* method, const char* reason) noexcept {
  if (so == nullptr) return;
  so->ReportError(nullptr, OPOS_E_FAILURE);
  // One line: control characters of the reason become spaces, and it is cut to a length
  // that a log line holds.
  char text[kReasonChars + 64];
  const int prefix = std::snprintf(text, sizeof text, "%s: exception: ", method ? method : "?");
  size_t at = prefix > 0 ? static_cast<size_t>(prefix) : 0;
  for (const char* c = reason ? reason : ""; *c && at + 1 < sizeof text; ++c)
    text[at++] = static_cast<unsigned char>(*c) < 0x20 ? ' ' : *c;
  text[at] = '\0';
  try {
    so->Device().LogNote(text);
  } catch (...) {
    // The log is a diagnostic: a failure to write it never affects the call.
  }
}

}  // namespace fptr
