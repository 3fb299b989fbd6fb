// The script runner in-process, on the virtual platform: calls reach the service object,
// every call gives one line, and a bad line stops the script with status 2.
#include "runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/configuration.h"
#include "platform/virtual/function_peer.h"
#include "platform/virtual/virtual_platform.h"

namespace fptr::tool {
namespace {

// The device DEV1 on a silent virtual line: OpenService succeeds, nothing answers.
constexpr const char* kOpen = "OpenService FiscalPrinter DEV1\n";

// The virtual machine for one test: a serial line with a peer that never answers, and the registry
// key of DEV1 that points to it. The two streams collect everything from the test's runs, so a
// second Run in the same test would add to the first one's text.
struct RunnerFixture : ::testing::Test {
  VirtualPlatform virt;
  FunctionPeer silent{nullptr};
  std::ostringstream out, err;

  RunnerFixture() {
    // The line is added under its Linux name, while the key below gives the port as COM1, as a
    // Windows configuration does.
    virt.AddLine("/dev/ttyS0", &silent);
    virt.config.SetString(ConfigHive::kLocalMachine, DeviceKey(u"DEV1"), u"Port", u"COM1");
  }

  // Runs a script to its end and returns the status of RunScript. The host is made anew here, so
  // an open service object does not carry over to another Run. By default a failing call does not
  // stop the script, but a bad line does.
  int Run(const std::string& script, bool json = true, ErrorPolicy policy = ErrorPolicy::kStopAtBadLine) {
    Output output(out, json);
    Host host(virt.platform(), output);
    std::istringstream in(script);
    return RunScript(in, host, err, policy);
  }
  // The output after the first line (the OpenService of kOpen).
  std::string AfterOpen() const {
    // Cuts at the first line end and gives an empty string if there is none, so that a missing
    // open shows up as a failed comparison.
    const std::string text = out.str();
    const size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
  }
};

TEST_F(RunnerFixture, WritesOneLinePerCallWithTheResultProperties) {
  EXPECT_EQ(Run(std::string(kOpen) +
                "# set and read a property\n"
                "SetPropertyString PIDXFptr_PostLine \"Thank you\"\n"
                "\n"
                "GetPropertyString PIDXFptr_PostLine\n"
                "ResetStatistics \"\"\n"),
            0);
  EXPECT_EQ(AfterOpen(),
            "{\"version\":1,\"line\":3,\"call\":\"SetPropertyString\",\"ResultCode\":0,\"ResultCodeExtended\":0,\"State\":2,\"out\":{},"
            "\"names\":{\"ResultCode\":\"OPOS_SUCCESS\",\"State\":\"OPOS_S_IDLE\"}}\n"
            "{\"version\":1,\"line\":5,\"call\":\"GetPropertyString\",\"ResultCode\":0,\"ResultCodeExtended\":0,\"State\":2,"
            "\"out\":{\"String\":\"Thank you\"},\"names\":{\"ResultCode\":\"OPOS_SUCCESS\",\"State\":\"OPOS_S_IDLE\"}}\n"
            "{\"version\":1,\"line\":6,\"call\":\"ResetStatistics\",\"rc\":106,\"ResultCode\":106,\"ResultCodeExtended\":0,\"State\":2,"
            "\"out\":{},\"names\":{\"rc\":\"OPOS_E_ILLEGAL\",\"ResultCode\":\"OPOS_E_ILLEGAL\",\"State\":\"OPOS_S_IDLE\"}}\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(RunnerFixture, StopsAtTheFirstBadLineWithStatusTwo) {
  EXPECT_EQ(Run("ClearError\nPrintRecTotal 1 2\nClearError\n"), 2);
  EXPECT_EQ(err.str(), "fptr: line 2: PrintRecTotal takes 3 arguments (Total Payment Description), 2 given\n");
  const std::string lines = out.str();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << "the call and the rejected line";
  EXPECT_NE(lines.find("{\"version\":1,\"line\":2,\"rejected\":\"PrintRecTotal 1 2\",\"reason\":\"PrintRecTotal takes 3 "
                       "arguments (Total Payment Description), 2 given\"}\n"),
            std::string::npos)
      << lines;
}

// What one policy should do with the script in the test below, which has one failing call and one
// line that does not parse.
struct PolicyCase {
  ErrorPolicy policy;
  // Whether the whole script is parsed before its first call runs.
  bool parseFirst;
  // 0 would mean success, 1 a stop at a failed call, and 2 a line that does not parse.
  int status;
  int records;        // JSON lines written: calls and rejected lines
  const char* error;  // standard error
};

// RunnerFixture is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RunnerPolicyTest : public RunnerFixture, public ::testing::WithParamInterface<PolicyCase> {};

// A failing call (ResetStatistics answers 106 here), a mistyped method, then a good call.
TEST_P(RunnerPolicyTest, StopsOrGoesOnAsAsked) {
  const PolicyCase& c = GetParam();
  // The host is built here and not through Run, which has no argument for parseFirst.
  Output output(out, true);
  Host host(virt.platform(), output);
  std::istringstream in("OpenService FiscalPrinter DEV1\nResetStatistics \"\"\nPrintRecItm x\nClearError\n");
  EXPECT_EQ(RunScript(in, host, err, c.policy, c.parseFirst), c.status);
  EXPECT_EQ(err.str(), c.error);
  const std::string lines = out.str();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.records) << lines;
}

constexpr const char* kUnknown = "fptr: line 3: unknown method PrintRecItm; did you mean PrintRecItem?\n";

// The counts follow from the four lines of the script. Stopping at the bad line leaves the open,
// the failed call and the rejection, 3 records; stopping on error leaves 2. Keeping going writes
// all 4 but still ends with status 2. When parsed first, a stopping policy writes only the
// rejection, 1 record, because not even the open runs.
INSTANTIATE_TEST_SUITE_P(
    Policies, RunnerPolicyTest,
    ::testing::Values(PolicyCase{ErrorPolicy::kStopAtBadLine, false, 2, 3, kUnknown},
                      PolicyCase{ErrorPolicy::kStopOnError, false, 1, 2,
                                 "fptr: line 2: stopped: ResetStatistics \"\" gave 106 OPOS_E_ILLEGAL\n"},
                      PolicyCase{ErrorPolicy::kKeepGoing, false, 2, 4, kUnknown},
                      // parsed whole first: nothing runs, unless the policy keeps going
                      PolicyCase{ErrorPolicy::kStopAtBadLine, true, 2, 1,
                                 "fptr: line 3: unknown method PrintRecItm; did you mean PrintRecItem?\n"
                                 "fptr: nothing was run: 1 line does not parse\n"},
                      PolicyCase{ErrorPolicy::kStopOnError, true, 2, 1,
                                 "fptr: line 3: unknown method PrintRecItm; did you mean PrintRecItem?\n"
                                 "fptr: nothing was run: 1 line does not parse\n"},
                      PolicyCase{ErrorPolicy::kKeepGoing, true, 2, 4, kUnknown}));

// A name with two letters swapped is near enough for a hint. No device is opened, because the line
// is rejected before any call is made. The message also gives the argument's place, name and type.
TEST_F(RunnerFixture, HintsTheNearestPropertyName) {
  EXPECT_EQ(Run("GetPropertyNumber PIDX_DeviceEnabeld\n"), 2);
  EXPECT_EQ(err.str(), "fptr: line 1: argument 1 (PropIndex, int32): unknown property name PIDX_DeviceEnabeld; did "
                       "you mean PIDX_DeviceEnabled?\n");
}

// The value "kept" lives in the service object. After .destroy the script has to open the device
// again, and the property is back to its empty start value.
TEST_F(RunnerFixture, DestroyGivesTheNextCallAFreshServiceObject) {
  EXPECT_EQ(Run(std::string(kOpen) + "SetPropertyString PIDXFptr_PostLine kept\n.destroy\n" + kOpen +
                "GetPropertyString PIDXFptr_PostLine\n"),
            0);
  // Only the getter has a String in "out", so this cannot match the record of the setter.
  EXPECT_NE(out.str().find("\"out\":{\"String\":\"\"}"), std::string::npos) << out.str();
}

// The mark must not become part of the first method name, nor the carriage return part of the
// last, or the line would be rejected with status 2. The comment and the line holding only a
// carriage return give no record, so two calls make two lines.
TEST_F(RunnerFixture, AcceptsAByteOrderMarkAndWindowsLineEnds) {
  EXPECT_EQ(Run("\xEF\xBB\xBFResetStatistics \"\"\r\n# note\r\n\r\nClearError\r\n"), 0) << err.str();
  const std::string lines = out.str();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
}

// An accessor has no return code, so the readable form shows ResultCode when the call failed, here
// with 106 for the refused value 5, and otherwise only the value read.
TEST_F(RunnerFixture, ReadableOutputShowsAnAccessorsResultCodeOnlyWhenItSetOne) {
  EXPECT_EQ(Run(std::string(kOpen) +
                    "SetPropertyNumber PIDXFptr_FiscalReceiptType 5\nGetPropertyNumber PIDXFptr_QuantityLength\n",
                false),
            0);
  EXPECT_EQ(AfterOpen(),
            "SetPropertyNumber PIDXFptr_FiscalReceiptType 5  ->  ResultCode 106 OPOS_E_ILLEGAL\n"
            "GetPropertyNumber PIDXFptr_QuantityLength  ->  Number 9\n");
}

// Without a .prompt directive the question is answered with Cancel. The directive changes the
// answer for the call after it.
TEST_F(RunnerFixture, AnswersTheHealthCheckQuestionAsTheScriptSays) {
  EXPECT_EQ(Run(std::string(kOpen) + "CheckHealth 3\n.prompt ok\nCheckHealth 3\n", false), 0) << err.str();
  const std::string text = out.str();
  const size_t cancel = text.find("prompt \"Interactive Test\": Run Fiscal Printer diagnostics? -> Cancel");
  const size_t ok = text.find("prompt \"Interactive Test\": Run Fiscal Printer diagnostics? -> OK");
  // Both have to be found before they are compared: npos is the largest size_t, so a missing OK
  // would pass as coming later.
  ASSERT_NE(cancel, std::string::npos) << text;
  ASSERT_NE(ok, std::string::npos) << text;
  EXPECT_LT(cancel, ok);
}

// The echo is the line without the spaces around it, with its quotation marks kept.
TEST_F(RunnerFixture, ReadableOutputEchoesTheCall) {
  EXPECT_EQ(Run(std::string(kOpen) + "  ResetStatistics \"\"  \n", false), 0);
  EXPECT_EQ(AfterOpen(), "ResetStatistics \"\"  ->  106 OPOS_E_ILLEGAL\n");
}

// The control object's rules: a closed object answers 101 without reaching the service object
// (the property set before the open is not there after it), a second OpenService 106, and
// Close closes even a failed Close's object.
TEST_F(RunnerFixture, KeepsTheControlObjectsRulesOnAClosedObject) {
  // Eleven calls in three stages: on an object never opened, after an open that fails, and from a
  // good open to its Close. No line is bad, so the status is 0 in spite of the many failed calls.
  EXPECT_EQ(Run("SetPropertyString PIDXFptr_PostLine early\n"
                "ClaimDevice 1000\n"
                "GetPropertyNumber PIDX_State\n"
                "GetOpenResult\n"
                "OpenService FiscalPrinter NOSUCH\n"
                "Close\n" +
                    std::string(kOpen) + kOpen +
                    "GetPropertyString PIDXFptr_PostLine\n"
                    "Close\n"
                    "ClearError\n",
                false),
            0)
      << err.str();
  std::vector<std::string> lines;
  std::istringstream text(out.str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // Stops the test here if a line is missing, since the checks below use fixed indexes up to 10.
  ASSERT_EQ(lines.size(), 11u) << out.str();
  EXPECT_EQ(lines[0], "SetPropertyString PIDXFptr_PostLine early  ->  ResultCode 101 OPOS_E_CLOSED  State 1 OPOS_S_CLOSED");
  EXPECT_EQ(lines[1], "ClaimDevice 1000  ->  101 OPOS_E_CLOSED  State 1 OPOS_S_CLOSED");
  // The state can be read even while closed: the result is 101, but the value is still the true
  // state, 1.
  EXPECT_EQ(lines[2], "GetPropertyNumber PIDX_State  ->  ResultCode 101 OPOS_E_CLOSED  Number 1  State 1 OPOS_S_CLOSED");
  // rfind from position 0 can match only at the start, so this compares the beginning of the line
  // and leaves the rest open.
  EXPECT_EQ(lines[3].rfind("GetOpenResult  ->  0 OPOS_SUCCESS", 0), 0u) << lines[3];  // reaches the service object
  EXPECT_EQ(lines[4].rfind("OpenService FiscalPrinter NOSUCH  ->  106 OPOS_E_ILLEGAL", 0), 0u) << lines[4];
  // The failed open has left the object closed, so there is nothing to close.
  EXPECT_EQ(lines[5], "Close  ->  101 OPOS_E_CLOSED  State 1 OPOS_S_CLOSED");
  EXPECT_EQ(lines[6].rfind("OpenService FiscalPrinter DEV1  ->  0 OPOS_SUCCESS", 0), 0u) << lines[6];
  // The refused second open does not disturb the first, as the property read after it shows.
  EXPECT_EQ(lines[7].rfind("OpenService FiscalPrinter DEV1  ->  106 OPOS_E_ILLEGAL", 0), 0u) << lines[7];
  EXPECT_EQ(lines[8], "GetPropertyString PIDXFptr_PostLine  ->  String \"\"");
  EXPECT_EQ(lines[9].rfind("Close  ->  0 OPOS_SUCCESS", 0), 0u) << lines[9];
  // After a successful Close the object answers as it did before it was opened.
  EXPECT_EQ(lines[10], "ClearError  ->  101 OPOS_E_CLOSED  State 1 OPOS_S_CLOSED");
}

}  // namespace
}  // namespace fptr::tool
