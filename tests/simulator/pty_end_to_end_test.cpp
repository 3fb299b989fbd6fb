// fptr-sim on a real pseudo-terminal, driven by the protocol object over the POSIX serial
// port: the claim-time handshake and readouts, a sale receipt, and the receipt on the
// paper roll.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_text.h"
#include "device/vorn_fp.h"
#include "platform/platform.h"
#include "support/temp_folder.h"

// Runs the simulator as a child process and talks to it through the link it creates, so process
// start, serial port, protocol and saved files are exercised together. SimulatorProcess owns the
// child and the read end of its standard error; Start() must succeed before the link is opened,
// and Stop() must finish before the paper and state files are judged. The tests cover a sale in
// both generations, state kept over a restart, and the refusal to replace a regular file. The
// child gets this process's environment through environ.
extern char** environ;

namespace fptr::sim {
namespace {

CommandData Text(const std::string& text) { return CommandText(text); }

// Runs fptr-sim with the given options until Stop(); Start() returns once it is serving.
class SimulatorProcess {
 public:
  // Returns false if the pipe or the spawn fails, or if the child's standard error ends before the
  // ready line. Call it once per object, because it overwrites pid_ and err_.
  bool Start(const std::vector<std::string>& arguments) {
    int errPipe[2];
    if (pipe(errPipe) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<std::string> args{FPTR_BIN_DIR "/fptr-sim"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers refer to the strings inside args, so args must not change from here until the
    // spawn has returned.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end; otherwise the pipe would stay open after the child
    // exits and the reading loop below would wait forever.
    close(errPipe[1]);
    if (rc != 0) {
      close(errPipe[0]);
      return false;
    }
    err_ = fdopen(errPipe[0], "r");
    // The tool reports "ready" on standard error once the link exists (a blocking read).
    char line[512];
    // Lines are collected even when the start fails, so a test can check or print the reason the
    // tool gave.
    while (std::fgets(line, sizeof line, err_)) {
      messages_ += line;
      if (std::string(line).find("ready on") != std::string::npos) return true;
    }
    return false;
  }
  // Sends the signal, waits for the child and returns its exit code, or -1 if none is running or a
  // signal ended it. Clearing pid_ makes a second call return at once.
  int Stop(int signalNumber = SIGTERM) {
    if (pid_ <= 0) return -1;
    kill(pid_, signalNumber);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // The child has ended and closed its end of the pipe, so this reads the remaining output up to
    // end of file.
    char line[512];
    while (err_ && std::fgets(line, sizeof line, err_)) messages_ += line;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A failed ASSERT leaves a test early, so the child is killed here if it still runs. Stop()
  // reads from err_, which is why the stream is closed after it.
  ~SimulatorProcess() {
    Stop(SIGKILL);
    if (err_) std::fclose(err_);
  }
  const std::string& messages() const { return messages_; }

 private:
  pid_t pid_ = -1;
  FILE* err_ = nullptr;
  std::string messages_;
};

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// content check.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PtyEndToEnd : public ::testing::TestWithParam<int> {};

// The parameter is the generation passed to the tool. Generation 2 also gets --auto-status, which
// the extended status readout must reflect.
TEST_P(PtyEndToEnd, ClaimHandshakeSaleAndPaper) {
  fptr::testing::TempFolder folder;
  const std::string link = folder.File("fptr-sim-port");
  const std::string paper = folder.File("paper.txt");
  const std::string state = folder.File("state.json");
  SimulatorProcess sim;
  std::vector<std::string> args{"--link", link, "--paper", paper, "--state", state,
                                "--generation", std::to_string(GetParam())};
  if (GetParam() == 2) args.push_back("--auto-status");
  ASSERT_TRUE(sim.Start(args)) << sim.messages();
  struct stat st{};
  // lstat looks at the link itself. After the stop its failure proves that the link was removed,
  // while stat would also fail for a link whose target is gone.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  {
    // The protocol object lives in this inner scope, so its port is closed before the simulator is
    // told to stop.
    CVornFP fp(DefaultPlatform());
    fp.serial().SetDevicePath(link);
    ASSERT_EQ(fp.serial().Open(9600, 1), 1);
    // Claim: wake the device, read status, payment names, extended status, parameters.
    fp.SetGeneration(-1);
    ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
    // The generation was set to -1 above, so either expected value must come from the enquiry. The
    // tool counts from 1 and the object from 0.
    EXPECT_EQ(fp.generation(), GetParam() == 2 ? 1 : 0);
    uint8_t buffer[256] = {};
    int32_t length = 0;
    ASSERT_EQ(fp.Readout(' ', Text(""), buffer, &length), 0);
    EXPECT_EQ(length, 6);
    ASSERT_EQ(fp.Readout('d', Text(""), buffer, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "Cash");
    ASSERT_EQ(fp.Readout('f', Text(""), buffer, &length), 0);
    ASSERT_EQ(length, 5);
    EXPECT_EQ((buffer[2] & 0x80) != 0, GetParam() == 2);
    ASSERT_EQ(fp.Readout('e', Text(""), buffer, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "0001");

    // A sale receipt.
    ASSERT_EQ(fp.Execute('0', Text("1;0   ;0;1;0")), 0);
    // Six letters and 30 blanks fill the 36-character text field. 2 x 2.80 makes 5.60, and the
    // 10.00 paid below gives 4.40 change.
    ASSERT_EQ(fp.Execute('1', Text(std::string("Coffee") + std::string(30, ' ') + ";1;0000002.80*000002.000")), 0);
    ASSERT_EQ(fp.Readout('3', Text("0;0"), buffer, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length)), "5.60");
    ASSERT_EQ(fp.Execute('5', Text("0;0;0000010.00;0")), 0);
    ASSERT_EQ(fp.Execute('8', Text("")), 0);
    ASSERT_EQ(fp.Readout('r', Text(""), buffer, &length), 0);
    EXPECT_EQ(buffer[0], '0');
    fp.serial().Close();
  }

  // Exit code 0 means the tool handled SIGTERM and ended by itself. The paper and state files are
  // read only after that.
  EXPECT_EQ(sim.Stop(), 0) << sim.messages();
  EXPECT_NE(lstat(link.c_str(), &st), 0);  // the link is gone
  const std::string printed = ReadFile(paper);
  for (const char* text : {"Coffee", "2.000 x 2.80", "5.60 B", "TOTAL", "CHANGE", "4.40", "VAT B 20.00%",
                           "FISCAL RECEIPT"})
    EXPECT_NE(printed.find(text), std::string::npos) << text << "\n" << printed;
  const std::string saved = ReadFile(state);
  EXPECT_NE(saved.find("\"receiptNumber\": 1"), std::string::npos) << saved.substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(Generations, PtyEndToEnd, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "Gen" + std::to_string(info.param); });

TEST(FptrSimTool, StateCarriesOverARestart) {
  fptr::testing::TempFolder folder;
  const std::string link = folder.File("port");
  const std::string state = folder.File("state.json");
  // The item is programmed in the first run only, so the second run can find it only through the
  // state file.
  for (int run = 0; run < 2; ++run) {
    SimulatorProcess sim;
    ASSERT_TRUE(sim.Start({"--link", link, "--state", state, "--paper", folder.File("paper.txt")})) << sim.messages();
    CVornFP fp(DefaultPlatform());
    fp.serial().SetDevicePath(link);
    ASSERT_EQ(fp.serial().Open(9600, 1), 1);
    ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
    uint8_t buffer[256] = {};
    int32_t length = 0;
    if (run == 0) {
      // The last byte is subgroup 1 with bit 7 set, 0x80 | 1 = 0x81.
      ASSERT_EQ(fp.Execute('K', Text(std::string("00012;Espresso            ;0000001.90;2;") + static_cast<char>(0x81))), 0);
    }
    ASSERT_EQ(fp.Readout('k', Text("00012"), buffer, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 6, 8), "Espresso");
    fp.serial().Close();
    EXPECT_EQ(sim.Stop(SIGINT), 0) << sim.messages();
  }
}

TEST(FptrSimTool, RefusesAFileWhereTheLinkShouldBe) {
  fptr::testing::TempFolder folder;
  const std::string link = folder.Write("regular-file", "keep me");
  SimulatorProcess sim;
  // Start() returns false once the tool's standard error ends without a ready line, so the message
  // checked next has been collected.
  EXPECT_FALSE(sim.Start({"--link", link}));
  EXPECT_NE(sim.messages().find("not a symbolic link"), std::string::npos) << sim.messages();
  EXPECT_EQ(ReadFile(link), "keep me");
}

}  // namespace
}  // namespace fptr::sim
