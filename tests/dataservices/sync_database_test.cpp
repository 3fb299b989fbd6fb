// Item and client synchronisation through DirectIO against the virtual printer: reading the
// databases into the PC files, programming the files back, the single-record rewrite, the
// item list, AddOrUpdateClient, and the change counter kept in step with the device.
#include <gtest/gtest.h>

#include <filesystem>

#include "dataservices/sync_fixture.h"

namespace fptr {
namespace {

using testing::SyncTest;

TEST_F(SyncTest, ItemRoundTripKeepsDeviceFileAndCounterInStep) {
  DeviceItems({{1, {"Milk", 250}}, {2, {"Bread", 120}}, {3, {"Cheese with a long name 1234567", 1999}}});
  RefreshCounters();
  Result r = Call(261);
  ASSERT_EQ(r.rc, OPOS_SUCCESS) << Narrow(r.text);
  std::vector<std::string> lines = FileLines(itemsPath);
  ASSERT_EQ(lines.size(), 3u) << "the device's item count: its highest item number";
  EXPECT_EQ(lines[0], "00001\tMilk\t2.50\t2\t3\tkg\t5.000\t0\t0.000\t0.00\t0.000\t0.00\t380001");
  EXPECT_EQ(Fields(lines[2])[1], "Cheese with a long name 1234567");
  EXPECT_EQ(StoredSyncItemID(), model->State().itemChangeCounter) << "a complete read adopts the device's counter";
  EXPECT_EQ(so->itemIndex.Name(1), "Bread") << "the index follows the new file";

  // New prices in the file, programmed back in update mode.
  for (std::string& line : lines) {
    auto f = Fields(line);
    f[2] = f[0] == "00002" ? "1.35" : f[2];
    line = Join(f);
  }
  WriteLines(itemsPath, lines);
  r = Call(263);
  ASSERT_EQ(r.rc, OPOS_SUCCESS) << Narrow(r.text);
  EXPECT_EQ(model->State().items.at(2).price, 135);
  EXPECT_EQ(model->State().items.at(2).barcode, "380002");
  EXPECT_EQ(StoredSyncItemID(), model->State().itemChangeCounter);

  ASSERT_EQ(Call(261).rc, OPOS_SUCCESS);
  EXPECT_EQ(FileLines(itemsPath), lines) << "device and file agree";
  EXPECT_EQ(so->CheckItemDatabaseSync(), 0);
}

TEST_F(SyncTest, ClientRoundTrip) {
  DeviceClients({{1, "ACME"}, {2, "Globex"}, {4, "Initech"}});
  Result r = Call(265);
  ASSERT_EQ(r.rc, OPOS_SUCCESS) << Narrow(r.text);
  std::vector<std::string> lines = FileLines(clientsPath);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "0001\tACME         \tStreet ACME       \tTown              \tIDACME            \t" +
                          std::string(18, ' '));
  EXPECT_EQ(so->clientIndex.Entry(3), "Initech");
  auto f = Fields(lines[1]);
  f[2] = "New street";
  lines[1] = Join(f);
  WriteLines(clientsPath, lines);
  ASSERT_EQ(Call(267).rc, OPOS_SUCCESS);
  EXPECT_EQ(model->State().clients.at(2).texts[1], "New street");
  ASSERT_EQ(Call(265).rc, OPOS_SUCCESS);
  const auto again = FileLines(clientsPath);
  EXPECT_EQ(Fields(again[1])[2], "New street" + std::string(8, ' '));
  EXPECT_EQ(again[0], lines[0]);
}

}  // namespace
}  // namespace fptr
