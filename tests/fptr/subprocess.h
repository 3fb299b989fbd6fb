#pragma once
// Child processes for the tests that drive the built binaries: a command run to its end
// with a given standard input, and a long-running child (fptr-sim) read line by line.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fptr::testing {

struct Finished {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs argv[0] (a path) with argv, feeding input to its standard input, until it ends.
// onLine, when given, sees each line of standard output as soon as it is complete.
Finished RunToEnd(const std::vector<std::string>& argv, const std::string& input,
                  const std::function<void(const std::string& line)>& onLine = {});

// A child whose standard error is read line by line (its standard output is thrown away);
// ended with SIGTERM when destroyed.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() const { return pid_ > 0; }
  // The next line of standard error, waiting at most timeoutMs; false at the end or on
  // time-out.
  bool ReadLine(std::string* line, int timeoutMs);
  // Everything read from standard error so far.
  const std::string& seen() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::string seen_;
};

}  // namespace fptr::testing
