// DirectIO: the extended command set (raw commands, document data, registry values, item and
// client synchronisation, memory downloads) is not part of this build yet. Until it is, every
// command is refused with OPOS_E_ILLEGAL and pData and pString are left as the caller gave them.
#include "core/fiscal_printer.h"

namespace fptr {

int32_t COPOSFiscalPrinter::DirectIO(int32_t Command, int32_t* pData, std::u16string* pString, int32_t* pRC) {
  (void)Command;
  (void)pData;
  (void)pString;
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

}  // namespace fptr
