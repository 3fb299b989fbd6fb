#pragma once
// BarCodeIndex: finds the item whose code equals a bar code without scanning the item index.
// Item lines compare a bar code with each item code as wide text, ASCII letters without case,
// and take the first item in slot order that matches. This index keeps, for every slot with a
// code, the hash of that wide text in an open-addressed table, so a lookup converts and
// compares only the slots whose hash matches, in slot order, and a miss converts none.
//
// The wide text of a code depends on the device code page, which is process-wide and may be
// changed by another service object after the index was built; the index remembers the code
// page it hashed with and is rebuilt when a lookup finds another one in force.
#include <cstdint>
#include <memory>
#include <string>

namespace fptr {

class ItemIndex;

class BarCodeIndex {
 public:
  BarCodeIndex();

  // Hashes the code of every slot of items (in the device code page now in force).
  void Build(const ItemIndex& items);
  void Clear();
  // The item number (slot + 1) of the first slot whose code equals code, ASCII letters
  // without case; -1 when none.
  int32_t Find(const ItemIndex& items, const std::u16string& code);

 private:
  struct Entry {
    uint32_t hash;
    int32_t slot;  // -1: empty
  };
  static uint32_t Hash(const std::u16string& text);
  void Insert(uint32_t hash, int32_t slot);

  std::unique_ptr<Entry[]> table_;
  uint32_t codePage_ = 0;
  bool built_ = false;
};

}  // namespace fptr
