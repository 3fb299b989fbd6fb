// The result steps that end the service object's methods.
#include "core/fiscal_printer.h"

namespace fptr {

// Ends a method by writing its outcome to the optional pRC and to the result properties, directly
// through NumberEntry and so past the checks of SetPropertyNumber.
void COPOSFiscalPrinter::ReportSuccess(int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  NumberEntry(PIDX_ResultCode)->store(OPOS_SUCCESS);
  NumberEntry(PIDX_State)->store(OPOS_S_IDLE);
}

void COPOSFiscalPrinter::ReportError(int32_t* pRC, int32_t code) {
  if (pRC) *pRC = code;
  // Clears the detail left by an earlier extended error.
  NumberEntry(PIDX_ResultCodeExtended)->store(0);
  NumberEntry(PIDX_ResultCode)->store(code);
}

void COPOSFiscalPrinter::ReportExtendedError(int32_t* pRC, int32_t ext) {
  if (pRC) *pRC = OPOS_E_EXTENDED;
  NumberEntry(PIDX_ResultCode)->store(OPOS_E_EXTENDED);
  NumberEntry(PIDX_ResultCodeExtended)->store(ext);
}

}  // namespace fptr
