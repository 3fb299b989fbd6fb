// The service object's methods that need no device: event freezing, ClearError, training
// mode, Open, and the statistics, firmware and other methods this device does not support.
#include "core/fiscal_printer.h"

namespace fptr {

int32_t COPOSFiscalPrinter::COFreezeEvents(int32_t Freeze, int32_t* pRC) {
  (void)Freeze;  // events are never held back by the service object
  ReportSuccess(pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::ClearError(int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  NumberEntry(PIDX_ResultCode)->store(OPOS_SUCCESS);
  NumberEntry(PIDX_ResultCodeExtended)->store(0);
  NumberEntry(PIDX_State)->store(OPOS_S_IDLE);
  return 0;
}

namespace {

// Training mode is switched in the service object only; nothing goes to the device, and the
// report methods read TrainingModeActive.
void SwitchTraining(COPOSFiscalPrinter& so, int32_t active, int32_t* pRC) {
  if (so.PropertyNumber(PIDXFptr_CapTrainingMode) == 0) {
    so.ReportError(pRC, OPOS_E_ILLEGAL);
  } else if (so.PropertyNumber(PIDXFptr_PrinterState) != FPTR_PS_MONITOR) {
    so.ReportExtendedError(pRC, OPOS_EFPTR_WRONG_STATE);
  } else {
    so.SetPropertyNumber(PIDXFptr_TrainingModeActive, active);
    so.ReportSuccess(pRC);
  }
}

// The statistics and firmware methods do nothing and succeed only when their capability is set.
void ByCapability(COPOSFiscalPrinter& so, int32_t capability, int32_t* pRC) {
  if (so.PropertyNumber(capability) != 0) {
    so.ReportSuccess(pRC);
  } else {
    so.ReportError(pRC, OPOS_E_ILLEGAL);
  }
}

}  // namespace

int32_t COPOSFiscalPrinter::BeginTraining(int32_t* pRC) {
  SwitchTraining(*this, 1, pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::EndTraining(int32_t* pRC) {
  SwitchTraining(*this, 0, pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::Open(const std::u16string& DeviceName, int32_t* pRC) {
  (void)DeviceName;  // the device name is the one given to OpenService
  SetPropertyNumber(PIDXFptr_AsyncMode, 0);
  if (pRC) *pRC = OPOS_SUCCESS;
  return 0;
}

// Methods this device does not support: OPOS_E_ILLEGAL whatever the state.
int32_t COPOSFiscalPrinter::BeginFiscalDocument(int32_t DocumentAmount, int32_t* pRC) {
  (void)DocumentAmount;
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

int32_t COPOSFiscalPrinter::BeginRemoval(int32_t Timeout, int32_t* pRC) {
  (void)Timeout;
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

int32_t COPOSFiscalPrinter::SetStoreFiscalID(const std::u16string& ID, int32_t* pRC) {
  (void)ID;
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

int32_t COPOSFiscalPrinter::ResetStatistics(const std::u16string& StatisticsBuffer, int32_t* pRC) {
  (void)StatisticsBuffer;
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

int32_t COPOSFiscalPrinter::RetrieveStatistics(std::u16string* pStatisticsBuffer, int32_t* pRC) {
  (void)pStatisticsBuffer;
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

int32_t COPOSFiscalPrinter::UpdateStatistics(const std::u16string& StatisticsBuffer, int32_t* pRC) {
  (void)StatisticsBuffer;
  ByCapability(*this, PIDX_CapUpdateStatistics, pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::CompareFirmwareVersion(const std::u16string& FirmwareFileName, int32_t* pResult,
                                                   int32_t* pRC) {
  (void)FirmwareFileName;
  (void)pResult;
  ByCapability(*this, PIDX_CapCompareFirmwareVersion, pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::UpdateFirmware(const std::u16string& FirmwareFileName, int32_t* pRC) {
  (void)FirmwareFileName;
  ByCapability(*this, PIDX_CapUpdateFirmware, pRC);
  return 0;
}

}  // namespace fptr
