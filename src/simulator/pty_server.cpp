/*
 * Moves bytes between a host on a pseudo-terminal and a device model, with one worker thread doing
 * all the traffic. Open, and OpenControl if wanted, must come before Start, because the thread
 * uses the descriptors without any lock. The loop in Run lets the model act on elapsed time,
 * writes the answer bytes that are due, then sleeps in poll until the next deadline or input. The
 * model answers through Send, which only queues bytes with their due times. Stop wakes the loop
 * through a pipe, joins the thread and only then closes the descriptors.
 */
#include "simulator/pty_server.h"

#ifndef _WIN32  // pseudo-terminals exist on POSIX hosts only

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace fptr::sim {

PtyServer::PtyServer(DeviceModel& model) : model_(model) {}

PtyServer::~PtyServer() { Stop(); }

// The monotonic clock is used because a change of the system time must not shift answers that are
// already queued.
uint64_t PtyServer::NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

bool PtyServer::Open(const std::string& linkPath, std::string* error) {
  auto fail = [&](const std::string& what) {
    // The message is built before Stop runs, since the close and unlink calls in there could
    // overwrite errno.
    if (error) *error = what + ": " + std::strerror(errno);
    Stop();
    return false;
  };
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return fail("posix_openpt");
  // The slave side cannot be opened until access has been granted and the lock released, so both
  // calls come before the open below.
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt/unlockpt");
  char name[256] = {};
  if (ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
  slavePath_ = name;
  slaveKeep_ = open(name, O_RDWR | O_NOCTTY);
  if (slaveKeep_ < 0) return fail("open " + slavePath_);
  termios tio{};
  if (tcgetattr(slaveKeep_, &tio) == 0) {
    // Raw mode passes bytes through unchanged. Otherwise the terminal layer would echo them back,
    // translate line ends and turn some control bytes into signals.
    cfmakeraw(&tio);
    tcsetattr(slaveKeep_, TCSANOW, &tio);
  }
  // With a non-blocking master, a host that stops reading cannot hold the thread inside write; the
  // unsent bytes stay queued instead.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return fail("pipe");
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  struct stat st{};
  // lstat looks at the link itself, so a dangling link left from an earlier run is found and
  // replaced as well.
  if (lstat(linkPath.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      // No system call has failed here, so errno is set by hand to give the message in fail a
      // matching reason.
      errno = EEXIST;
      return fail(linkPath + " exists and is not a symbolic link");
    }
    unlink(linkPath.c_str());
  }
  if (symlink(slavePath_.c_str(), linkPath.c_str()) != 0) return fail("symlink " + linkPath);
  // Recorded only once the link exists, so that Stop removes a link made here and not some other
  // file at that path.
  linkPath_ = linkPath;
  return true;
}

// An existing FIFO is reused and any other kind of file is refused. Failures here do not call
// Stop, so a terminal that is already open stays open.
bool PtyServer::OpenControl(const std::string& path, std::string* error) {
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISFIFO(st.st_mode)) {
      if (error) *error = path + " exists and is not a FIFO";
      return false;
    }
  } else if (mkfifo(path.c_str(), 0600) != 0) {
    if (error) *error = "mkfifo " + path + ": " + std::strerror(errno);
    return false;
  }
  // Opened read-write so that the FIFO never reports end of file between writers.
  control_ = open(path.c_str(), O_RDWR | O_NONBLOCK);
  if (control_ < 0) {
    if (error) *error = "open " + path + ": " + std::strerror(errno);
    return false;
  }
  controlPath_ = path;
  return true;
}

