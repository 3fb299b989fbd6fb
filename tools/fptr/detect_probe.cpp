#include "detect_probe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>

#include "device/command_codes.h"
#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/readout_commands.h"
#include "device/vorn_fp.h"
#include "platform/tcp_address.h"
#include "port_access.h"

namespace fptr::tool {

namespace {

constexpr int kEnquiryAttempts = 2;
// Polls of a second-generation device that answered busy (200 ms each at most).
constexpr int kBusyPollAttempts = 2;

// A port whose time can run out: from its deadline on it writes nothing, delivers no byte and
// waits out every wait, so the protocol above it ends on its own time-outs.
class DeadlinePort final : public SerialPort {
 public:
  DeadlinePort(std::unique_ptr<SerialPort> line, Clock& clock) : line_(std::move(line)), clock_(clock) {}
  void SetDeadline(uint64_t ms) { deadlineMs_ = ms; }

  // A null line, which ProbePort passes when the platform has no port factory, makes this fail
  // like any other failed open, but error is then left untouched.
  bool Open(const std::string& path, uint32_t baudRate, OpenError* error) override {
    return line_ && line_->Open(path, baudRate, error);
  }
  void Close() override {
    if (line_) line_->Close();
  }
  bool IsOpen() const override { return line_ && line_->IsOpen(); }
  bool Write(const uint8_t* data, size_t count) override { return !Expired() && line_->Write(data, count); }
  // A closed port gives -1, but an expired one gives 0, so to the caller it looks open and silent
  // rather than broken.
  int32_t QueuedBytes() override {
    if (!IsOpen()) return -1;
    return Expired() ? 0 : line_->QueuedBytes();
  }
  size_t Read(uint8_t* buffer, size_t maximum) override { return Expired() ? 0 : line_->Read(buffer, maximum); }
  bool WaitReadable(uint32_t timeoutMs) override {
    if (!Expired()) return line_->WaitReadable(timeoutMs);
    // The full wait is slept through so that callers counting their own time-outs still see time
    // pass; returning at once could make them spin.
    clock_.SleepMs(timeoutMs);  // bytes may be waiting, but they are no longer taken
    return false;
  }
  void Purge() override {
    if (line_) line_->Purge();
  }

 private:
  bool Expired() const { return clock_.NowMs() >= deadlineMs_; }

  std::unique_ptr<SerialPort> line_;
  Clock& clock_;
  // Zero means already expired, so the port stays mute until SetDeadline is called.
  uint64_t deadlineMs_ = 0;
};

// The candidate's kind and number, for the natural order ttyS2 before ttyS10.
std::pair<std::string, long> SortKey(const std::string& name) {
  // Walks back over the trailing digits: "ttyS10" splits at 4 into {"ttyS", 10}, which sorts after
  // {"ttyS", 2}. A name without trailing digits gets -1 and sorts before the numbered ones.
  size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  const long number = digits < name.size() ? std::strtol(name.c_str() + digits, nullptr, 10) : -1;
  return {name.substr(0, digits), number};
}

}  // namespace

const std::vector<uint32_t>& DetectBaudRates() {
  static const std::vector<uint32_t> rates{9600, 19200, 38400, 57600, 115200};
  return rates;
}

OpenCheck CheckCanOpen(const std::string& path) {
  OpenCheck check;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (e == EACCES || e == EPERM) {
      check.reason = "permission denied: " + AccessAdvice(path);
    } else if (e == EBUSY) {
      check.reason = "busy: another program has it open";
    } else if (e == ENOENT) {
      check.reason = "does not exist";
    } else if (e == ENXIO || e == ENODEV || e == EIO) {
      check.reason = "no device behind it";
    } else {
      check.reason = std::strerror(e);
    }
    return check;
  }
  if (!isatty(fd)) {
    check.reason = "not a serial port";
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    check.reason = "busy: another program holds it";  // a service object or a tool that locked it
  } else {
    check.canOpen = true;
  }
  ::close(fd);  // nothing was configured and nothing written
  return check;
}

std::vector<std::string> CandidatePorts(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, not an error.
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"}) {
        const size_t n = std::strlen(prefix);
        // At least one digit must follow the prefix, and nothing but digits: "ttyS0" passes,
        // "ttyS" and "ttyUSB0x" do not.
        if (name.size() > n && name.compare(0, n, prefix) == 0 &&
            name.find_first_not_of("0123456789", n) == std::string::npos)
          names.push_back(name);
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return SortKey(a) < SortKey(b); });
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(folder + "/" + name);
  return paths;
}

