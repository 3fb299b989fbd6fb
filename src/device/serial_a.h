#pragma once
// CSerialA: the serial line to the fiscal printer over the SerialPort seam.
// Line settings 8N1, no flow control, RTS raised only while writing; reads never block.
// Input goes through the link's own receive buffer: a read that finds it empty takes every
// byte the port has queued in one call, and callers then take them from the buffer (one at a
// time, as the frame engine does, or in blocks). Every reader and the purge use the buffer,
// so no byte is lost or read twice.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace fptr {

class CSerialA {
 public:
  CSerialA(Clock& clock, std::unique_ptr<SerialPort> port);
  virtual ~CSerialA();
  CSerialA(const CSerialA&) = delete;
  CSerialA& operator=(const CSerialA&) = delete;

  // Baud rates the line accepts (14400 and every other value are refused).
  static bool IsSupportedBaudRate(uint32_t baudRate);

  // Opens COM port portNumber (or devicePath() when set) at baudRate; 1 on success, 0 on
  // failure with lastOpenError() telling whether the port does not exist (kNotFound) or is
  // busy / unusable (any other value; a refused baud rate gives kInvalidSetting). A port
  // that was open is closed first. After opening, stale input is drained (Drain).
  int Open(uint32_t baudRate, uint16_t portNumber);
  // Closes the port if it is open; returns 0.
  int Close();
  // Writes the whole block (RTS raised while writing); 1 when all bytes left the port.
  int Write(const uint8_t* bytes, size_t count);
  // Reads at most maximum of the bytes already received (buffered or queued in the port);
  // 0 when none, closed or failing. Never waits.
  size_t ReadAvailable(uint8_t* buffer, size_t maximum);
  // Bytes that a read can take now (buffered and queued in the port); -1 when closed.
  int32_t QueuedBytes();
  // Blocks until a byte is readable or ms have passed; at once when bytes are buffered. On a
  // closed port the time still passes, so a caller never spins.
  bool WaitReadable(uint32_t ms);
  // WaitReadable when `expected` more bytes are on their way: on a line with a byte rate it
  // first lets their line time pass (see SerialPort::WaitForBytes).
  bool WaitForBytes(size_t expected, uint32_t ms);
  // Throws away the buffered bytes and everything queued in both directions of the port.
  void Purge();
  // Reads until maximum bytes are stored, a read ends with 0x0A (unless ignoreLineFeed),
  // or more than timeoutMs have passed; blocks in the port between reads. Returns the count.
  size_t ReadUntil(size_t maximum, uint8_t* buffer, uint32_t timeoutMs, bool ignoreLineFeed);
  // Throws away stale input without losing a status block: 5 or more received bytes are
  // kept (up to 32) in the pending area; whatever is left, or fewer than 5 bytes, is purged.
  void Drain();

  // POSIX: a device path that replaces the COM port name (a Port text beginning with '/').
  void SetDevicePath(const std::string& path) { devicePath_ = path; }
  const std::string& devicePath() const { return devicePath_; }
  // How COM port numbers become device paths; unset means DefaultPlatform().comPortPath.
  void SetComPortPath(std::function<std::string(unsigned)> comPortPath) { comPortPath_ = std::move(comPortPath); }
  // The path Open uses for portNumber.
  std::string PathFor(uint16_t portNumber) const;
  SerialPort::OpenError lastOpenError() const { return lastOpenError_; }
  bool IsOpen() const;
  Clock& clock() { return clock_; }
  // The baud rate accepted by the last Open, and the port number it was given.
  uint32_t baudRate() const { return baudRate_.load(); }
  uint16_t portNumber() const { return portNumber_.load(); }

  // The enquiry-reply flags: the last enquiry was refused with 0x07 (paper out) or 0x08.
  // Set by the frame engine, cleared by Open and by the callers of the enquiry; read by the
  // status monitor and the result mapping on other threads, so they are atomics.
  bool seen07() const { return seen07_.load() != 0; }
  bool seen08() const { return seen08_.load() != 0; }
  void SetSeen07(bool seen) { seen07_.store(seen ? 1 : 0); }
  void SetSeen08(bool seen) { seen08_.store(seen ? 1 : 0); }
  void ClearEnquiryReplies() {
    seen07_.store(0);
    seen08_.store(0);
  }

  // ---- the pending area: bytes a drain kept, or a captured automatic status block ----------
  // Used only by the holder of the channel lock (the frame engine while it reads, Open and
  // the detecting enquiry's drain, the status-block delivery).
  static constexpr size_t kPendingCapacity = 32;
  // A 0x1D byte was just read: holds it and the up to four status bytes already waiting.
  // When fewer are waiting the block stays incomplete and its rest arrives as ordinary bytes.
  void CaptureStatusBlock();
  // Takes the first status block from the pending area (dropping stale bytes before it when
  // the area holds more than one block's length); false when it holds no whole block.
  bool TakeStatusBlock(uint8_t status[4]);
  // The pending bytes as they stand (valid until the next operation on the line).
  const uint8_t* pendingBytes() const { return pendingBytes_; }
  int32_t pendingCount() const { return pendingCount_; }
  // Replaces the pending area (at most kPendingCapacity bytes are kept); a test seam that sets
  // up what a drain or a capture would have left.
  void SetPending(const uint8_t* bytes, size_t count);

 private:
  Clock& clock_;
  std::unique_ptr<SerialPort> port_;
  // The naming and the open result belong to the thread that opens the port (OpenService
  // sets the path, ClaimDevice opens and reads the result).
  std::string devicePath_;
  std::function<std::string(unsigned)> comPortPath_;
  SerialPort::OpenError lastOpenError_ = SerialPort::OpenError::kNone;
  std::atomic<uint32_t> baudRate_{0};
  std::atomic<uint16_t> portNumber_{0};
  std::atomic<int32_t> seen07_{0};
  std::atomic<int32_t> seen08_{0};
  // Only under the channel lock (see above).
  uint8_t pendingBytes_[kPendingCapacity] = {};
  int32_t pendingCount_ = 0;

  // The receive buffer, as large as the port's input queue; bytes rxStart_..rxEnd_ are
  // received and not yet taken. Only under the channel lock, as every use of the open line.
  static constexpr size_t kReceiveCapacity = 1024;
  size_t Buffered() const { return rxEnd_ - rxStart_; }
  // Moves what the port has queued into the buffer, as much as fits, in one read.
  void Fill();
  void ClearBuffer() { rxStart_ = rxEnd_ = 0; }
  uint8_t rx_[kReceiveCapacity] = {};
  size_t rxStart_ = 0;
  size_t rxEnd_ = 0;
};

}  // namespace fptr
