#pragma once
// CSerialA: the serial line to the fiscal printer over the SerialPort seam.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace fptr {

class CSerialA {
 public:
  CSerialA(Clock& clock, std::unique_ptr<SerialPort> port);
  virtual ~CSerialA();

  // Opens COM port portNumber (or devicePath() when set) at baudRate; 1 on success, 0 on
  // failure with lastOpenError() telling whether the port does not exist or is busy.
  int Open(uint32_t baudRate, uint16_t portNumber);
  int Close();
  int Write(const uint8_t* bytes, size_t count);
  size_t ReadAvailable(uint8_t* buffer, size_t maximum);
  size_t ReadUntil(size_t maximum, uint8_t* buffer, uint32_t timeoutMs, bool ignoreLineFeed);
  void Drain();

  // POSIX: a device path that replaces the COM port name (a Port text beginning with '/').
  void SetDevicePath(const std::string& path) { devicePath_ = path; }
  const std::string& devicePath() const { return devicePath_; }
  SerialPort::OpenError lastOpenError() const { return lastOpenError_; }
  bool IsOpen() const;
  SerialPort& port() { return *port_; }
  Clock& clock() { return clock_; }

  // Fields, as the frame engine uses them.
  uint8_t pendingBytes[32] = {};
  int32_t pendingCount = 0;
  int32_t seen07 = 0;
  int32_t seen08 = 0;
  uint32_t baudRate = 0;
  uint16_t portNumber = 0;

 private:
  Clock& clock_;
  std::unique_ptr<SerialPort> port_;
  std::string devicePath_;
  SerialPort::OpenError lastOpenError_ = SerialPort::OpenError::kNone;
};

}  // namespace fptr
