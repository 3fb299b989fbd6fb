// ReleaseDevice, Close and ClearOutput, and the transfer scope that defers a release asked for
// inside a transfer (the release steps are the device session's).
#include "core/fiscal_printer.h"
#include "fiscal/receipt_state.h"

namespace fptr {

int32_t COPOSFiscalPrinter::ReleaseDevice(int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (!session_.DeferToTransfer(DeviceSession::DeferredRelease::kRelease)) session_.ReleaseSteps();
  ReportSuccess(pRC);
  return 0;
}

void COPOSFiscalPrinter::CloseSteps() {
  Receipt().ClearPendingItemAdjustment();
  session_.ReleaseSteps();
  ReleasePortMarker();
  config_.serviceOpen = false;
}

int32_t COPOSFiscalPrinter::Close(int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  if (!session_.DeferToTransfer(DeviceSession::DeferredRelease::kClose)) CloseSteps();
  ReportSuccess(pRC);
  return 0;
}

COPOSFiscalPrinter::TransferScope::TransferScope(COPOSFiscalPrinter& so)
    : so_(so), outer_(so.session_.BeginTransfer()) {}

COPOSFiscalPrinter::TransferScope::~TransferScope() {
  if (!outer_) return;
  // The transfer has given the line back: a release asked for inside it completes now. The
  // transfer's own result stays the call's result.
  const DeviceSession::DeferredRelease deferred = so_.session_.EndTransfer();
  if (deferred == DeviceSession::DeferredRelease::kClose) {
    so_.CloseSteps();
  } else if (deferred == DeviceSession::DeferredRelease::kRelease) {
    so_.session_.ReleaseSteps();
  }
}

int32_t COPOSFiscalPrinter::ClearOutput(int32_t* pRC) {
  // Completion events already under way still go out.
  Receipt().ClearPendingItemAdjustment();
  ReportSuccess(pRC);
  return 0;
}

}  // namespace fptr
