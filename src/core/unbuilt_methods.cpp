// Interface methods whose subsystem is not built yet answer OPOS_E_ILLEGAL.
// Each definition here is weak: the real definition in the subsystem's folder replaces it
// at link time. Subsystems never edit this file: entries are pruned once their methods are built.
#include "core/fiscal_printer.h"

namespace fptr {

namespace {
void NotBuilt(int32_t* pRC) {
  if (pRC) *pRC = OPOS_E_ILLEGAL;
}
}  // namespace

[[gnu::weak]] int32_t COPOSFiscalPrinter::COFreezeEvents(int32_t Freeze, int32_t* pRC) {
  (void)Freeze;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::GetPropertyNumber(int32_t PropIndex, int32_t* pNumber) {
  (void)PropIndex; (void)pNumber;
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::SetPropertyNumber(int32_t PropIndex, int32_t Number) {
  (void)PropIndex; (void)Number;
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::GetPropertyString(int32_t PropIndex, std::u16string* pString) {
  (void)PropIndex; (void)pString;
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::SetPropertyString(int32_t PropIndex, const std::u16string& String) {
  (void)PropIndex; (void)String;
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::OpenService(const std::u16string& DeviceClass, const std::u16string& DeviceName, ControlObject* pDispatch, int32_t* pRC) {
  (void)DeviceClass; (void)DeviceName; (void)pDispatch;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::CheckHealth(int32_t Level, int32_t* pRC) {
  (void)Level;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::ClaimDevice(int32_t Timeout, int32_t* pRC) {
  (void)Timeout;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::ClearOutput(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::Close(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::DirectIO(int32_t Command, int32_t* pData, std::u16string* pString, int32_t* pRC) {
  (void)Command; (void)pData; (void)pString;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::Open(const std::u16string& DeviceName, int32_t* pRC) {
  (void)DeviceName;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::ReleaseDevice(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::GetOpenResult(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::BeginFiscalDocument(int32_t DocumentAmount, int32_t* pRC) {
  (void)DocumentAmount;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::BeginFiscalReceipt(int32_t PrintHeader, int32_t* pRC) {
  (void)PrintHeader;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::BeginFixedOutput(int32_t Station, int32_t DocumentType, int32_t* pRC) {
  (void)Station; (void)DocumentType;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::BeginInsertion(int32_t Timeout, int32_t* pRC) {
  (void)Timeout;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::BeginItemList(int32_t VatID, int32_t* pRC) {
  (void)VatID;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::BeginNonFiscal(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::BeginRemoval(int32_t Timeout, int32_t* pRC) {
  (void)Timeout;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::BeginTraining(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::ClearError(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::EndFiscalDocument(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::EndFiscalReceipt(int32_t PrintHeader, int32_t* pRC) {
  (void)PrintHeader;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::EndFixedOutput(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::EndInsertion(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::EndItemList(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::EndNonFiscal(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::EndRemoval(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::EndTraining(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::GetData(int32_t DataItem, int32_t* OptArgs, std::u16string* Data, int32_t* pRC) {
  (void)DataItem; (void)OptArgs; (void)Data;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::GetDate(std::u16string* Date, int32_t* pRC) {
  (void)Date;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::GetTotalizer(int32_t VatID, int32_t OptArgs, std::u16string* Data, int32_t* pRC) {
  (void)VatID; (void)OptArgs; (void)Data;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::GetVatEntry(int32_t VatID, int32_t OptArgs, int32_t* VatRate, int32_t* pRC) {
  (void)VatID; (void)OptArgs; (void)VatRate;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintDuplicateReceipt(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintFiscalDocumentLine(const std::u16string& DocumentLine, int32_t* pRC) {
  (void)DocumentLine;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintFixedOutput(int32_t DocumentType, int32_t LineNumber, const std::u16string& Data, int32_t* pRC) {
  (void)DocumentType; (void)LineNumber; (void)Data;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintNormal(int32_t Station, const std::u16string& Data, int32_t* pRC) {
  (void)Station; (void)Data;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintPeriodicTotalsReport(const std::u16string& Date1, const std::u16string& Date2, int32_t* pRC) {
  (void)Date1; (void)Date2;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintPowerLossReport(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecItem(const std::u16string& Description, int64_t Price, int32_t Quantity, int32_t VatInfo, int64_t UnitPrice, const std::u16string& UnitName, int32_t* pRC) {
  (void)Description; (void)Price; (void)Quantity; (void)VatInfo; (void)UnitPrice; (void)UnitName;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecItemAdjustment(int32_t AdjustmentType, const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC) {
  (void)AdjustmentType; (void)Description; (void)Amount; (void)VatInfo;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecMessage(const std::u16string& Message, int32_t* pRC) {
  (void)Message;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecNotPaid(const std::u16string& Description, int64_t Amount, int32_t* pRC) {
  (void)Description; (void)Amount;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecRefund(const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC) {
  (void)Description; (void)Amount; (void)VatInfo;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecSubtotal(int64_t Amount, int32_t* pRC) {
  (void)Amount;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecSubtotalAdjustment(int32_t AdjustmentType, const std::u16string& Description, int64_t Amount, int32_t* pRC) {
  (void)AdjustmentType; (void)Description; (void)Amount;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecTotal(int64_t Total, int64_t Payment, const std::u16string& Description, int32_t* pRC) {
  (void)Total; (void)Payment; (void)Description;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecVoid(const std::u16string& Description, int32_t* pRC) {
  (void)Description;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecVoidItem(const std::u16string& Description, int64_t Amount, int32_t Quantity, int32_t AdjustmentType, int64_t Adjustment, int32_t VatInfo, int32_t* pRC) {
  (void)Description; (void)Amount; (void)Quantity; (void)AdjustmentType; (void)Adjustment; (void)VatInfo;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintReport(int32_t ReportType, const std::u16string& StartNum, const std::u16string& EndNum, int32_t* pRC) {
  (void)ReportType; (void)StartNum; (void)EndNum;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintXReport(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintZReport(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::ResetPrinter(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::SetDate(const std::u16string& Date, int32_t* pRC) {
  (void)Date;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::SetHeaderLine(int32_t LineNumber, const std::u16string& Text, int32_t DoubleWidth, int32_t* pRC) {
  (void)LineNumber; (void)Text; (void)DoubleWidth;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::SetPOSID(const std::u16string& POSID, const std::u16string& CashierID, int32_t* pRC) {
  (void)POSID; (void)CashierID;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::SetStoreFiscalID(const std::u16string& ID, int32_t* pRC) {
  (void)ID;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::SetTrailerLine(int32_t LineNumber, const std::u16string& Text, int32_t DoubleWidth, int32_t* pRC) {
  (void)LineNumber; (void)Text; (void)DoubleWidth;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::SetVatTable(int32_t* pRC) {
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::SetVatValue(int32_t VatID, const std::u16string& VatValue, int32_t* pRC) {
  (void)VatID; (void)VatValue;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::VerifyItem(const std::u16string& ItemName, int32_t VatID, int32_t* pRC) {
  (void)ItemName; (void)VatID;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecCash(int64_t Amount, int32_t* pRC) {
  (void)Amount;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecItemFuel(const std::u16string& Description, int64_t Price, int32_t Quantity, int32_t VatInfo, int64_t UnitPrice, const std::u16string& UnitName, int64_t SpecialTax, const std::u16string& SpecialTaxName, int32_t* pRC) {
  (void)Description; (void)Price; (void)Quantity; (void)VatInfo; (void)UnitPrice; (void)UnitName; (void)SpecialTax; (void)SpecialTaxName;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecItemFuelVoid(const std::u16string& Description, int64_t Price, int32_t VatInfo, int64_t SpecialTax, int32_t* pRC) {
  (void)Description; (void)Price; (void)VatInfo; (void)SpecialTax;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecPackageAdjustment(int32_t AdjustmentType, const std::u16string& Description, const std::u16string& VatAdjustment, int32_t* pRC) {
  (void)AdjustmentType; (void)Description; (void)VatAdjustment;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecPackageAdjustVoid(int32_t AdjustmentType, const std::u16string& VatAdjustment, int32_t* pRC) {
  (void)AdjustmentType; (void)VatAdjustment;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecRefundVoid(const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC) {
  (void)Description; (void)Amount; (void)VatInfo;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecSubtotalAdjustVoid(int32_t AdjustmentType, int64_t Amount, int32_t* pRC) {
  (void)AdjustmentType; (void)Amount;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecTaxID(const std::u16string& TaxID, int32_t* pRC) {
  (void)TaxID;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::SetCurrency(int32_t NewCurrency, int32_t* pRC) {
  (void)NewCurrency;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::ResetStatistics(const std::u16string& StatisticsBuffer, int32_t* pRC) {
  (void)StatisticsBuffer;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::RetrieveStatistics(std::u16string* pStatisticsBuffer, int32_t* pRC) {
  (void)pStatisticsBuffer;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::UpdateStatistics(const std::u16string& StatisticsBuffer, int32_t* pRC) {
  (void)StatisticsBuffer;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::CompareFirmwareVersion(const std::u16string& FirmwareFileName, int32_t* pResult, int32_t* pRC) {
  (void)FirmwareFileName; (void)pResult;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::UpdateFirmware(const std::u16string& FirmwareFileName, int32_t* pRC) {
  (void)FirmwareFileName;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecItemAdjustmentVoid(int32_t AdjustmentType, const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC) {
  (void)AdjustmentType; (void)Description; (void)Amount; (void)VatInfo;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecItemVoid(const std::u16string& Description, int64_t Price, int32_t Quantity, int32_t VatInfo, int64_t UnitPrice, const std::u16string& UnitName, int32_t* pRC) {
  (void)Description; (void)Price; (void)Quantity; (void)VatInfo; (void)UnitPrice; (void)UnitName;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecItemRefund(const std::u16string& Description, int64_t Amount, int32_t Quantity, int32_t VatInfo, int64_t UnitAmount, const std::u16string& UnitName, int32_t* pRC) {
  (void)Description; (void)Amount; (void)Quantity; (void)VatInfo; (void)UnitAmount; (void)UnitName;
  NotBuilt(pRC);
  return 0;
}

[[gnu::weak]] int32_t COPOSFiscalPrinter::PrintRecItemRefundVoid(const std::u16string& Description, int64_t Amount, int32_t Quantity, int32_t VatInfo, int64_t UnitAmount, const std::u16string& UnitName, int32_t* pRC) {
  (void)Description; (void)Amount; (void)Quantity; (void)VatInfo; (void)UnitAmount; (void)UnitName;
  NotBuilt(pRC);
  return 0;
}

}  // namespace fptr
