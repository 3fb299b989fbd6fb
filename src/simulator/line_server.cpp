/*
 * Serves one printer model to real hosts from a single ppoll loop. Open, Listen and OpenControl
 * prepare the lines and should run before Start, because the loop reads their descriptors without
 * a lock; Stop ends the thread and then releases them. Host bytes pass through FromHost into the
 * model, which answers through SendAt into out_, a queue of bytes with due times. Run drains that
 * queue to replyTo_, the line that spoke last, and sleeps until the next byte, model timer or
 * planned drop. A descriptor of -1 means the line is absent, and ppoll skips it.
 */
#include "simulator/line_server.h"

#ifndef _WIN32  // pseudo-terminals exist on POSIX hosts only

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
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

namespace {
constexpr uint64_t kIdleUs = 1000000;  // the longest wait when nothing is due
}  // namespace

// The model is held by reference, so it must outlive the server and its thread.
LineServer::LineServer(DeviceModel& model) : model_(model) {}

// Joining through Stop is required: destroying a std::thread that is still joinable terminates the
// process.
LineServer::~LineServer() { Stop(); }

// Monotonic time, so a change of the wall clock does not move due times. 12 s and 345678901 ns
// give 12345678.
uint64_t LineServer::NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

std::string LineServer::LockPathOf(const std::string& linkPath) { return linkPath + ".lock"; }

