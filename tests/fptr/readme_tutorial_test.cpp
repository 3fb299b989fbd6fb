// The README's tutorial, word for word: its configuration, its scripts and its commands run
// against fptr-sim (the test's folder plays the user's home folder).
#include <gtest/gtest.h>

#include <filesystem>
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
  // A block of the tutorial as written.
  std::string Block(const std::string& marker) { return BlockAfter(tutorial_, marker); }
  // Runs shell commands of the tutorial with the test's folder as the home folder and the
  // working folder, and the binaries of this build for build/bin/.
  Finished Shell(const std::string& commands) {
    const std::string folder = folder_.string();
    return RunToEnd({"/bin/bash", "-c",
                     "export HOME='" + folder + "' && cd \"$HOME\" && " + Replaced(commands, "build/bin/", kBin + "/")},
                    "");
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
  // 1. The simulator on the tutorial's link, in the user's own folder (here the test's).
  EXPECT_EQ(BlockAfter(tutorial_, "**1. Start the virtual printer**"),
            "mkdir -p ~/fptr-tutorial\nbuild/bin/fptr-sim --link ~/fptr-tutorial/sim.tty\n");
  StartSim({}, true);  // with its factory settings, as the tutorial starts it
  std::filesystem::create_directory(folder_ / "fptr-tutorial");
  std::filesystem::create_symlink(Link(), folder_ / "fptr-tutorial" / "sim.tty");

  // 2. The configuration, written by the shell with the home folder in it, and fptr check
  // finds nothing to change in it.
  const std::string writeReg = Block("**2. Configure a device.**");
  ASSERT_TRUE(writeReg.starts_with("cat > dev.reg <<EOF\nWindows Registry Editor Version 5.00\n")) << writeReg;
  Finished f = Shell(writeReg);
  ASSERT_EQ(f.status, 0) << f.err;
  const std::string dev = (folder_ / "dev.reg").string();
  const std::string reg = ReadFile(dev);
  EXPECT_NE(reg.find("\"Port\"=\"" + (folder_ / "fptr-tutorial" / "sim.tty").string() + "\"\n"), std::string::npos) << reg;
  EXPECT_NE(reg.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\DEV1]"),
            std::string::npos)
      << reg;
  const std::string user = (folder_ / "user.reg").string();
  EXPECT_EQ(BlockAfter(tutorial_, "Check what\nthe service object"), "build/bin/fptr check --registry dev.reg DEV1\n");
  f = Fptr({"check", "--registry", dev, "--user-registry", user, "DEV1"});
  EXPECT_EQ(f.status, 0) << f.out;
  EXPECT_NE(f.out.find("No problems found."), std::string::npos) << f.out;

  // fptr detect finds the printer on the tutorial's link, writes its key to found.reg and
  // leaves dev.reg alone.
  const std::string detect = Block("so\nname it:");
  EXPECT_EQ(detect, "build/bin/fptr detect --port ~/fptr-tutorial/sim.tty --reg DEV1 --output found.reg\n");
  f = Shell(detect);
  EXPECT_EQ(f.status, 0) << f.out << f.err;
  EXPECT_NE(f.out.find("wrote 1 device key to found.reg"), std::string::npos) << f.out;
  EXPECT_NE(ReadFile((folder_ / "found.reg").string()).find("\"BaudRate\"=dword:00002580"), std::string::npos);
  EXPECT_EQ(ReadFile(dev), reg);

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

  // The device's own text of a failure, on the call that got it, as the tutorial shows it.
  const std::string shown = Block("inside a receipt, for one:");
  const std::string call = shown.substr(0, shown.find("  ->"));
  f = Fptr({"run", "--registry", dev, "--user-registry", user},
           "OpenService FiscalPrinter DEV1\nClaimDevice 3000\nSetPropertyNumber PIDX_DeviceEnabled 1\n"
           "BeginFiscalReceipt 1\n" + call + "\nResetPrinter\nReleaseDevice\nClose\n");
  EXPECT_NE(f.out.find(shown), std::string::npos) << shown << "\n" << f.out;

  // The demo's sample runs on the tutorial's device as the tutorial says.
  f = Fptr({"run", "--registry", dev, "--user-registry", user,
            std::string(FPTR_SOURCE_DIR) + "/tools/fptr/examples/sales_receipt.fps"});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(f.out.find("OPOS_E_"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("EndFiscalReceipt 0  ->  0 OPOS_SUCCESS"), std::string::npos) << f.out;
  EXPECT_NE(tutorial_.find("`build/bin/fptr run --registry dev.reg tools/fptr/examples/sales_receipt.fps`"),
            std::string::npos);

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
