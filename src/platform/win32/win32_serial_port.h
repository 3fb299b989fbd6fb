#pragma once
// The SerialPort seam on Windows: a COM port through the Win32 communications functions.
//
// The port is opened for overlapped I/O so that waiting for the device blocks in the system:
// WaitReadable starts WaitCommEvent with EV_RXCHAR in the mask and waits on its event for the
// time left. Reads still take only the bytes already queued (ClearCommError tells how many),
// so they never wait, and a write returns only when its bytes have left the port. A port
// whose driver reports no events is watched by looking at its queue every 2 ms instead.
#include <windows.h>

#include "platform/serial_port.h"

namespace fptr {

class Win32SerialPort : public SerialPort {
 public:
  Win32SerialPort() = default;
  ~Win32SerialPort() override;
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  // path is the device path of the port in UTF-8, e.g. "\\.\COM3".
  bool Open(const std::string& path, uint32_t baudRate, OpenError* error) override;
  void Close() override;
  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
  bool Write(const uint8_t* data, size_t count) override;
  int32_t QueuedBytes() override;
  size_t Read(uint8_t* buffer, size_t maximum) override;
  bool WaitReadable(uint32_t timeoutMs) override;
  void Purge() override;

  // The device path of COM port n ("\\.\COMn", which also reaches ports above 9); empty for 0.
  static std::string PathOf(unsigned portNumber);

 private:
  // Completes an overlapped operation that ReadFile or WriteFile started; bytes moved or -1.
  long long Finish(BOOL started, OVERLAPPED* ov);

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HANDLE ioEvent_ = nullptr;    // reads and writes, one at a time
  HANDLE waitEvent_ = nullptr;  // WaitCommEvent
  DCB settings_{};
  // Whether WaitCommEvent tells when a byte comes; false once it ended without any event.
  bool eventsWork_ = true;
  // The block and the event mask of WaitCommEvent: members, not locals, so that a driver that
  // completes the wait late never writes into a stack frame that is gone.
  OVERLAPPED waitOv_{};
  DWORD waitEvents_ = 0;
};

}  // namespace fptr
