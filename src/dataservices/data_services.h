#pragma once
// The data services component of the service object.
//
// Owns:
//  - the PC item and client indexes (itemIndex, clientIndex), built from the files the
//    configuration names (SyncItemDB, SyncClientDB, SyncClientCount);
//  - the item-database change counters of "BA" devices: the PC's SyncItemID (kept in the
//    user's own key), the device's DeviceSyncId and its item and client counts, and why the
//    last store of SyncItemID failed (syncStoreError);
//  - the document data set through DirectIO for the next documents (documentData).
//
// May call only what its context gives it: the Country check, the device key's readers, the
// configuration store with the device's user key, and the protocol object's device
// information read. It knows nothing else of the service object; the object holds it and
// hands it out through one accessor (COPOSFiscalPrinter::Data()). It is a target of its own
// (fptr_dataservices): core/fiscal_printer.h is not in its include root.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "dataservices/client_index.h"
#include "dataservices/document_data.h"
#include "dataservices/item_index.h"

namespace fptr {

class ConfigStore;

// The services the component uses, filled in by the object that holds it.
struct DataServicesContext {
  // Country is "BA" (compared without regard to case).
  std::function<bool()> isBaDevice;
  // The device key's values, read through the configuration readers' rules.
  std::function<int32_t(const std::u16string& valueName, int32_t defaultValue)> readDword;
  std::function<bool(const std::u16string& valueName, size_t bufferBytes, std::u16string* text)> readString;
  // The configuration store (may be null) and the user key that keeps SyncItemID.
  std::function<ConfigStore*()> configStore;
  std::function<std::u16string()> userSyncKey;
  // The device's item-database counter and its item and client counts; 0 or a device result.
  std::function<int32_t(uint16_t* syncId, int32_t* itemCount, int32_t* clientCount)> readDeviceInformation;
};

class DataServices {
 public:
  explicit DataServices(DataServicesContext context) : context_(std::move(context)) {}
  DataServices(const DataServices&) = delete;
  DataServices& operator=(const DataServices&) = delete;

  // Values set through DirectIO for the next documents; they live as long as the object.
  DocumentData documentData;
  void ClearDocumentData() { documentData.Clear(); }

  // PC item and client files and their indexes, built by OpenService and after every
  // synchronisation (docs/configuration.md: SyncItemDB, SyncClientDB, SyncClientCount).
  ItemIndex itemIndex;
  ClientIndex clientIndex;
  // Rebuilds itemIndex from the SyncItemDB file; the byte offset of line lineNumber
  // (1-based) or -1 (no such line, no file). -1 as lineNumber only rebuilds.
  int64_t BuildItemIndex(int32_t lineNumber);
  // Rebuilds clientIndex from the SyncClientDB file with SyncClientCount entries.
  void BuildClientIndex();

  // Item-database change counters ("BA" devices): the PC's SyncItemID in the user key and
  // the device's own, with the device's item and client counts (-1 = not read).
  int32_t SyncItemID = -1;  // -1 not read; 0..65535; 65536 = nothing stored yet
  uint16_t DeviceSyncId = 0;
  int32_t DeviceItemCount = 0;
  int32_t DeviceClientCount = 0;
  // Reads SyncItemID from the user key and the counters from the device; true when not
  // "BA" or when both reads succeed.
  bool RefreshSyncState();
  // Stores SyncItemID = value in the user key ("BA" only); 0, or nonzero when the store
  // refused the write.
  int32_t StoreSyncItemID(int32_t value);
  // 0, or 272 when the device's item database changed behind the PC file's back. The first
  // check of a device with nothing stored adopts the device's counter.
  int32_t CheckItemDatabaseSync();
  // Why the last StoreSyncItemID failed, in the configuration store's words (may be empty).
  std::string syncStoreError;

 private:
  DataServicesContext context_;
};

}  // namespace fptr
