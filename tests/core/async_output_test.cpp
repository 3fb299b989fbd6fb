// CompleteOutput and the completion threads: synchronous reporting, and with AsyncMode the
// immediate success, the OutputID and the OutputComplete or Error event that follows.
// The threads run on real time; the tests wait for the events, never for a time.
#include <algorithm>
#include <ostream>
#include <vector>

#include "core/service_fixture.h"

namespace fptr::testing {
namespace {

// Drives CompleteOutput on a service object whose control object records the events sent to it.
// With AsyncMode set, the caller gets 0 and the next OutputID at once, while the real outcome
// arrives later as an event from a completion thread. These tests therefore wait for the recorded
// event, then for the tasks to end, and only then read the properties the thread writes. Without
// AsyncMode the outcome goes straight into the result variable and the result properties, and no
// task is started.
constexpr uint32_t kEventWaitMs = 10000;  // a bound for a lost event, not an expected time

// The fixtures receive a pointer, so the clock is a static that outlives each of them.
Clock* RealTime() {
  static RealClock clock;
  return &clock;
}

class AsyncOutputTest : public ServiceTest {
 protected:
  AsyncOutputTest() : ServiceTest(RealTime()) {}
};

// The object starts in an error state with OutputID 7 and extended code 33. This makes visible
// what an accepted output resets (State), advances (OutputID to 8) and leaves alone (the extended
// code).
TEST_F(AsyncOutputTest, SuccessfulOutputAnswersAtOnceAndCompletesLater) {
  Set(PIDXFptr_AsyncMode, 1);
  Set(PIDX_OutputID, 7);
  Set(PIDX_State, OPOS_S_ERROR);
  Set(PIDX_ResultCodeExtended, 33);
  int32_t pRC = -1;
  so->CompleteOutput(&pRC, 0, 0);
  EXPECT_EQ(pRC, 0);
  EXPECT_EQ(Number(PIDX_OutputID), 8);
  EXPECT_EQ(Number(PIDX_ResultCode), 0);
  EXPECT_EQ(Number(PIDX_State), OPOS_S_IDLE);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), 33);  // left as it was

  // The event is recorded while its thread may still be running. The second wait lets the thread
  // finish, so the property checks below do not race with it.
  ASSERT_TRUE(vp.controlObject.WaitForCalls(1, kEventWaitMs));
  ASSERT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(kEventWaitMs));
  const auto calls = vp.controlObject.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, u"SOOutputComplete");
  // The event carries the number given to this output, 8, not the 7 that was set before the call.
  EXPECT_EQ(calls[0].numbers, std::vector<int32_t>{8});
  EXPECT_EQ(Number(PIDXFptr_ErrorLevel), 0);
  EXPECT_EQ(Number(PIDX_State), OPOS_S_IDLE);
}

// The pair handed to CompleteOutput; the same two numbers are expected at the front of the SOError
// event.
struct FailedOutput {
  int32_t rc, ext;
};
// GoogleTest finds this overload through the argument's namespace and uses it to name a failing
// row; without it the struct would be printed as raw bytes.
void PrintTo(const FailedOutput& c, std::ostream* os) { *os << "rc " << c.rc << ", ext " << c.ext; }

class AsyncFailureTest : public AsyncOutputTest, public ::testing::WithParamInterface<FailedOutput> {};

TEST_P(AsyncFailureTest, FailedOutputAnswersSuccessThenDeliversError) {
  const FailedOutput& f = GetParam();
  Set(PIDXFptr_AsyncMode, 1);
  Set(PIDX_OutputID, 41);
  int32_t pRC = -1;
  so->CompleteOutput(&pRC, f.rc, f.ext);
  // The caller sees success even for a failed output; the failure is reported by the event alone.
  EXPECT_EQ(pRC, 0);
  EXPECT_EQ(Number(PIDX_ResultCode), 0);

  ASSERT_TRUE(vp.controlObject.WaitForCalls(1, kEventWaitMs));
  ASSERT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(kEventWaitMs));
  const auto calls = vp.controlObject.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, u"SOError");
  // After the result and extended codes come the error locus, output, and the suggested response,
  // clear.
  EXPECT_EQ(calls[0].numbers, (std::vector<int32_t>{f.rc, f.ext, OPOS_EL_OUTPUT, OPOS_ER_CLEAR}));
  EXPECT_EQ(Number(PIDXFptr_ErrorLevel), FPTR_EL_RECOVERABLE);
  // The failed output took the number after 41, and ErrorOutID names that output.
  EXPECT_EQ(Number(PIDXFptr_ErrorOutID), 42);
  EXPECT_EQ(Number(PIDX_State), OPOS_S_ERROR);
  EXPECT_EQ(Number(PIDX_ResultCode), 0);  // the error event changes nothing else
  EXPECT_EQ(Number(PIDX_OutputID), 42);
}

INSTANTIATE_TEST_SUITE_P(Rows, AsyncFailureTest,
                         ::testing::Values(FailedOutput{114, OPOS_EFPTR_BAD_PRICE},  // e.g. device 0x58
                                           FailedOutput{OPOS_E_ILLEGAL, 0},          // unsupported output
                                           FailedOutput{OPOS_E_TIMEOUT, 0}));

