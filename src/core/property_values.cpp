// The property store's tables and slots.
#include "core/property_values.h"

namespace fptr {

// Zeroes the number tables and turns a property index into the address of its entry, or nullptr
// when no range holds it; 16010 gives fiscalNumbers_[10], 600 gives nullptr.
PropertyStore::PropertyStore() {
  for (auto& entry : commonNumbers_) entry.store(0);
  for (auto& entry : fiscalNumbers_) entry.store(0);
}

std::atomic<int32_t>* PropertyStore::Number(int32_t PropIndex) {
  if (PropIndex >= kCommonNumberFirst && PropIndex <= kCommonNumberLast)
    return &commonNumbers_[PropIndex - kCommonNumberFirst];
  if (PropIndex >= kFiscalNumberFirst && PropIndex <= kFiscalNumberLast)
    return &fiscalNumbers_[PropIndex - kFiscalNumberFirst];
  return nullptr;
}

std::u16string* PropertyStore::String(int32_t PropIndex) {
  if (PropIndex >= kCommonStringFirst && PropIndex <= kCommonStringLast)
    return &stringSlots_[PropIndex - kCommonStringFirst];
  // Fiscal texts follow the five common ones in the same array, so 1016000 maps to slot 5 and
  // 1016008 to slot 13, the last.
  if (PropIndex >= kFiscalStringFirst && PropIndex <= kFiscalStringLast)
    return &stringSlots_[kCommonStringCount + (PropIndex - kFiscalStringFirst)];
  return nullptr;
}

}  // namespace fptr
