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

  // A batch of reads that belong together (OpenService reads some forty values at once).
  // Within a batch a store may answer every read from what it took in at the batch's first
  // read, so that each of its files is read once; a value it writes meanwhile is seen at
  // once. Batches nest; a read outside any batch sees the store as it is now.
  virtual void BeginReadBatch() {}
  virtual void EndReadBatch() {}
};

// Holds a read batch of a store (none for a null store) for the life of the scope.
class ConfigReadBatch {
 public:
  explicit ConfigReadBatch(ConfigStore* store) : store_(store) {
    if (store_) store_->BeginReadBatch();
  }
  ~ConfigReadBatch() {
    if (store_) store_->EndReadBatch();
  }
  ConfigReadBatch(const ConfigReadBatch&) = delete;
  ConfigReadBatch& operator=(const ConfigReadBatch&) = delete;

 private:
  ConfigStore* store_;
};

}  // namespace fptr