TEST_F(AsyncOutputTest, ErrorEventWithUnknownNameStillSetsErrorState) {
  // With the name unknown no call can be recorded, so there is no event to wait for and only the
  // end of the task shows that the thread is done.
  vp.controlObject.Forget(u"SOError");
  Set(PIDXFptr_AsyncMode, 1);
  int32_t pRC = -1;
  so->CompleteOutput(&pRC, 111, 0);
  ASSERT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(kEventWaitMs));
  EXPECT_EQ(Number(PIDX_State), OPOS_S_ERROR);
  // OutputID was not set in this test and counts up from 0, so the first output is number 1.
  EXPECT_EQ(Number(PIDXFptr_ErrorOutID), 1);
  EXPECT_TRUE(vp.controlObject.Calls().empty());
}

TEST_F(AsyncOutputTest, OutputsInQuickSuccessionGetConsecutiveIdsAndOneEventEach) {
  Set(PIDXFptr_AsyncMode, 1);
  int32_t pRC = -1;
  so->CompleteOutput(&pRC, 0, 0);
  so->CompleteOutput(&pRC, 114, OPOS_EFPTR_BAD_VAT);
  so->CompleteOutput(&pRC, 0, 0);
  // Numbers are handed out within the calls themselves: 3 is already there before any event has
  // been waited for.
  EXPECT_EQ(Number(PIDX_OutputID), 3);

  ASSERT_TRUE(vp.controlObject.WaitForCalls(3, kEventWaitMs));
  ASSERT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(kEventWaitMs));
  std::vector<int32_t> completed;
  // at() throws on an event without numbers, which fails the test instead of reading past the end.
  for (const RecordedCall& c : vp.controlObject.CallsOf(u"SOOutputComplete")) completed.push_back(c.numbers.at(0));
  std::sort(completed.begin(), completed.end());  // no order between two outputs' events
  EXPECT_EQ(completed, (std::vector<int32_t>{1, 3}));
  const auto errors = vp.controlObject.CallsOf(u"SOError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].numbers.at(1), OPOS_EFPTR_BAD_VAT);
  // Only the second output failed, so this holds 2 whichever thread finishes last.
  EXPECT_EQ(Number(PIDXFptr_ErrorOutID), 2);
  // Two completions and one error make three; a further event of any name would show here.
  EXPECT_EQ(vp.controlObject.Calls().size(), 3u);
}

TEST_F(AsyncOutputTest, ServiceObjectOutlivesItsPendingTask) {
  Set(PIDXFptr_AsyncMode, 1);
  int32_t pRC = -1;
  so->CompleteOutput(&pRC, 114, OPOS_EFPTR_BAD_PRICE);
  // This gives up the test's own reference, so the task may hold the last one. From here on the
  // object can vanish at any moment, and the checks below use only the recorded calls and static
  // functions.
  so->Release();  // the application lets go at once; the task still holds the object
  so = nullptr;
  ASSERT_TRUE(vp.controlObject.WaitForCalls(1, kEventWaitMs));
  ASSERT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(kEventWaitMs));
  const auto errors = vp.controlObject.CallsOf(u"SOError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].numbers.at(0), 114);
  EXPECT_EQ(COPOSFiscalPrinter::RunningOutputTasks(), 0);
}

// ---- synchronous reporting --------------------------------------------------------------------

struct SyncCase {
  int32_t rc, ext;
  // Equal to ext when rc is 114 and 0 otherwise: the row with OPOS_E_FAILURE passes 218 and
  // expects 0.
  int32_t expectedExt;
};
void PrintTo(const SyncCase& c, std::ostream* os) { *os << "rc " << c.rc << ", ext " << c.ext; }

class SyncOutputTest : public ServiceTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(SyncOutputTest, ReportsDirectlyWithoutEventOrOutputId) {
  const SyncCase& c = GetParam();
  // None of these starting values is what a row expects to be written, so the 7 and the error
  // state prove untouched properties, and a 0 in place of 55 proves that the extended code was
  // cleared.
  Set(PIDX_OutputID, 7);
  Set(PIDX_State, OPOS_S_ERROR);
  Set(PIDX_ResultCodeExtended, 55);
  int32_t pRC = -1;
  so->CompleteOutput(&pRC, c.rc, c.ext);
  EXPECT_EQ(pRC, c.rc);
  EXPECT_EQ(Number(PIDX_ResultCode), c.rc);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), c.expectedExt);
  EXPECT_EQ(Number(PIDX_OutputID), 7);
  EXPECT_EQ(Number(PIDX_State), OPOS_S_ERROR);  // left as it was
  EXPECT_EQ(COPOSFiscalPrinter::RunningOutputTasks(), 0);  // no completion thread
  EXPECT_TRUE(vp.controlObject.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, SyncOutputTest,
                         ::testing::Values(SyncCase{0, 0, 0}, SyncCase{114, OPOS_EFPTR_BAD_PRICE, OPOS_EFPTR_BAD_PRICE},
                                           SyncCase{OPOS_E_ILLEGAL, 0, 0},
                                           // ext means something only with 114
                                           SyncCase{OPOS_E_FAILURE, 218, 0}));

// A null result pointer is allowed; the outcome is then found only in the properties.
TEST_F(ServiceTest, SynchronousOutputWithoutResultPlace) {
  so->CompleteOutput(nullptr, 114, OPOS_EFPTR_BAD_VAT);
  EXPECT_EQ(Number(PIDX_ResultCode), 114);
  EXPECT_EQ(Number(PIDX_ResultCodeExtended), OPOS_EFPTR_BAD_VAT);
}

}  // namespace
}  // namespace fptr::testing
