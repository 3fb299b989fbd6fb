#include "dataservices/bar_code_index.h"

#include <algorithm>

#include "core/text_encoding.h"
#include "dataservices/item_index.h"
#include "fiscal/fiscal_codes.h"

namespace fptr {

namespace {
// Twice the item capacity, rounded up to a power of two, keeps the probe chains short.
constexpr uint32_t kTableSize = 65536;
static_assert(kTableSize >= 2 * static_cast<uint32_t>(ItemIndex::kCapacity));

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }
}  // namespace

BarCodeIndex::BarCodeIndex() : table_(new Entry[kTableSize]) { Clear(); }

void BarCodeIndex::Clear() {
  std::fill_n(table_.get(), kTableSize, Entry{0, -1});
  built_ = false;
}

uint32_t BarCodeIndex::Hash(const std::u16string& text) {
  uint32_t h = 2166136261u;  // FNV-1a over the folded UTF-16 units
  for (char16_t c : text) {
    const uint16_t u = FoldAscii(c);
    h = (h ^ (u & 0xFF)) * 16777619u;
    h = (h ^ (u >> 8)) * 16777619u;
  }
  return h;
}

void BarCodeIndex::Insert(uint32_t hash, int32_t slot) {
  // Linear probing: entries of one hash lie along its chain in the order they were inserted,
  // which is slot order, so a lookup meets the lowest matching slot first.
  for (uint32_t i = hash & (kTableSize - 1);; i = (i + 1) & (kTableSize - 1)) {
    if (table_[i].slot < 0) {
      table_[i] = Entry{hash, slot};
      return;
    }
  }
}

void BarCodeIndex::Build(const ItemIndex& items) {
  Clear();
  codePage_ = DeviceCodePage.load();
  for (int32_t slot = 0; slot < ItemIndex::kCapacity; ++slot) {
    const std::string_view code = items.Code(slot);
    if (code.empty()) continue;
    Insert(Hash(FromDeviceText(code.data(), code.size())), slot);
  }
  built_ = true;
}

int32_t BarCodeIndex::Find(const ItemIndex& items, const std::u16string& code) {
  if (!built_ || codePage_ != DeviceCodePage.load()) Build(items);
  const uint32_t hash = Hash(code);
  for (uint32_t i = hash & (kTableSize - 1); table_[i].slot >= 0; i = (i + 1) & (kTableSize - 1)) {
    if (table_[i].hash != hash) continue;
    const std::string_view candidate = items.Code(table_[i].slot);
    if (EqualIgnoringAsciiCase(FromDeviceText(candidate.data(), candidate.size()), code)) return table_[i].slot + 1;
  }
  return -1;
}

}  // namespace fptr
