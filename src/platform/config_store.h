#pragma once
// ConfigStore seam: the registry of the service object's configuration.
// Key paths are given without the hive, e.g. SOFTWARE\OLEforRetail\ServiceOPOS\FiscalPrinter\DEV1.
// Key and value names compare without regard to case.
#include <cstdint>
#include <string>

namespace fptr {

enum class ConfigHive { kLocalMachine, kCurrentUser };

enum class ConfigType { kString, kDword, kOther };

struct ConfigValue {
  ConfigType type = ConfigType::kOther;
  uint32_t dword = 0;        // for kDword
  std::u16string text;       // for kString
  uint32_t sizeBytes = 0;    // stored size in bytes, as the registry reports it (strings: (length + 1) * 2)
};

class ConfigStore {
 public:
  virtual ~ConfigStore() = default;
  // Reads a value; false when the key or the value does not exist.
  virtual bool Read(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
                    ConfigValue* value) = 0;
  // Writes a DWORD value into the user hive (creating the key); false on failure.
  virtual bool WriteUserDword(const std::u16string& keyPath, const std::u16string& valueName, uint32_t value) = 0;
  // Why the last WriteUserDword failed, in words for the user; empty when the store does not say.
  virtual std::string LastWriteError() const { return {}; }
};

}  // namespace fptr
