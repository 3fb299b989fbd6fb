// The data services component's own steps: building the PC item and client indexes from the
// files the configuration names, and the item-database change counters of "BA" devices: the
// PC keeps SyncItemID in the user's own key and compares it with the counter the device
// reports, so that a change of the device's item database that did not come through the PC
// item file is noticed before sales.
#include "dataservices/data_services.h"
#include "platform/config_store.h"
#include "platform/utf8.h"

namespace fptr {

namespace {
constexpr size_t kPathBufferBytes = 520;  // paths of up to 259 characters
constexpr int32_t kNothingStored = 65536;
constexpr int32_t kItemDatabaseNotSynchronised = 272;
constexpr int32_t kStoreRefused = 1;
const std::u16string kSyncItemIdName = u"SyncItemID";
}  // namespace

int64_t DataServices::BuildItemIndex(int32_t lineNumber) {
  itemIndex.Clear();
  std::u16string path;
  if (!context_.readString(u"SyncItemDB", kPathBufferBytes, &path)) return -1;
  return itemIndex.Build(Utf8FromWide(path), lineNumber);
}

void DataServices::BuildClientIndex() {
  clientIndex.Clear();
  int32_t count = context_.readDword(u"SyncClientCount", 0);
  if (count <= 0) return;
  std::u16string path;
  context_.readString(u"SyncClientDB", kPathBufferBytes, &path);  // not set: every entry empty
  clientIndex.Build(Utf8FromWide(path), count);
}

bool DataServices::RefreshSyncState() {
  DeviceClientCount = -1;
  SyncItemID = -1;
  DeviceItemCount = -1;
  if (!context_.isBaDevice()) return true;

  ConfigStore* store = context_.configStore();
  if (!store) return false;
  ConfigValue value;
  if (!store->Read(ConfigHive::kCurrentUser, context_.userSyncKey(), kSyncItemIdName, &value)) {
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
  if (context_.readDeviceInformation(&syncId, &itemCount, &clientCount) != 0) return false;
  DeviceSyncId = syncId;
  DeviceItemCount = itemCount;
  DeviceClientCount = clientCount;
  return true;
}

int32_t DataServices::StoreSyncItemID(int32_t value) {
  if (!context_.isBaDevice()) return 0;
  SyncItemID = value;
  ConfigStore* store = context_.configStore();
  bool stored = store && store->WriteUserDword(context_.userSyncKey(), kSyncItemIdName, static_cast<uint32_t>(value));
  syncStoreError = stored || !store ? std::string() : store->LastWriteError();
  return stored ? 0 : kStoreRefused;
}

int32_t DataServices::CheckItemDatabaseSync() {
  bool ok = RefreshSyncState();
  if (ok && DeviceItemCount != -1 && SyncItemID >= 0 && SyncItemID <= 65535 && SyncItemID != DeviceSyncId) {
    return kItemDatabaseNotSynchronised;
  }
  // The first check of a device with nothing stored adopts the device's counter.
  if (SyncItemID == kNothingStored && DeviceItemCount != -1) StoreSyncItemID(DeviceSyncId);
  return 0;
}

}  // namespace fptr
