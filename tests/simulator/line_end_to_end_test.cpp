// fptr-sim on the lines a host opens, a real pseudo-terminal and a loopback TCP connection,
// driven by the protocol object over the host's port: the claim-time handshake and readouts,
// a sale receipt and the receipt on the paper roll on both kinds of line; on TCP, a
// connection dropped in the middle of a receipt, a peer that never answers, a restart of the
// simulator and a second connection while one is open.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_text.h"
#include "device/vorn_fp.h"
#include "platform/platform.h"
#include "simulator/line_server.h"
#include "support/process_cpu.h"
#include "support/temp_folder.h"

extern char** environ;

namespace fptr::sim {
namespace {

CommandData Text(const std::string& text) { return CommandText(text); }

// Runs fptr-sim with the given options until Stop(); Start() returns once it is serving.
class SimulatorProcess {
 public:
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
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(errPipe[1]);
    if (rc != 0) {
      close(errPipe[0]);
      return false;
    }
    err_ = fdopen(errPipe[0], "r");
    // The tool reports "ready" on standard error once the link exists (a blocking read).
    char line[512];
    while (std::fgets(line, sizeof line, err_)) {
      messages_ += line;
      const std::string text(line);
      if (text.find("ready on") != std::string::npos) {
        const size_t tcp = text.find("tcp://");
        if (tcp != std::string::npos) tcpPath_ = text.substr(tcp, text.find_first_of(" \n", tcp) - tcp);
        return true;
      }
    }
    return false;
  }
  int Stop(int signalNumber = SIGTERM) {
    if (pid_ <= 0) return -1;
    kill(pid_, signalNumber);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    char line[512];
    while (err_ && std::fgets(line, sizeof line, err_)) messages_ += line;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~SimulatorProcess() {
    Stop(SIGKILL);
    if (err_) std::fclose(err_);
  }
  const std::string& messages() const { return messages_; }
  // The tcp:// address of --listen, as the ready line names it.
  const std::string& tcpPath() const { return tcpPath_; }

 private:
  std::string tcpPath_;
  pid_t pid_ = -1;
  FILE* err_ = nullptr;
  std::string messages_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

enum class LineKind { kPseudoTerminal, kTcp };

struct EndToEndCase {
  int generation;
  LineKind line;
};

// The options that put the simulator on the line, and after Start the port a host opens.
struct SimulatorLine {
  SimulatorLine(LineKind kind, const std::string& link) : kind(kind), link(link) {}
  std::vector<std::string> Arguments(const std::string& listenOn = "127.0.0.1:0") const {
    if (kind == LineKind::kPseudoTerminal) return {"--link", link};
    return {"--listen", listenOn};
  }
  std::string Port(const SimulatorProcess& sim) const { return kind == LineKind::kPseudoTerminal ? link : sim.tcpPath(); }
  LineKind kind;
  std::string link;
};

class LineEndToEnd : public ::testing::TestWithParam<EndToEndCase> {};

TEST_P(LineEndToEnd, ClaimHandshakeSaleAndPaper) {
  const int generation = GetParam().generation;
  fptr::testing::TempFolder folder;
  const SimulatorLine line(GetParam().line, folder.File("fptr-sim-port"));
  const std::string paper = folder.File("paper.txt");
  const std::string state = folder.File("state.json");
  SimulatorProcess sim;
  std::vector<std::string> args = line.Arguments();
  for (const std::string& a : {std::string("--paper"), paper, std::string("--state"), state,
                               std::string("--generation"), std::to_string(generation)})
    args.push_back(a);
  if (generation == 2) args.push_back("--auto-status");
  ASSERT_TRUE(sim.Start(args)) << sim.messages();
  struct stat st{};
  if (line.kind == LineKind::kPseudoTerminal) {
    ASSERT_EQ(lstat(line.link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  } else {
    ASSERT_EQ(sim.tcpPath().rfind("tcp://127.0.0.1:", 0), 0u) << sim.messages();
  }

  {
    CVornFP fp(DefaultPlatform());
    fp.serial().SetDevicePath(line.Port(sim));
    ASSERT_EQ(fp.serial().Open(9600, 1), 1);
    // Claim: wake the device, read status, payment names, extended status, parameters.
    fp.SetGeneration(-1);
    ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
    EXPECT_EQ(fp.generation(), generation == 2 ? 1 : 0);
    uint8_t buffer[256] = {};
    int32_t length = 0;
    ASSERT_EQ(fp.Readout(' ', Text(""), buffer, &length), 0);
    EXPECT_EQ(length, 6);
    ASSERT_EQ(fp.Readout('d', Text(""), buffer, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "Cash");
    ASSERT_EQ(fp.Readout('f', Text(""), buffer, &length), 0);
    ASSERT_EQ(length, 5);
    EXPECT_EQ((buffer[2] & 0x80) != 0, generation == 2);
    ASSERT_EQ(fp.Readout('e', Text(""), buffer, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "0001");

    // A sale receipt.
    ASSERT_EQ(fp.Execute('0', Text("1;0   ;0;1;0")), 0);
    ASSERT_EQ(fp.Execute('1', Text(std::string("Coffee") + std::string(30, ' ') + ";1;0000002.80*000002.000")), 0);
    ASSERT_EQ(fp.Readout('3', Text("0;0"), buffer, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length)), "5.60");
    ASSERT_EQ(fp.Execute('5', Text("0;0;0000010.00;0")), 0);
    ASSERT_EQ(fp.Execute('8', Text("")), 0);
    ASSERT_EQ(fp.Readout('r', Text(""), buffer, &length), 0);
    EXPECT_EQ(buffer[0], '0');
    fp.serial().Close();
  }

  EXPECT_EQ(sim.Stop(), 0) << sim.messages();
  if (line.kind == LineKind::kPseudoTerminal) {
    EXPECT_NE(lstat(line.link.c_str(), &st), 0);  // the link is gone
  }
  const std::string printed = ReadFile(paper);
  for (const char* text : {"Coffee", "2.000 x 2.80", "5.60 B", "TOTAL", "CHANGE", "4.40", "VAT B 20.00%",
                           "FISCAL RECEIPT"})
    EXPECT_NE(printed.find(text), std::string::npos) << text << "\n" << printed;
  const std::string saved = ReadFile(state);
  EXPECT_NE(saved.find("\"receiptNumber\": 1"), std::string::npos) << saved.substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineEndToEnd,
                         ::testing::Values(EndToEndCase{1, LineKind::kPseudoTerminal},
                                           EndToEndCase{2, LineKind::kPseudoTerminal}, EndToEndCase{1, LineKind::kTcp},
                                           EndToEndCase{2, LineKind::kTcp}),
                         [](const ::testing::TestParamInfo<EndToEndCase>& info) {
                           return std::string(info.param.line == LineKind::kTcp ? "Tcp" : "PseudoTerminal") + "Gen" +
                                  std::to_string(info.param.generation);
                         });

// A device that never answers costs the host no CPU while it waits, on every kind of line.
class SilentPeer : public ::testing::TestWithParam<LineKind> {};

TEST_P(SilentPeer, TheClaimHandshakeFailsAsForASilentSerialDeviceWithoutSpinning) {
  fptr::testing::TempFolder folder;
  const SimulatorLine line(GetParam(), folder.File("port"));
  SimulatorProcess sim;
  std::vector<std::string> args = line.Arguments();
  args.push_back("--silent");
  ASSERT_TRUE(sim.Start(args)) << sim.messages();
  CVornFP fp(DefaultPlatform());
  fp.serial().SetDevicePath(line.Port(sim));
  ASSERT_EQ(fp.serial().Open(9600, 1), 1) << "a peer that accepts is a port that opens";
  fp.SetGeneration(-1);
  const uint64_t cpu = fptr::testing::ProcessCpuMicros();
  EXPECT_EQ(fp.Enquire(4, 265, 5), 265);  // five silent 200 ms attempts
  const uint64_t used = fptr::testing::ProcessCpuMicros() - cpu;
  EXPECT_LT(used, 50000u) << "CPU time while waiting 1 s: " << used << " us";
  RecordProperty("cpu_us_for_1s_wait", std::to_string(used));
  EXPECT_EQ(fp.generation(), -1);
}

INSTANTIATE_TEST_SUITE_P(Lines, SilentPeer, ::testing::Values(LineKind::kPseudoTerminal, LineKind::kTcp),
                         [](const ::testing::TestParamInfo<LineKind>& info) {
                           return std::string(info.param == LineKind::kTcp ? "Tcp" : "PseudoTerminal");
                         });

// ---- what only a TCP line does -------------------------------------------------------------

void WriteControl(const std::string& fifo, const std::string& command) {
  std::ofstream(fifo) << command << "\n";
}

TEST(TcpEndToEnd, AConnectionDroppedMidReceiptEndsTheCommandAndTheNextOneReconnects) {
  fptr::testing::TempFolder folder;
  const std::string control = folder.File("control");
  SimulatorProcess sim;
  // Each command takes the device 600 ms, so the connection can go while one is in progress.
  ASSERT_TRUE(sim.Start({"--listen", "127.0.0.1:0", "--control", control, "--processing-ms", "600"}))
      << sim.messages();
  CVornFP fp(DefaultPlatform());
  fp.serial().SetDevicePath(sim.tcpPath());
  ASSERT_EQ(fp.serial().Open(9600, 1), 1);
  ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
  ASSERT_EQ(fp.Execute('0', Text("1;0   ;0;1;0")), 0);

  // The network fails 200 ms into the next item line: no answer comes, as from a device that
  // went silent after the frame.
  WriteControl(control, "drop 200");
  const std::string coffee = std::string("Coffee") + std::string(30, ' ') + ";1;0000002.80*000001.000";
  EXPECT_EQ(fp.Execute('1', Text(coffee)), 258);
  EXPECT_TRUE(fp.serial().IsOpen()) << "a dropped connection is not a released port";

  // The next command connects again; the receipt the device kept open goes on.
  ASSERT_EQ(fp.Execute('1', Text(coffee)), 0);
  uint8_t buffer[256] = {};
  int32_t length = 0;
  ASSERT_EQ(fp.Readout('3', Text("0;0"), buffer, &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length)), "5.60")
      << "both item lines were sold: the device got the first one before the line failed";
  EXPECT_EQ(sim.Stop(), 0) << sim.messages();
}

TEST(TcpEndToEnd, TheLineWorksAgainOnceARestartedSimulatorListens) {
  fptr::testing::TempFolder folder;
  const std::string state = folder.File("state.json");
  auto first = std::make_unique<SimulatorProcess>();
  ASSERT_TRUE(first->Start({"--listen", "127.0.0.1:0", "--state", state})) << first->messages();
  const std::string path = first->tcpPath();
  const std::string listenOn = path.substr(std::string("tcp://").size());
  CVornFP fp(DefaultPlatform());
  fp.serial().SetDevicePath(path);
  ASSERT_EQ(fp.serial().Open(9600, 1), 1);
  ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
  ASSERT_EQ(fp.Execute('K', Text(std::string("00012;Espresso            ;0000001.90;2;") + static_cast<char>(0x81))), 0);

  EXPECT_EQ(first->Stop(), 0) << first->messages();
  uint8_t buffer[256] = {};
  int32_t length = 0;
  // Nobody listens: the presence enquiry of the preamble finds no device.
  EXPECT_EQ(fp.Readout('k', Text("00012"), buffer, &length), 265);
  EXPECT_TRUE(fp.deviceLost());

  SimulatorProcess second;
  ASSERT_TRUE(second.Start({"--listen", listenOn, "--state", state})) << second.messages();
  ASSERT_EQ(fp.Readout('k', Text("00012"), buffer, &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 6, 8), "Espresso");
  EXPECT_EQ(second.Stop(), 0) << second.messages();
}

TEST(TcpEndToEnd, ASecondConnectionIsClosedWhileOneIsOpen) {
  SimulatorProcess sim;
  ASSERT_TRUE(sim.Start({"--listen", "127.0.0.1:0"})) << sim.messages();
  CVornFP first(DefaultPlatform());
  first.serial().SetDevicePath(sim.tcpPath());
  ASSERT_EQ(first.serial().Open(9600, 1), 1);
  ASSERT_EQ(first.Enquire(4, 265, 2), 0);

  CVornFP second(DefaultPlatform());
  second.serial().SetDevicePath(sim.tcpPath());
  ASSERT_EQ(second.serial().Open(9600, 1), 1);  // the connection is made, then closed by the device
  EXPECT_EQ(second.Enquire(4, 265, 2), 265);
  EXPECT_EQ(first.Enquire(4, 265, 2), 0) << "the first host keeps its line";

  first.serial().Close();  // once the first host is gone, the next one is served
  EXPECT_EQ(second.Enquire(4, 265, 10), 0);
  EXPECT_EQ(sim.Stop(), 0) << sim.messages();
}

TEST(TcpEndToEnd, RefusesAnAddressItCannotListenOn) {
  SimulatorProcess sim;
  EXPECT_FALSE(sim.Start({"--listen", "::1:4001"}));
  EXPECT_NE(sim.messages().find("brackets"), std::string::npos) << sim.messages();
  SimulatorProcess none;
  EXPECT_FALSE(none.Start({}));
  EXPECT_NE(none.messages().find("--link PATH, --listen HOST:PORT or both"), std::string::npos) << none.messages();
}

TEST(FptrSimTool, StateCarriesOverARestart) {
  fptr::testing::TempFolder folder;
  const std::string link = folder.File("port");
  const std::string state = folder.File("state.json");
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
  EXPECT_FALSE(sim.Start({"--link", link}));
  EXPECT_NE(sim.messages().find("not a symbolic link"), std::string::npos) << sim.messages();
  EXPECT_EQ(ReadFile(link), "keep me");
}

// The link and its lock file go however the simulator ends: a stop request, a hang-up, or
// a fault (an abort from an internal error, a crash).
class LinkRemoval : public ::testing::TestWithParam<int> {};

TEST_P(LinkRemoval, TheLinkGoesWhenTheProcessEnds) {
  fptr::testing::TempFolder folder;
  const std::string link = folder.File("port");
  SimulatorProcess sim;
  ASSERT_TRUE(sim.Start({"--link", link})) << sim.messages();
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  sim.Stop(GetParam());
  EXPECT_NE(lstat(link.c_str(), &st), 0) << sim.messages();
  EXPECT_NE(lstat(LineServer::LockPathOf(link).c_str(), &st), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, LinkRemoval, ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

std::string LinkTarget(const std::string& link) {
  char target[512] = {};
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

TEST(FptrSimTool, ALinkOfARunningPrinterIsRefusedAndOneOfAKilledPrinterReplaced) {
  fptr::testing::TempFolder folder;
  const std::string link = folder.File("port");
  SimulatorProcess first;
  ASSERT_TRUE(first.Start({"--link", link})) << first.messages();
  const std::string firstSlave = LinkTarget(link);
  ASSERT_FALSE(firstSlave.empty());

  SimulatorProcess second;
  EXPECT_FALSE(second.Start({"--link", link}));
  EXPECT_NE(second.messages().find(link + " belongs to a running fptr-sim (process "), std::string::npos)
      << second.messages();
  EXPECT_NE(second.Stop(), 0);
  EXPECT_EQ(LinkTarget(link), firstSlave) << "the running printer keeps its link";

  // Killed: nothing of it runs to remove the link, which stays behind until the next start.
  first.Stop(SIGKILL);
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  SimulatorProcess third;
  ASSERT_TRUE(third.Start({"--link", link})) << third.messages();
  CVornFP fp(DefaultPlatform());
  fp.serial().SetDevicePath(link);
  ASSERT_EQ(fp.serial().Open(9600, 1), 1);
  EXPECT_EQ(fp.Enquire(4, 265, 2), 0);
  fp.serial().Close();
  EXPECT_EQ(third.Stop(), 0) << third.messages();
}

}  // namespace
}  // namespace fptr::sim
