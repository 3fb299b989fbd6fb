// ReleaseDevice, Close and ClearOutput, and the destruction steps of the service object.
#include "core/fiscal_printer.h"
#include "fiscal/receipt_state.h"

namespace fptr {

namespace {

// Destruction waits for a running command at most this many times this long.
constexpr int kBusyWaits = 30;
constexpr uint32_t kBusyWaitMs = 100;

}  // namespace

void COPOSFiscalPrinter::ClosePort() {
  if (!fp.serial().IsOpen()) return;
  // A monitor may be in the middle of a command: the port closes once the line is free.
  fp.LockChannel();
  fp.serial().Close();
  fp.UnlockChannel();
}

void COPOSFiscalPrinter::ReleaseSteps() {
  SetPropertyNumber(PIDX_DeviceEnabled, 0);
  EndStatusMonitorUse();
  ClosePort();
  SetPropertyNumber(PIDX_Claimed, 0);
}

int32_t COPOSFiscalPrinter::ReleaseDevice(int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (!DeferToTransfer(DeferredRelease::kRelease)) ReleaseSteps();
  ReportSuccess(pRC);
  return 0;
}

void COPOSFiscalPrinter::CloseSteps() {
  Receipt().ClearPendingItemAdjustment();
  ReleaseSteps();
  ReleasePortMarker();
  config_.serviceOpen = false;
}

int32_t COPOSFiscalPrinter::Close(int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (!DeferToTransfer(DeferredRelease::kClose)) CloseSteps();
  ReportSuccess(pRC);
  return 0;
}

bool COPOSFiscalPrinter::DeferToTransfer(DeferredRelease kind) {
  if (transferThread_.load() != std::this_thread::get_id()) return false;
  if (kind == DeferredRelease::kClose || deferredRelease_ == DeferredRelease::kNone) deferredRelease_ = kind;
  return true;
}

COPOSFiscalPrinter::TransferScope::TransferScope(COPOSFiscalPrinter& so)
    : so_(so), outer_(so.transferThread_.load() != std::this_thread::get_id()) {
  if (!outer_) return;
  so_.deferredRelease_ = DeferredRelease::kNone;
  so_.transferThread_.store(std::this_thread::get_id());
}

COPOSFiscalPrinter::TransferScope::~TransferScope() {
  if (!outer_) return;
  so_.transferThread_.store(std::thread::id());
  // The transfer has given the line back: a release asked for inside it completes now. The
  // transfer's own result stays the call's result.
  const DeferredRelease deferred = so_.deferredRelease_;
  so_.deferredRelease_ = DeferredRelease::kNone;
  if (deferred == DeferredRelease::kClose) {
    so_.CloseSteps();
  } else if (deferred == DeferredRelease::kRelease) {
    so_.ReleaseSteps();
  }
}

int32_t COPOSFiscalPrinter::ClearOutput(int32_t* pRC) {
  // Completion events already under way still go out.
  Receipt().ClearPendingItemAdjustment();
  ReportSuccess(pRC);
  return 0;
}

void COPOSFiscalPrinter::RunDestructionSteps() {
  for (int i = 0; i < kBusyWaits && fp.ChannelBusy(); ++i) platform_.clock->SleepMs(kBusyWaitMs);
  StopStatusMonitors();
  fp.serial().Close();
}

}  // namespace fptr
