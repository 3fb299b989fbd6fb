// The property indexes whose reads are computed or whose writes have side effects, called
// from the property accessors. Until the device is asked, they behave as plain entries
// and slots: enabling has no extra step, RemainingFiscalMemory keeps its stored value and
// the three texts are their slots.
#include "core/fiscal_printer.h"

namespace fptr {

void COPOSFiscalPrinter::OnEnableDevice() {}

int32_t COPOSFiscalPrinter::ComputeRemainingFiscalMemory() {
  return NumberEntry(PIDXFptr_RemainingFiscalMemory)->load();
}

std::u16string COPOSFiscalPrinter::ComputedString(int32_t PropIndex) {
  const std::u16string* slot = StringSlot(PropIndex);
  return slot ? *slot : std::u16string();
}

}  // namespace fptr
