#pragma once
// A real pseudo-terminal for serial-port tests: the port under test opens the slave side,
// and a scripted peer thread plays the device on the master side.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fptr::testing {

using Bytes = std::vector<uint8_t>;

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return;
    slavePath_ = name;
    // Keeps the slave side alive while the port under test closes and reopens it.
    keeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw from the start, so bytes the peer sends before the port opens arrive unchanged.
    termios t{};
    if (keeper_ >= 0 && tcgetattr(keeper_, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(keeper_, TCSANOW, &t);
    }
  }
  ~PseudoTerminal() {
    if (keeper_ >= 0) ::close(keeper_);
    CloseMaster();
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0 && keeper_ >= 0; }
  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // Hangs the line up: the master and the keeper go away.
  void HangUp() {
    if (keeper_ >= 0) ::close(keeper_);
    keeper_ = -1;
    CloseMaster();
  }

 private:
  int master_ = -1;
  int keeper_ = -1;
  std::string slavePath_;
};

// Plays a first-generation device on the master: two-byte enquiries (0x03 or 0x09 and the
// code) and request frames (0x02 .. 0x0A) are each handed to the handler, whose bytes are
// written back. Every message is recorded.
class PtyPeer {
 public:
  using Handler = std::function<Bytes(const Bytes& message)>;

  PtyPeer(int master, Handler handler) : master_(master), handler_(std::move(handler)) {
    if (pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { Run(); });
  }
  ~PtyPeer() {
    const char c = 0;
    if (::write(stop_[1], &c, 1) != 1) {
    }
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
  }

  std::vector<Bytes> messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  void Run() {
    Bytes pending;
    for (;;) {
      pollfd fds[2] = {{stop_[0], POLLIN, 0}, {master_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents) return;
      if (fds[1].revents & (POLLERR | POLLNVAL)) return;
      uint8_t buffer[512];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      pending.insert(pending.end(), buffer, buffer + n);
      Consume(pending);
    }
  }
  void Consume(Bytes& pending) {
    for (;;) {
      size_t used = 0;
      if (pending.empty()) return;
      if (pending[0] == 0x02) {
        size_t end = 1;
        while (end < pending.size() && pending[end] != 0x0A) ++end;
        if (end == pending.size()) return;
        used = end + 1;
      } else if (pending[0] == 0x03 || pending[0] == 0x09) {
        if (pending.size() < 2) return;
        used = 2;
      } else {
        used = 1;
      }
      const Bytes message(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(message);
      }
      const Bytes reply = handler_ ? handler_(message) : Bytes{};
      if (!reply.empty() && ::write(master_, reply.data(), reply.size()) < 0) return;
    }
  }

  int master_;
  Handler handler_;
  int stop_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::vector<Bytes> messages_;
  std::thread thread_;
};

}  // namespace fptr::testing
