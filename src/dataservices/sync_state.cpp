// The item-database change counters of "BA" devices: the PC keeps SyncItemID in the user's
// own key and compares it with the counter the device reports, so that a change of the
// device's item database that did not come through the PC item file is noticed before sales.
#include "core/configuration.h"
#include "core/fiscal_printer.h"

namespace fptr {

namespace {
constexpr int32_t kNothingStored = 65536;
constexpr int32_t kItemDatabaseNotSynchronised = 272;
constexpr int32_t kStoreRefused = 1;
const std::u16string kSyncItemIdName = u"SyncItemID";
}  // namespace

bool COPOSFiscalPrinter::RefreshSyncState() {
  DeviceClientCount = -1;
  SyncItemID = -1;
  DeviceItemCount = -1;
  if (!IsCountry(u"BA")) return true;

  ConfigStore* store = platform_.config;
  if (!store) return false;
  ConfigValue value;
  if (!store->Read(ConfigHive::kCurrentUser, UserSyncKey(deviceNameText_), kSyncItemIdName, &value)) {
    SyncItemID = kNothingStored;
  } else if (value.type == ConfigType::kDword) {
    SyncItemID = static_cast<int32_t>(value.dword);
  } else {
    return false;  // a value of another type is not a counter
  }
  if (SyncItemID < 0 || SyncItemID > kNothingStored) return false;

  uint16_t syncId = 0;
  int32_t itemCount = -1;
  int32_t clientCount = -1;
  if (fp.ReadDeviceInformation(&syncId, &itemCount, &clientCount) != 0) return false;
  DeviceSyncId = syncId;
  DeviceItemCount = itemCount;
  DeviceClientCount = clientCount;
  return true;
}

int32_t COPOSFiscalPrinter::StoreSyncItemID(int32_t value) {
  if (!IsCountry(u"BA")) return 0;
  SyncItemID = value;
  ConfigStore* store = platform_.config;
  bool stored = store && store->WriteUserDword(UserSyncKey(deviceNameText_), kSyncItemIdName,
                                               static_cast<uint32_t>(value));
  syncStoreError = stored || !store ? std::string() : store->LastWriteError();
  return stored ? 0 : kStoreRefused;
}

int32_t COPOSFiscalPrinter::CheckItemDatabaseSync() {
  bool ok = RefreshSyncState();
  if (ok && DeviceItemCount != -1 && SyncItemID >= 0 && SyncItemID <= 65535 && SyncItemID != DeviceSyncId) {
    return kItemDatabaseNotSynchronised;
  }
  // The first check of a device with nothing stored adopts the device's counter.
  if (SyncItemID == kNothingStored && DeviceItemCount != -1) StoreSyncItemID(DeviceSyncId);
  return 0;
}

}  // namespace fptr