// Failures after the lock file is opened go through Stop, which also closes a listener or control
// FIFO opened earlier. The exception is a lock held elsewhere, which returns with the other lines
// untouched.
bool LineServer::Open(const std::string& linkPath, std::string* error) {
  auto fail = [&](const std::string& what) {
    // The message is built before Stop, whose close and unlink calls may change errno.
    if (error) *error = what + ": " + std::strerror(errno);
    Stop();
    return false;
  };
  // The link is owned through a lock file beside it, locked for the server's life. The lock
  // goes with the process however it ends (even killed), so a link whose lock is free is
  // stale and replaced, and one whose lock is held belongs to a running printer.
  const std::string lockPath = LockPathOf(linkPath);
  lock_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_ < 0) return fail("open " + lockPath);
  // LOCK_NB makes a held lock fail at once instead of waiting for the other server to end.
  if (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    char owner[32] = {};
    const ssize_t n = pread(lock_, owner, sizeof owner - 1, 0);
    std::string pid = n > 0 ? std::string(owner, static_cast<size_t>(n)) : std::string();
    // Keeps digits only, so the newline written after the number goes: "4711\n" becomes "4711".
    pid.erase(std::remove_if(pid.begin(), pid.end(), [](char c) { return c < '0' || c > '9'; }), pid.end());
    if (error) {
      *error = linkPath + " belongs to a running fptr-sim" + (pid.empty() ? std::string() : " (process " + pid + ")") +
               "; stop it or give another --link";
    }
    // lockPath_ is still unset here, so a later Stop does not remove the other server's lock file.
    close(lock_);
    lock_ = -1;
    return false;
  }
  // Recorded only once the lock is held, because Stop unlinks whatever path is stored here.
  lockPath_ = lockPath;
  const std::string pid = std::to_string(getpid()) + "\n";
  // Truncating first matters when the new number is shorter: "812\n" written over "40213\n" would
  // leave "812\n3\n", which reads back as process 8123.
  if (ftruncate(lock_, 0) != 0 || pwrite(lock_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    return fail("write " + lockPath);
  }
  // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt/unlockpt");
  char name[256] = {};
  if (ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
  slavePath_ = name;
  slaveKeep_ = open(name, O_RDWR | O_NOCTTY);
  if (slaveKeep_ < 0) return fail("open " + slavePath_);
  // Raw mode, because the bytes are binary: the default line discipline would echo answers back,
  // translate line ends, hold input until a newline and treat some bytes as control characters.
  termios tio{};
  if (tcgetattr(slaveKeep_, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(slaveKeep_, TCSANOW, &tio);
  }
  // Non-blocking, so a host that stops reading makes write return EAGAIN instead of stalling the
  // whole loop.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  struct stat st{};
  // lstat looks at the link itself, so a stale link whose terminal is gone is still found.
  if (lstat(linkPath.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      // Set by hand because fail appends the text of errno, and lstat has just succeeded.
      errno = EEXIST;
      return fail(linkPath + " exists and is not a symbolic link");
    }
    unlink(linkPath.c_str());
  }
  if (symlink(slavePath_.c_str(), linkPath.c_str()) != 0) return fail("symlink " + linkPath);
  // Stored only after symlink succeeds, so a failed Open never makes Stop remove a path it did not
  // create.
  linkPath_ = linkPath;
  return true;
}

// An existing FIFO is reused, and Stop removes it as well. A failure here leaves the other lines
// open.
bool LineServer::OpenControl(const std::string& path, std::string* error) {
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

bool LineServer::Listen(const std::string& hostPort, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    if (listen_ >= 0) close(listen_);
    listen_ = -1;
    return false;
  };
  std::string host, service;
  // The last colon separates the port, so "[::1]:9100" splits into "[::1]" and "9100". An empty
  // host or port is refused.
  const size_t colon = hostPort.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == hostPort.size())
    return fail("--listen takes HOST:PORT, not " + hostPort);
  host = hostPort.substr(0, colon);
  service = hostPort.substr(colon + 1);
  // At most five digits, and at least one by the check above, so stoul neither throws nor
  // overflows. "65536" is refused; "0" passes.
  if (service.size() > 5 || service.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(service) > 65535)
    return fail("not a port number: " + service);
  // getaddrinfo takes the address without brackets. Unbracketed, "::1:9100" could be an address
  // alone or an address and a port.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  else if (host.find(':') != std::string::npos) return fail("an IPv6 address is written in brackets: [" + host + "]:PORT");
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) return fail("cannot listen on " + hostPort + ": " + gai_strerror(rc));
  std::string why = "no address";
  // The first address that both binds and listens ends the loop; otherwise why keeps the last bind
  // or listen error for the message.
  for (const addrinfo* a = found; a && listen_ < 0; a = a->ai_next) {
    listen_ = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (listen_ < 0) continue;
    const int on = 1;
    // Lets a restarted server bind again while connections of the previous run linger in
    // TIME_WAIT.
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listen_, a->ai_addr, a->ai_addrlen) != 0 || listen(listen_, 4) != 0) {
      why = std::strerror(errno);
      close(listen_);
      listen_ = -1;
    }
  }
  freeaddrinfo(found);
  if (listen_ < 0) return fail("cannot listen on " + hostPort + ": " + why);
  // The socket is asked for its address because only it knows the port the system chose when 0 was
  // given.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listen_, reinterpret_cast<sockaddr*>(&bound), &length);
  char name[NI_MAXHOST] = {}, port[NI_MAXSERV] = {};
  getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, name, sizeof name, port, sizeof port,
              NI_NUMERICHOST | NI_NUMERICSERV);
  listenAddress_ = bound.ss_family == AF_INET6 ? "[" + std::string(name) + "]:" + port : std::string(name) + ":" + port;
  return true;
}

void LineServer::Start() {
  stop_ = false;
  // The pipe must exist before the thread, which polls its read end. Without it, Stop is noticed
  // when the current wait ends, after a second at most.
  if (wakeRead_ < 0) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) == 0) {
      wakeRead_ = pipeFds[0];
      wakeWrite_ = pipeFds[1];
    }
  }
  thread_ = std::thread([this] { Run(); });
}

