#pragma once
// A claimed and enabled "BA" device on the virtual printer with item and client files in a
// fresh folder, for the item and client synchronisation through DirectIO.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dataservices/data_services.h"
#include "core/configuration.h"
#include "support/so_fixture.h"
#include "support/temp_folder.h"

namespace fptr::testing {

class SyncTest : public EnabledDeviceTest {
 protected:
  void Configure() override {
    ConfigString(u"Country", country);
    itemsPath = folder.File("items.txt");
    clientsPath = folder.File("clients.txt");
    ConfigString(u"SyncItemDB", Wide(itemsPath));
    ConfigString(u"SyncClientDB", Wide(clientsPath));
    ConfigDword(u"SyncItemCount", itemCount);
    ConfigDword(u"SyncClientCount", clientCount);
  }

  // DirectIO with an extended function (command 9, or 25 with event progress).
  struct Result {
    int32_t rc = -1;
    int32_t data = 0;
    std::u16string text;
  };
  // The function number goes in through data and the same variable may come back changed, so a
  // test reads rc, data and text from the returned copy. rc starts at -1 so that a call that
  // leaves it untouched does not look like success.
  Result Call(int32_t function, const std::u16string& text = u"", bool events = false) {
    Result r;
    r.data = function;
    r.text = text;
    so->DirectIO(events ? 25 : 9, &r.data, &r.text, &r.rc);
    return r;
  }

  // Items on the device: number -> name and price (cents); the rest of each record default.
  void DeviceItems(const std::vector<std::pair<uint32_t, std::pair<std::string, sim::Cents>>>& items) {
    model->EditState([&](sim::DeviceState& s) {
      for (const auto& [number, item] : items) {
        sim::ItemRecord& r = s.items[number];
        r.name = item.first;
        r.price = item.second;
        r.taxGroup = '2';
        r.subgroup = 3;
        r.unit = "kg";
        r.stock = 5000;
        r.barcode = "38000" + std::to_string(number);
      }
    });
  }
  void DeviceClients(const std::vector<std::pair<uint32_t, std::string>>& clients) {
    model->EditState([&](sim::DeviceState& s) {
      for (const auto& [number, key] : clients) s.clients[number].texts = {key, "Street " + key, "Town", "ID" + key, ""};
    });
  }
  // Reads the device's counters as the service object does after a claim.
  void RefreshCounters() { ASSERT_TRUE(so->Data().RefreshSyncState()); }

  static std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
  static std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The lines of a file without their line ends (CR LF or LF).
  static std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // True when the file is not empty and every one of its lines ends with CR LF.
  static bool EveryLineEndsWithCrLf(const std::string& path) {
    const std::string text = Slurp(path);
    size_t feeds = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      if (i == 0 || text[i - 1] != '\r') return false;
      ++feeds;
    }
    return feeds > 0 && text.back() == '\n';
  }
  static void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
  }
  static std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
      const size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) return fields;
      start = tab + 1;
    }
  }
  static std::string Join(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + fields[i];
    return line;
  }
  uint32_t StoredSyncItemID() {
    ConfigValue value;
    if (!vp.config.Read(ConfigHive::kCurrentUser, UserSyncKey(u"DEV1"), u"SyncItemID", &value)) return 0xFFFFFFFF;
    return value.dword;
  }

  // Configure copies these three values into the configuration, so a test class that wants others
  // must set them before it runs.
  std::u16string country = u"BA";
  uint32_t itemCount = 20;
  uint32_t clientCount = 10;
  TempFolder folder;
  std::string itemsPath;
  std::string clientsPath;
};

}  // namespace fptr::testing
