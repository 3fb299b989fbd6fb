// fptr run --json against fptr-sim on a pseudo-terminal and on TCP, and fptr demo: the host,
// the service object, the host's port and the virtual printer as separate pieces, as a user
// runs them. Every case against the simulator runs on both kinds of line.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "sim_fixture.h"
#include "subprocess.h"

namespace fptr::testing {
namespace {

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
                           if (line.find("\"call\":\"SetPropertyNumber\"") != std::string::npos) std::ofstream(control) << "paper-out 1\n";
                         });
  EXPECT_EQ(f.status, 0) << f.err;
  size_t enabled = 0, released = 0;
  ASSERT_NE(FindCall(lines, "SetPropertyNumber", &enabled), nullptr) << f.out;
  ASSERT_NE(FindCall(lines, "ReleaseDevice", &released), nullptr) << f.out;
  // The monitor polls every 100 ms while the host sleeps: its event comes between the two calls.
  bool seen = false;
  for (size_t i = enabled + 1; i < released; ++i) {
    if (lines[i] == Json::parse(R"({"version":1,"event":"SOStatusUpdate","Data":24,"names":{"Data":"FPTR_SUE_REC_EMPTY"}})")) seen = true;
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
  ASSERT_EQ(lines.size(), 3u) << f.out;
  EXPECT_EQ(lines[1]["call"], "ClaimDevice");
  EXPECT_EQ(lines[1]["rc"], 0) << f.out;
  EXPECT_EQ(lines[2]["line"], 3) << f.out;
  EXPECT_EQ(lines[2]["reason"], "unterminated string (missing closing \")") << f.out;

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
                           if (line.find("\"call\":\"SetPropertyNumber\"") != std::string::npos) sim_.reset();
                         });
  EXPECT_EQ(f.status, 0) << f.err;
  const Json* date = FindCall(lines, "PrintXReport");
  ASSERT_NE(date, nullptr) << f.out;
  EXPECT_NE((*date)["rc"], 0) << date->dump();
  bool offline = false;
  for (const Json& line : lines) offline = offline || (line.value("event", "") == "SOStatusUpdate" && line.value("Data", 0) == 2004);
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

TEST_P(FptrAgainstSim, DownloadsComeWholeFromADevicePacedAtTheBaudRate) {
  // The link waits out the line time of each frame's and block's rest before it reads it:
  // with the device paced at 115200 baud nothing of either kind of download may go missing.
  StartSim({"--baud", "115200", "--program-image-bytes", "8192", "--block-size", "1000"});
  const std::string memory = (folder_ / "fiscal-memory.txt").string();
  const std::string image = (folder_ / "program.bin").string();
  std::vector<Json> lines;
  const Finished f = Run(std::string(kOpenClaimEnable) + "DirectIO 9 12 \"" + memory + "\"\nDirectIO 9 268 \"P>" +
                             image + "\"\nReleaseDevice\nClose\n",
                         Registry("\"BaudRate\"=dword:0001c200\n"), &lines);
  EXPECT_EQ(f.status, 0) << f.err;
  int downloads = 0;
  for (const Json& line : lines) {
    if (line.value("call", "") != "DirectIO") continue;
    ++downloads;
    EXPECT_EQ(line["rc"], 0) << line.dump();
    EXPECT_EQ(line["out"]["pData"], 0) << line.dump();
  }
  EXPECT_EQ(downloads, 2) << f.out;
  std::ifstream text(memory);
  std::string first;
  std::getline(text, first);
  EXPECT_EQ(first, "FISCAL MEMORY;FM00000001;VF00000001;0\r");
  EXPECT_EQ(std::filesystem::file_size(image), 8192u);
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
