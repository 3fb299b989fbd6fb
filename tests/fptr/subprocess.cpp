// Child processes for the tests.
#include "subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

// Runs programs for the tests through posix_spawn and pipes. RunToEnd feeds a whole input,
// collects both outputs in one poll loop and then reaps the process. Child keeps a process running
// and hands out its standard error line by line, until the destructor ends it. Both rely on the
// parent closing its copies of the child's pipe ends right after the spawn, because otherwise end
// of file would never be seen.
extern char** environ;

namespace fptr::testing {

namespace {

// The pointers borrow from the strings in argv, so that vector must outlive the result. The
// closing null is what exec requires.
std::vector<char*> Argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Keeps signals apart from ordinary exits as a POSIX shell does: a child ended by SIGTERM (15)
// gives 143.
int Status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

// Spawns argv with the given pipe ends as its standard input, output and error (-1: keep).
pid_t Spawn(const std::vector<std::string>& argv, int in, int out, int err, const std::vector<int>& closeInChild) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  for (int fd : closeInChild) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid = -1;
  std::vector<char*> args = Argv(argv);
  // posix_spawn returns the error number and does no PATH search, so argv[0] has to be a path. Any
  // failure becomes a pid of -1, which the callers test for.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

Finished RunToEnd(const std::vector<std::string>& argv, const std::string& input,
                  const std::function<void(const std::string& line)>& onLine) {
  // A child that ends before reading all its input must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  Finished result;
  int in[2], out[2], err[2];
  // Close-on-exec keeps the child from inheriting the pipe ends beyond its three standard streams;
  // dup2 clears the flag on those copies. With a stray copy of in[1] the child would never see the
  // end of its own input.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
  const pid_t pid = Spawn(argv, in[0], out[1], err[1], {});
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return result;
  }
  // Feed the input and drain both outputs together, so that no pipe fills up.
  size_t written = 0;
  int inFd = in[1];
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // A blocking write of a large input could stall while the child is itself stuck writing output
    // that nobody reads. Non-blocking, it takes what fits and the loop goes on draining.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  int outFd = out[0], errFd = err[0];
  // Ends when both outputs are closed, whether or not all input was taken. What is left of the
  // input is dropped.
  while (outFd >= 0 || errFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        const ssize_t k = write(inFd, input.data() + written, input.size() - written);
        if (k > 0) written += static_cast<size_t>(k);
        // An error usually means that the child closed its input. That only stops the feeding; its
        // output is still collected.
        if (k < 0 || written == input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buffer[4096];
      const ssize_t k = read(fds[i].fd, buffer, sizeof buffer);
      const bool isOut = fds[i].fd == outFd;
      std::string& target = isOut ? result.out : result.err;
      if (k > 0) {
        const size_t before = target.size();
        target.append(buffer, static_cast<size_t>(k));
        if (isOut && onLine) {
          // Lines completed by this read: from the start of the line that was open before it.
          size_t start = target.rfind('\n', before == 0 ? 0 : before - 1);
          start = (start == std::string::npos || before == 0) ? 0 : start + 1;
          for (size_t end; (end = target.find('\n', start)) != std::string::npos; start = end + 1) {
            if (end >= before) onLine(target.substr(start, end - start));
          }
        }
      } else {
        close(fds[i].fd);
        (fds[i].fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
  // Must come before waitpid, since a child still reading its input would otherwise wait for more
  // while the parent waits for it.
  if (inFd >= 0) close(inFd);
  int raw = 0;
  waitpid(pid, &raw, 0);
  result.status = Status(raw);
  return result;
}

Child::Child(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  // If the pipe or the spawn fails, pid_ stays -1 and ReadLine returns false, so the caller
  // notices there.
  pid_ = Spawn(argv, devNull, devNull, out[1], {});
  if (devNull >= 0) close(devNull);
  close(out[1]);
  out_ = out[0];
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int raw = 0;
    // Reaps the child so that no zombie remains. This blocks until the child has acted on SIGTERM.
    waitpid(pid_, &raw, 0);
  }
  if (out_ >= 0) close(out_);
}

bool Child::ReadLine(std::string* line, int timeoutMs) {
  // One deadline covers the whole call, however many reads a line takes. A line already in buffer_
  // is returned without looking at the clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      *line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    if (out_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{out_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t k = read(out_, buffer, sizeof buffer);
    if (k <= 0) {
      close(out_);
      out_ = -1;
      // Goes round once more and returns false through the out_ check. An unfinished last line is
      // not returned, but seen() contains it.
      continue;
    }
    buffer_.append(buffer, static_cast<size_t>(k));
    seen_.append(buffer, static_cast<size_t>(k));
  }
}

}  // namespace fptr::testing
