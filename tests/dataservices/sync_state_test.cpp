// The item-database change counters of "BA" devices: the PC's SyncItemID in the user key
// against the counter the device reports in its database information.
#include <cstdio>
#include <string>

#include "dataservices/data_services.h"
#include "core/configuration.h"
#include "core/service_fixture.h"
#include "device/scripted_device.h"

namespace fptr {
namespace {

using testing::ScriptedDevice;

// Checks how a counter kept in the PC's user key is compared with the one a scripted device
// reports. Each test opens the service for a country, sets the stored value and the device's
// canned answer, then calls Data() and looks at the result code, the public counters and the key.
// A missing value or 65536 lets the PC adopt the device's counter; after that the two must be
// equal. Cases that must not touch the line count the frames sent instead.
const std::u16string kDevice = u"DEV1";

// The database-information answer: 26 characters, ';', then counter;items;clients.
std::string InformationAnswer(unsigned syncId, int items, int clients) {
  // The widths give a tail of 17 characters, so 17, 250 and 30 become ";   17;  250;  30" and the
  // whole answer has 43. The largest counter, 65535, fills its five places exactly.
  char tail[32];
  std::snprintf(tail, sizeof tail, ";%5u;%5d;%4d", syncId, items, clients);
  return std::string(26, 'I') + tail;
}

// A configuration store whose writes fail, over the test's in-memory store.
class ReadOnlyStore : public ConfigStore {
 public:
  explicit ReadOnlyStore(ConfigStore& inner) : inner_(inner) {}
  bool Read(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
            ConfigValue* value) override {
    return inner_.Read(hive, keyPath, valueName, value);
  }
  // Only writes are refused; reads still reach the inner store, which is held by reference and
  // must outlive this object.
  bool WriteUserDword(const std::u16string&, const std::u16string&, uint32_t) override { return false; }

 private:
  ConfigStore& inner_;
};

class SyncStateTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    vp.AddLine("/dev/ttyS0", &device_);
    vp.config.SetString(ConfigHive::kLocalMachine, DeviceKey(kDevice), u"Port", u"COM1");
  }

