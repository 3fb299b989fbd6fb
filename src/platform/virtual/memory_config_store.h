#pragma once
// MemoryConfigStore: the configuration store held in memory, for tests. Key paths are given
// without the hive (SOFTWARE\OLEforRetail\ServiceOPOS\FiscalPrinter\DEV1); key and value
// names compare without regard to case.
#include <map>
#include <mutex>
#include <string>

#include "platform/config_store.h"

namespace fptr {

class MemoryConfigStore : public ConfigStore {
 public:
  bool Read(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
            ConfigValue* value) override;
  bool WriteUserDword(const std::u16string& keyPath, const std::u16string& valueName, uint32_t value) override;

  void SetString(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
                 const std::u16string& text);
  void SetDword(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName, uint32_t value);
  // A value of another type (binary, multi-string, ...) with its size in bytes.
  void SetOther(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
                uint32_t sizeBytes);
  void Remove(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName);
  void Clear();

 private:
  void Put(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName, const ConfigValue& v);
  static std::u16string Fold(const std::u16string& text);
  std::mutex mutex_;
  // (hive, folded key path) -> folded value name -> value
  std::map<std::pair<int, std::u16string>, std::map<std::u16string, ConfigValue>> keys_;
};

}  // namespace fptr
