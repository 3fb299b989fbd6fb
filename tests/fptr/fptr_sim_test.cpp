// fptr run --json against fptr-sim on a pseudo-terminal and on TCP, and fptr demo: the host,
// the service object, the host's port and the virtual printer as separate pieces, as a user
// runs them. Every case against the simulator runs on both kinds of line.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "subprocess.h"

namespace fptr::testing {
namespace {

using Json = nlohmann::json;

const std::string kBin = FPTR_BIN_DIR;

enum class LineKind { kPseudoTerminal, kTcp };

class FptrAgainstSim : public ::testing::TestWithParam<LineKind> {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '-' : c;
    folder_ = std::filesystem::temp_directory_path() / ("fptr-sim-test-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    sim_.reset();
    std::filesystem::remove_all(folder_);
  }

  // Starts fptr-sim on folder/tty or on a free loopback TCP port and waits for its ready line.
  void StartSim(std::vector<std::string> extra = {}) {
    // The operators' password is the one the configuration names (OperatorPwd).
    std::vector<std::string> argv = {kBin + "/fptr-sim", "--paper", (folder_ / "paper.txt").string(), "--password", "1"};
    if (GetParam() == LineKind::kTcp) {
      argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
    } else {
      argv.insert(argv.end(), {"--link", (folder_ / "tty").string()});
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    sim_ = std::make_unique<Child>(argv);
    std::string line;
    while (sim_->ReadLine(&line, 10000)) {
      if (!line.starts_with("fptr-sim: ready")) continue;
      const size_t tcp = line.find("tcp://");
      port_ = tcp == std::string::npos ? (folder_ / "tty").string() : line.substr(tcp);
      return;
    }
    FAIL() << "fptr-sim did not start: " << sim_->seen();
  }

  // The Port the configuration names: the link to the pseudo-terminal, or tcp://127.0.0.1:N.
  const std::string& Port() const { return port_; }

  // The machine file for the device SIM on the simulator's link, with extra lines.
  std::string Registry(const std::string& extra = "") {
    const std::string path = (folder_ / "machine.reg").string();
    std::ofstream(path) << "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\SIM]\n"
                           "\"Port\"=\"" << Port() << "\"\n"
                           "\"OperatorPwd\"=\"1\"\n"
                        << extra;
    return path;
  }

  // Runs the script with fptr run --json; the output lines as JSON objects. onLine sees each
  // line while fptr runs.
  Finished Run(const std::string& script, const std::string& registry, std::vector<Json>* lines,
               const std::function<void(const std::string&)>& onLine = {}) {
    Finished f = RunToEnd({kBin + "/fptr", "run", "--json", "--registry", registry, "--user-registry",
                           (folder_ / "user.reg").string()},
                          script, onLine);
    std::istringstream in(f.out);
    for (std::string line; std::getline(in, line);) {
      lines->push_back(Json::parse(line, nullptr, false));
      EXPECT_FALSE(lines->back().is_discarded()) << "not JSON: " << line;
    }
    return f;
  }

  static const Json* FindCall(const std::vector<Json>& lines, const std::string& name, size_t* index = nullptr) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].value("call", "") == name) {
        if (index) *index = i;
        return &lines[i];
      }
    }
    return nullptr;
  }

  std::filesystem::path folder_;
  std::string port_;
  std::unique_ptr<Child> sim_;
};

const char kOpenClaimEnable[] =
    "OpenService FiscalPrinter SIM\n"
    "ClaimDevice 3000\n"
    "SetPropertyNumber PIDX_DeviceEnabled 1\n";

TEST_P(FptrAgainstSim, OpensClaimsEnablesAndReleasesTheDevice) {
  StartSim();
  std::vector<Json> lines;
  const Finished f = Run(std::string(kOpenClaimEnable) +
                             "GetPropertyNumber PIDX_Claimed\n"
                             "GetPropertyNumber PIDXFptr_PrinterState\n"
                             "ReleaseDevice\n"
                             "Close\n",
                         Registry(), &lines);
  EXPECT_EQ(f.status, 0) << f.err;
  for (const char* call : {"OpenService", "ClaimDevice", "ReleaseDevice", "Close"}) {
    const Json* line = FindCall(lines, call);
    ASSERT_NE(line, nullptr) << call << " missing in\n" << f.out;
    EXPECT_EQ((*line)["rc"], 0) << line->dump();
    EXPECT_EQ((*line)["ResultCode"], 0) << line->dump();
  }
  const Json* claimed = FindCall(lines, "GetPropertyNumber");
  ASSERT_NE(claimed, nullptr);
  EXPECT_EQ((*claimed)["out"]["Number"], 1);
  EXPECT_FALSE(claimed->contains("rc"));
}

