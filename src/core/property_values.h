#pragma once
// The property store of the service object: it owns the values of the properties and nothing
// else. The numeric properties live in two tables indexed by PIDX (0..505 and 16000..16556),
// one atomic 32-bit value each, so that the calling thread, the status monitor and output
// completion tasks read and write them without a lock. The string properties live in slots
// (1000000..1000004 and 1016000..1016008), used only from the calling thread; an empty text is
// an empty slot. Which index is computed when read or has side effects when written is the
// business of the service object's property accessors, not of the store.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fptr {

class PropertyStore {
 public:
  PropertyStore();  // every number 0, every slot empty
  PropertyStore(const PropertyStore&) = delete;
  PropertyStore& operator=(const PropertyStore&) = delete;

  // The table entry of an index, or nullptr outside both tables.
  std::atomic<int32_t>* Number(int32_t PropIndex);
  // The string slot of an index, or nullptr outside both ranges.
  std::u16string* String(int32_t PropIndex);

 private:
  static constexpr int32_t kCommonNumberFirst = 0;
  static constexpr int32_t kCommonNumberLast = 505;
  static constexpr int32_t kFiscalNumberFirst = 16000;
  static constexpr int32_t kFiscalNumberLast = 16556;
  static constexpr int32_t kCommonStringFirst = 1000000;
  static constexpr int32_t kCommonStringLast = 1000004;
  static constexpr int32_t kFiscalStringFirst = 1016000;
  static constexpr int32_t kFiscalStringLast = 1016008;
  static constexpr size_t kCommonStringCount = kCommonStringLast - kCommonStringFirst + 1;
  static constexpr size_t kFiscalStringCount = kFiscalStringLast - kFiscalStringFirst + 1;

  std::atomic<int32_t> commonNumbers_[kCommonNumberLast - kCommonNumberFirst + 1];
  std::atomic<int32_t> fiscalNumbers_[kFiscalNumberLast - kFiscalNumberFirst + 1];
  std::u16string stringSlots_[kCommonStringCount + kFiscalStringCount];
};

}  // namespace fptr
