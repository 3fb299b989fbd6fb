// The README's tutorial, word for word: its configuration, its scripts and its commands run
// against fptr-sim (only the paths under /tmp are the test's own).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim_fixture.h"
#include "subprocess.h"

namespace fptr::testing {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first indented code block of the README after the line holding marker.
std::string BlockAfter(const std::string& readme, const std::string& marker) {
  std::istringstream in(readme.substr(readme.find(marker)));
  std::string block, line;
  std::getline(in, line);
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.starts_with("    ")) {
      inBlock = true;
      block += line.substr(4) + "\n";
    } else if (inBlock && !line.empty()) {
      break;
    } else if (inBlock) {
      block += "\n";
    }
  }
  while (block.ends_with("\n\n")) block.pop_back();
  return block;
}

class ReadmeTutorial : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    readme_ = ReadFile(std::string(FPTR_SOURCE_DIR) + "/README.md");
    ASSERT_NE(readme_.find("## Tutorial"), std::string::npos);
    tutorial_ = readme_.substr(readme_.find("## Tutorial"));
  }
  // A block of the tutorial with its /tmp paths moved into the test's folder.
  std::string Block(const std::string& marker) {
    std::string block = BlockAfter(tutorial_, marker);
    block = Replaced(block, "/tmp/fptr-sim.tty", "\x01");
    block = Replaced(block, "/tmp/fptr-", (folder_ / "fptr-").string());
    return Replaced(block, "\x01", Link());
  }
  std::string Save(const std::string& name, const std::string& text) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path) << text;
    return path;
  }
  Finished Fptr(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), kBin + "/fptr");
    return RunToEnd(args, input);
  }

  std::string readme_, tutorial_;
};

TEST_F(ReadmeTutorial, RunsAsWritten) {
  // 1. The simulator on the tutorial's link.
  EXPECT_EQ(BlockAfter(tutorial_, "**1. Start the virtual printer**"), "build/bin/fptr-sim --link /tmp/fptr-sim.tty\n");
  StartSim({}, true);  // with its factory settings, as the tutorial starts it

  // 2. The configuration, and fptr check finds nothing to change in it.
  const std::string reg = Block("**2. Configure a device.**");
  ASSERT_TRUE(reg.starts_with("Windows Registry Editor Version 5.00\n")) << reg;
  const std::string dev = Save("dev.reg", reg);
  const std::string user = (folder_ / "user.reg").string();
  EXPECT_EQ(BlockAfter(tutorial_, "Check what\nthe service object"), "build/bin/fptr check --registry dev.reg DEV1\n");
  Finished f = Fptr({"check", "--registry", dev, "--user-registry", user, "DEV1"});
  EXPECT_EQ(f.status, 0) << f.out;
  EXPECT_NE(f.out.find("No problems found."), std::string::npos) << f.out;

  // 3, 4. The sale, run as the tutorial runs it: every call succeeds and nothing stays open.
  const std::string sale = Save("sale.fps", Block("**3. Write a script**"));
  EXPECT_EQ(BlockAfter(tutorial_, "**4. Run it**"), "build/bin/fptr run --registry dev.reg sale.fps\n");
  f = Fptr({"run", "--registry", dev, "--user-registry", user, sale});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.err, "");
  for (const char* line : {"OpenService FiscalPrinter DEV1  ->  0 OPOS_SUCCESS", "ClaimDevice 3000  ->  0 OPOS_SUCCESS",
                           "PrintRecItem \"Milk 1 l\" 2.4 1000 2 0 \"\"  ->  0 OPOS_SUCCESS",
                           "PrintRecTotal 2.4 5 \"0\"  ->  0 OPOS_SUCCESS", "EndFiscalReceipt 0  ->  0 OPOS_SUCCESS",
                           "GetPropertyNumber PIDXFptr_PrinterState  ->  Number 1", "Close  ->  0 OPOS_SUCCESS"}) {
    EXPECT_NE(f.out.find(line), std::string::npos) << line << "\n" << f.out;
  }

  // 5. The look at the device.
  EXPECT_EQ(BlockAfter(tutorial_, "**5. Look at the device:**"), "build/bin/fptr status --registry dev.reg DEV1\n");
  f = Fptr({"status", "--registry", dev, "--user-registry", user, "DEV1"});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_NE(f.out.find("open receipt            no"), std::string::npos) << f.out;

  // 6. A receipt left open by a script that stopped, seen by status, and the recovery.
  f = Fptr({"run", "--registry", dev, "--user-registry", user},
           "OpenService FiscalPrinter DEV1\nClaimDevice 3000\nSetPropertyNumber PIDX_DeviceEnabled 1\n"
           "BeginFiscalReceipt 1\nPrintRecItem \"Milk 1 l\" 2.4 1000 2 0 \"\"\n");
  ASSERT_NE(f.out.find("PrintRecItem \"Milk 1 l\" 2.4 1000 2 0 \"\"  ->  0 OPOS_SUCCESS"), std::string::npos) << f.out;
  f = Fptr({"status", "--registry", dev, "--user-registry", user, "DEV1"});
  EXPECT_NE(f.out.find("open receipt            yes"), std::string::npos) << f.out;
  const std::string recovery = Block("**6. Recover a receipt left open.**");
  f = Fptr({"run", "--registry", dev, "--user-registry", user}, recovery);
  EXPECT_NE(f.out.find("ResetPrinter  ->  0 OPOS_SUCCESS"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("GetPropertyNumber PIDXFptr_PrinterState  ->  Number 1"), std::string::npos) << f.out;

  // The example script the tutorial names holds the same calls.
  std::string example;
  std::istringstream lines(ReadFile(std::string(FPTR_SOURCE_DIR) + "/tools/fptr/examples/recover_open_receipt.fps"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("#")) example += line + "\n";
  }
  EXPECT_EQ(example, BlockAfter(tutorial_, "**6. Recover a receipt left open.**"));
}

}  // namespace
}  // namespace fptr::testing