TEST_P(FptrAgainstSim, ReportsPaperOutAsAStatusEventFromTheMonitor) {
  const std::string control = (folder_ / "control").string();
  StartSim({"--control", control});
  std::vector<Json> lines;
  // The paper runs out once the device is enabled, while the host sleeps.
  const Finished f = Run(std::string(kOpenClaimEnable) + ".sleep 1500\nReleaseDevice\nClose\n",
                         Registry("\"StatusPingPeriod\"=dword:00000064\n"), &lines, [&](const std::string& line) {
                           if (line.starts_with("{\"call\":\"SetPropertyNumber\"")) std::ofstream(control) << "paper-out 1\n";
                         });
  EXPECT_EQ(f.status, 0) << f.err;
  size_t enabled = 0, released = 0;
  ASSERT_NE(FindCall(lines, "SetPropertyNumber", &enabled), nullptr) << f.out;
  ASSERT_NE(FindCall(lines, "ReleaseDevice", &released), nullptr) << f.out;
  // The monitor polls every 100 ms while the host sleeps: its event comes between the two calls.
  bool seen = false;
  for (size_t i = enabled + 1; i < released; ++i) {
    if (lines[i] == Json::parse(R"({"event":"SOStatusUpdate","Data":24})")) seen = true;
  }
  EXPECT_TRUE(seen) << f.out;
}

TEST_P(FptrAgainstSim, ASyntaxErrorEndsTheRunWithStatusTwoAndFreesTheDevice) {
  StartSim();
  const std::string registry = Registry();
  std::vector<Json> lines;
  Finished f = Run("OpenService FiscalPrinter SIM\nClaimDevice 3000\nPrintRecItem \"Milk\n", registry, &lines);
  EXPECT_EQ(f.status, 2);
  EXPECT_EQ(f.err, "fptr: line 3: unterminated string (missing closing \")\n");
  ASSERT_EQ(lines.size(), 2u) << f.out;
  EXPECT_EQ(lines[1]["call"], "ClaimDevice");
  EXPECT_EQ(lines[1]["rc"], 0) << f.out;

  // The host released the service object on its way out, so the port is free again.
  lines.clear();
  f = Run("OpenService FiscalPrinter SIM\nClaimDevice 3000\nClose\n", registry, &lines);
  EXPECT_EQ(f.status, 0) << f.err;
  const Json* claim = FindCall(lines, "ClaimDevice");
  ASSERT_NE(claim, nullptr) << f.out;
  EXPECT_EQ((*claim)["rc"], 0) << f.out;
}


TEST_P(FptrAgainstSim, CompletesAnAsynchronousItemWithAnOutputCompleteEvent) {
  StartSim();
  std::vector<Json> lines;
  const Finished f = Run(std::string(kOpenClaimEnable) +
                             "BeginFiscalReceipt 1\n"
                             "SetPropertyNumber PIDXFptr_AsyncMode 1\n"
                             "PrintRecItem \"Milk\" 2.4 1000 1 0 \"\"\n"
                             "GetPropertyNumber PIDX_OutputID\n"
                             ".sleep 600\n"
                             "SetPropertyNumber PIDXFptr_AsyncMode 0\n"
                             "PrintRecVoid \"void\"\n"
                             "EndFiscalReceipt 0\n"
                             "Close\n",
                         Registry(), &lines);
  EXPECT_EQ(f.status, 0) << f.err;
  size_t item = 0;
  const Json* call = FindCall(lines, "PrintRecItem", &item);
  ASSERT_NE(call, nullptr) << f.out;
  EXPECT_EQ((*call)["rc"], 0) << f.out;
  const Json& outputId = lines.at(item + 1);
  ASSERT_EQ(outputId.value("call", ""), "GetPropertyNumber") << f.out;
  // The completion task reports the output 100 ms after the call returned.
  bool seen = false;
  for (size_t i = item + 1; i < lines.size(); ++i) {
    if (lines[i].value("event", "") == "SOOutputComplete") {
      EXPECT_EQ(lines[i]["OutputID"], outputId["out"]["Number"]) << f.out;
      seen = true;
    }
  }
  EXPECT_TRUE(seen) << f.out;
}

