#pragma once
// The pieces every line of bench_wire shares: its settings, a row of the table, the virtual
// fiscal printer started as a process of its own, the device's configuration file, and the
// measurement of one operation against the line's own limit.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "line_relay.h"

namespace fptr {
class COPOSFiscalPrinter;
}

namespace fptr::bench {

struct Settings {
  std::string sim;
  std::string json = "wire-bench.json";
  uint32_t processingMs = 5;
  std::vector<uint32_t> bauds = {9600, 115200};
  std::string trace;  // the relay's transfer log, one file per baud rate
  std::vector<uint32_t> turnDelaysMs = {1, 16};  // the line rows again with each delay per turnaround
  bool lineRows = true;      // the claim, the receipt, the X report and GetData
  bool transferRows = true;  // the downloads and the synchronisation (minutes at a time)
};

struct Row {
  std::string operation;
  uint32_t baud = 0;
  double wallMs = 0, limitMs = 0, cpuMs = 0;
  double turnLatencyUs = 0;  // the line's own latency per turnaround, measured without the driver
  double turnDelayUs = 0;    // the adapter's latency the relay adds to each turnaround
  uint64_t wakes = 0;        // the driver's voluntary context switches
  LineCounts bytes;
  int failures = 0;
};

double ProcessCpuMs();
double NowMs();

// Voluntary context switches of this process's threads but the relay's: how often the
// driver went to sleep and was woken again.
uint64_t Wakes(pid_t leaveOut);

// The line's own latency per turnaround, without the driver: presence enquiries written
// straight to the port and their one-byte replies read back, the round trip less the line
// time of its three bytes. The median of `count` enquiries, in microseconds.
double TurnLatencyUs(const std::string& port, uint32_t baud, int count);

// A fresh private folder under /tmp; empty when none can be made.
std::string MakeFolder(const char* prefix);

// The virtual fiscal printer as a child process, serving a pseudo-terminal linked as
// folder/sim.tty, with extraArgs after the line's own options.
class Simulator {
 public:
  bool Start(const Settings& s, uint32_t baud, const std::string& folder, std::string* error,
             const std::vector<std::string>& extraArgs = {});
  // Stops it (SIGTERM, which makes it save a --state file) and waits for it to end.
  void Stop();
  ~Simulator() { Stop(); }
  const std::string& link() const { return link_; }

 private:
  pid_t pid_ = -1;
  std::string link_;
};

class LineBench {
 public:
  LineBench(const Settings& s, uint32_t baud, LineRelay& relay, double turnLatencyUs, double turnDelayUs = 0)
      : s_(s), baud_(baud), relay_(relay), turnLatencyUs_(turnLatencyUs), turnDelayUs_(turnDelayUs) {}

  // Runs body and records one row; body returns the number of calls that failed.
  void Measure(const std::string& operation, const std::function<int()>& body);

  std::vector<Row> rows;

 private:
  const Settings& s_;
  uint32_t baud_;
  LineRelay& relay_;
  double turnLatencyUs_;
  double turnDelayUs_;
};

// The device key BENCH of the machine file: its port and baud rate, then each line of
// extraValues as it stands (`"Name"="text"` or `"Name"=dword:...`).
bool WriteConfiguration(const std::string& path, const std::string& port, uint32_t baud,
                        const std::vector<std::string>& extraValues = {});

// A .reg text value: backslashes and quotes escaped.
std::string RegText(const std::string& name, const std::string& value);
std::string RegDword(const std::string& name, uint32_t value);

// Counts a failed call: any result other than 0.
int32_t Ok(int32_t rc, int* failures);

// What one line needs of fptr-sim and of the device's configuration.
struct LineSetup {
  std::string name;  // of its --trace file; empty for the plain operations' line
  std::vector<std::string> simArgs;
  std::vector<std::string> values;
  uint64_t turnDelayUs = 0;  // the relay's delay per turnaround (an adapter's latency)
};

// Runs with the service object opened (not claimed) as BENCH.
using LineBody = std::function<void(COPOSFiscalPrinter& so, LineBench& bench)>;

// Starts fptr-sim in folder with line.simArgs behind the counting relay, writes the device's
// configuration with line.values, opens the service object, runs body, releases and closes
// it. The simulator is stopped before it returns, so a --state file has been saved by then.
// The rows body measured; none with *error when the line could not be set up.
std::vector<Row> RunOnLine(const Settings& s, uint32_t baud, const std::string& folder, const LineSetup& line,
                           const LineBody& body, std::string* error);

}  // namespace fptr::bench
