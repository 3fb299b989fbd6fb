// bench_config: the configuration store on generated machine files of 1 KB, 1 MB and 50 MB,
// with short values (some 30 bytes a line, 1.7 million lines in 50 MB) and long ones (some 1000), and on a file holding one
// hex value of 100 000 bytes. For each it gives the time and memory of OpenService (which
// parses the file), what the parsed values take, and the time of the three reads a sales
// receipt makes (DetailedReceipt and PrintVAT at its start, ChangeType at its total) once the
// service object is open. It prints one table and writes the same figures as JSON; it asserts
// nothing.
//
// Memory is the peak resident size during OpenService less the size before it (the peak is
// reset through /proc/self/clear_refs), so it counts every allocation the call touched. Run
// `bench_config --open-only FILE` under heaptrack for the heap's own peak.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/configuration.h"
#include "core/fiscal_printer.h"
#include "host_config.h"
#include "platform/posix/reg_file_store.h"
#include "platform/virtual/recording_control_object.h"
#include "../table_text.h"

namespace fptr::bench {
namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A line of /proc/self/status in kilobytes (VmRSS, VmHWM).
double StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::strtod(line.c_str() + prefix.size(), nullptr);
  }
  return 0;
}

void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

const char kHeader[] = "Windows Registry Editor Version 5.00\n\n";
const char kKeyRoot[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\";

// The port OpenService probes: a pseudo-terminal the benchmark holds.
std::string gPort;

// The device key BENCH that OpenService reads, with the values a receipt reads.
std::string DeviceKey() {
  return std::string(kKeyRoot) + "BENCH]\n\"Port\"=\"" + gPort +
         "\"\n\"BaudRate\"=dword:0001c200\n\"DetailedReceipt\"=dword:00000001\n"
         "\"PrintVAT\"=dword:00000000\n\"ChangeType\"=dword:00000002\n";
}

struct FileShape {
  std::string name;
  size_t bytes = 0;       // the size to reach (about)
  size_t valueChars = 0;  // the length of each filler value's text; 0 for the hex file
};

// Filler keys of 100 values each, then the device key.
std::string Generate(const FileShape& shape, const std::string& path, size_t* lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  size_t written = 0;
  *lines = 0;
  auto put = [&](const std::string& text) {
    out << text;
    written += text.size();
    *lines += static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  };
  put(kHeader);
  const std::string device = DeviceKey();
  if (shape.valueChars == 0) {
    // One hex value of 100 000 bytes, 25 to a line with continuation lines, as the registry
    // editor writes long binary values.
    put(std::string(kKeyRoot) + "BLOB]\n");
    std::string data = "\"Blob\"=hex:";
    for (size_t i = 0; i < 100000; ++i) {
      data += "5a";
      if (i + 1 < 100000) data += (i % 25 == 24) ? ",\\\n  " : ",";
    }
    put(data + "\n");
  } else {
    char buffer[64];
    const std::string filler(shape.valueChars > 12 ? shape.valueChars - 12 : 0, 'x');
    for (size_t key = 0; written + device.size() < shape.bytes; ++key) {
      std::snprintf(buffer, sizeof buffer, "FILL%06zu]\n", key);
      put(std::string(kKeyRoot) + buffer);
      for (int v = 0; v < 100 && written + device.size() < shape.bytes; ++v) {
        std::snprintf(buffer, sizeof buffer, "\"Value%02d\"=\"text %06zu ", v, key);
        put(buffer + filler + "\"\n");
      }
    }
  }
  put(device);
  return path;
}

struct Result {
  std::string name;
  double fileMb = 0;
  size_t lines = 0;
  double openMs = 0, peakMb = 0, tableMb = 0;
  double firstReadsUs = 0, readsUs = 0;  // the receipt's three reads: the first time, then the median
  int32_t openRc = -1;
  uint64_t parses = 0, compares = 0;
};

Result Measure(const FileShape& shape, const std::string& path, size_t lines, const std::string& folder) {
  Result r;
  r.name = shape.name;
  r.lines = lines;
  struct stat st{};
  ::stat(path.c_str(), &st);
  r.fileMb = static_cast<double>(st.st_size) / (1024.0 * 1024.0);

  tool::HostPlatform host;
  std::string error;
  host.Configure({path, folder + "/user.reg"}, &error);
  RegFileStore store(path, folder + "/user.reg", [](const std::string&) {});
  Platform base = host.platform();
  base.config = &store;
  RecordingControlObject sink;
  COPOSFiscalPrinter* so = COPOSFiscalPrinter::Create(base);

  const double rss0 = StatusKb("VmRSS");
  ResetPeakRss();
  const double t0 = NowMs();
  so->OpenService(u"FiscalPrinter", u"BENCH", &sink, &r.openRc);
  r.openMs = NowMs() - t0;
  r.peakMb = (StatusKb("VmHWM") - rss0) / 1024.0;
  r.tableMb = static_cast<double>(store.machineTableBytes()) / (1024.0 * 1024.0);

  auto receiptReads = [&] {
    const double s = NowMs();
    volatile int32_t v = ReadRegistryDword(&store, u"BENCH", u"DetailedReceipt", 0);
    v = ReadRegistryDword(&store, u"BENCH", u"PrintVAT", 0);
    v = ReadRegistryDword(&store, u"BENCH", u"ChangeType", -1);
    (void)v;
    return (NowMs() - s) * 1000.0;
  };
  r.firstReadsUs = receiptReads();
  std::vector<double> times;
  for (int i = 0; i < 1000; ++i) times.push_back(receiptReads());
  std::sort(times.begin(), times.end());
  r.readsUs = times[times.size() / 2];
  r.parses = store.machineCounts().parses;
  r.compares = store.machineCounts().compares;
  int32_t rc = 0;
  so->Close(&rc);
  so->Release();
  return r;
}

int Main(int argc, char** argv) {
  std::string json = "config-bench.json";
  std::string openOnly;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--json" && i + 1 < argc) {
      json = argv[++i];
    } else if (a == "--open-only" && i + 1 < argc) {
      openOnly = argv[++i];
    } else {
      std::cerr << "usage: bench_config [--json FILE] [--open-only MACHINE_FILE]\n";
      return a == "--help" ? 0 : 2;
    }
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  char name[128] = {};
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    std::cerr << "bench_config: no pseudo-terminal for the device's port\n";
    return 1;
  }
  gPort = name;
  char pattern[] = "/tmp/fptr-config-bench-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::cerr << "bench_config: mkdtemp failed\n";
    return 1;
  }
  const std::string folder = pattern;
  if (!openOnly.empty()) {
    // One OpenService of the given file, for heaptrack.
    const Result r = Measure(FileShape{"file", 0, 1}, openOnly, 0, folder);
    std::cout << "OpenService " << Fixed(r.openMs, 1) << " ms, result " << r.openRc << "; a receipt's reads "
              << Fixed(r.firstReadsUs, 1) << " us the first time (" << r.compares << " compares of the bytes), then "
              << Fixed(r.readsUs, 1) << " us\n";
    std::filesystem::remove_all(folder);
    return r.openRc == 0 ? 0 : 1;
  }

  const std::vector<FileShape> specs = {
      {"1 KB short", 1024, 18},        {"1 KB long", 1024, 400},          {"1 MB short", 1u << 20, 18},
      {"1 MB long", 1u << 20, 1000},   {"50 MB short", 50u << 20, 18},    {"50 MB long", 50u << 20, 1000},
      {"hex value 100000 bytes", 0, 0}};
  std::vector<std::string> paths;
  std::vector<size_t> lines(specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    paths.push_back(Generate(specs[i], folder + "/machine" + std::to_string(i) + ".reg", &lines[i]));
  }
  // The store compares the bytes of a file changed a moment ago on each look (for 50 ms on
  // this file system); the rows measure files older than that, as a shop's configuration is.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  std::vector<Result> results;
  for (size_t i = 0; i < specs.size(); ++i) results.push_back(Measure(specs[i], paths[i], lines[i], folder));
  std::filesystem::remove_all(folder);
  close(master);

  std::cout << "OpenService parses the machine file; memory: the peak resident size during it less the size before;\n"
               "table: what the parsed values take; reads: the three reads of a sales receipt after OpenService\n\n";
  std::cout << Pad("file", 24, false) << Pad("MB", 8) << Pad("lines", 9) << Pad("open ms", 9) << Pad("peak MB", 9)
            << Pad("x file", 7) << Pad("table MB", 9) << Pad("x file", 7) << Pad("reads us", 9) << Pad("first", 8)
            << Pad("parses", 7) << Pad("rc", 4) << "\n";
  nlohmann::json out;
  for (const Result& r : results) {
    std::cout << Pad(r.name, 24, false) << Pad(Fixed(r.fileMb, 3), 8) << Pad(std::to_string(r.lines), 9)
              << Pad(Fixed(r.openMs, 1), 9) << Pad(Fixed(r.peakMb, 2), 9)
              << Pad(Fixed(r.fileMb > 0 ? r.peakMb / r.fileMb : 0, 2), 7) << Pad(Fixed(r.tableMb, 2), 9)
              << Pad(Fixed(r.fileMb > 0 ? r.tableMb / r.fileMb : 0, 2), 7) << Pad(Fixed(r.readsUs, 1), 9)
              << Pad(Fixed(r.firstReadsUs, 1), 8) << Pad(std::to_string(r.parses), 7)
              << Pad(std::to_string(r.openRc), 4) << "\n";
    out["rows"].push_back({{"file", r.name}, {"fileMb", r.fileMb}, {"lines", r.lines}, {"openServiceMs", r.openMs},
                           {"peakMb", r.peakMb}, {"tableMb", r.tableMb}, {"receiptReadsUs", r.readsUs},
                           {"firstReceiptReadsUs", r.firstReadsUs}, {"parses", r.parses},
                           {"compares", r.compares}, {"openResult", r.openRc}});
  }
  std::ofstream(json) << out.dump(2) << "\n";
  std::cout << "JSON: " << json << "\n";
  return 0;
}

}  // namespace
}  // namespace fptr::bench

int main(int argc, char** argv) { return fptr::bench::Main(argc, argv); }
