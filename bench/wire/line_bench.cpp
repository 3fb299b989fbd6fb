/*
 * Times service object operations over a simulated serial line and sets each against the time its
 * bytes need on that line. RunOnLine starts the simulator process, puts the relay between its
 * terminal and the one the service object opens, writes the configuration naming the relay's end,
 * and hands the opened object and a LineBench to the caller's body. Measure then reads the relay's
 * counters, processor time and context switches around an operation and stores the differences as
 * a row. The relay is a thread of this same process, so its share is taken out of the processor
 * time and the wakes.
 */
#include "line_bench.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/fiscal_printer.h"
#include "host_config.h"
#include "platform/virtual/recording_control_object.h"

extern char** environ;

namespace fptr::bench {

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint64_t Wakes(pid_t leaveOut) {
  uint64_t total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    if (task.path().filename().string() == std::to_string(leaveOut)) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      // Matching from position 0 keeps nonvoluntary_ctxt_switches out of the sum; 24 is the length
      // of the matched label. A thread that ended after the listing has no status to read and adds
      // nothing.
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::strtoull(line.c_str() + 24, nullptr, 10);
    }
  }
  return total;
}

double TurnLatencyUs(const std::string& port, uint32_t baud, int count) {
  const int fd = open(port.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return 0;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  std::vector<double> trips;
  for (int i = 0; i < count; ++i) {
    const uint8_t enquiry[2] = {0x03, 0x04};
    const double t0 = NowMs();
    if (write(fd, enquiry, sizeof enquiry) != 2) break;
    pollfd p{fd, POLLIN, 0};
    uint8_t reply = 0;
    // No reply within a second ends the series; the median then comes from the trips gathered so
    // far, and it is 0 if there are none.
    if (poll(&p, 1, 1000) != 1 || read(fd, &reply, 1) != 1) break;
    // Three bytes of ten bits each are line time, not latency: 3125 us at 9600 baud, about 260 us
    // at 115200.
    trips.push_back((NowMs() - t0) * 1000.0 - 3 * 10 * 1e6 / baud);
  }
  close(fd);
  if (trips.empty()) return 0;
  std::sort(trips.begin(), trips.end());
  return trips[trips.size() / 2];
}

std::string MakeFolder(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

bool Simulator::Start(const Settings& s, uint32_t baud, const std::string& folder, std::string* error,
                      const std::vector<std::string>& extraArgs) {
  link_ = folder + "/sim.tty";
  std::vector<std::string> args = {s.sim, "--link", link_, "--baud", std::to_string(baud), "--processing-ms",
                                   std::to_string(s.processingMs), "--report-busy-ms", "0", "--paper",
                                   folder + "/paper.txt"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  // The pointers borrow the text of args, so args must not change between here and the spawn.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Its messages would break the table: standard output and error go to a log file.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, (folder + "/sim.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The actions run in the order added: descriptor 1 must already be the log when 2 is made a copy
  // of it.
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  const int spawned = posix_spawn(&pid_, s.sim.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    *error = "cannot start " + s.sim;
    return false;
  }
  // fptr-sim makes its link once it serves (after loading a state file, if any); give it
  // thirty seconds.
  for (int i = 0; i < 3000; ++i) {
    struct stat st{};
    // lstat looks at the link itself, so its mere presence ends the wait.
    if (lstat(link_.c_str(), &st) == 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has just been reaped and its number may be reused, so Stop must not signal it.
      pid_ = -1;
      *error = s.sim + " ended before it served (see " + folder + "/sim.log)";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  *error = s.sim + " did not create " + link_;
  return false;
}

void Simulator::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

void LineBench::Measure(const std::string& operation, const std::function<int()>& body) {
  // The counters run from the relay's start and already hold the enquiries of TurnLatencyUs, so a
  // row keeps differences only.
  const LineCounts before = relay_.Counts();
  // The process clock includes the relay's thread, whose own time is subtracted here and again
  // after the body.
  const double cpu0 = ProcessCpuMs() - static_cast<double>(relay_.CpuNs()) / 1e6;
  const uint64_t wakes0 = Wakes(relay_.ThreadId());
  const double wall0 = NowMs();
  Row row;
  row.failures = body();
  row.wallMs = NowMs() - wall0;
  row.wakes = Wakes(relay_.ThreadId()) - wakes0;
  row.turnLatencyUs = turnLatencyUs_;
  row.turnDelayUs = turnDelayUs_;
  row.cpuMs = ProcessCpuMs() - static_cast<double>(relay_.CpuNs()) / 1e6 - cpu0;
  const LineCounts after = relay_.Counts();
  row.operation = operation;
  row.baud = baud_;
  row.bytes = {after.toDevice - before.toDevice, after.fromDevice - before.fromDevice, after.frames - before.frames,
               after.turns - before.turns};
  // Ten bits a byte at the baud rate, plus the simulator's processing time for each frame sent:
  // 960 bytes both ways with 4 frames at 9600 baud and 5 ms give 1000 + 20 = 1020 ms. Turnaround
  // latency and delay are not in the limit; the row holds them apart.
  row.limitMs = static_cast<double>(row.bytes.toDevice + row.bytes.fromDevice) * 10.0 * 1000.0 / baud_ +
                static_cast<double>(row.bytes.frames * s_.processingMs);
  rows.push_back(row);
}

std::string RegText(const std::string& name, const std::string& value) {
  std::string text = "\"" + name + "\"=\"";
  for (char c : value) {
    // The escape goes before the character, so C:\x is written as C:\\x.
    if (c == '\\' || c == '"') text += '\\';
    text += c;
  }
  return text + "\"";
}

std::string RegDword(const std::string& name, uint32_t value) {
  char hex[16];
  // Eight digits with leading zeros: 9600 becomes 00002580.
  std::snprintf(hex, sizeof hex, "%08x", value);
  return "\"" + name + "\"=dword:" + hex;
}

bool WriteConfiguration(const std::string& path, const std::string& port, uint32_t baud,
                        const std::vector<std::string>& extraValues) {
  std::ofstream f(path);
  // The last part of the key has to match the device name RunOnLine passes to OpenService.
  f << "Windows Registry Editor Version 5.00\n\n"
       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\BENCH]\n"
    << RegText("Port", port) << "\n" << RegDword("BaudRate", baud) << "\n";
  for (const std::string& value : extraValues) f << value << "\n";
  return static_cast<bool>(f);
}

int32_t Ok(int32_t rc, int* failures) {
  if (rc != 0) ++*failures;
  return rc;
}

std::vector<Row> RunOnLine(const Settings& s, uint32_t baud, const std::string& folder, const LineSetup& line,
                           const LineBody& body, std::string* error) {
  Simulator sim;
  LineRelay relay;
  std::vector<Row> rows;
  const std::string trace =
      s.trace.empty() ? std::string() : s.trace + (line.name.empty() ? "" : "." + line.name) + "." + std::to_string(baud);
  // The order matters: the relay opens the simulator's link, which exists only once Start has
  // returned true. A failed step skips the rest and leaves its reason in *error.
  if (sim.Start(s, baud, folder, error, line.simArgs) && relay.Start(folder + "/host.tty", sim.link(), error, trace) &&
      WriteConfiguration(folder + "/machine.reg", folder + "/host.tty", baud, line.values)) {
    tool::HostPlatform platform;
    if (platform.Configure({folder + "/machine.reg", folder + "/user.reg"}, error)) {
      Platform base = platform.platform();
      RecordingControlObject sink;
      COPOSFiscalPrinter* so = COPOSFiscalPrinter::Create(base);
      // The line's own latency is measured before the relay adds its delay.
      const double latencyUs = TurnLatencyUs(folder + "/host.tty", baud, 200);
      relay.SetTurnDelayUs(line.turnDelayUs);
      LineBench bench(s, baud, relay, latencyUs, static_cast<double>(line.turnDelayUs));
      int32_t rc = 0;
      so->OpenService(u"FiscalPrinter", u"BENCH", &sink, &rc);
      body(*so, bench);
      so->ReleaseDevice(&rc);
      so->Close(&rc);
      so->Release();
      rows = bench.rows;
    }
  }
  // The relay goes first, as it holds the simulator's terminal open and polls it. Both calls also
  // run after a failed setup.
  relay.Stop();
  sim.Stop();
  return rows;
}

}  // namespace fptr::bench
