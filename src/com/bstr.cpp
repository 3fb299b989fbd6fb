#include "com/bstr.h"

namespace fptr::com {

std::u16string FromBstr(BSTR text) {
  if (!text) return std::u16string();
  // The length prefix counts every character, embedded nulls included.
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

BSTR ToBstr(const std::u16string& text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
}

void StoreBstr(BSTR* slot, const std::u16string& text, bool freeOld) {
  if (!slot) return;
  if (freeOld) SysFreeString(*slot);
  *slot = ToBstr(text);
}

}  // namespace fptr::com
