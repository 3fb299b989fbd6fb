#include "platform/posix/reg_value_table.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>

namespace fptr::regfile {

namespace {

constexpr size_t kSmallestBlock = 512;

void AppendLength(size_t n, std::string* out) {
  while (n >= 0x80) {
    out->push_back(static_cast<char>(0x80 | (n & 0x7F)));
    n >>= 7;
  }
  out->push_back(static_cast<char>(n));
}

size_t ReadLength(const char* p, size_t* at) {
  size_t n = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto b = static_cast<uint8_t>(p[(*at)++]);
    n |= static_cast<size_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return n;
  }
}

}  // namespace

void AppendWtf8(std::u16string_view text, std::string* out) {
  // ASCII, as nearly every name and value is, goes over without a test per byte written.
  const size_t start = out->size();
  out->resize(start + text.size());
  char* ascii = out->data() + start;
  size_t i = 0;
  for (; i < text.size() && text[i] < 0x80; ++i) ascii[i] = static_cast<char>(text[i]);
  if (i == text.size()) return;
  out->resize(start + i);
  for (; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    }
    if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else if (c < 0x10000) {  // an unpaired surrogate too, as its own three bytes
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Only ever given what AppendWtf8 wrote.
std::u16string FromWtf8(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    uint32_t c = b;
    size_t extra = 0;
    if (b >= 0xF0) {
      c = b & 0x07, extra = 3;
    } else if (b >= 0xE0) {
      c = b & 0x0F, extra = 2;
    } else if (b >= 0xC0) {
      c = b & 0x1F, extra = 1;
    }
    for (size_t j = 1; j <= extra && i + j < bytes.size(); ++j) c = (c << 6) | (static_cast<uint8_t>(bytes[i + j]) & 0x3F);
    i += extra + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

void ValueTable::Clear(size_t fileBytes) {
  // Swapped out rather than cleared, so that their memory goes back at once.
  std::unordered_map<std::string, uint32_t>().swap(keys_);
  std::vector<std::unique_ptr<char[]>>().swap(blocks_);
  std::vector<uint32_t>().swap(blockSizes_);
  std::vector<uint32_t>().swap(blockUsed_);
  std::vector<uint32_t>().swap(slots_);
  std::vector<Region>().swap(regions_);
  std::string().swap(scratch_);
  std::string().swap(piece_);
  count_ = 0;
  // Some 32 blocks for the whole file: little left unused in the last one.
  blockSize_ = std::clamp(fileBytes / 32, kSmallestBlock, kLargestBlock);
}

uint32_t ValueTable::Key(std::u16string_view normalizedKeyPath) {
  std::string bytes;
  AppendWtf8(normalizedKeyPath, &bytes);
  const auto found = keys_.find(bytes);
  if (found != keys_.end()) return found->second;
  const auto key = static_cast<uint32_t>(keys_.size());
  keys_.emplace(std::move(bytes), key);
  regions_.push_back(Region{});
  return key;
}

bool ValueTable::Store(std::string_view bytes, uint32_t* at) {
  if (blocks_.empty() || blockSizes_.back() - blockUsed_.back() < bytes.size()) {
    // An entry larger than a block has a block of its own.
    if (blocks_.size() >= kMaxBlocks || bytes.size() > UINT32_MAX) return false;
    const size_t size = std::max(blockSize_, bytes.size());
    blocks_.push_back(std::make_unique<char[]>(size));
    blockSizes_.push_back(static_cast<uint32_t>(size));
    blockUsed_.push_back(0);
  }
  const uint32_t used = blockUsed_.back();
  std::memcpy(blocks_.back().get() + used, bytes.data(), bytes.size());
  *at = static_cast<uint32_t>(((blocks_.size() - 1) << kOffsetBits) | used);
  blockUsed_.back() = used + static_cast<uint32_t>(bytes.size());
  return true;
}

// An entry: key, type, name length and name, then a string's length and text, a DWORD's four
// bytes, or the size of other data.
bool ValueTable::Add(uint32_t key, std::u16string_view foldedName, const ConfigValue& value) {
  scratch_.clear();
  AppendLength(key, &scratch_);
  scratch_.push_back(static_cast<char>(value.type));
  piece_.clear();
  AppendWtf8(foldedName, &piece_);
  AppendLength(piece_.size(), &scratch_);
  scratch_ += piece_;
  if (value.type == ConfigType::kString) {
    piece_.clear();
    AppendWtf8(value.text, &piece_);
    AppendLength(piece_.size(), &scratch_);
    scratch_ += piece_;
  } else if (value.type == ConfigType::kDword) {
    for (int shift = 0; shift < 32; shift += 8) scratch_.push_back(static_cast<char>(value.dword >> shift));
  } else {
    AppendLength(value.sizeBytes, &scratch_);
  }
  uint32_t at = 0;
  if (key >= regions_.size() || !Store(scratch_, &at)) return false;
  ++regions_[key].size;  // counted here, sized in Index
  ++count_;
  return true;
}

ValueTable::Entry ValueTable::EntryIn(size_t block, size_t offset, size_t* next) const {
  Entry e;
  e.block = blocks_[block].get();
  size_t at = offset;
  e.key = static_cast<uint32_t>(ReadLength(e.block, &at));
  e.type = static_cast<ConfigType>(e.block[at++]);
  const size_t n = ReadLength(e.block, &at);
  e.name = std::string_view(e.block + at, n);
  e.data = at + n;
  at = e.data;
  if (e.type == ConfigType::kString) {
    at += ReadLength(e.block, &at);
  } else if (e.type == ConfigType::kDword) {
    at += 4;
  } else {
    ReadLength(e.block, &at);
  }
  *next = at;
  return e;
}

ValueTable::Entry ValueTable::EntryAt(uint32_t at) const {
  size_t next = 0;
  return EntryIn(at >> kOffsetBits, at & (kLargestBlock - 1), &next);
}

uint64_t ValueTable::Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// Each key has its own region of the slots, at most three quarters full: the values of one
// section go into a few hundred bytes that stay in the cache while they are indexed.
void ValueTable::Index() {
  size_t total = 0;
  for (Region& region : regions_) {
    const uint32_t capacity = region.size == 0 ? 0 : region.size + region.size / 3 + 1;
    region.first = static_cast<uint32_t>(total);
    region.size = capacity;
    total += capacity;
  }
  std::vector<uint32_t>(total, 0).swap(slots_);
  for (size_t block = 0; block < blocks_.size(); ++block) {
    for (size_t offset = 0, next = 0; offset < blockUsed_[block]; offset = next) {
      const Entry e = EntryIn(block, offset, &next);
      const auto at = static_cast<uint32_t>((block << kOffsetBits) | offset);
      const Region& region = regions_[e.key];
      for (size_t i = Hash(e.name) % region.size;; i = i + 1 == region.size ? 0 : i + 1) {
        uint32_t& slot = slots_[region.first + i];
        if (slot != 0 && EntryAt(slot - 1).name != e.name) continue;
        slot = at + 1;  // a new name, or a later line of the same name, which wins
        break;
      }
    }
  }
}

bool ValueTable::Find(std::u16string_view normalizedKeyPath, std::u16string_view foldedName,
                      ConfigValue* value) const {
  std::string bytes;
  AppendWtf8(normalizedKeyPath, &bytes);
  const auto found = keys_.find(bytes);
  if (found == keys_.end()) return false;
  const Region& region = regions_[found->second];
  if (region.size == 0 || slots_.size() < size_t{region.first} + region.size) return false;
  bytes.clear();
  AppendWtf8(foldedName, &bytes);
  for (size_t i = Hash(bytes) % region.size; slots_[region.first + i] != 0; i = i + 1 == region.size ? 0 : i + 1) {
    const Entry e = EntryAt(slots_[region.first + i] - 1);
    if (e.name != bytes) continue;
    if (!value) return true;
    *value = ConfigValue{};
    value->type = e.type;
    size_t at = e.data;
    if (e.type == ConfigType::kString) {
      const size_t n = ReadLength(e.block, &at);
      value->text = FromWtf8(std::string_view(e.block + at, n));
      value->sizeBytes = static_cast<uint32_t>((value->text.size() + 1) * 2);
    } else if (e.type == ConfigType::kDword) {
      for (int i = 0; i < 4; ++i) value->dword |= static_cast<uint32_t>(static_cast<uint8_t>(e.block[at + i])) << (8 * i);
      value->sizeBytes = 4;
    } else {
      value->sizeBytes = static_cast<uint32_t>(ReadLength(e.block, &at));
    }
    return true;
  }
  return false;
}

size_t ValueTable::MemoryBytes() const {
  size_t bytes = slots_.capacity() * sizeof(uint32_t) + regions_.capacity() * sizeof(Region);
  for (uint32_t size : blockSizes_) bytes += size;
  for (const auto& [path, key] : keys_) bytes += path.capacity() + sizeof(path) + sizeof(key) + 2 * sizeof(void*);
  return bytes;
}

}  // namespace fptr::regfile
