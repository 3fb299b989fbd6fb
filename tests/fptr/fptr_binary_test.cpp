// The built fptr binary: its command line, exit statuses and the shell, without a device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "subprocess.h"

namespace fptr::testing {
namespace {

const std::string kFptr = std::string(FPTR_BIN_DIR) + "/fptr";

// A final line break adds no empty entry and empty text gives an empty vector, so the size is the
// number of lines printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives each test a folder of its own and a registry file that holds only the header, so no device
// is configured and calls are answered by a closed object.
struct FptrBinary : ::testing::Test {
  void SetUp() override {
    // The process id keeps test processes that run side by side apart. Within one process the
    // tests run in turn, and TearDown removes the folder before the next SetUp makes it again.
    folder = std::filesystem::temp_directory_path() / ("fptr-binary-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    registry = (folder / "machine.reg").string();
    std::ofstream(registry) << "Windows Registry Editor Version 5.00\n";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // The arguments are taken by value, so putting the program in front does not touch the caller's
  // list. With no input given, the child reads an empty standard input.
  Finished Fptr(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), kFptr);
    return RunToEnd(args, input);
  }

  std::filesystem::path folder;
  std::string registry;
};

TEST_F(FptrBinary, RunStopsAtASyntaxErrorWithStatusTwoAfterTheLinesBeforeIt) {
  // No script is named, so run reads standard input. The user registry u.reg does not exist, which
  // is accepted; a missing --registry file ends the run with status 1 instead.
  const Finished f = Fptr({"run", "--json", "--registry", registry, "--user-registry", (folder / "u.reg").string()},
                          "# two good calls, then a bad one\nClearError\nResetStatistics \"\"\n"
                          "PrintRecItem \"Milk\" 2.4.1 1000 2 0 \"\"\nClearError\n");
  EXPECT_EQ(f.status, 2);
  EXPECT_EQ(f.err, "fptr: line 4: argument 2 (Price, CY): \"2.4.1\" is not a CY amount (a decimal number with at "
                   "most 4 decimals)\n");
  const auto lines = Lines(f.out);
  ASSERT_EQ(lines.size(), 3u) << f.out;
  const auto first = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(first["call"], "ClearError");
  EXPECT_EQ(first["line"], 2);
  EXPECT_EQ(first["rc"], 101) << "no OpenService: the closed object answers";
  EXPECT_EQ(nlohmann::json::parse(lines[1])["rc"], 101);
  const auto rejected = nlohmann::json::parse(lines[2]);
  EXPECT_EQ(rejected["line"], 4);
  EXPECT_EQ(rejected["rejected"], "PrintRecItem \"Milk\" 2.4.1 1000 2 0 \"\"");
}

// A script file is parsed whole first: an error on line 9 runs nothing. Standard input runs
// as it comes unless --parse-first is given.
TEST_F(FptrBinary, AScriptFileWithABadLineRunsNothing) {
  std::string script = "# eight good lines, then a bad one\n";
  for (int i = 2; i <= 8; ++i) script += "ClearError\n";
  script += "PrintRecTotal 1 2\nClearError\n";
  const std::filesystem::path file = folder / "bad9.fps";
  std::ofstream(file) << script;
  const std::string expected = "fptr: line 9: PrintRecTotal takes 3 arguments (Total Payment Description), 2 given\n"
                               "fptr: nothing was run: 1 line does not parse\n";
  Finished f = Fptr({"run", "--registry", registry, file.string()});
  EXPECT_EQ(f.status, 2);
  EXPECT_EQ(f.err, expected);
  EXPECT_EQ(f.out, "");
  // The same text through standard input with --parse-first must give exactly the messages of the
  // file, so both ways share one expected string.
  f = Fptr({"run", "--registry", registry, "--parse-first"}, script);
  EXPECT_EQ(f.status, 2);
  EXPECT_EQ(f.err, expected);
  EXPECT_EQ(f.out, "");
  f = Fptr({"run", "--registry", registry}, script);
  EXPECT_EQ(f.status, 2);
  EXPECT_EQ(Lines(f.out).size(), 7u) << "standard input ran the lines before it";
}

TEST_F(FptrBinary, RunNamesTheLineOfAnUnknownMethodAndOfAWrongArgumentCount) {
  Finished f = Fptr({"run", "--registry", registry, "-"}, "\n\nPrintRecItm x\n");
  EXPECT_EQ(f.status, 2);
  EXPECT_EQ(f.err, "fptr: line 3: unknown method PrintRecItm; did you mean PrintRecItem?\n");
  const std::filesystem::path script = folder / "count.fps";
  std::ofstream(script) << "ClearOutput 5\n";
  f = Fptr({"run", "--registry", registry, script.string()});
  EXPECT_EQ(f.status, 2);
  // A script file adds the second message, since it is parsed before anything runs; the input
  // above stops with the first message alone.
  EXPECT_EQ(f.err, "fptr: line 1: ClearOutput takes 0 arguments, 1 given\nfptr: nothing was run: 1 line does not parse\n");
  EXPECT_EQ(f.out, "");
}

TEST_F(FptrBinary, RunEndsWithZeroWhateverTheResultCodes) {
  // The first call returns 101 and the status is still 0: the exit status tells whether the script
  // could be read and run, while result codes are left to the output.
  const Finished f = Fptr({"run", "--registry", registry}, "ResetStatistics \"\"\nBeginFiscalDocument 5\n");
  EXPECT_EQ(f.status, 0) << f.err;
  const auto lines = Lines(f.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ResetStatistics \"\"  ->  101 OPOS_E_CLOSED  State 1 OPOS_S_CLOSED");
}

TEST_F(FptrBinary, RefusesMissingFilesAndUnknownOptions) {
  // Status 1 stands for a file that is missing, status 2 for a command line that cannot be
  // understood, including an empty one.
  EXPECT_EQ(Fptr({"run", "--registry", registry, (folder / "none.fps").string()}).status, 1);
  const Finished noStore = Fptr({"run", "--registry", (folder / "none.reg").string()});
  EXPECT_EQ(noStore.status, 1);
  EXPECT_NE(noStore.err.find("none.reg not found"), std::string::npos) << noStore.err;
  EXPECT_EQ(Fptr({"run", "--jsn"}).status, 2);
  EXPECT_EQ(Fptr({}).status, 2);
}

// Unlike run, the shell reports a mistake and takes the next line, so ResetStatistics x still runs
// after three errors and the status is 0.
TEST_F(FptrBinary, ShellHelpsAndGoesOnAfterMistakes) {
  const Finished f = Fptr({"shell", "--registry", registry},
                          "help GetVatEntry\nPrintRecItm\nPrintRecTotal 1\nhelp Nothing\nResetStatistics x\nquit\n"
                          "ResetStatistics never\n");
  EXPECT_EQ(f.status, 0);
  EXPECT_NE(f.out.find("GetVatEntry (DISPID 160)"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("VatRate             int32      out"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("usage: GetVatEntry VatID OptArgs"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("ResetStatistics x  ->  101 OPOS_E_CLOSED"), std::string::npos) << f.out;
  // Results repeat the call with its arguments, as the check above shows, so the word never would
  // appear if the line after quit had been run.
  EXPECT_EQ(f.out.find("never"), std::string::npos) << "quit ends the shell";
  // Standard error is compared whole, so the errors must come in input order and without line
  // numbers. The wrong argument count also points to the help for that method.
  EXPECT_EQ(f.err,
            "error: unknown method PrintRecItm; did you mean PrintRecItem?\n"
            "error: PrintRecTotal takes 3 arguments (Total Payment Description), 1 given; see help PrintRecTotal\n"
            "error: no help for Nothing\n");
}

}  // namespace
}  // namespace fptr::testing
