// The host's progress bar and Ctrl-C: fptr run shows a bar on standard error while a
// download or a synchronisation runs and standard error is a terminal, nothing of it with
// --json, and Ctrl-C during a transfer stops the transfer (a user break), not the tool.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "subprocess.h"
#include "terminal_progress.h"

namespace fptr::testing {
namespace {

// Runs the real fptr binary against a simulator process and looks at what reaches its standard
// output and its terminal. The fixture starts fptr-sim, writes a registry file pointing at its
// link and wraps the calls under test in a full open, claim and close script. RunWithTerminal then
// feeds that script to fptr and collects both streams until it ends. The simulator has to be ready
// before fptr runs, because the registry names the link it creates. The last test needs no process
// and checks the bar's text directly.
const std::string kBin = FPTR_BIN_DIR;

struct TerminalRun {
  // Stays -1 if the terminal or pipes could not be set up. A child killed by a signal gives 128
  // plus the signal number, so death by SIGINT would read 130.
  int status = -1;
  std::string out;
  std::string terminal;  // what the child wrote on its standard error, a pseudo-terminal
};

// Runs argv with input on standard input and a pseudo-terminal as standard error. tick runs
// every 20 ms with the child's pid while it runs.
TerminalRun RunWithTerminal(const std::vector<std::string>& argv, const std::string& input,
                            const std::function<void(pid_t)>& tick = {}) {
  TerminalRun run;
  // O_NOCTTY keeps the terminal from becoming the controlling one, so a Ctrl-C has to be sent as a
  // signal to the pid instead of typed into the master.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  // ptsname returns a static buffer, so the name is copied before anything else can overwrite it.
  const std::string slave = ptsname(master);
  int in[2], out[2];
  // Close-on-exec removes the child's spare pipe ends, while the copies made by dup2 survive. If
  // the child kept in[1], it would hold its own standard input open and never see its end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output that the
    // child inherited from the test process.
    _exit(127);
  }
  close(in[0]);
  // While the parent held this end, reading out[0] could never report end of file and the loop
  // below would not finish.
  close(out[1]);
  // A child that exits before reading its script would otherwise kill the test process with
  // SIGPIPE. The setting stays in force for the rest of the process.
  signal(SIGPIPE, SIG_IGN);
  (void)!write(in[1], input.data(), input.size());
  // Closing the pipe gives fptr the end of its script.
  close(in[1]);
  bool outOpen = true;
  int raw = 0;
  bool exited = false;
  char buffer[4096];
  // Both conditions are needed: output can still sit in the pipe after the child has exited.
  while (!exited || outOpen) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {master, POLLIN, 0}};
    poll(fds, 2, 20);
    // A closed pipe may report POLLHUP without POLLIN, and the read returning 0 is what clears
    // outOpen.
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n > 0) run.out.append(buffer, static_cast<size_t>(n));
      else outOpen = false;
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) run.terminal.append(buffer, static_cast<size_t>(n));
    }
    if (!exited && waitpid(pid, &raw, WNOHANG) == pid) exited = true;
    // Runs after the waitpid check, so tick gets a pid that has not been reaped and a signal
    // cannot hit some other process.
    if (!exited && tick) tick(pid);
  }
  // Picks up what was still buffered in the terminal. With the child's side closed, read fails
  // once the buffer is empty, which ends the loop.
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) run.terminal.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  close(master);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return run;
}

class ProgressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run in parallel out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("fptr-progress-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // The simulator goes first because its link and paper file lie in the folder removed next.
    sim_.reset();
    std::filesystem::remove_all(folder_);
  }
  void StartSim(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {kBin + "/fptr-sim", "--link", Path("tty"), "--password", "1",
                                     "--paper", Path("paper.txt")};
    argv.insert(argv.end(), extra.begin(), extra.end());
    sim_ = std::make_unique<Child>(argv);
    std::string line;
    // Returns once the ready line appears. FAIL leaves only this function, so the test body still
    // goes on after a failed start.
    while (sim_->ReadLine(&line, 10000))
      if (line.starts_with("fptr-sim: ready")) return;
    FAIL() << "fptr-sim did not start: " << sim_->seen();
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Registry() {
    // The port and the operator password must match the --link and --password given to fptr-sim.
    // The item count is hexadecimal: 00000014 is 20.
    std::ofstream(Path("machine.reg")) << "Windows Registry Editor Version 5.00\n\n"
                                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\SIM]\n"
                                          "\"Port\"=\"" << Path("tty") << "\"\n"
                                          "\"OperatorPwd\"=\"1\"\n"
                                          "\"Country\"=\"BA\"\n"
                                          "\"SyncItemDB\"=\"" << Path("items.txt") << "\"\n"
                                          "\"SyncItemCount\"=dword:00000014\n";
    return Path("machine.reg");
  }
  std::vector<std::string> Fptr(bool json) {
    std::vector<std::string> argv = {kBin + "/fptr", "run", "--registry", Registry(), "--user-registry",
                                     Path("user.reg")};
    if (json) argv.push_back("--json");
    return argv;
  }
  // calls must end with a newline, or its last line would merge with ReleaseDevice.
  std::string Script(const std::string& calls) {
    return "OpenService FiscalPrinter SIM\nClaimDevice 3000\nSetPropertyNumber PIDX_DeviceEnabled 1\n" + calls +
           "ReleaseDevice\nClose\n";
  }

  std::filesystem::path folder_;
  std::unique_ptr<Child> sim_;
};

