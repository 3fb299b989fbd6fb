#include "platform/win32/win32_serial_port.h"

#include <algorithm>
#include <string>

#include "platform/utf8.h"

namespace fptr {

namespace {

constexpr DWORD kQueueBytes = 1024;
constexpr DWORD kWriteMsPerByte = 10;
constexpr DWORD kWriteMsConstant = 2000;
constexpr DWORD kEventMask = EV_TXEMPTY | EV_RXCHAR;
constexpr DWORD kPollMs = 2;

bool AcceptedBaudRate(uint32_t rate) {
  static constexpr uint32_t kRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  return std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates);
}

// The port's own control block with the fiscal printer's line settings: 8 data bits, no
// parity, one stop bit, no flow control of any kind, DTR and RTS off (RTS is raised by
// Write only). fBinary and every other member stay as the port reported them.
void ApplyLineSettings(DCB* dcb, uint32_t baudRate) {
  dcb->BaudRate = baudRate;
  dcb->ByteSize = 8;
  dcb->Parity = NOPARITY;
  dcb->StopBits = ONESTOPBIT;
  dcb->fParity = FALSE;
  dcb->fOutxCtsFlow = FALSE;
  dcb->fOutxDsrFlow = FALSE;
  dcb->fDtrControl = DTR_CONTROL_DISABLE;
  dcb->fDsrSensitivity = FALSE;
  dcb->fTXContinueOnXoff = FALSE;
  dcb->fOutX = FALSE;
  dcb->fInX = FALSE;
  dcb->fErrorChar = FALSE;
  dcb->fNull = FALSE;
  dcb->fRtsControl = RTS_CONTROL_DISABLE;
  dcb->fAbortOnError = FALSE;
}

}  // namespace

std::string Win32SerialPort::PathOf(unsigned portNumber) {
  return portNumber == 0 ? std::string() : "\\\\.\\COM" + std::to_string(portNumber);
}

Win32SerialPort::~Win32SerialPort() { Close(); }

bool Win32SerialPort::Open(const std::string& path, uint32_t baudRate, OpenError* error) {
  OpenError ignored = OpenError::kNone;
  if (!error) error = &ignored;
  *error = OpenError::kNone;
  Close();
  if (!AcceptedBaudRate(baudRate)) {
    *error = OpenError::kInvalidSetting;
    return false;
  }
  std::u16string widePath;
  if (path.empty() || !WideFromUtf8(path, &widePath)) {
    *error = OpenError::kNotFound;
    return false;
  }
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(widePath.c_str()), GENERIC_READ | GENERIC_WRITE, 0,
                         nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Only a port that does not exist is "not found"; anything else may pass later.
    *error = GetLastError() == ERROR_FILE_NOT_FOUND ? OpenError::kNotFound : OpenError::kBusy;
    return false;
  }
  ioEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  waitEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  handle_ = h;
  eventsWork_ = true;
  if (!ioEvent_ || !waitEvent_) {
    Close();
    *error = OpenError::kBusy;
    return false;
  }
  SetupComm(h, kQueueBytes, kQueueBytes);
  settings_ = DCB{};
  settings_.DCBlength = sizeof(DCB);
  GetCommState(h, &settings_);
  ApplyLineSettings(&settings_, baudRate);
  SetCommState(h, &settings_);  // a driver that keeps some setting still carries the bytes
  SetCommMask(h, kEventMask);
  COMMTIMEOUTS timeouts{};
  if (GetCommTimeouts(h, &timeouts)) {
    // Writes give up after 2000 ms plus 10 ms per byte; the read time-outs stay as they are,
    // since a read never asks for more bytes than are queued.
    timeouts.WriteTotalTimeoutMultiplier = kWriteMsPerByte;
    timeouts.WriteTotalTimeoutConstant = kWriteMsConstant;
    SetCommTimeouts(h, &timeouts);
  }
  return true;
}

