// The script runner in-process, on the virtual platform: calls reach the service object,
// every call gives one line, and a bad line stops the script with status 2.
#include "runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/virtual/virtual_platform.h"

namespace fptr::tool {
namespace {

// Runs whole scripts through RunScript inside the test process and checks the exit status, the
// lines written and the error text. Run builds a new Host on the virtual platform for each script,
// so a service object does not carry over from one Run to the next, whereas out and err keep
// collecting for the whole test. Scripts default to JSON output and to stopping at a bad line.
struct RunnerFixture : ::testing::Test {
  VirtualPlatform virt;
  std::ostringstream out, err;

  int Run(const std::string& script, bool json = true, ErrorPolicy policy = ErrorPolicy::kStopAtBadLine) {
    Output output(out, json);
    Host host(virt.platform(), output);
    std::istringstream in(script);
    return RunScript(in, host, err, policy);
  }
};

TEST_F(RunnerFixture, WritesOneLinePerCallWithTheResultProperties) {
  // Five lines but three calls: the comment and the blank line write nothing. ResetStatistics
  // answers 106 and the status is still 0, since under the default policy a failing call is not a
  // bad line.
  EXPECT_EQ(Run("# set and read a property\n"
                "SetPropertyString PIDXFptr_PostLine \"Thank you\"\n"
                "\n"
                "GetPropertyString PIDXFptr_PostLine\n"
                "ResetStatistics \"\"\n"),
            0);
  EXPECT_EQ(out.str(),
            "{\"call\":\"SetPropertyString\",\"ResultCode\":0,\"ResultCodeExtended\":0,\"State\":2,\"out\":{},"
            "\"names\":{\"ResultCode\":\"OPOS_SUCCESS\",\"State\":\"OPOS_S_IDLE\"}}\n"
            "{\"call\":\"GetPropertyString\",\"ResultCode\":0,\"ResultCodeExtended\":0,\"State\":2,"
            "\"out\":{\"String\":\"Thank you\"},\"names\":{\"ResultCode\":\"OPOS_SUCCESS\",\"State\":\"OPOS_S_IDLE\"}}\n"
            "{\"call\":\"ResetStatistics\",\"rc\":106,\"ResultCode\":106,\"ResultCodeExtended\":0,\"State\":2,"
            "\"out\":{},\"names\":{\"rc\":\"OPOS_E_ILLEGAL\",\"ResultCode\":\"OPOS_E_ILLEGAL\",\"State\":\"OPOS_S_IDLE\"}}\n");
  EXPECT_EQ(err.str(), "");
}

TEST_F(RunnerFixture, StopsAtTheFirstBadLineWithStatusTwo) {
  EXPECT_EQ(Run("ClearError\nPrintRecTotal 1 2\nClearError\n"), 2);
  EXPECT_EQ(err.str(), "fptr: line 2: PrintRecTotal takes 3 arguments (Total Payment Description), 2 given\n");
  const std::string lines = out.str();
  // Only the first ClearError wrote a line: the bad call produces none and the script ends before
  // the third.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
}

struct PolicyCase {
  ErrorPolicy policy;
  // 1 is for a script stopped by a failing call, 2 for one with a line that could not be run.
  int status;
  int calls;         // lines written
  const char* error;  // standard error
};

// RunnerFixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class RunnerPolicyTest : public RunnerFixture, public ::testing::WithParamInterface<PolicyCase> {};

// A failing call (ResetStatistics answers 106 here), a mistyped method, then a good call.
TEST_P(RunnerPolicyTest, StopsOrGoesOnAsAsked) {
  const PolicyCase& c = GetParam();
  EXPECT_EQ(Run("ClearError\nResetStatistics \"\"\nPrintRecItm x\nClearError\n", true, c.policy), c.status);
  EXPECT_EQ(err.str(), c.error);
  const std::string lines = out.str();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.calls) << lines;
}

INSTANTIATE_TEST_SUITE_P(
    Policies, RunnerPolicyTest,
    ::testing::Values(
        PolicyCase{ErrorPolicy::kStopAtBadLine, 2, 2,
                   "fptr: line 3: unknown method PrintRecItm; did you mean PrintRecItem?\n"},
        PolicyCase{ErrorPolicy::kStopOnError, 1, 2,
                   "fptr: line 2: stopped: ResetStatistics \"\" gave 106 OPOS_E_ILLEGAL\n"},
        PolicyCase{ErrorPolicy::kKeepGoing, 2, 3,
                   "fptr: line 3: unknown method PrintRecItm; did you mean PrintRecItem?\n"}));

TEST_F(RunnerFixture, HintsTheNearestPropertyName) {
  EXPECT_EQ(Run("GetPropertyNumber PIDX_DeviceEnabeld\n"), 2);
  EXPECT_EQ(err.str(), "fptr: line 1: argument 1 (PropIndex, int32): unknown property name PIDX_DeviceEnabeld; did "
                       "you mean PIDX_DeviceEnabled?\n");
}

TEST_F(RunnerFixture, DestroyGivesTheNextCallAFreshServiceObject) {
  // The value "kept" belongs to the object that .destroy drops, so the getter that follows must
  // not return it.
  EXPECT_EQ(Run("SetPropertyString PIDXFptr_PostLine kept\n.destroy\nGetPropertyString PIDXFptr_PostLine\n"), 0);
  EXPECT_NE(out.str().find("\"out\":{\"String\":\"\"}"), std::string::npos) << out.str();
}

TEST_F(RunnerFixture, AcceptsAByteOrderMarkAndWindowsLineEnds) {
  // The mark would otherwise become part of the first method name, and the carriage return part of
  // the last argument. A line holding just a carriage return counts as blank. In this literal the
  // escape \xBF ends only because R is not a hex digit; a method starting with A to F would be
  // swallowed by it.
  EXPECT_EQ(Run("\xEF\xBB\xBFResetStatistics \"\"\r\n# note\r\n\r\nClearError\r\n"), 0) << err.str();
  const std::string lines = out.str();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
}

TEST_F(RunnerFixture, ReadableOutputShowsAnAccessorsResultCodeOnlyWhenItSetOne) {
  // Accessors return no rc, so the setter's failure shows up as ResultCode 106, while the getter
  // that succeeds prints just its value.
  EXPECT_EQ(Run("SetPropertyNumber PIDXFptr_FiscalReceiptType 5\nGetPropertyNumber PIDXFptr_QuantityLength\n", false),
            0);
  EXPECT_EQ(out.str(),
            "SetPropertyNumber PIDXFptr_FiscalReceiptType 5  ->  ResultCode 106 OPOS_E_ILLEGAL\n"
            "GetPropertyNumber PIDXFptr_QuantityLength  ->  Number 9\n");
}

TEST_F(RunnerFixture, AnswersTheHealthCheckQuestionAsTheScriptSays) {
  // The same question is asked twice: before .prompt the answer is Cancel, afterwards OK.
  EXPECT_EQ(Run("CheckHealth 3\n.prompt ok\nCheckHealth 3\n", false), 0) << err.str();
  const std::string text = out.str();
  const size_t cancel = text.find("prompt \"Interactive Test\": Run Fiscal Printer diagnostics? -> Cancel");
  const size_t ok = text.find("prompt \"Interactive Test\": Run Fiscal Printer diagnostics? -> OK");
  ASSERT_NE(cancel, std::string::npos) << text;
  ASSERT_NE(ok, std::string::npos) << text;
  // Order matters here, as it shows that .prompt affects only the calls after it.
  EXPECT_LT(cancel, ok);
}

TEST_F(RunnerFixture, ReadableOutputEchoesTheCall) {
  // The echo drops the spaces around the call but keeps its arguments as typed, quotes included.
  EXPECT_EQ(Run("  ResetStatistics \"\"  \n", false), 0);
  EXPECT_EQ(out.str(), "ResetStatistics \"\"  ->  106 OPOS_E_ILLEGAL\n");
}

}  // namespace
}  // namespace fptr::tool
