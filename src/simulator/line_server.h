#pragma once
// LineServer: serves a DeviceModel on the lines a host opens, on real time: a pseudo-terminal
// whose slave side is reachable under a symbolic link (the "port" a host opens), and a TCP
// listener that takes one connection at a time (a printer with a LAN port, or a serial device
// server). The server runs on its own thread, feeds the model the host's bytes with their
// times and writes the model's answers when they are due, to the line that spoke last. An
// optional control FIFO takes fault and sensor commands while serving.
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <thread>

#include "simulator/device_model.h"

namespace fptr::sim {

class LineServer : private TimedSink {
 public:
  explicit LineServer(DeviceModel& model);
  ~LineServer() override;
  LineServer(const LineServer&) = delete;
  LineServer& operator=(const LineServer&) = delete;

  // Opens the pseudo-terminal and makes linkPath a symbolic link to its slave. The server
  // holds the lock file LockPathOf(linkPath) for as long as it serves: a link whose lock
  // another running server holds is refused ("PATH belongs to a running fptr-sim (process
  // N)..."); a link left by a server that no longer runs is replaced. An existing file at
  // linkPath that is not a symbolic link is refused.
  bool Open(const std::string& linkPath, std::string* error);
  static std::string LockPathOf(const std::string& linkPath);
  // Listens for TCP connections on HOST:PORT (HOST a name, an IPv4 address or an IPv6
  // address in brackets; PORT 0 takes a free port, see listenAddress()). While one connection
  // is open, a second is accepted and closed at once.
  bool Listen(const std::string& hostPort, std::string* error);
  // Creates a FIFO at path for control commands (see ApplyControl).
  bool OpenControl(const std::string& path, std::string* error);
  void Start();
  // Stops the thread, closes every line and removes the link, its lock file and the FIFO.
  void Stop();
  const std::string& slavePath() const { return slavePath_; }
  // The address listened on, as HOST:PORT with the port number in force ([HOST]:PORT for IPv6).
  const std::string& listenAddress() const { return listenAddress_; }
  // Connections accepted and served so far (refused ones not counted).
  int connectionsServed() const { return served_; }

  // One control command of the model: "paper-out 1", "cover-open 0", "near-end 1", "nak 2", "cannot 1",
  // "silent-frames 1", "silent 1", "busy 1500", "power-loss 2000", "wrong-sequence 1",
  // "bad-checksum 1", "bad-crc 1", "garbage 1", "refuse-enquiries 1", "clear". False for an
  // unknown command.
  static bool ApplyControl(DeviceModel& model, const std::string& line, std::string* error);
  // The server's own control command, taken before the model's: "drop MS" closes the TCP
  // connection MS milliseconds from now (0: at once), as a network that fails would.

  // The monotonic clock the server keeps the model's time on.
  static uint64_t NowUs();
  static uint64_t NowMs() { return NowUs() / 1000; }

 private:
  void SendAt(const uint8_t* data, size_t count, uint64_t atUs) override;
  void Run();
  void ReadControl();
  void AcceptConnection();
  void EndConnection();
  void FromHost(int fd);

  DeviceModel& model_;
  int master_ = -1;
  int slaveKeep_ = -1;  // keeps the slave open so the master never sees a hang-up
  int listen_ = -1;
  int connection_ = -1;
  int replyTo_ = -1;    // the line whose bytes the model answered last
  int wakeRead_ = -1, wakeWrite_ = -1;
  int control_ = -1;
  std::string controlPath_;
  std::string controlBuffer_;
  std::string linkPath_;
  int lock_ = -1;  // the link's lock file, locked while serving
  std::string lockPath_;
  std::string slavePath_;
  std::string listenAddress_;
  std::atomic<int> served_{0};
  uint64_t dropAtUs_ = 0;  // when to close the connection (0: not planned)
  std::thread thread_;
  std::atomic<bool> stop_{false};
  struct TimedByte {
    uint64_t atUs;
    uint8_t value;
  };
  std::deque<TimedByte> out_;
};

}  // namespace fptr::sim
