#pragma once
// ValueTable: the values of a parsed registry file, held compactly so that a file of many
// megabytes costs little more memory than its own text.
//
// Each value is one entry in a pool of blocks: its key, its type, its name and its data (the
// text of a string, the number of a DWORD, the size of other data), names and texts in WTF-8
// (UTF-8 that also carries unpaired surrogates, so every UTF-16 text comes back as it was).
// Names are kept folded (FoldCase) and key paths normalised (NormalizeKeyPath): lookups
// compare bytes. The pool grows by whole blocks and never moves, so loading copies nothing
// twice; the index over the entries (four bytes a slot, a region of its own for each key) is
// built once, at its final size, when loading ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/config_store.h"

namespace fptr::regfile {

class ValueTable {
 public:
  // Empties the table and frees what it holds. fileBytes, the size of the file to come,
  // sizes the pool's blocks (a small file takes small blocks).
  void Clear(size_t fileBytes = 0);
  // The key of a normalised key path, added when new.
  uint32_t Key(std::u16string_view normalizedKeyPath);
  // Adds a value under a key by its folded name; a later value of the same name wins. False
  // when the table is full (some four gigabytes of names and texts).
  bool Add(uint32_t key, std::u16string_view foldedName, const ConfigValue& value);
  // Builds the index: call once after the last Add, before Find.
  void Index();
  // The value of a folded name under a normalised key path.
  bool Find(std::u16string_view normalizedKeyPath, std::u16string_view foldedName, ConfigValue* value) const;

  size_t size() const { return count_; }
  // The bytes the table has allocated (pool, index and keys), for measurements.
  size_t MemoryBytes() const;

 private:
  // An entry's place: pool block (upper bits) and offset in it (kOffsetBits).
  static constexpr unsigned kOffsetBits = 20;
  static constexpr size_t kLargestBlock = size_t{1} << kOffsetBits;
  static constexpr size_t kMaxBlocks = size_t{1} << (32 - kOffsetBits);

  struct Entry {
    uint32_t key = 0;
    ConfigType type = ConfigType::kOther;
    std::string_view name;
    size_t data = 0;  // offset of the data in the block
    const char* block = nullptr;
  };
  // Copies bytes into the pool in one piece; *at is where they start.
  bool Store(std::string_view bytes, uint32_t* at);
  Entry EntryAt(uint32_t at) const;
  // The entry at offset of block; *next is the offset after it.
  Entry EntryIn(size_t block, size_t offset, size_t* next) const;
  static uint64_t Hash(std::string_view name);

  // A key's part of the slots: while loading, size counts its values; after Index, its slots
  // are slots_[first, first + size), a third more than its values and at least one empty.
  struct Region {
    uint32_t first = 0;
    uint32_t size = 0;
  };

  std::unordered_map<std::string, uint32_t> keys_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<uint32_t> blockSizes_;
  std::vector<uint32_t> blockUsed_;
  size_t blockSize_ = 4096;
  size_t count_ = 0;
  std::vector<Region> regions_;  // by key
  std::vector<uint32_t> slots_;  // entry place + 1, 0 = empty; open addressing in each region
  std::string scratch_;  // the entry being stored
  std::string piece_;    // its name or text
};

// WTF-8 of UTF-16 text (appended), and back.
void AppendWtf8(std::u16string_view text, std::string* out);
std::u16string FromWtf8(std::string_view bytes);

}  // namespace fptr::regfile