void Win32SerialPort::Close() {
  if (handle_ != INVALID_HANDLE_VALUE) {
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  if (ioEvent_) CloseHandle(ioEvent_);
  if (waitEvent_) CloseHandle(waitEvent_);
  ioEvent_ = nullptr;
  waitEvent_ = nullptr;
}

long long Win32SerialPort::Finish(BOOL started, OVERLAPPED* ov) {
  if (!started && GetLastError() != ERROR_IO_PENDING) return -1;
  DWORD moved = 0;
  // The write time-outs bound a write; a read asks only for bytes already queued.
  if (!GetOverlappedResult(handle_, ov, &moved, TRUE)) return -1;
  return moved;
}

bool Win32SerialPort::Write(const uint8_t* data, size_t count) {
  if (!IsOpen()) return false;
  if (count > MAXDWORD) return false;
  EscapeCommFunction(handle_, SETRTS);  // a line without modem controls still sends
  OVERLAPPED ov{};
  ov.hEvent = ioEvent_;
  ResetEvent(ioEvent_);
  const long long written = Finish(WriteFile(handle_, data, static_cast<DWORD>(count), nullptr, &ov), &ov);
  bool ok = written == static_cast<long long>(count);
  // The bytes have left the port only when the driver's queue is empty.
  if (ok) ok = FlushFileBuffers(handle_) != FALSE;
  EscapeCommFunction(handle_, CLRRTS);
  return ok;
}

int32_t Win32SerialPort::QueuedBytes() {
  if (!IsOpen()) return -1;
  DWORD errors = 0;
  COMSTAT status{};
  // Also clears a line error (framing, overrun) so that the port goes on reading.
  if (!ClearCommError(handle_, &errors, &status)) return -1;
  return static_cast<int32_t>(std::min<DWORD>(status.cbInQue, 0x7FFFFFFF));
}

size_t Win32SerialPort::Read(uint8_t* buffer, size_t maximum) {
  const int32_t queued = QueuedBytes();
  if (queued <= 0 || maximum == 0) return 0;
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(maximum, static_cast<size_t>(queued)));
  OVERLAPPED ov{};
  ov.hEvent = ioEvent_;
  ResetEvent(ioEvent_);
  const long long got = Finish(ReadFile(handle_, buffer, wanted, nullptr, &ov), &ov);
  return got > 0 ? static_cast<size_t>(got) : 0;
}

bool Win32SerialPort::WaitReadable(uint32_t timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  auto remaining = [&]() -> DWORD {
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
  };
  if (!IsOpen()) {
    Sleep(timeoutMs);
    return false;
  }
  for (;;) {
    const int32_t queued = QueuedBytes();
    if (queued > 0) return true;
    const DWORD left = remaining();
    if (left == 0) return false;
    if (queued < 0 || !eventsWork_) {
      // A port that reports no events (some drivers, a pseudo-terminal under an emulation
      // layer) is looked at again after a short sleep: slower to notice a byte, never spinning.
      Sleep(std::min<DWORD>(left, kPollMs));
      continue;
    }
    waitOv_ = OVERLAPPED{};
    waitOv_.hEvent = waitEvent_;
    ResetEvent(waitEvent_);
    waitEvents_ = 0;
    DWORD events = 0;
    if (WaitCommEvent(handle_, &waitEvents_, &waitOv_)) {
      events = waitEvents_;
    } else {
      if (GetLastError() != ERROR_IO_PENDING) {
        eventsWork_ = false;
        continue;
      }
      if (WaitForSingleObject(waitEvent_, left) != WAIT_OBJECT_0) {
        // Time is up: the pending wait is cancelled (setting the mask again also ends it) and
        // collected, so that nothing completes it later.
        SetCommMask(handle_, kEventMask);
        CancelIoEx(handle_, &waitOv_);
        DWORD ignored = 0;
        GetOverlappedResult(handle_, &waitOv_, &ignored, TRUE);
        return QueuedBytes() > 0;
      }
      DWORD ignored = 0;
      events = GetOverlappedResult(handle_, &waitOv_, &ignored, FALSE) ? waitEvents_ : 0;
    }
    // An event came (a byte, or the transmit queue ran empty): look at the queue again. A
    // wait that ends without any event means the port cannot tell, and waiting on it again
    // would spin.
    if (events == 0 && QueuedBytes() == 0) eventsWork_ = false;
  }
}

void Win32SerialPort::Purge() {
  if (IsOpen()) PurgeComm(handle_, PURGE_TXCLEAR | PURGE_RXCLEAR);
}

}  // namespace fptr
