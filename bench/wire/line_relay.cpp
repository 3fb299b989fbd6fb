/*
 * Forwards bytes between a pseudo-terminal of its own, which the host opens through a link, and
 * the device's terminal, counting bytes, frames and turnarounds on the way. Start opens every
 * descriptor and then launches one thread, whose loop in Run does all the forwarding, counting and
 * tracing. Replies can be held back for a set delay to imitate a slower adapter. Stop wakes the
 * thread through a pipe and joins it before closing what it used.
 */
#include "line_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace fptr::bench {

namespace {

constexpr uint8_t kFrameStart = 0x02;
constexpr int kLengthBias = 0x23;    // LEN = data bytes + 0x23
constexpr int kFrameOverhead = 7;    // start, LEN, SEQ, CMD, two checksum characters, LF

bool MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  // Raw mode turns off echo and character translation, which would send bytes back or alter the
  // binary frames.
  cfmakeraw(&t);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, bytes, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // The terminal's buffer is full: wait up to 100 ms for room, then try again whatever poll
        // says.
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    bytes += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

LineRelay::~LineRelay() { Stop(); }

// A step that fails returns at once with *error set and leaves what was opened so far to Stop.
bool LineRelay::Start(const std::string& hostLink, const std::string& devicePath, std::string* error,
                      const std::string& traceFile) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  char name[128] = {};
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
    *error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  // The relay holds the slave open too, so the master never reads as hung up while the
  // service object has the port closed.
  slaveHold_ = open(name, O_RDWR | O_NOCTTY);
  if (slaveHold_ < 0 || !MakeRaw(slaveHold_)) {
    *error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    return false;
  }
  // symlink fails on an existing name, so a link left from an earlier run has to go first.
  unlink(hostLink.c_str());
  if (symlink(name, hostLink.c_str()) != 0) {
    *error = "cannot create " + hostLink + ": " + std::strerror(errno);
    return false;
  }
  link_ = hostLink;
  device_ = open(devicePath.c_str(), O_RDWR | O_NOCTTY);
  if (device_ < 0 || !MakeRaw(device_)) {
    *error = "cannot open " + devicePath + ": " + std::strerror(errno);
    return false;
  }
  if (!traceFile.empty() && !(trace_ = std::fopen(traceFile.c_str(), "w"))) {
    *error = "cannot create " + traceFile + ": " + std::strerror(errno);
    return false;
  }
  if (pipe(stop_) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // The thread comes last because Run uses the descriptors and the trace file as soon as it
  // starts.
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Can be called again: a second call finds no thread to join, and the descriptors, link and trace
// file already reset.
void LineRelay::Stop() {
  if (thread_.joinable()) {
    const char b = 0;
    (void)!write(stop_[1], &b, 1);
    // Join before closing, or Run could still be polling a descriptor whose number has been given
    // to another file.
    thread_.join();
  }
  for (int* fd : {&master_, &slaveHold_, &device_, &stop_[0], &stop_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (!link_.empty()) unlink(link_.c_str());
  link_.clear();
  if (trace_) std::fclose(trace_);
  trace_ = nullptr;
}

LineCounts LineRelay::Counts() const { return {toDevice_.load(), fromDevice_.load(), frames_.load(), turns_.load()}; }

uint64_t LineRelay::CpuNs() const {
  if (!thread_.joinable()) return 0;
  clockid_t id;
  timespec t{};
  if (pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &id) != 0 || clock_gettime(id, &t) != 0)
    return 0;
  return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(t.tv_nsec);
}

// The parsing state lives in members because a frame may be split over several reads. Bytes
// outside a frame, such as the presence enquiry 03 04, count as bytes but not as a frame.
void LineRelay::CountToDevice(const uint8_t* bytes, size_t n) {
  toDevice_ += n;
  for (size_t i = 0; i < n; ++i) {
    if (expectLength_) {
      expectLength_ = false;
      // What follows LEN, for 4 data bytes: LEN is 0x27, so 4 + 7 - 2 = 9 bytes remain, namely
      // SEQ, CMD, the data, two checksum characters and LF.
      frameLeft_ = bytes[i] - kLengthBias + kFrameOverhead - 2;
      ++frames_;
    } else if (frameLeft_ > 0) {
      // Skipping by count keeps a 0x02 inside a frame from being taken for a new start.
      --frameLeft_;
    } else if (bytes[i] == kFrameStart) {
      expectLength_ = true;
    }
  }
}

void LineRelay::Trace(char direction, const uint8_t* bytes, size_t n) {
  if (!trace_) return;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  // An enquiry gives a line such as "12.000345 > 2 03 04": seconds, direction, byte count, bytes.
  std::fprintf(trace_, "%lld.%06ld %c %zu", static_cast<long long>(t.tv_sec), t.tv_nsec / 1000, direction, n);
  for (size_t i = 0; i < n; ++i) std::fprintf(trace_, " %02x", bytes[i]);
  std::fputc('\n', trace_);
}

namespace {

uint64_t MonotonicUs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

}  // namespace

void LineRelay::Run() {
  // The kernel's thread number is the name under /proc/self/task by which Wakes leaves this thread
  // out.
  threadId_ = static_cast<pid_t>(gettid());
  uint8_t buffer[4096];
  pollfd fds[3] = {{master_, POLLIN, 0}, {device_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  // With a turn delay, the device's bytes go through a delay line: each block is handed to
  // the host that long after it came, so every reply ends that much later.
  struct Held {
    uint64_t dueUs;
    std::vector<uint8_t> bytes;
  };
  std::deque<Held> held;
  for (;;) {
    timespec wait{};
    if (!held.empty()) {
      const uint64_t now = MonotonicUs();
      // The times are unsigned, so an overdue block must give 0 here instead of a wrapped, huge
      // wait.
      const uint64_t us = held.front().dueUs > now ? held.front().dueUs - now : 0;
      wait = {static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    }
    // With nothing held there is no timeout, so an idle relay sleeps until bytes or the stop byte
    // arrive.
    if (ppoll(fds, 3, held.empty() ? nullptr : &wait, nullptr) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[2].revents) return;
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        CountToDevice(buffer, static_cast<size_t>(n));
        hostSpokeLast_ = true;
        Trace('>', buffer, static_cast<size_t>(n));
        if (!WriteAll(device_, buffer, static_cast<size_t>(n))) return;
      }
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = read(device_, buffer, sizeof buffer);
      if (n > 0) {
        fromDevice_ += static_cast<uint64_t>(n);
        // Only the first block after host bytes counts, so a reply arriving in several reads is
        // one turnaround.
        if (hostSpokeLast_) ++turns_;
        hostSpokeLast_ = false;
        if (const uint64_t delay = turnDelayUs_.load()) {
          held.push_back({MonotonicUs() + delay, std::vector<uint8_t>(buffer, buffer + n)});
        } else {
          Trace('<', buffer, static_cast<size_t>(n));
          if (!WriteAll(master_, buffer, static_cast<size_t>(n))) return;
        }
      }
    }
    while (!held.empty() && held.front().dueUs <= MonotonicUs()) {
      // A held block is traced when it is handed over, so its time in the log includes the delay.
      Trace('<', held.front().bytes.data(), held.front().bytes.size());
      if (!WriteAll(master_, held.front().bytes.data(), held.front().bytes.size())) return;
      held.pop_front();
    }
    if ((fds[0].revents | fds[1].revents) & (POLLERR | POLLNVAL)) return;
  }
}

}  // namespace fptr::bench
