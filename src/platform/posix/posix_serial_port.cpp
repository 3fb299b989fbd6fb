#include "platform/posix/posix_serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/posix/monotonic_wait.h"

namespace fptr {

using posix::MonotonicMs;
using posix::MonotonicUs;
using posix::RemainingMs;
using posix::SleepUntil;
using posix::SleepUs;

namespace {

bool SpeedOf(uint32_t baudRate, speed_t* speed) {
  struct Entry {
    uint32_t rate;
    speed_t speed;
  };
  static constexpr Entry kSpeeds[] = {{110, B110},     {300, B300},     {600, B600},     {1200, B1200},
                                      {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},
                                      {38400, B38400}, {57600, B57600}, {115200, B115200}};
  for (const Entry& e : kSpeeds) {
    if (e.rate == baudRate) {
      *speed = e.speed;
      return true;
    }
  }
  return false;
}

}  // namespace

PosixSerialPort::PosixSerialPort()
    : serialInfo_([](int fd, unsigned long request, serial_struct* info) { return ::ioctl(fd, request, info); }) {}

PosixSerialPort::PosixSerialPort(SerialInfoIoctl serialInfo) : serialInfo_(std::move(serialInfo)) {}

PosixSerialPort::~PosixSerialPort() { Close(); }

// A reply waits in a USB-serial adapter for its latency timer (16 ms by default) unless the
// port is in low-latency mode, and every command waits for two or three replies. Drivers
// without the serial_struct calls (a pseudo-terminal) or that refuse the flag keep their
// setting; that is not an error of the port.
void PosixSerialPort::RequestLowLatency() {
  lowLatencySet_ = false;
  serial_struct info{};
  if (serialInfo_(fd_, TIOCGSERIAL, &info) != 0 || (info.flags & ASYNC_LOW_LATENCY) != 0) return;
  info.flags |= ASYNC_LOW_LATENCY;
  lowLatencySet_ = serialInfo_(fd_, TIOCSSERIAL, &info) == 0;
}

void PosixSerialPort::RestoreLatency() {
  if (!lowLatencySet_) return;
  lowLatencySet_ = false;
  serial_struct info{};
  if (serialInfo_(fd_, TIOCGSERIAL, &info) != 0 || (info.flags & ASYNC_LOW_LATENCY) == 0) return;
  info.flags &= ~ASYNC_LOW_LATENCY;
  serialInfo_(fd_, TIOCSSERIAL, &info);
}

bool PosixSerialPort::Open(const std::string& path, uint32_t baudRate, OpenError* error) {
  OpenError ignored = OpenError::kNone;
  if (!error) error = &ignored;
  *error = OpenError::kNone;
  Close();
  speed_t speed = B0;
  if (!SpeedOf(baudRate, &speed)) {
    *error = OpenError::kInvalidSetting;
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    *error = (e == ENOENT || e == ENXIO || e == ENODEV || e == ENOTDIR) ? OpenError::kNotFound : OpenError::kBusy;
    return false;
  }
  if (!isatty(fd)) {
    ::close(fd);
    *error = OpenError::kNotFound;
    return false;
  }
  // No sharing: a second open of the same port (by us or by another process) is refused.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    *error = OpenError::kBusy;
    return false;
  }
  ioctl(fd, TIOCEXCL);
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    ::close(fd);
    *error = OpenError::kInvalidSetting;
    return false;
  }
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK | ISTRIP);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  tcsetattr(fd, TCSANOW, &t);
  // DTR and RTS stay low; RTS is raised only while writing.
  int lines = TIOCM_DTR | TIOCM_RTS;
  modemLines_ = ioctl(fd, TIOCMBIC, &lines) == 0 || (errno != ENOTTY && errno != EINVAL);
  fd_ = fd;
  baudRate_ = baudRate;
  RequestLowLatency();
  return true;
}

void PosixSerialPort::Close() {
  if (fd_ < 0) return;
  RestoreLatency();
  ioctl(fd_, TIOCNXCL);  // the terminal may outlive this open (another holder of the device)
  ::close(fd_);
  fd_ = -1;
}