ProbeResult ProbePort(Platform& platform, const std::string& port, uint32_t baudRate) {
  ProbeResult result;
  Clock& clock = *platform.clock;
  auto line = std::make_unique<DeadlinePort>(platform.makeSerialPort ? platform.makeSerialPort() : nullptr, clock);
  DeadlinePort& deadline = *line;
  deadline.SetDeadline(clock.NowMs() + kDetectEnquiryMs);
  CVornFP fp(clock, std::move(line));
  fp.serial().SetDevicePath(port);
  if (!fp.serial().Open(baudRate, 1)) {
    const SerialPort::OpenError error = fp.serial().lastOpenError();
    result.openError = error == SerialPort::OpenError::kNotFound ? (IsTcpPath(port) ? "cannot be reached" : "does not exist")
                                                                 : "cannot be opened now (busy or refused)";
    return result;
  }
  result.opened = true;
  // The detecting enquiry: the first byte the device sends back tells its generation. A
  // device that keeps answering "wait" is given up as busy (266) before the enquiry's time is
  // over; one of the second generation says busy in its poll status byte and is polled
  // again for a moment.
  fp.SetGeneration(-1);
  fp.SetWaitDeadline(clock.NowMs() + kDetectBusyMs);
  int32_t enquiry = fp.Enquire(kEnquiryPresence, kResultNotFound, kEnquiryAttempts);
  if (enquiry == kResultOk && fp.generation() == 1 && (fp.pollStatus() & kPollBusy))
    enquiry = fp.PollStatus(kBusyPollAttempts);
  if (enquiry != kResultOk || fp.generation() < 0) {
    result.busy = enquiry == kResultBusy;
    fp.serial().Close();
    return result;
  }
  deadline.SetDeadline(clock.NowMs() + kDetectReadoutsMs);
  fp.SetWaitDeadline(clock.NowMs() + kDetectReadoutsMs - kDetectReadoutsMs / 4);
  uint8_t answer[kAnswerDataCapacity] = {};
  int32_t length = 0;
  if (const int32_t status = fp.Readout(cmd::kReadStatus, CommandData(), answer, &length); status != kResultOk) {
    result.busy = status == kResultBusy;  // it became busy: it may be printing
    fp.serial().Close();  // otherwise it answered the enquiry, but no fiscal printer's status came
    return result;
  }
  result.found = true;
  result.device.port = port;
  result.device.baudRate = IsTcpPath(port) ? 0 : baudRate;
  result.device.generation = fp.generation() == 1 ? 2 : 1;
  if (fp.Readout(cmd::kReadPrinterNumber, CommandData(), answer, &length) == kResultOk)
    ParsePrinterNumber(answer, length, &result.device.identification);
  if (fp.Readout(cmd::kReadIdentification, CommandData(), answer, &length) == kResultOk)
    result.device.firmware = ParseIdentification(answer, length);
  fp.serial().Close();
  return result;
}

bool DeviceKeyText(const std::string& name, const FoundDevice& device, std::string* text) {
  if (name.empty() || name.size() > 255) return false;
  for (const char c : name) {
    // A backslash would start a subkey, and a bracket, quote or control character would break the
    // key line. The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative
    // and being refused.
    if (c == '\\' || c == '[' || c == ']' || c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  std::string port;
  for (const char c : device.port) {
    // Backslash and quote are escaped because the value stands between quotes in the .reg text.
    if (c == '\\' || c == '"') port += '\\';
    port += c;
  }
  std::string out = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\" + name + "]\n";
  out += "\"Port\"=\"" + port + "\"\n";
  if (device.baudRate != 0) {
    char dword[16];
    // Registry dwords are written as eight hexadecimal digits: 9600 becomes 00002580 and 115200
    // becomes 0001c200.
    std::snprintf(dword, sizeof dword, "%08x", static_cast<unsigned>(device.baudRate));
    out += std::string("\"BaudRate\"=dword:") + dword + "\n";
  } else {
    out += "; a TCP line has no baud rate: the device server or the printer sets its own\n";
  }
  *text = out;
  return true;
}

}  // namespace fptr::tool
