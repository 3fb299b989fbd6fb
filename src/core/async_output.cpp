// Asynchronous output. Every output runs synchronously against the device; with AsyncMode
// set only its outcome is reported later: the method answers success at once and a
// detached completion thread delivers OutputComplete or Error 100 ms afterwards. Each
// completion thread holds a reference to its service object until the event has gone out.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/fiscal_printer.h"

namespace fptr {

namespace {

constexpr uint32_t kCompletionDelayMs = 100;

// Completion threads still running, across all service objects. Counted out only after a
// thread has dropped its reference, so that a zero count means no thread touches any object.
struct RunningTasks {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
};

RunningTasks& Running() {
  static RunningTasks* running = new RunningTasks;  // never destroyed: threads may outlive statics
  return *running;
}

void CountTaskIn() {
  RunningTasks& r = Running();
  std::lock_guard lock(r.mutex);
  ++r.count;
}

void CountTaskOut() {
  RunningTasks& r = Running();
  std::lock_guard lock(r.mutex);
  --r.count;
  r.changed.notify_all();
}

}  // namespace

int COPOSFiscalPrinter::RunningOutputTasks() {
  RunningTasks& r = Running();
  std::lock_guard lock(r.mutex);
  return r.count;
}

bool COPOSFiscalPrinter::WaitForOutputTasks(uint32_t timeoutMs) {
  RunningTasks& r = Running();
  std::unique_lock lock(r.mutex);
  return r.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&r] { return r.count == 0; });
}

void COPOSFiscalPrinter::CompleteOutput(int32_t* pRC, int32_t rc, int32_t ext) {
  if (PropertyNumber(PIDXFptr_AsyncMode) != 0) {
    const int32_t previousId = PropertyNumber(PIDX_OutputID);
    const int32_t previousState = PropertyNumber(PIDX_State);
    const int32_t id = previousId + 1;
    SetPropertyNumber(PIDX_OutputID, id);
    // The method's own answer is stored before the thread starts, so that a late store of
    // State 2 can never cover the error state that the thread's Error event sets.
    SetPropertyNumber(PIDX_ResultCode, OPOS_SUCCESS);
    SetPropertyNumber(PIDX_State, OPOS_S_IDLE);

    AddRef();
    CountTaskIn();
    try {
      std::thread(&COPOSFiscalPrinter::OutputCompletionTask, OutputCompletion{this, rc, ext, id}).detach();
      if (pRC) *pRC = OPOS_SUCCESS;
      return;
    } catch (const std::system_error&) {
      // No thread to carry the event: take the request back and answer it directly below.
      CountTaskOut();
      Release();
      SetPropertyNumber(PIDX_OutputID, previousId);
      SetPropertyNumber(PIDX_State, previousState);
    }
  }
  if (rc == OPOS_E_EXTENDED) {
    ReportExtendedError(pRC, ext);
  } else {
    ReportError(pRC, rc);
  }
}

void COPOSFiscalPrinter::OutputCompletionTask(OutputCompletion record) {
  COPOSFiscalPrinter* so = record.so;
  so->platform().clock->SleepMs(kCompletionDelayMs);
  if (record.rc == OPOS_SUCCESS) {
    so->FireOutputComplete(record.outputId);
  } else {
    so->SetPropertyNumber(PIDXFptr_ErrorLevel, FPTR_EL_RECOVERABLE);
    so->SetPropertyNumber(PIDXFptr_ErrorOutID, record.outputId);
    int32_t response = OPOS_ER_CLEAR;  // what the application answers is not used: no retry
    so->FireError(record.rc, record.ext, &response);
  }
  so->Release();
  CountTaskOut();
}

}  // namespace fptr