// The order matters: flag, wake byte, join, and only then the closes, so the loop never polls a
// descriptor number that was closed and perhaps reused. It also works when no thread was started,
// as when Open fails.
void LineServer::Stop() {
  stop_ = true;
  if (wakeWrite_ >= 0) {
    const char c = 'x';
    (void)!write(wakeWrite_, &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (int* fd : {&master_, &slaveKeep_, &listen_, &connection_, &wakeRead_, &wakeWrite_, &control_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (!linkPath_.empty()) unlink(linkPath_.c_str());
  linkPath_.clear();
  // The lock file goes before the lock, so that no other server takes a lock on a file
  // that is about to be removed.
  if (!lockPath_.empty()) unlink(lockPath_.c_str());
  lockPath_.clear();
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
  if (!controlPath_.empty()) unlink(controlPath_.c_str());
  controlPath_.clear();
  replyTo_ = -1;
  out_.clear();
}

// A byte never gets an earlier time than the one queued before it: with the last byte due at 5000,
// a block for 4200 is queued at 5000. Run relies on this order when it stops at the first byte not
// yet due.
void LineServer::SendAt(const uint8_t* data, size_t count, uint64_t atUs) {
  // Called by the model from this thread only.
  const uint64_t at = std::max(atUs, out_.empty() ? atUs : out_.back().atUs);
  for (size_t i = 0; i < count; ++i) out_.push_back(TimedByte{at, data[i]});
}

void LineServer::AcceptConnection() {
  const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  // The listener is non-blocking, so a host that gave up before being accepted costs nothing but
  // this return.
  if (fd < 0) return;
  if (connection_ >= 0) {
    close(fd);  // one host at a time: a second connection is refused while one is open
    return;
  }
  const int on = 1;
  // Answers go out in small pieces as they fall due; Nagle's algorithm would hold them back and
  // spoil the pacing.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  connection_ = fd;
  ++served_;
}

// Needs an open connection_. Answers queued for the pseudo-terminal are kept when that line spoke
// last.
void LineServer::EndConnection() {
  if (replyTo_ == connection_) {
    replyTo_ = -1;
    out_.clear();  // answers for a host that is gone
  }
  close(connection_);
  connection_ = -1;
}

void LineServer::FromHost(int fd) {
  uint8_t buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0) {
    // A read of 0 is the host's orderly close. EAGAIN and EINTR only mean nothing was read, and
    // errors on the pseudo-terminal are ignored so that it stays in service.
    if (fd == connection_ && (n == 0 || (errno != EAGAIN && errno != EINTR))) EndConnection();
    return;
  }
  // Must come before the model is called, since the model queues its new answers in the same out_.
  if (replyTo_ != fd) out_.clear();  // another line speaks: answers go there from now on
  replyTo_ = fd;
  model_.OnHostBytesUs(buffer, static_cast<size_t>(n), NowUs(), *this);
}

void LineServer::Run() {
#ifdef __linux__
  // A byte is due to the microsecond; the default timer slack (50 us) would let every timed
  // wake come up to that much late, a large share of a byte time at 115200 baud.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  uint8_t buffer[4096];
  while (!stop_) {
    // Taken once per round, so timers, due bytes and the wait are all judged against the same
    // moment.
    const uint64_t now = NowUs();
    if (dropAtUs_ && now >= dropAtUs_) {
      dropAtUs_ = 0;
      if (connection_ >= 0) EndConnection();
    }
    // Catches up on several timers in one round. The break stops the loop from spinning when the
    // model leaves its wake time unchanged.
    for (uint64_t wake = model_.NextWakeUs(); wake <= now; wake = model_.NextWakeUs()) {
      model_.OnTimeUs(now, *this);
      if (model_.NextWakeUs() == wake) break;
    }
    // Write what is due, to the line that spoke last; with none, it is lost as on a line
    // nobody listens to.
    size_t due = 0;
    while (due < out_.size() && out_[due].atUs <= now) ++due;
    if (due > 0 && replyTo_ < 0) {
      out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(due));
      due = 0;
    }
    if (due > 0) {
      // At most one buffer goes out per round, and only the bytes the line accepted leave the
      // queue; the rest stay due.
      const size_t n = std::min(due, sizeof buffer);
      for (size_t i = 0; i < n; ++i) buffer[i] = out_[i].value;
      const bool toConnection = replyTo_ == connection_;
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
      // would end the process.
      const ssize_t written = toConnection ? send(connection_, buffer, n, MSG_NOSIGNAL) : write(master_, buffer, n);
      if (written > 0) {
        out_.erase(out_.begin(), out_.begin() + written);
      } else if (toConnection && written < 0 && errno != EAGAIN && errno != EINTR) {
        EndConnection();  // reset by the host
        continue;
      }
    }
    // Picks the earliest of the idle limit, the front byte, the model's timer and the planned
    // drop.
    uint64_t next = now + kIdleUs;
    if (!out_.empty()) next = std::min(next, out_.front().atUs);
    next = std::min(next, model_.NextWakeUs());
    if (dropAtUs_) next = std::min(next, dropAtUs_);
    // The front byte is still due after the write, so the line took less than everything that was
    // due.
    const bool blocked = due > 0 && !out_.empty() && out_.front().atUs <= now;
    enum { kWake, kControl, kMaster, kListen, kConnection, kCount };
    pollfd fds[kCount] = {{wakeRead_, POLLIN, 0},
                          {control_, POLLIN, 0},
                          {master_, POLLIN, 0},
                          {listen_, POLLIN, 0},
                          {connection_, POLLIN, 0}};
    // POLLOUT is requested only in this case; a line with room is always writable and would wake
    // the loop without pause.
    if (blocked) fds[replyTo_ == master_ ? kMaster : kConnection].events |= POLLOUT;
    // Until the next byte is due, to the microsecond; a line that takes nothing is retried
    // when it can take more.
    const uint64_t waitUs = blocked ? kIdleUs : (next > now ? next - now : 0);
    // A byte due in 87 us gives 0 s and 87000 ns.
    const timespec timeout{static_cast<time_t>(waitUs / 1000000u), static_cast<long>(waitUs % 1000000u) * 1000L};
    const int ready = ppoll(fds, kCount, &timeout, nullptr);  // fds of -1 are left out
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The byte is not read out, because the loop ends here and Stop closes the pipe.
    if (fds[kWake].revents & POLLIN) break;
    if (fds[kControl].revents & POLLIN) ReadControl();
    if (fds[kMaster].revents & POLLIN) FromHost(master_);
    // The open connection first: a host that closed it and connects again is served.
    if (fds[kConnection].revents & (POLLIN | POLLHUP | POLLERR)) FromHost(connection_);
    if (fds[kListen].revents & POLLIN) AcceptConnection();
  }
}

// Reads until the non-blocking FIFO is empty. A command may arrive in pieces, such as "na" and
// then "k 2\n", so text without its newline waits in controlBuffer_ for the next call.
void LineServer::ReadControl() {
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
    // Matches the whole word only, so "dropped" goes on to ApplyControl. "drop 500" plans the
    // close 500000 us ahead, a bare "drop" parses as 0 and closes in the next round, and a later
    // drop replaces an earlier one.
    if (line.rfind("drop", 0) == 0 && (line.size() == 4 || line[4] == ' ')) {
      dropAtUs_ = NowUs() + 1000u * std::strtoull(line.c_str() + 4, nullptr, 10);
    } else if (!line.empty() && !ApplyControl(model_, line, &error)) {
      std::fprintf(stderr, "fptr-sim: %s\n", error.c_str());
    }
  }
  // Bounds the memory held for a line whose newline never comes.
  if (controlBuffer_.size() > 4096) controlBuffer_.clear();
}

bool LineServer::ApplyControl(DeviceModel& model, const std::string& line, std::string* error) {
  std::istringstream in(line);
  std::string command;
  long long value = 1;
  in >> command;
  // A failed extraction may have stored 0, so the default is set again: "nak" means "nak 1" and
  // "paper-out" alone switches it on.
  if (!(in >> value)) value = 1;
  // Checked before narrowing, as a negative number would otherwise wrap to a huge count.
  if (value < 0 || value > 100000000) {
    if (error) *error = "bad value in: " + line;
    return false;
  }
  const uint32_t v = static_cast<uint32_t>(value);
  // Switches take any nonzero value as on. Fault counts are assigned, not added: "nak 2" followed
  // by "nak 3" sets 3, and "nak 0" cancels the fault.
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
  else if (command == "bad-stream-frame") model.Faults([v](FaultPlan& f) { f.badStreamFrame = v; });
  else if (command == "cut-transfer") model.Faults([v](FaultPlan& f) { f.cutTransferAt = v; });
  else if (command == "lose-close-answer") model.Faults([v](FaultPlan& f) { f.lostCloseAnswers = v; });
  else {
    if (error) *error = "unknown control command: " + line;
    return false;
  }
  return true;
}

}  // namespace fptr::sim

#endif  // _WIN32
