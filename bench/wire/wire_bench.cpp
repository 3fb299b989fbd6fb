// bench_wire: how close the driver stays to the line's own limit. The virtual fiscal printer
// runs as its own process (fptr-sim) on a pseudo-terminal, paced at the baud rate with a
// fixed processing time per command; the service object runs here against it through a
// relay that counts every byte on the line. For each operation the table gives the wall time,
// the limit (every byte in both directions x 10 bits / baud, plus the processing time of each
// request frame), their ratio, and the driver's CPU time (this process, less the relay).
// It also times the PC item index of a 30000-line item file. It prints one table and writes
// the same figures as JSON (--json FILE). It reports; it asserts nothing.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/fiscal_printer.h"
#include "core/pidx.h"
#include "dataservices/data_services.h"
#include "host_config.h"
#include "line_bench.h"
#include "../table_text.h"
#include "transfer_rows.h"

namespace fptr::bench {
namespace {

// The plain operations; with turnDelayUs the relay holds every reply of the device that long,
// as a USB-serial adapter does for its latency timer.
std::vector<Row> RunLine(const Settings& s, uint32_t baud, uint64_t turnDelayUs, std::string* error) {
  const std::string folder = MakeFolder("fptr-wire");
  if (folder.empty()) {
    *error = "mkdtemp failed";
    return {};
  }
  LineSetup setup;
  setup.turnDelayUs = turnDelayUs;
  // Names the delayed runs by whole milliseconds, so 16000 us gives "delay16ms". A run without
  // delay keeps the setup's default name.
  if (turnDelayUs != 0) setup.name = "delay" + std::to_string(turnDelayUs / 1000) + "ms";
  // The claim is a measured row here, so the line is handed to the body unclaimed. The later rows
  // need that first one to have run, since they use the device it enables.
  std::vector<Row> rows = RunOnLine(s, baud, folder, setup, [&](COPOSFiscalPrinter& so, LineBench& bench) {
    int32_t rc = 0;
    bench.Measure("claim and enable", [&] {
      int failures = 0;
      so.ClaimDevice(3000, &rc);
      Ok(rc, &failures);
      // Setting a property hands back no result code of its own, so the outcome is read from
      // ResultCode straight afterwards, before another call can replace it.
      so.SetPropertyNumber(PIDX_DeviceEnabled, 1);
      Ok(so.PropertyNumber(PIDX_ResultCode), &failures);
      return failures;
    });
    bench.Measure("20-item sales receipt", [&] {
      int failures = 0;
      so.BeginFiscalReceipt(1, &rc);
      Ok(rc, &failures);
      // Each item costs 12000, so the 20 items come to the 240000 that PrintRecTotal is given
      // below. Change the count or the price and both of its amounts must follow.
      for (int i = 0; i < 20; ++i) {
        std::u16string name = u"Item ";
        for (char c : std::to_string(i + 1)) name += static_cast<char16_t>(c);
        so.PrintRecItem(name, 12000, 1000, 1, 0, u"", &rc);
        Ok(rc, &failures);
      }
      so.PrintRecTotal(240000, 240000, u"0", &rc);
      Ok(rc, &failures);
      so.EndFiscalReceipt(0, &rc);
      Ok(rc, &failures);
      return failures;
    });
    bench.Measure("X report", [&] {
      int failures = 0;
      so.PrintXReport(&rc);
      Ok(rc, &failures);
      return failures;
    });
    bench.Measure("5 GetData calls", [&] {
      int failures = 0;
      for (int32_t item : {2, 3, 7, 9, 10}) {
        int32_t opt = 0;
        std::u16string data;
        so.GetData(item, &opt, &data, &rc);
        // A failed item is named on stderr because the row holds only a count; the loop then goes
        // on to the next item.
        if (Ok(rc, &failures) != 0) std::cerr << "GetData " << item << ": " << rc << "\n";
      }
      return failures;
    });
  }, error);
  // The rows are already in memory and RunOnLine has returned, so the folder can go. An empty
  // result is what tells Main that the line failed.
  std::filesystem::remove_all(folder);
  return rows;
}

struct IndexFigures {
  double buildMs = 0, memoryMb = 0, barCodeHitNs = 0, barCodeMissNs = 0, itemNumberNs = 0;
};

// Averages over 200000 calls, so one short lookup need not be resolved by the clock. NowMs counts
// milliseconds, hence the factor 1e6: 20 ms for the whole loop is 100 ns per call. The cost of
// going through std::function is part of the figure.
double TimePerCallNs(const std::function<void()>& call) {
  constexpr int kCalls = 200000;
  const double t0 = NowMs();
  for (int i = 0; i < kCalls; ++i) call();
  return (NowMs() - t0) * 1e6 / kCalls;
}

IndexFigures RunItemIndex(std::string* error) {
  IndexFigures f;
  const std::string folder = MakeFolder("fptr-wire-items");
  if (folder.empty()) {
    *error = "mkdtemp failed";
    return f;
  }
  const std::string file = folder + "/items.txt";
  {
    // The stream lives in a block of its own, so the file is flushed and closed before an index
    // reads it.
    std::ofstream out(file);
    // Item numbers start at 1 but names and bar codes at 0: the first line is item 1, "Item 0",
    // bar code 100000000000.
    for (int i = 0; i < ItemIndex::kCapacity; ++i)
      out << i + 1 << "\tItem " << i << "\t1.00\t1\t" << 100000000000LL + i << "\n";
  }
  // A service object as an item line meets it (with its code page in force).
  tool::HostPlatform platform;
  Platform base = platform.platform();
  COPOSFiscalPrinter* so = COPOSFiscalPrinter::Create(base);
  // The lookups timed below all start with this prefix; the two must be changed together.
  so->Config().ItemCodePrefix = u"##";
  // Build time and memory of the index on its own: its fixed tables and what the lines add.
  {
    // The heap is read before the index is allocated, so the difference taken after Build covers
    // the object itself as well as what the lines add.
    const size_t heap0 = mallinfo2().uordblks;
    auto index = std::make_unique<ItemIndex>();
    // The clock starts after the allocation: the build time leaves out constructing the index,
    // while the memory figure includes it.
    const double t0 = NowMs();
    index->Build(file, -1);
    f.buildMs = NowMs() - t0;
    f.memoryMb = static_cast<double>(mallinfo2().uordblks - heap0) / (1024.0 * 1024.0);
  }
  // The index measured above is gone with its block. The service object needs one of its own,
  // filled before the first lookup is timed.
  so->Data().itemIndex.Build(file, -1);
  // Storing each result in a volatile keeps the compiler from dropping lookups whose value is not
  // used.
  volatile int32_t sinkValue = 0;
  // The first 12 digits after the prefix, 100000029999, are the bar code written for i = 29999,
  // near the end of the range; a 13th digit follows them.
  f.barCodeHitNs = TimePerCallNs([&] { sinkValue = so->ItemCodeLookup(u"##1000000299995"); });
  f.barCodeMissNs = TimePerCallNs([&] { sinkValue = so->ItemCodeLookup(u"##9999999999999"); });
  // A short number instead of a bar code: 15 is the item number on the line written for i = 14.
  f.itemNumberNs = TimePerCallNs([&] { sinkValue = so->ItemCodeLookup(u"##15"); });
  (void)sinkValue;
  // Released while the platform object it was created from still exists.
  so->Release();
  std::filesystem::remove_all(folder);
  return f;
}

int Main(int argc, char** argv) {
  Settings s;
  // The default simulator is the fptr-sim beside this executable, whatever the working directory;
  // --sim replaces it.
  s.sim = (std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe")).parent_path() / "fptr-sim").string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the option and moves i past it, so the loop does not read the value
    // as an option. A missing value ends the program with status 2.
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "bench_wire: " << name << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--sim") s.sim = value("--sim");
    else if (a == "--json") s.json = value("--json");
    else if (a == "--trace") s.trace = value("--trace");
    else if (a == "--turn-delays") {
      // The list given replaces the default delays instead of adding to them.
      s.turnDelaysMs.clear();
      std::stringstream list(value("--turn-delays"));
      for (std::string d; std::getline(list, d, ',');) {
        // A zero is dropped because the run without delay is made anyway: "0,1,16" leaves 1 and
        // 16.
        if (const auto ms = static_cast<uint32_t>(std::stoul(d))) s.turnDelaysMs.push_back(ms);
      }
    } else if (a == "--processing-ms") s.processingMs = static_cast<uint32_t>(std::stoul(value("--processing-ms")));
    else if (a == "--baud") {
      s.bauds.clear();
      std::stringstream list(value("--baud"));
      for (std::string b; std::getline(list, b, ',');) s.bauds.push_back(static_cast<uint32_t>(std::stoul(b)));
    } else if (a == "--no-transfers") {
      s.transferRows = false;
    } else if (a == "--transfers-only") {
      s.lineRows = false;
    } else {
      std::cerr << "usage: bench_wire [--sim FPTR_SIM] [--json FILE] [--processing-ms MS] [--baud 9600,115200]"
                   " [--trace FILE]\n"
                   "                  [--turn-delays 1,16] [--no-transfers | --transfers-only]\n";
      // An unknown option and --help print the same text; only the status tells them apart.
      return a == "--help" ? 0 : 2;
    }
  }
  if (!s.lineRows && !s.transferRows) {
    std::cerr << "bench_wire: --no-transfers and --transfers-only leave nothing to run\n";
    return 2;
  }

  std::vector<Row> rows;
  // Zero comes first, so the undelayed lines precede the delayed ones: "1,16" runs 0, 1 and 16 ms,
  // each at every baud rate.
  std::vector<uint32_t> delaysMs = {0};
  delaysMs.insert(delaysMs.end(), s.turnDelaysMs.begin(), s.turnDelaysMs.end());
  for (uint32_t delayMs : s.lineRows ? delaysMs : std::vector<uint32_t>{}) {
    for (uint32_t baud : s.bauds) {
      std::string error;
      std::vector<Row> line = RunLine(s, baud, uint64_t{delayMs} * 1000, &error);
      // No rows means the line could not be run. The program stops here, before the table and the
      // JSON file are written.
      if (line.empty()) {
        std::cerr << "bench_wire: " << baud << " baud, " << delayMs << " ms per turnaround: " << error << "\n";
        return 1;
      }
      rows.insert(rows.end(), line.begin(), line.end());
    }
  }
  std::string error;
  if (s.transferRows) {
    const std::vector<Row> transfers = RunTransferRows(s, &error);
    if (transfers.empty()) {
      std::cerr << "bench_wire: transfers: " << error << "\n";
      return 1;
    }
    rows.insert(rows.end(), transfers.begin(), transfers.end());
  }
  // With --transfers-only the figures stay zero, and the same condition below keeps them out of
  // the table and the JSON.
  const IndexFigures index = s.lineRows ? RunItemIndex(&error) : IndexFigures{};

  std::cout << "Line: fptr-sim paced at the baud rate, " << s.processingMs << " ms processing per request frame\n";
  std::cout << "Turnaround latency of the line itself (median of 200 enquiries without the driver, less their line time):";
  for (uint32_t baud : s.bauds) {
    // Takes the latency from the first row at this rate. When the plain operations ran, that row
    // belongs to the line without added delay.
    for (const Row& r : rows) {
      if (r.baud != baud) continue;
      std::cout << " " << Fixed(r.turnLatencyUs, 0) << " us at " << baud;
      break;
    }
  }
  std::cout << "\ndelay: what the relay adds to each turnaround, as a USB-serial adapter's latency timer does\n"
               "+turns: the limit plus the turnarounds x (that latency + the delay)\n\n";
  // The widths here must match those of the row output below, column by column.
  std::cout << Pad("operation", 24, false) << Pad("baud", 7) << Pad("delay", 6) << Pad("to dev", 7) << Pad("from dev", 9) << Pad("frames", 7)
            << Pad("turns", 6) << Pad("wall ms", 10) << Pad("limit ms", 10) << Pad("ratio", 6) << Pad("+turns", 10)
            << Pad("ratio", 6) << Pad("CPU ms", 8) << Pad("CPU/wall", 9) << Pad("wakes", 8) << Pad("failed", 7) << "\n";
  nlohmann::json out;
  out["processingMs"] = s.processingMs;
  for (const Row& r : rows) {
    const double ratio = r.limitMs > 0 ? r.wallMs / r.limitMs : 0;
    // Latency and delay are in microseconds, the limit in milliseconds. With a limit of 1000 ms,
    // 50 turns, 200 us latency and 16000 us delay, the sum is 1000 + 50 x 16200 / 1000 = 1810 ms.
    const double withTurnsMs =
        r.limitMs + static_cast<double>(r.bytes.turns) * (r.turnLatencyUs + r.turnDelayUs) / 1000.0;
    const double ratioWithTurns = withTurnsMs > 0 ? r.wallMs / withTurnsMs : 0;
    // A fraction: the JSON keeps it so, while the table shows it as a percentage.
    const double cpuShare = r.wallMs > 0 ? r.cpuMs / r.wallMs : 0;
    std::cout << Pad(r.operation, 24, false) << Pad(std::to_string(r.baud), 7)
              << Pad(Fixed(r.turnDelayUs / 1000.0, 0), 6) << Pad(std::to_string(r.bytes.toDevice), 7)
              << Pad(std::to_string(r.bytes.fromDevice), 9) << Pad(std::to_string(r.bytes.frames), 7)
              << Pad(std::to_string(r.bytes.turns), 6) << Pad(Fixed(r.wallMs, 1), 10) << Pad(Fixed(r.limitMs, 1), 10)
              << Pad(Fixed(ratio, 3), 6) << Pad(Fixed(withTurnsMs, 1), 10) << Pad(Fixed(ratioWithTurns, 3), 6)
              << Pad(Fixed(r.cpuMs, 1), 8) << Pad(Fixed(cpuShare * 100, 2) + "%", 9) << Pad(std::to_string(r.wakes), 8)
              << Pad(std::to_string(r.failures), 7) << "\n";
    // The first push_back turns the empty value into an array. The figures go in unrounded, unlike
    // those in the table.
    out["line"].push_back({{"operation", r.operation}, {"baud", r.baud}, {"bytesToDevice", r.bytes.toDevice},
                           {"bytesFromDevice", r.bytes.fromDevice}, {"frames", r.bytes.frames}, {"turns", r.bytes.turns},
                           {"wallMs", r.wallMs}, {"limitMs", r.limitMs}, {"ratio", ratio},
                           {"turnLatencyUs", r.turnLatencyUs}, {"turnDelayUs", r.turnDelayUs},
                           {"limitWithTurnsMs", withTurnsMs},
                           {"ratioWithTurns", ratioWithTurns}, {"cpuMs", r.cpuMs}, {"cpuPerWall", cpuShare},
                           {"wakes", r.wakes}, {"failedCalls", r.failures}});
  }
  if (s.transferRows) {
    std::cout << "\nDownloads at " << kDownloadBaud << " baud only (1 MB at 9600 takes about 18 minutes)\n";
    out["downloadBaud"] = kDownloadBaud;
  }
  if (s.lineRows) {
    std::cout << "\nItem file of " << ItemIndex::kCapacity << " lines: index built in " << Fixed(index.buildMs, 1)
              << " ms, " << Fixed(index.memoryMb, 1) << " MB; bar code hit " << Fixed(index.barCodeHitNs, 0)
              << " ns, miss " << Fixed(index.barCodeMissNs, 0) << " ns; item number " << Fixed(index.itemNumberNs, 0)
              << " ns\n";
    out["itemIndex"] = {{"items", ItemIndex::kCapacity}, {"buildMs", index.buildMs}, {"memoryMb", index.memoryMb},
                        {"barCodeHitNs", index.barCodeHitNs}, {"barCodeMissNs", index.barCodeMissNs},
                        {"itemNumberNs", index.itemNumberNs}};
  }
  // The temporary stream closes at the end of this statement, so the file is finished before its
  // name is printed.
  std::ofstream(s.json) << out.dump(2) << "\n";
  std::cout << "JSON: " << s.json << "\n";
  // Failed calls do not change the status; they show in the "failed" column and in failedCalls.
  return 0;
}

}  // namespace
}  // namespace fptr::bench

int main(int argc, char** argv) { return fptr::bench::Main(argc, argv); }
