// The long-running DirectIO data services: the fiscal memory (12), memory (268) and journal
// (270) downloads, the item and client synchronisation (260 .. 267), the item list (269)
// and AddOrUpdateClient (271). DirectIO has checked each function's country and enabled
// rules before it comes here; pRC is already 0.
//
// Returns the device result code the service reported (0 = success), for the callers inside
// the service object (the read-back of an item programmed on the fly).
//
// They are not part of this build yet: every one is refused with OPOS_E_ILLEGAL, pData and
// pString left as the caller gave them.
#include "core/fiscal_printer.h"
#include "device/device_result.h"

namespace fptr {

int32_t COPOSFiscalPrinter::RunDataService(const DirectIORequest& request, int32_t* pData, std::u16string* pString,
                                           int32_t* pRC) {
  (void)request;
  (void)pData;
  (void)pString;
  ReportError(pRC, OPOS_E_ILLEGAL);
  return kResultBadInput;
}

}  // namespace fptr
