// The interactive shell: Tab completion, and line editing with history on a real terminal.
#include "shell.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fptr::tool {
namespace {

// Checks the shell's word completion and its line editing at two levels. Table-driven cases call
// CompleteShellWord directly and look for names in the list it returns. The terminal test starts
// the built fptr binary on a pseudo-terminal through OnTerminal, sends it keystrokes and searches
// the collected screen text. Its two sessions share one state folder, so the second depends on the
// history file the first leaves behind.
struct CompletionCase {
  const char* before;
  const char* word;
  // Names that must be among the offers; further offers do not fail the case, so new commands need
  // no change here.
  std::vector<std::string> has;
  std::vector<std::string> hasNot;
};

class CompletionTest : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(CompletionTest, OffersTheNamesThatFit) {
  const CompletionCase& c = GetParam();
  const std::vector<std::string> found = CompleteShellWord(c.before, c.word);
  for (const std::string& name : c.has) {
    EXPECT_NE(std::find(found.begin(), found.end(), name), found.end()) << name;
  }
  for (const std::string& name : c.hasNot) {
    EXPECT_EQ(std::find(found.begin(), found.end(), name), found.end()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Words, CompletionTest,
    ::testing::Values(CompletionCase{"", "PrintRecIt", {"PrintRecItem", "PrintRecItemAdjustment"}, {"PrintRecTotal"}},
                      CompletionCase{"  ", "printrect", {"PrintRecTotal"}, {}},  // case does not matter
                      CompletionCase{"", "", {"OpenService", "help", "quit", ".sleep"}, {}},
                      CompletionCase{"help ", "Get", {"GetData", "GetDate"}, {"help"}},
                      CompletionCase{"help ", "dir", {"directives"}, {}},
                      CompletionCase{"GetPropertyNumber ", "PIDX_Dev", {"PIDX_DeviceEnabled"}, {"GetData"}},
                      CompletionCase{"SetPropertyNumber ", "PIDXFptr_Printer", {"PIDXFptr_PrinterState"}, {}},
                      // The second argument of SetPropertyNumber is a number: nothing to offer.
                      CompletionCase{"SetPropertyNumber PIDX_DeviceEnabled ", "", {}, {"PIDX_DeviceEnabled"}},
                      CompletionCase{".prompt ", "", {"ok", "cancel"}, {}}));

// Runs fptr shell on a pseudo-terminal, types input (in pieces, as a user would), and
// returns everything the terminal showed.
std::string OnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& typed) {
  int master = -1;
  // The child gets the terminal as its standard input, output and error; the parent keeps the
  // master end, where it writes keys and reads the screen.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  std::string shown;
  // Collects output for ms milliseconds, or returns false early once the terminal closes.
  auto readFor = [&](int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{master, POLLIN, 0};
      // Short 20 ms waits let the loop recheck its deadline while the shell is silent.
      if (poll(&p, 1, 20) <= 0) continue;
      if (!(p.revents & POLLIN)) return false;  // hung up: the shell has ended
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return false;
      shown.append(buffer, static_cast<size_t>(n));
    }
    return true;
  };
  readFor(300);
  for (const std::string& piece : typed) {
    ssize_t written = write(master, piece.data(), piece.size());
    (void)written;
    // The pause separates the pieces, so the shell can act on a Tab before Enter arrives, and its
    // output is drained meanwhile.
    readFor(150);
  }
  readFor(10000);  // until the shell ends (quit or Ctrl-D) and the terminal closes
  close(master);
  int status = 0;
  // Reaps the child, so the shell has exited, and its files can be inspected, when this function
  // returns.
  waitpid(pid, &status, 0);
  return shown;
}

TEST(ShellOnATerminal, CompletesWithTabAndRecallsTheHistoryOfAnEarlierSession) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("fptr-shell-tty-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string registry = (folder / "machine.reg").string();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // shell starts.
  std::ofstream(registry) << "Windows Registry Editor Version 5.00\n";
  // Set before the fork because the shell inherits it; its history then lands in this folder.
  setenv("XDG_STATE_HOME", folder.c_str(), 1);
  const std::vector<std::string> args = {std::string(FPTR_BIN_DIR) + "/fptr", "shell", "--registry", registry,
                                         "--user-registry", (folder / "user.reg").string()};

  std::string shown = OnTerminal(args, {"GetPropertyNumber PIDX_DeviceEn", "\t", "\r", "quit\r"});
  // Only "PIDX_DeviceEn" was typed, so the full name followed by a result proves that Tab
  // completed it. The call reports closed because no OpenService came before it.
  EXPECT_NE(shown.find("GetPropertyNumber PIDX_DeviceEnabled  ->  ResultCode 101 OPOS_E_CLOSED  Number 0"), std::string::npos) << shown;
  std::ifstream history(folder / "fptr" / "history");
  std::ostringstream kept;
  kept << history.rdbuf();
  EXPECT_NE(kept.str().find("PIDX_DeviceEnabled"), std::string::npos) << kept.str();

  // Up-arrow (twice: past "quit") brings the line back in a new session; Ctrl-D ends the shell.
  shown = OnTerminal(args, {"\x1b[A", "\x1b[A", "\r", "\x04"});
  // No command text was typed in this session, so the line can only have come from the saved
  // history.
  EXPECT_NE(shown.find("GetPropertyNumber PIDX_DeviceEnabled  ->  ResultCode 101 OPOS_E_CLOSED  Number 0"), std::string::npos) << shown;
  unsetenv("XDG_STATE_HOME");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace fptr::tool