void PosixSerialPort::SetRts(bool raised) {
  // A port without modem lines (a pseudo-terminal) refuses the first attempt at opening;
  // it is not asked again on every write.
  if (!modemLines_) return;
  int bits = TIOCM_RTS;
  ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &bits);
}

bool PosixSerialPort::WaitWritable(uint64_t deadlineMs) {
  for (;;) {
    pollfd p{fd_, POLLOUT, 0};
    const int r = poll(&p, 1, RemainingMs(deadlineMs));
    if (r > 0) return (p.revents & POLLOUT) != 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Waits until the bytes have left the port: sleeps for the time the queued bytes need on
// the line (10 bits a byte at the baud rate, in microseconds), then lets the driver finish
// the last character.
bool PosixSerialPort::WaitSent(uint64_t deadlineMs) {
  const uint64_t deadlineUs = deadlineMs * 1000u;
  for (;;) {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
    const uint64_t now = MonotonicUs();
    if (now >= deadlineUs) return false;
    const uint64_t lineUs = LineTimeUs(static_cast<size_t>(queued), baudRate_);
    SleepUs(std::max<uint64_t>(std::min(deadlineUs - now, lineUs), 1));
  }
  tcdrain(fd_);
  return true;
}

bool PosixSerialPort::Write(const uint8_t* data, size_t count) {
  if (fd_ < 0) return false;
  const uint64_t deadline = MonotonicMs() + WriteLimitMs(count);
  SetRts(true);
  bool ok = true;
  size_t sent = 0;
  while (ok && sent < count) {
    const ssize_t n = ::write(fd_, data + sent, count - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      ok = WaitWritable(deadline);
    } else {
      ok = false;
    }
  }
  if (ok) ok = WaitSent(deadline);
  SetRts(false);
  return ok;
}

int32_t PosixSerialPort::QueuedBytes() {
  if (fd_ < 0) return -1;
  int queued = 0;
  if (ioctl(fd_, FIONREAD, &queued) != 0) return -1;
  return queued;
}

size_t PosixSerialPort::Read(uint8_t* buffer, size_t maximum) {
  if (fd_ < 0 || maximum == 0) return 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, maximum);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

bool PosixSerialPort::WaitReadable(uint32_t timeoutMs) {
  const uint64_t deadline = MonotonicMs() + timeoutMs;
  if (fd_ < 0) {
    SleepUntil(deadline);
    return false;
  }
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, RemainingMs(deadline));
    if (r == 0) return false;
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((p.revents & POLLIN) && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) return true;
    if (QueuedBytes() > 0) return true;
    break;  // hung up or failing: nothing will arrive
  }
  SleepUntil(deadline);
  return false;
}

bool PosixSerialPort::WaitForBytes(size_t expected, uint32_t timeoutMs) {
  const uint64_t startUs = MonotonicUs();
  const int32_t queued = QueuedBytes();
  if (queued < 0) return WaitReadable(timeoutMs);
  if (queued > 0 && static_cast<size_t>(queued) >= expected) return true;
  // The missing bytes but the last cannot arrive sooner than their line time at the set rate;
  // a wake may come late by the timer slack and the scheduler, so the sleep ends that much
  // earlier. A line may also carry the bytes faster than its setting (a USB device that
  // ignores the baud rate): one sleep lasts at most kMaxSleepUs, so that such a line is read
  // at most that much later than its bytes came.
  constexpr uint64_t kWakeMarginUs = 100;
  constexpr uint64_t kMaxSleepUs = 2000;
  const size_t missing = expected - static_cast<size_t>(queued);
  const uint64_t lineUs = missing > 1 ? LineTimeUs(missing - 1, baudRate_) : 0;
  const uint64_t limitUs = static_cast<uint64_t>(timeoutMs) * 1000u;
  if (lineUs > kWakeMarginUs && limitUs > 0) SleepUs(std::min({lineUs - kWakeMarginUs, kMaxSleepUs, limitUs}));
  const uint64_t spentUs = MonotonicUs() - startUs;
  return WaitReadable(spentUs >= limitUs ? 0 : static_cast<uint32_t>((limitUs - spentUs) / 1000u));
}

void PosixSerialPort::Purge() {
  if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

}  // namespace fptr
