#include "transfer_rows.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "core/fiscal_printer.h"
#include "core/pidx.h"
#include "simulator/device_model.h"

namespace fptr::bench {
namespace {

constexpr uint32_t kFiscalBlocks = 7600;    // a little over 1 MB of fiscal memory text
constexpr uint32_t kJournalLines = 26000;   // 40 characters each: about 1.1 MB of journal
constexpr uint32_t kImageBytes = 1 << 20;   // the program memory image
constexpr uint32_t kSyncItems = 1000;
constexpr int32_t kExtendedFunction = 9;    // DirectIO command of the long-running functions

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Money(sim::Cents cents) { return sim::Money(cents); }

// Runs body on a line of its own with the service object claimed and enabled.
std::vector<Row> RunTransferLine(const Settings& s, uint32_t baud, const std::string& folder, const LineSetup& line,
                                 const LineBody& body, std::string* error) {
  return RunOnLine(s, baud, folder, line, [&](COPOSFiscalPrinter& so, LineBench& bench) {
    int32_t rc = 0;
    so.ClaimDevice(3000, &rc);
    if (rc == 0) {
      so.SetPropertyNumber(PIDX_DeviceEnabled, 1);
      rc = so.PropertyNumber(PIDX_ResultCode);
    }
    if (rc == 0) {
      body(so, bench);
    } else {
      *error = "the device could not be opened, claimed and enabled (" + std::to_string(rc) + ")";
    }
  }, error);
}

// One extended DirectIO function; a failure is its result, or its pData when that tells of
// an incomplete transfer.
int CallFunction(COPOSFiscalPrinter& so, int32_t function, const std::string& text) {
  int32_t data = function;
  std::u16string pString = Wide(text);
  int32_t rc = 0;
  so.DirectIO(kExtendedFunction, &data, &pString, &rc);
  if (rc != 0)
    std::cerr << "bench_wire: DirectIO " << function << ": " << rc << " " << std::string(pString.begin(), pString.end())
              << "\n";
  return rc != 0 ? 1 : 0;
}

// ---- downloads

void FillDownloadState(sim::DeviceState& s) {
  s.fiscalMemory.clear();
  for (uint32_t n = 1; n <= kFiscalBlocks; ++n) {
    sim::FiscalBlock b;
    b.number = n;
    b.date = sim::FromSeconds(sim::ToSeconds(sim::DateTime{2005, 1, 1, 21, 30, 0}) + int64_t{86400} * n);  // daily
    b.receipts = 40 + n % 97;
    b.lastReceipt = n * 120;
    for (int g = 0; g < sim::kTaxGroups; ++g) {
      b.sales[static_cast<size_t>(g)] = 1000000 + n * 13 + static_cast<uint32_t>(g) * 1111;
      b.refunds[static_cast<size_t>(g)] = n % 500 + static_cast<uint32_t>(g);
    }
    s.fiscalMemory.push_back(b);
  }
  s.journal.clear();
  for (uint32_t n = 1; n <= kJournalLines; ++n) {
    std::string text = "Item " + std::to_string(n) + " 1.000 x 12.50";
    text.resize(32, ' ');
    text += Money(1250 + n % 1000);
    text.resize(40, ' ');
    const sim::DateTime day{2026, 1, 1 + static_cast<int>(n / 1000 % 28), 9, 0, 0};
    s.journal.push_back(sim::JournalLine{n / 25 + 1, day, text});
  }
}

// The file each stream download writes: every line of the stream and CR LF.
std::string FiscalMemoryFile(const sim::DeviceState& s) {
  std::string text = "FISCAL MEMORY;FM00000001;VF00000001;" + std::to_string(s.fiscalMemory.size()) + "\r\n";
  for (const sim::FiscalBlock& b : s.fiscalMemory) {
    text += std::to_string(b.number) + ";" + sim::FormatDate(b.date) + ";" + std::to_string(b.receipts) + ";" +
            std::to_string(b.lastReceipt);
    for (sim::Cents c : b.sales) text += ";" + Money(c);
    for (sim::Cents c : b.refunds) text += ";" + Money(c);
    text += "\r\n";
  }
  return text;
}

std::string JournalFile(const sim::DeviceState& s) {
  std::string text;
  for (const sim::JournalLine& line : s.journal) text += line.text + "\r\n";
  return text;
}

// A download counts as failed when the call fails or its file is not the one expected.
int CheckFile(const std::string& what, const std::string& path, const std::function<bool(const std::string&)>& good) {
  const std::string file = Slurp(path);
  if (good(file)) return 0;
  std::cerr << "bench_wire: " << what << ": the file is not complete (" << file.size() << " bytes)\n";
  return 1;
}

std::vector<Row> RunDownloads(const Settings& s, std::string* error) {
  const std::string folder = MakeFolder("fptr-wire-downloads");
  if (folder.empty()) {
    *error = "mkdtemp failed";
    return {};
  }
  // The device's state, made here and handed to fptr-sim as its state file.
  sim::DeviceModel model;
  model.EditState(FillDownloadState);
  const sim::DeviceState state = model.State();
  const std::string statePath = folder + "/state.json";
  std::vector<Row> rows;
  if (model.SaveState(statePath, error)) {
    LineSetup line;
    line.name = "downloads";
    line.simArgs = {"--state", statePath, "--fiscal-memory-blocks", std::to_string(kFiscalBlocks + 1000),
                    "--program-image-bytes", std::to_string(kImageBytes)};
    const std::string fiscalPath = folder + "/fiscal-memory.txt";
    const std::string journalPath = folder + "/journal.txt";
    const std::string imagePath = folder + "/program.bin";
    rows = RunTransferLine(s, kDownloadBaud, folder, line, [&](COPOSFiscalPrinter& so, LineBench& bench) {
      // Each file is checked after its row's time is taken.
      bench.Measure("fiscal memory 1 MB", [&] { return CallFunction(so, 12, fiscalPath); });
      bench.rows.back().failures += CheckFile("fiscal memory", fiscalPath, [&](const std::string& file) {
        return file == FiscalMemoryFile(state);
      });
      bench.Measure("journal 1 MB", [&] { return CallFunction(so, 270, "J>" + journalPath); });
      bench.rows.back().failures += CheckFile("journal", journalPath, [&](const std::string& file) {
        return file == JournalFile(state);
      });
      // Each block's CRC is checked as it arrives; the whole image has the announced size.
      bench.Measure("memory image 1 MB", [&] { return CallFunction(so, 268, "P>" + imagePath); });
      bench.rows.back().failures += CheckFile("memory image", imagePath, [](const std::string& file) {
        return file.size() == kImageBytes && file.rfind("VFP1-FW", 0) == 0;
      });
    }, error);
  }
  std::filesystem::remove_all(folder);
  return rows;
}

// ---- synchronisation

// An item as a shop has it: a name of up to 20 characters (the read answer's first name
// field) and a 12-digit bar code (the read answer's bar-code field).
sim::ItemRecord SyncItem(uint32_t n, sim::Cents price) {
  sim::ItemRecord item;
  item.name = "Bench item " + std::to_string(n);
  item.price = price;
  item.taxGroup = static_cast<char>('1' + n % 4);
  item.subgroup = static_cast<int>(n % 10);
  item.unit = n % 2 ? "kg" : "pc";
  item.stock = 5000 + n;
  item.barcode = std::to_string(380000000000ull + n);
  return item;
}

sim::Cents FirstPrice(uint32_t n) { return 100 + n; }
sim::Cents NewPrice(uint32_t n) { return 2000 + n; }

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

// The item file a complete read writes: line n is item n, with its name, price, unit and bar
// code.
int CheckItemFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  uint32_t n = 0;
  while (std::getline(in, line)) {
    ++n;
    const std::vector<std::string> f = SplitTabs(line);
    const sim::ItemRecord want = SyncItem(n, FirstPrice(n));
    if (f.size() != 13 || std::stoul(f[0]) != n || f[1] != want.name || f[2] != Money(want.price) ||
        f[5] != want.unit || f[12] != want.barcode) {
      std::cerr << "bench_wire: item file line " << n << " is not item " << n << ": " << line << "\n";
      return 1;
    }
  }
  if (n == kSyncItems) return 0;
  std::cerr << "bench_wire: the item file has " << n << " lines, not " << kSyncItems << "\n";
  return 1;
}

// Gives every line of the item file its new price, as a PC program would before programming.
void Reprice(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text, line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 3) continue;
    f[2] = Money(NewPrice(static_cast<uint32_t>(std::stoul(f[0]))));
    for (size_t i = 0; i < f.size(); ++i) text += (i ? "\t" : "") + f[i];
    text += "\n";
  }
  in.close();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The device's items as fptr-sim saved them when it stopped: every item with its new price.
