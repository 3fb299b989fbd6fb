/*
 * Keeps configuration values in a two-level map, from hive and key path to value name. Names are
 * folded on storing, reading and removing alike, so spellings that differ only in case share one
 * entry. The typed setters build a value with its byte size and leave the locking to Put; the
 * mutex is not recursive, so they must not hold it themselves.
 */
#include "platform/virtual/memory_config_store.h"

#include "platform/posix/reg_file_parser.h"

namespace fptr {

std::u16string MemoryConfigStore::Fold(const std::u16string& text) {
  // The same folding as the .reg files, so names match here exactly as they do there.
  return regfile::FoldCase(text);
}

bool MemoryConfigStore::Read(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
                             ConfigValue* value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looks up with find, since operator[] would add an empty key for each failed read.
  auto key = keys_.find({static_cast<int>(hive), Fold(keyPath)});
  if (key == keys_.end()) return false;
  auto it = key->second.find(Fold(valueName));
  if (it == key->second.end()) return false;
  // A null value pointer makes this a test for existence; on failure the caller's value stays
  // untouched.
  if (value) *value = it->second;
  return true;
}

bool MemoryConfigStore::WriteUserDword(const std::u16string& keyPath, const std::u16string& valueName,
                                       uint32_t value) {
  SetDword(ConfigHive::kCurrentUser, keyPath, valueName, value);
  return true;
}

void MemoryConfigStore::Put(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
                            const ConfigValue& v) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Creates the key and the name when absent, and otherwise replaces the whole value, so no text
  // or number of an earlier type is left behind.
  keys_[{static_cast<int>(hive), Fold(keyPath)}][Fold(valueName)] = v;
}

void MemoryConfigStore::SetString(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
                                  const std::u16string& text) {
  ConfigValue v;
  v.type = ConfigType::kString;
  v.text = text;
  // Two bytes for each UTF-16 unit, with the terminating null counted: "COM1" gives (4 + 1) * 2 =
  // 10, an empty text 2.
  v.sizeBytes = static_cast<uint32_t>((text.size() + 1) * 2);
  Put(hive, keyPath, valueName, v);
}

void MemoryConfigStore::SetDword(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
                                 uint32_t value) {
  ConfigValue v;
  v.type = ConfigType::kDword;
  v.dword = value;
  v.sizeBytes = 4;
  Put(hive, keyPath, valueName, v);
}

void MemoryConfigStore::SetOther(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
                                 uint32_t sizeBytes) {
  ConfigValue v;
  v.type = ConfigType::kOther;
  v.sizeBytes = sizeBytes;
  Put(hive, keyPath, valueName, v);
}

void MemoryConfigStore::Remove(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto key = keys_.find({static_cast<int>(hive), Fold(keyPath)});
  if (key != keys_.end()) key->second.erase(Fold(valueName));
}

void MemoryConfigStore::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  keys_.clear();
}

}  // namespace fptr