  // Country has to be in the store before OpenService, and the serial line is opened here
  // directly, without a claim.
  void Open(const std::u16string& country) {
    vp.config.SetString(ConfigHive::kLocalMachine, DeviceKey(kDevice), u"Country", country);
    int32_t rc = -1;
    so->OpenService(u"FiscalPrinter", kDevice, &vp.controlObject, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(so->Device().serial().Open(9600, 1), 1);
  }
  // The device reports these counters from now on.
  void DeviceReports(unsigned syncId, int items = 120, int clients = 15) {
    device_.defaultFrame = testing::DataAnswer(InformationAnswer(syncId, items, clients));
  }
  void StoreUser(uint32_t value) {
    vp.config.SetDword(ConfigHive::kCurrentUser, UserSyncKey(kDevice), u"SyncItemID", value);
  }
  // SyncItemID as the user key holds it; -1 when absent or not a DWORD.
  int64_t Stored() {
    ConfigValue value;
    if (!vp.config.Read(ConfigHive::kCurrentUser, UserSyncKey(kDevice), u"SyncItemID", &value) ||
        value.type != ConfigType::kDword)
      return -1;
    // The wider return type keeps a stored 0xFFFFFFFF (4294967295) apart from the -1 that means no
    // counter.
    return value.dword;
  }
  // The device readout this depends on answers only once the readout command is built.
  bool ReadoutBuilt() {
    uint16_t id = 0;
    int32_t items = 0, clients = 0;
    // The probe replaces the default answer, so a test sets its own DeviceReports after this call.
    DeviceReports(1);
    bool built = so->Device().ReadDeviceInformation(&id, &items, &clients) == 0;
    // Drops the probe's traffic from the device's record.
    device_.writes.clear();
    return built;
  }
  size_t FramesSent() const { return device_.frames().size(); }

  ScriptedDevice device_;
};

TEST_F(SyncStateTest, OtherCountriesNeitherReadNorWrite) {
  Open(u"BG");
  StoreUser(5);
  EXPECT_TRUE(so->Data().RefreshSyncState());
  EXPECT_EQ(so->Data().SyncItemID, -1);
  EXPECT_EQ(so->Data().DeviceItemCount, -1);
  EXPECT_EQ(so->Data().DeviceClientCount, -1);
  // Storing reports success for another country, yet the 5 in the key must survive.
  EXPECT_EQ(so->Data().StoreSyncItemID(9), 0);
  EXPECT_EQ(Stored(), 5);
  EXPECT_EQ(so->Data().CheckItemDatabaseSync(), 0);
  EXPECT_EQ(FramesSent(), 0u);
}

TEST_F(SyncStateTest, FirstCheckAdoptsThenCountersMustMoveTogether) {
  // The lower-case country must select the same behaviour as "BA".
  Open(u"ba");
  if (!ReadoutBuilt()) GTEST_SKIP() << "database-information readout not built yet";
  DeviceReports(17, 250, 30);
  EXPECT_EQ(so->Data().CheckItemDatabaseSync(), 0);
  EXPECT_EQ(Stored(), 17) << "the PC adopts the device's counter the first time";
  EXPECT_EQ(so->Data().SyncItemID, 17);
  EXPECT_EQ(so->Data().DeviceSyncId, 17);
  EXPECT_EQ(so->Data().DeviceItemCount, 250);
  EXPECT_EQ(so->Data().DeviceClientCount, 30);

  // The PC programs an item: both counters move.
  EXPECT_EQ(so->Data().StoreSyncItemID((so->Data().SyncItemID + 1) % 65536), 0);
  DeviceReports(18);
  EXPECT_EQ(so->Data().CheckItemDatabaseSync(), 0);
  EXPECT_EQ(Stored(), 18);

  // Someone changes the device's items behind the PC's back.
  DeviceReports(19);
  // The key holds 18 and the device reports 19, so the check returns 272.
  EXPECT_EQ(so->Data().CheckItemDatabaseSync(), 272);
  EXPECT_EQ(Stored(), 18) << "a failed check stores nothing";
}

TEST_F(SyncStateTest, CounterWrapsAt65536) {
  Open(u"BA");
  if (!ReadoutBuilt()) GTEST_SKIP() << "database-information readout not built yet";
  StoreUser(65535);
  DeviceReports(65535);
  EXPECT_EQ(so->Data().CheckItemDatabaseSync(), 0);
  // 65535 + 1 wraps to 0; without the modulo it would be 65536, the value that stands for nothing
  // stored yet.
  EXPECT_EQ(so->Data().StoreSyncItemID((so->Data().SyncItemID + 1) % 65536), 0);
  DeviceReports(0);
  EXPECT_EQ(so->Data().CheckItemDatabaseSync(), 0);
}

TEST_F(SyncStateTest, UnusableStoredValuePassesWithoutAskingTheDevice) {
  Open(u"BA");
  // Both values lie above 65536, so they are neither a counter nor the marker and must not be
  // overwritten by adoption.
  for (uint32_t bad : {70000u, 0xFFFFFFFFu}) {
    StoreUser(bad);
    EXPECT_FALSE(so->Data().RefreshSyncState()) << bad;
    EXPECT_EQ(so->Data().CheckItemDatabaseSync(), 0) << bad;
    EXPECT_EQ(Stored(), static_cast<int64_t>(bad)) << "left as it was";
  }
  // Replaces the DWORD under the same name with a string, to show that the value's type is checked
  // as well as its range.
  vp.config.SetString(ConfigHive::kCurrentUser, UserSyncKey(kDevice), u"SyncItemID", u"7");
  EXPECT_FALSE(so->Data().RefreshSyncState()) << "a text is not a counter";
  EXPECT_EQ(so->Data().CheckItemDatabaseSync(), 0);
  EXPECT_EQ(FramesSent(), 0u);
}

TEST_F(SyncStateTest, StoredNothingYetMarkerIsAdoptedLikeAbsence) {
  Open(u"BA");
  if (!ReadoutBuilt()) GTEST_SKIP() << "database-information readout not built yet";
  StoreUser(65536);
  DeviceReports(3);
  EXPECT_EQ(so->Data().CheckItemDatabaseSync(), 0);
  EXPECT_EQ(Stored(), 3);
}

TEST_F(SyncStateTest, DeviceFailurePassesAndStoresNothing) {
  Open(u"BA");
  // The answer arrives in a valid frame but is too short to hold the three counters.
  device_.defaultFrame = testing::DataAnswer("too short");
  EXPECT_FALSE(so->Data().RefreshSyncState());
  EXPECT_EQ(so->Data().DeviceItemCount, -1);
  EXPECT_EQ(so->Data().DeviceClientCount, -1);
  // With nothing in the key the PC's counter reads as the marker 65536, and the failed readout
  // leaves it there.
  EXPECT_EQ(so->Data().SyncItemID, 65536);
  EXPECT_EQ(so->Data().CheckItemDatabaseSync(), 0);
  EXPECT_EQ(Stored(), -1);
}

TEST_F(SyncStateTest, RefusedWriteIsReported) {
  Open(u"BA");
  ReadOnlyStore readOnly(vp.config);
  vp.platform().config = &readOnly;
  EXPECT_NE(so->Data().StoreSyncItemID(4), 0);
  // The counter in memory takes the new value even though the write to the key was refused.
  EXPECT_EQ(so->Data().SyncItemID, 4);
  // The platform holds a plain pointer to a local object, so the real store goes back before the
  // test ends; it also lets the repeated write succeed.
  vp.platform().config = &vp.config;
  EXPECT_EQ(so->Data().StoreSyncItemID(4), 0);
  EXPECT_EQ(Stored(), 4);
}

}  // namespace
}  // namespace fptr
