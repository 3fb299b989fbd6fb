#pragma once
// LineRelay: a pseudo-terminal whose slave the service object opens as its port, joined to
// the virtual fiscal printer's own pseudo-terminal, with every byte that crosses counted in
// each direction. The counts are taken on the line itself, not from the driver's logs.
#include <sys/types.h>

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <string>
#include <thread>

namespace fptr::bench {

struct LineCounts {
  uint64_t toDevice = 0;    // bytes from the host
  uint64_t fromDevice = 0;  // bytes from the device
  uint64_t frames = 0;      // request frames from the host (each costs the device its processing time)
  uint64_t turns = 0;       // times the device spoke after the host: each a turnaround of the line
};

class LineRelay {
 public:
  LineRelay() = default;
  ~LineRelay();
  LineRelay(const LineRelay&) = delete;
  LineRelay& operator=(const LineRelay&) = delete;

  // Creates the host's pseudo-terminal with a link at hostLink and joins it to the device's
  // terminal devicePath. False with *error when either cannot be had.
  // traceFile, when not empty, gets a line for every transfer: its time, direction and bytes.
  bool Start(const std::string& hostLink, const std::string& devicePath, std::string* error,
             const std::string& traceFile = std::string());
  void Stop();

  // Hands every byte of the device to the host delayUs after it came, as a USB-serial adapter
  // holds what it receives for its latency timer: each reply ends that much later, a fixed
  // cost per turnaround.
  void SetTurnDelayUs(uint64_t delayUs) { turnDelayUs_ = delayUs; }

  LineCounts Counts() const;
  // CPU time of the relay's own thread, in nanoseconds (the benchmark leaves it out of the
  // driver's CPU time).
  uint64_t CpuNs() const;
  // The relay thread's id (the benchmark leaves its wake-ups out of the driver's).
  pid_t ThreadId() const { return threadId_.load(); }

 private:
  void Run();
  void CountToDevice(const uint8_t* bytes, size_t n);
  void Trace(char direction, const uint8_t* bytes, size_t n);

  int master_ = -1, slaveHold_ = -1, device_ = -1, stop_[2] = {-1, -1};
  std::string link_;
  std::thread thread_;
  std::atomic<uint64_t> toDevice_{0}, fromDevice_{0}, frames_{0}, turns_{0};
  std::atomic<pid_t> threadId_{0};
  std::atomic<uint64_t> turnDelayUs_{0};
  bool hostSpokeLast_ = false;
  FILE* trace_ = nullptr;
  // Frame parser of the host's direction: bytes left of the current request frame.
  int frameLeft_ = 0;
  bool expectLength_ = false;
};

}  // namespace fptr::bench
