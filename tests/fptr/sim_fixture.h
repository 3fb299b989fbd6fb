#pragma once
// The fixture of the tests that run fptr against fptr-sim on a pseudo-terminal: a folder of
// their own, the simulator started on folder/tty, a machine file for its device SIM, and
// fptr run --json with its output lines parsed. FptrAgainstSim runs on both kinds of line
// (pseudo-terminal and TCP); SimTest on the pseudo-terminal.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "subprocess.h"

namespace fptr::testing {

// text with every from replaced by to.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

using Json = nlohmann::json;

inline const std::string kBin = FPTR_BIN_DIR;

enum class LineKind { kPseudoTerminal, kTcp };

// The simulator and fptr for one test; the line is a pseudo-terminal unless lineKind() says TCP.
class SimTest : public ::testing::Test {
 protected:
  virtual LineKind lineKind() const { return LineKind::kPseudoTerminal; }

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
  // The operators' password is "1", the one Registry() names (OperatorPwd), unless
  // factoryPassword keeps the simulator's own.
  void StartSim(std::vector<std::string> extra = {}, bool factoryPassword = false) {
    std::vector<std::string> argv = {kBin + "/fptr-sim", "--paper", (folder_ / "paper.txt").string()};
    if (!factoryPassword) argv.insert(argv.end(), {"--password", "1"});
    if (lineKind() == LineKind::kTcp) {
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
  // The link to the pseudo-terminal.
  std::string Link() const { return (folder_ / "tty").string(); }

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

// The same tests on each kind of line.
class FptrAgainstSim : public SimTest, public ::testing::WithParamInterface<LineKind> {
 protected:
  LineKind lineKind() const override { return GetParam(); }
};

inline const char kOpenClaimEnable[] =
    "OpenService FiscalPrinter SIM\n"
    "ClaimDevice 3000\n"
    "SetPropertyNumber PIDX_DeviceEnabled 1\n";

}  // namespace fptr::testing
