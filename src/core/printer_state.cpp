// RefreshPrinterState: PrinterState from the device's status readout and, while a fiscal
// receipt is open, from the current-receipt record (which also tells a sales receipt from an
// invoice).
#include "core/fiscal_printer.h"
#include "device/device_result.h"

namespace fptr {

int32_t COPOSFiscalPrinter::RefreshPrinterState() {
  SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  uint8_t status1 = 0;
  uint8_t status2 = 0;
  int32_t result = Session().ReadStatusBytes(&status1, &status2);
  if (result != kResultOk) return result;

  if (status2 & kStatus2NonFiscalOpen) {
    // Cash in and cash out receipts are non-fiscal documents in the device.
    const int32_t type = PropertyNumber(PIDXFptr_FiscalReceiptType);
    const bool cashDocument = type == FPTR_RT_CASH_IN || type == FPTR_RT_CASH_OUT;
    SetPropertyNumber(PIDXFptr_PrinterState, cashDocument ? FPTR_PS_FISCAL_RECEIPT : FPTR_PS_NONFISCAL);
    return kResultOk;
  }
  if (status2 & kStatus2FiscalOpen) {
    ReceiptRecord receipt;
    result = Device().ReadCurrentReceipt(&receipt);
    if (result != kResultOk) return result;
    const uint32_t flags = receipt.flags;
    if ((flags & kReceiptOpen) == 0) return kResultOk;
    const bool invoice = (flags & kReceiptInvoice) != 0;
    // PrinterState is still 1 here, so these writes are accepted.
    if (PropertyNumber(PIDXFptr_FiscalReceiptType) == 0)
      SetPropertyNumber(PIDXFptr_FiscalReceiptType, invoice ? FPTR_RT_SIMPLE_INVOICE : FPTR_RT_SALES);
    if (PropertyNumber(PIDXFptr_FiscalReceiptType) == FPTR_RT_SALES && invoice)
      SetPropertyNumber(PIDXFptr_FiscalReceiptType, FPTR_RT_SIMPLE_INVOICE);
    int32_t state = FPTR_PS_FISCAL_RECEIPT;
    if (flags & kReceiptTotalState) {
      state = FPTR_PS_FISCAL_RECEIPT_TOTAL;
    } else if (flags & kReceiptEndingState) {
      state = FPTR_PS_FISCAL_RECEIPT_ENDING;
    }
    SetPropertyNumber(PIDXFptr_PrinterState, state);
    return kResultOk;
  }
  SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  return kResultOk;
}

}  // namespace fptr