TEST_P(FptrAgainstSim, AClaimOfAPeerThatNeverAnswersEndsWithNoHardware) {
  StartSim({"--silent"});
  std::vector<Json> lines;
  const Finished f = Run("OpenService FiscalPrinter SIM\nClaimDevice 500\nClose\n", Registry(), &lines);
  EXPECT_EQ(f.status, 0) << f.err;
  const Json* claim = FindCall(lines, "ClaimDevice");
  ASSERT_NE(claim, nullptr) << f.out;
  EXPECT_EQ((*claim)["rc"], 107) << claim->dump();  // OPOS_E_NOHARDWARE, as for a silent serial device
}

TEST_P(FptrAgainstSim, ADeviceThatGoesAwayIsReportedOffLineByTheMonitor) {
  StartSim({"--auto-status"});  // a first-generation device: commands begin with the presence enquiry
  std::vector<Json> lines;
  // The simulator goes away once the device is enabled; the next command finds no device, and
  // the monitor reports the power state, as for a serial device that went silent.
  const Finished f = Run(std::string(kOpenClaimEnable) + ".sleep 300\nPrintXReport\n.sleep 1500\nClose\n",
                         Registry("\"StatusPingPeriod\"=dword:00000064\n"), &lines, [&](const std::string& line) {
                           if (line.starts_with("{\"call\":\"SetPropertyNumber\"")) sim_.reset();
                         });
  EXPECT_EQ(f.status, 0) << f.err;
  const Json* date = FindCall(lines, "PrintXReport");
  ASSERT_NE(date, nullptr) << f.out;
  EXPECT_NE((*date)["rc"], 0) << date->dump();
  bool offline = false;
  for (const Json& line : lines) offline = offline || line == Json::parse(R"({"event":"SOStatusUpdate","Data":2004})");
  EXPECT_TRUE(offline) << f.out;
}

TEST_P(FptrAgainstSim, APortThatCannotBeReachedFailsOpenService) {
  StartSim();
  const std::string port = Port();
  sim_.reset();  // the simulator is gone: its link and its TCP port with it
  std::vector<Json> lines;
  const Finished f = Run("OpenService FiscalPrinter SIM\nGetOpenResult\n", Registry(), &lines);
  EXPECT_EQ(f.status, 0) << f.err;
  const Json* open = FindCall(lines, "OpenService");
  ASSERT_NE(open, nullptr) << f.out;
  EXPECT_EQ((*open)["rc"], 106) << open->dump() << " for " << port;
  const Json* result = FindCall(lines, "GetOpenResult");
  ASSERT_NE(result, nullptr) << f.out;
  EXPECT_EQ((*result)["rc"], 401) << result->dump();  // OPOS_ORS_NOPORT
}

INSTANTIATE_TEST_SUITE_P(Lines, FptrAgainstSim, ::testing::Values(LineKind::kPseudoTerminal, LineKind::kTcp),
                         [](const ::testing::TestParamInfo<LineKind>& info) {
                           return std::string(info.param == LineKind::kTcp ? "Tcp" : "PseudoTerminal");
                         });

TEST(FptrDemo, PrintsASalesReceiptOnTheVirtualPrinter) {
  const Finished f = RunToEnd({kBin + "/fptr", "demo"}, "");
  EXPECT_EQ(f.status, 0) << f.out << f.err;
  const size_t roll = f.out.find("The paper roll:");
  ASSERT_NE(roll, std::string::npos) << f.out;
  for (const char* item : {"Bread", "Milk 1 l", "Apples"}) {
    EXPECT_NE(f.out.find(item, roll), std::string::npos) << item << " not on the paper:\n" << f.out;
  }
  EXPECT_NE(f.out.find("PrintXReport  ->  0 OPOS_SUCCESS"), std::string::npos) << f.out;
}

TEST(FptrDemo, WritesOnlyJsonLinesWithJson) {
  const Finished f = RunToEnd({kBin + "/fptr", "demo", "--json"}, "");
  EXPECT_EQ(f.status, 0) << f.out << f.err;
  std::istringstream in(f.out);
  int calls = 0;
  for (std::string line; std::getline(in, line);) {
    const Json j = Json::parse(line, nullptr, false);
    ASSERT_TRUE(j.is_object()) << line;
    ASSERT_TRUE(j.contains("call") || j.contains("event")) << line;
    if (j.contains("call") && j.contains("rc")) {
      EXPECT_EQ(j["rc"], 0) << line;
      ++calls;
    }
  }
  EXPECT_GT(calls, 10);
}

}  // namespace
}  // namespace fptr::testing
