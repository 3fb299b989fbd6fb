#pragma once
// PtyServer: serves a DeviceModel on a pseudo-terminal. The slave side is reachable under a
// symbolic link (the "port" a host opens); the server reads the master side on its own
// thread, feeds the model with real-clock times and writes its answers when they are due.
// An optional control FIFO takes fault and sensor commands while serving.
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>

#include "platform/virtual/line_peer.h"
#include "simulator/device_model.h"

namespace fptr::sim {

class PtyServer : private LineSink {
 public:
  explicit PtyServer(DeviceModel& model);
  ~PtyServer() override;
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pseudo-terminal and makes linkPath a symbolic link to its slave. An existing
  // file at linkPath is replaced only when it is a symbolic link.
  bool Open(const std::string& linkPath, std::string* error);
  // Creates a FIFO at path for control commands (see ApplyControl).
  bool OpenControl(const std::string& path, std::string* error);
  void Start();
  // Stops the thread, closes the pseudo-terminal and removes the link and the FIFO.
  void Stop();
  const std::string& slavePath() const { return slavePath_; }

  // One control command: "paper-out 1", "cover-open 0", "near-end 1", "nak 2", "cannot 1",
  // "silent-frames 1", "silent 1", "busy 1500", "power-loss 2000", "wrong-sequence 1",
  // "bad-checksum 1", "bad-crc 1", "garbage 1", "refuse-enquiries 1", "clear". False for an
  // unknown command.
  static bool ApplyControl(DeviceModel& model, const std::string& line, std::string* error);

  static uint64_t NowMs();

 private:
  void Send(const uint8_t* data, size_t count, uint64_t atMs) override;
  void Run();
  void ReadControl();

  DeviceModel& model_;
  int master_ = -1;
  int slaveKeep_ = -1;  // keeps the slave open so the master never sees a hang-up
  int wakeRead_ = -1, wakeWrite_ = -1;
  int control_ = -1;
  std::string controlPath_;
  std::string controlBuffer_;
  std::string linkPath_;
  std::string slavePath_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  struct TimedByte {
    uint64_t at;
    uint8_t value;
  };
  std::deque<TimedByte> out_;
};

}  // namespace fptr::sim
