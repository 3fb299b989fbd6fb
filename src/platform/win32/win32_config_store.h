#pragma once
// The ConfigStore seam on Windows: the registry. The machine hive is read in its 32-bit view
// (RegOpenKeyExW with KEY_WOW64_32KEY, RegQueryValueExW), which is where the 32-bit service
// object's configuration lives on 64-bit Windows too (SOFTWARE\WOW6432Node\...). The user
// hive is read with SHGetValueW and written with SHSetValueW.
#include "platform/config_store.h"

namespace fptr {

class Win32ConfigStore : public ConfigStore {
 public:
  bool Read(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
            ConfigValue* value) override;
  bool WriteUserDword(const std::u16string& keyPath, const std::u16string& valueName, uint32_t value) override;
};

}  // namespace fptr