int CheckDeviceItems(const std::string& statePath) {
  sim::DeviceModel saved;
  std::string error;
  if (!saved.LoadState(statePath, &error)) {
    std::cerr << "bench_wire: " << error << "\n";
    return 1;
  }
  const sim::DeviceState state = saved.State();
  for (uint32_t n = 1; n <= kSyncItems; ++n) {
    const auto found = state.items.find(n);
    const sim::ItemRecord want = SyncItem(n, NewPrice(n));
    if (found == state.items.end() || found->second.name != want.name || found->second.price != want.price ||
        found->second.unit != want.unit || found->second.barcode != want.barcode) {
      std::cerr << "bench_wire: device item " << n << " is not as programmed\n";
      return 1;
    }
  }
  return 0;
}

std::vector<Row> RunSync(const Settings& s, uint32_t baud, std::string* error) {
  const std::string folder = MakeFolder("fptr-wire-sync");
  if (folder.empty()) {
    *error = "mkdtemp failed";
    return {};
  }
  sim::DeviceModel model;
  model.EditState([](sim::DeviceState& state) {
    for (uint32_t n = 1; n <= kSyncItems; ++n) state.items[n] = SyncItem(n, FirstPrice(n));
  });
  const std::string statePath = folder + "/state.json";
  const std::string itemsPath = folder + "/items.txt";
  std::vector<Row> rows;
  if (model.SaveState(statePath, error)) {
    LineSetup line;
    line.name = "sync";
    line.simArgs = {"--state", statePath};
    line.values = {RegText("Country", "BA"), RegText("SyncItemDB", itemsPath), RegDword("SyncItemCount", kSyncItems)};
    rows = RunTransferLine(s, baud, folder, line, [&](COPOSFiscalPrinter& so, LineBench& bench) {
      bench.Measure("sync 1000 items dev>PC", [&] { return CallFunction(so, 261, ""); });
      bench.rows.back().failures += CheckItemFile(itemsPath);
      Reprice(itemsPath);
      bench.Measure("sync 1000 items PC>dev", [&] { return CallFunction(so, 262, ""); });
    }, error);
    // The programmed items are checked in the state fptr-sim saved when it stopped.
    if (rows.size() == 2) rows[1].failures += CheckDeviceItems(statePath);
  }
  std::filesystem::remove_all(folder);
  return rows;
}

}  // namespace

std::vector<Row> RunTransferRows(const Settings& s, std::string* error) {
  std::vector<Row> rows = RunDownloads(s, error);
  if (rows.empty()) return rows;
  for (uint32_t baud : s.bauds) {
    const std::vector<Row> sync = RunSync(s, baud, error);
    if (sync.empty()) return {};
    rows.insert(rows.end(), sync.begin(), sync.end());
  }
  return rows;
}

}  // namespace fptr::bench