TEST_F(ProgressBarTest, ADownloadAndASyncShowTheBarOnATerminal) {
  StartSim();
  // Two tab-separated item records for the synchronisation, in the file that SyncItemDB names.
  std::ofstream(Path("items.txt")) << "00001\tTea\t3.00\t2\t0\tkg\t1.000\t0\t0\t0\t0\t0\t123\n"
                                      "00002\tMilk\t1.20\t2\t0\tkg\t1.000\t0\t0\t0\t0\t0\t456\n";
  const TerminalRun run = RunWithTerminal(
      Fptr(false), Script("DirectIO 9 268 \"P>" + Path("program.bin") + "\"\nDirectIO 9 263 \"\"\nDirectIO 9 261 \"\"\n"));
  EXPECT_EQ(run.status, 0) << run.terminal;
  EXPECT_EQ(std::filesystem::file_size(Path("program.bin")), 16384u);
  EXPECT_NE(run.terminal.find("Downloading program memory ["), std::string::npos) << run.terminal;
  EXPECT_NE(run.terminal.find("/16384 bytes"), std::string::npos) << run.terminal;
  EXPECT_NE(run.terminal.find("Programming items into device ["), std::string::npos) << run.terminal;
  EXPECT_NE(run.terminal.find("Reading items from device ["), std::string::npos) << run.terminal;
  EXPECT_NE(run.terminal.find("records"), std::string::npos) << run.terminal;
  EXPECT_NE(run.terminal.find("\r\x1b[K"), std::string::npos) << "the bar is cleared at the end";
}

TEST_F(ProgressBarTest, NothingOfTheBarWithJson) {
  StartSim();
  const TerminalRun run = RunWithTerminal(
      Fptr(true), Script("DirectIO 9 268 \"P>" + Path("program.bin") + "\"\nDirectIO 9 261 \"\"\n"));
  EXPECT_EQ(run.status, 0) << run.terminal;
  // The download must still be complete, so the missing bar cannot be explained by a transfer that
  // never ran.
  EXPECT_EQ(std::filesystem::file_size(Path("program.bin")), 16384u);
  EXPECT_EQ(run.terminal.find("Downloading"), std::string::npos) << run.terminal;
  EXPECT_EQ(run.terminal.find("Reading items"), std::string::npos) << run.terminal;
}

TEST_F(ProgressBarTest, CtrlCDuringATransferIsAUserBreak) {
  // Paced at 115200 baud, the 256 kB image takes about 20 s: Ctrl-C comes once the first
  // blocks are in the file.
  StartSim({"--baud", "115200", "--program-image-bytes", "262144"});
  bool sent = false;
  const std::string image = Path("program.bin");
  const TerminalRun run =
      RunWithTerminal(Fptr(true), Script("DirectIO 9 268 \"P>" + image + "\"\n"), [&](pid_t pid) {
        std::error_code error;
        // The error_code overloads report a missing file instead of throwing, which matters
        // because the first ticks come before fptr has created it. The sent flag limits this to a
        // single SIGINT.
        if (!sent && std::filesystem::exists(image, error) && std::filesystem::file_size(image, error) > 0) {
          kill(pid, SIGINT);
          sent = true;
        }
      });
  EXPECT_TRUE(sent);
  EXPECT_EQ(run.status, 0) << "the tool goes on to the end of the script";
  EXPECT_NE(run.out.find("\"User break\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"call\":\"Close\""), std::string::npos) << run.out;
  // A shorter file shows that the break came in the middle of the transfer.
  EXPECT_LT(std::filesystem::file_size(image), 262144u);
}

// Unlike the signal test this does not depend on timing: the script fixes the stop position, so
// the exact file size can be checked.
TEST_F(ProgressBarTest, StopTransferAtAnswersTheProgressEventWithMinusOne) {
  StartSim();
  const std::string image = Path("program.bin");
  const TerminalRun run =
      RunWithTerminal(Fptr(true), Script(".stop-transfer-at 4096\nDirectIO 25 268 \"P>" + image + "\"\n"));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\"User break\""), std::string::npos) << run.out;
  EXPECT_EQ(std::filesystem::file_size(image), 4096u) << "four blocks of 1024 bytes, then the stop";
}

TEST(ProgressLineTest, BarCountRateAndTimeLeft) {
  using tool::TerminalProgressUi;
  // The bar has 24 cells, so 25 of 100 fills 6. 25 records in 5000 ms make 5 per second, and the
  // 75 left need 15 seconds. The status text "25%" is not shown when the total is known.
  EXPECT_EQ(TerminalProgressUi::Line("Reading items from device", 100, 25, ProgressUnit::kRecords, 5000, "25%"),
            "Reading items from device [######..................] 25/100 records, 5 records/s, 0:15 left");
  // A total of 0 means unknown: no bar and no time left, but the status text in brackets. 3 << 20
  // bytes in 2000 ms give 1.5 MB/s, with 1 MB as 1 << 20 bytes.
  EXPECT_EQ(TerminalProgressUi::Line("Downloading fiscal memory", 0, 3 << 20, ProgressUnit::kBytes, 2000,
                                     "3145728 bytes read"),
            "Downloading fiscal memory 3145728 bytes, 1.5 MB/s (3145728 bytes read)");
  // With no time elapsed there is nothing to divide by, so rate and time left are dropped.
  EXPECT_EQ(TerminalProgressUi::Line("x", 10, 10, ProgressUnit::kBytes, 0, ""),
            "x [########################] 10/10 bytes");
}

}  // namespace
}  // namespace fptr::testing
