#pragma once
// CSerialA: the serial line to the fiscal printer over the SerialPort seam.
// Line settings 8N1, no flow control, RTS raised only while writing; reads never block.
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
  // Reads at most maximum of the bytes already queued; 0 when none, closed or failing.
  size_t ReadAvailable(uint8_t* buffer, size_t maximum);
  // Reads until maximum bytes are stored, a read ends with 0x0A (unless ignoreLineFeed),
  // or more than timeoutMs have passed; blocks in the port between reads. Returns the count.
  size_t ReadUntil(size_t maximum, uint8_t* buffer, uint32_t timeoutMs, bool ignoreLineFeed);
  // Throws away stale input without losing a status block: 5 or more queued bytes are kept
  // (up to 32) in pendingBytes; whatever is left, or fewer than 5 bytes, is purged.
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
  SerialPort& port() { return *port_; }
  Clock& clock() { return clock_; }

  // Fields, as the frame engine uses them.
  uint8_t pendingBytes[32] = {};
  int32_t pendingCount = 0;
  // Read by the status monitor and the result mapping on other threads, so shared as atomics.
  std::atomic<int32_t> seen07{0};
  std::atomic<int32_t> seen08{0};
  uint32_t baudRate = 0;
  uint16_t portNumber = 0;

 private:
  Clock& clock_;
  std::unique_ptr<SerialPort> port_;
  std::string devicePath_;
  std::function<std::string(unsigned)> comPortPath_;
  SerialPort::OpenError lastOpenError_ = SerialPort::OpenError::kNone;
};

}  // namespace fptr
