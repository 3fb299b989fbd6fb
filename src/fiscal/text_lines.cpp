// Free text on the receipt: a text block cut into print-text lines, and the application's
// PreLine / PostLine texts printed around an item or payment line.
#include <string>
#include <string_view>
#include <vector>

#include "core/fiscal_printer.h"
#include "core/text_encoding.h"
#include "device/device_result.h"

namespace fptr {

int32_t COPOSFiscalPrinter::PrintTextBlock(const std::u16string& text) {
  std::vector<char> buffer(text.size() + 1, '\0');
  ToDeviceText(text, buffer.data(), buffer.size());
  const char* p = buffer.data();
  for (;;) {
    // A line runs to the first LF, CR or terminator.
    size_t n = 0;
    while (p[n] != '\0' && p[n] != '\n' && p[n] != '\r') ++n;
    const char end = p[n];
    const bool loneCarriageReturn = end == '\r' && p[n + 1] != '\n';
    if (n == 0 && end == '\0') return kResultOk;
    if (!(n == 0 && loneCarriageReturn)) {
      const int32_t r = Device().PrintTextLine(std::string_view(p, n));
      if (r != kResultOk) return r;
    }
    if (end == '\0') return kResultOk;
    p += n + 1;
    // One LF right after the line's end belongs to it (CR LF, or the second of two LFs).
    if (*p == '\n') ++p;
  }
}

namespace {

// Prints the text of a PreLine / PostLine property when the capability allows, then empties
// the property. A failed print is reported at once; the calling method goes on.
void PrintLineProperty(COPOSFiscalPrinter& so, int32_t pidx) {
  const std::u16string text = so.PropertyString(pidx);
  if (text.empty()) return;
  if (so.PropertyNumber(PIDXFptr_CapPostPreLine) != 0) {
    const int32_t r = so.PrintTextBlock(text);
    if (r == kResultOk) {
      so.ReportSuccess(nullptr);
    } else {
      so.ReportDeviceResult(nullptr, r);
    }
  }
  so.SetPropertyString(pidx, u"");
}

}  // namespace

void COPOSFiscalPrinter::PrintPreLine() { PrintLineProperty(*this, PIDXFptr_PreLine); }

void COPOSFiscalPrinter::PrintPostLine() { PrintLineProperty(*this, PIDXFptr_PostLine); }

void COPOSFiscalPrinter::DropPostLine() { SetPropertyString(PIDXFptr_PostLine, u""); }

}  // namespace fptr