void PtyServer::Start() {
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

// Can be called repeatedly: the descriptors become -1 and the paths empty, so a second call finds
// nothing to do. It must not run on the worker thread, which would then be joining itself.
void PtyServer::Stop() {
  stop_ = true;
  if (wakeWrite_ >= 0) {
    // Without this byte the thread could sleep in poll for up to a second before it noticed the
    // flag.
    const char c = 'x';
    (void)!write(wakeWrite_, &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (int* fd : {&master_, &slaveKeep_, &wakeRead_, &wakeWrite_, &control_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (!linkPath_.empty()) unlink(linkPath_.c_str());
  linkPath_.clear();
  if (!controlPath_.empty()) unlink(controlPath_.c_str());
  controlPath_.clear();
}

void PtyServer::Send(const uint8_t* data, size_t count, uint64_t atMs) {
  // Called by the model from this thread only.
  const uint64_t at = std::max(atMs, out_.empty() ? atMs : out_.back().at);
  for (size_t i = 0; i < count; ++i) out_.push_back(TimedByte{at, data[i]});
}

void PtyServer::Run() {
  uint8_t buffer[4096];
  while (!stop_) {
    const uint64_t now = NowMs();
    // Handles the timers that have expired. If the model still reports the same wake time after
    // OnTime, the loop gives up, as it would otherwise spin forever.
    for (uint64_t wake = model_.NextWakeMs(); wake <= now; wake = model_.NextWakeMs()) {
      model_.OnTime(now, *this);
      if (model_.NextWakeMs() == wake) break;
    }
    // Write what is due.
    size_t due = 0;
    while (due < out_.size() && out_[due].at <= now) ++due;
    if (due > 0) {
      const size_t n = std::min(due, sizeof buffer);
      for (size_t i = 0; i < n; ++i) buffer[i] = out_[i].value;
      const ssize_t written = write(master_, buffer, n);
      // Only the bytes the terminal accepted are removed, so after a partial or refused write the
      // remainder goes out in order on a later pass.
      if (written > 0) out_.erase(out_.begin(), out_.begin() + written);
    }
    uint64_t next = now + 1000;
    if (!out_.empty()) next = std::min(next, out_.front().at);
    next = std::min(next, model_.NextWakeMs());
    // Due bytes left after the write mean waiting for POLLOUT. With an ordinary timeout of 0 the
    // loop would run at full speed until the host read something.
    const bool blocked = due > 0 && !out_.empty() && out_.front().at <= now;
    pollfd fds[3] = {{master_, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0}, {wakeRead_, POLLIN, 0},
                     {control_, POLLIN, 0}};
    // A deadline 30 ms ahead gives a timeout of 30 and one already past gives 0; no wait exceeds
    // 1000 ms.
    const int timeout = blocked ? 1000 : static_cast<int>(next > now ? std::min<uint64_t>(next - now, 1000) : 0);
    const int ready = poll(fds, control_ >= 0 ? 3 : 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) break;
    if (control_ >= 0 && (fds[2].revents & POLLIN)) ReadControl();
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      // The time is read again because poll may have slept for most of a second since the start of
      // this pass.
      if (n > 0) model_.OnHostBytes(buffer, static_cast<size_t>(n), NowMs(), *this);
    }
  }
}

// Drains the FIFO, then runs each complete line. A command that arrives in pieces waits in the
// buffer until its newline comes.
void PtyServer::ReadControl() {
  char chunk[512];
  for (;;) {
    const ssize_t n = read(control_, chunk, sizeof chunk);
    if (n <= 0) break;
    controlBuffer_.append(chunk, static_cast<size_t>(n));
  }
  size_t at;
  while ((at = controlBuffer_.find('\n')) != std::string::npos) {
    const std::string line = controlBuffer_.substr(0, at);
    controlBuffer_.erase(0, at + 1);
    std::string error;
    if (!line.empty() && !ApplyControl(model_, line, &error)) std::fprintf(stderr, "fptr-sim: %s\n", error.c_str());
  }
  // Text that never gets a newline is dropped beyond 4096 bytes, so the buffer cannot grow without
  // limit.
  if (controlBuffer_.size() > 4096) controlBuffer_.clear();
}

bool PtyServer::ApplyControl(DeviceModel& model, const std::string& line, std::string* error) {
  std::istringstream in(line);
  std::string command;
  long long value = 1;
  in >> command;
  // A missing or non-numeric value counts as 1, so "paper-out" alone means "paper-out 1". The
  // assignment is needed because a failed extraction may have overwritten the default.
  if (!(in >> value)) value = 1;
  if (value < 0 || value > 100000000) {
    if (error) *error = "bad value in: " + line;
    return false;
  }
  const uint32_t v = static_cast<uint32_t>(value);
  if (command == "paper-out") model.SetPaperOut(v != 0);
  else if (command == "cover-open") model.SetCoverOpen(v != 0);
  else if (command == "near-end") model.SetNearEnd(v != 0);
  else if (command == "busy") model.BusyFor(v);
  else if (command == "power-loss") model.PowerLoss(v);
  else if (command == "clear") model.ClearFaults();
  else if (command == "nak") model.Faults([v](FaultPlan& f) { f.nakFrames = v; });
  else if (command == "cannot") model.Faults([v](FaultPlan& f) { f.cannotFrames = v; });
  else if (command == "silent-frames") model.Faults([v](FaultPlan& f) { f.silentFrames = v; });
  else if (command == "silent") model.Faults([v](FaultPlan& f) { f.silent = v != 0; });
  else if (command == "wrong-sequence") model.Faults([v](FaultPlan& f) { f.wrongSequence = v; });
  else if (command == "bad-checksum") model.Faults([v](FaultPlan& f) { f.badChecksum = v; });
  else if (command == "bad-crc") model.Faults([v](FaultPlan& f) { f.badBlockCrc = v; });
  else if (command == "garbage") model.Faults([v](FaultPlan& f) { f.garbageAnswers = v; });
  else if (command == "refuse-enquiries") model.Faults([v](FaultPlan& f) { f.refuseEnquiries = v; });
  else {
    if (error) *error = "unknown control command: " + line;
    return false;
  }
  return true;
}

}  // namespace fptr::sim

#endif  // _WIN32
