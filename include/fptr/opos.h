#pragma once
// fptr/opos.h: the OPOS FiscalPrinter interface for applications that already speak OPOS.
//
// OposFiscalPrinter is the service object behind an opaque handle: the 81 methods of
// IOPOSFiscalPrinter in interface order, with the OPOS types as C++ types (long: int32_t, BOOL:
// int32_t, CURRENCY: int64_t scaled by 10000, BSTR: std::u16string), each returning 0 and
// leaving the OPOS outcome in pRC (when it has one) and in the ResultCode property. Properties
// are read and written by their PIDX numbers (fptr/opos_pidx.h) through GetPropertyNumber,
// SetPropertyNumber, GetPropertyString and SetPropertyString; the OPOS numbers are in
// fptr/opos_constants.h.
//
// Events come through an OposListener, given to OpenService in place of the control object.
// They may come from the service object's own threads (the status monitor, an asynchronous
// output's completion) while a method runs on the application's thread.
//
// ABI: the class has no data member but its handle. The types that cross it are <cstdint>'s
// and std::u16string, whose layout is frozen as libstdc++'s (the C++11 string ABI that every
// Debian C++ package uses); a program built against another standard library (libc++) uses
// the C API of fptr/fptr.h instead.
//
// Thread rules: the methods of one object are called from one thread at a time.
#include <cstdint>
#include <string>

#include "fptr/export.h"

namespace fptr {

// The events of the service object. The default of each does nothing.
class OposListener {
 public:
  virtual ~OposListener() = default;
  // StatusUpdateEvent with its status value (FPTR_SUE_..., OPOS_SUE_POWER_...).
  virtual void StatusUpdateEvent(int32_t data) { (void)data; }
  // OutputCompleteEvent of the asynchronous output with that OutputID.
  virtual void OutputCompleteEvent(int32_t outputId) { (void)outputId; }
  // ErrorEvent of an asynchronous output; *errorResponse (OPOS_ER_RETRY, OPOS_ER_CLEAR) may be
  // changed.
  virtual void ErrorEvent(int32_t resultCode, int32_t resultCodeExtended, int32_t errorLocus,
                          int32_t* errorResponse) {
    (void)resultCode, (void)resultCodeExtended, (void)errorLocus, (void)errorResponse;
  }
  // DirectIOEvent of a long DirectIO function: event 1 at its start, 2 after each step; setting
  // *data to -1 in event 2 stops the function.
  virtual void DirectIOEvent(int32_t eventNumber, int32_t* data, std::u16string* text) {
    (void)eventNumber, (void)data, (void)text;
  }
};

class FPTR_API OposFiscalPrinter {
 public:
  OposFiscalPrinter();
  ~OposFiscalPrinter();
  OposFiscalPrinter(const OposFiscalPrinter&) = delete;
  OposFiscalPrinter& operator=(const OposFiscalPrinter&) = delete;

  // ---- IOPOSFiscalPrinter, in interface order ----------------------------------------------
  int32_t COFreezeEvents(int32_t Freeze, int32_t* pRC);  // DISPID 0
  int32_t GetPropertyNumber(int32_t PropIndex, int32_t* pNumber);  // DISPID 1
  int32_t SetPropertyNumber(int32_t PropIndex, int32_t Number);  // DISPID 2
  int32_t GetPropertyString(int32_t PropIndex, std::u16string* pString);  // DISPID 3
  int32_t SetPropertyString(int32_t PropIndex, const std::u16string& String);  // DISPID 4
  int32_t OpenService(const std::u16string& DeviceClass, const std::u16string& DeviceName, OposListener* pDispatch, int32_t* pRC);  // DISPID 5
  int32_t CheckHealth(int32_t Level, int32_t* pRC);  // DISPID 31
  int32_t ClaimDevice(int32_t Timeout, int32_t* pRC);  // DISPID 32
  int32_t ClearOutput(int32_t* pRC);  // DISPID 34
  int32_t Close(int32_t* pRC);  // DISPID 35
  int32_t DirectIO(int32_t Command, int32_t* pData, std::u16string* pString, int32_t* pRC);  // DISPID 36
  int32_t Open(const std::u16string& DeviceName, int32_t* pRC);  // DISPID 37
  int32_t ReleaseDevice(int32_t* pRC);  // DISPID 38
  int32_t GetOpenResult(int32_t* pRC);  // DISPID 49
  int32_t BeginFiscalDocument(int32_t DocumentAmount, int32_t* pRC);  // DISPID 140
  int32_t BeginFiscalReceipt(int32_t PrintHeader, int32_t* pRC);  // DISPID 141
  int32_t BeginFixedOutput(int32_t Station, int32_t DocumentType, int32_t* pRC);  // DISPID 142
  int32_t BeginInsertion(int32_t Timeout, int32_t* pRC);  // DISPID 143
  int32_t BeginItemList(int32_t VatID, int32_t* pRC);  // DISPID 144
  int32_t BeginNonFiscal(int32_t* pRC);  // DISPID 145
  int32_t BeginRemoval(int32_t Timeout, int32_t* pRC);  // DISPID 146
  int32_t BeginTraining(int32_t* pRC);  // DISPID 147
  int32_t ClearError(int32_t* pRC);  // DISPID 148
  int32_t EndFiscalDocument(int32_t* pRC);  // DISPID 149
  int32_t EndFiscalReceipt(int32_t PrintHeader, int32_t* pRC);  // DISPID 150
  int32_t EndFixedOutput(int32_t* pRC);  // DISPID 151
  int32_t EndInsertion(int32_t* pRC);  // DISPID 152
  int32_t EndItemList(int32_t* pRC);  // DISPID 153
  int32_t EndNonFiscal(int32_t* pRC);  // DISPID 154
  int32_t EndRemoval(int32_t* pRC);  // DISPID 155
  int32_t EndTraining(int32_t* pRC);  // DISPID 156
  int32_t GetData(int32_t DataItem, int32_t* OptArgs, std::u16string* Data, int32_t* pRC);  // DISPID 157
  int32_t GetDate(std::u16string* Date, int32_t* pRC);  // DISPID 158
  int32_t GetTotalizer(int32_t VatID, int32_t OptArgs, std::u16string* Data, int32_t* pRC);  // DISPID 159
  int32_t GetVatEntry(int32_t VatID, int32_t OptArgs, int32_t* VatRate, int32_t* pRC);  // DISPID 160
  int32_t PrintDuplicateReceipt(int32_t* pRC);  // DISPID 161
  int32_t PrintFiscalDocumentLine(const std::u16string& DocumentLine, int32_t* pRC);  // DISPID 162
  int32_t PrintFixedOutput(int32_t DocumentType, int32_t LineNumber, const std::u16string& Data, int32_t* pRC);  // DISPID 163
  int32_t PrintNormal(int32_t Station, const std::u16string& Data, int32_t* pRC);  // DISPID 164
  int32_t PrintPeriodicTotalsReport(const std::u16string& Date1, const std::u16string& Date2, int32_t* pRC);  // DISPID 165
  int32_t PrintPowerLossReport(int32_t* pRC);  // DISPID 166
  int32_t PrintRecItem(const std::u16string& Description, int64_t Price, int32_t Quantity, int32_t VatInfo, int64_t UnitPrice, const std::u16string& UnitName, int32_t* pRC);  // DISPID 167
  int32_t PrintRecItemAdjustment(int32_t AdjustmentType, const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC);  // DISPID 168
  int32_t PrintRecMessage(const std::u16string& Message, int32_t* pRC);  // DISPID 169
  int32_t PrintRecNotPaid(const std::u16string& Description, int64_t Amount, int32_t* pRC);  // DISPID 170
  int32_t PrintRecRefund(const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC);  // DISPID 171
  int32_t PrintRecSubtotal(int64_t Amount, int32_t* pRC);  // DISPID 172
  int32_t PrintRecSubtotalAdjustment(int32_t AdjustmentType, const std::u16string& Description, int64_t Amount, int32_t* pRC);  // DISPID 173
  int32_t PrintRecTotal(int64_t Total, int64_t Payment, const std::u16string& Description, int32_t* pRC);  // DISPID 174
  int32_t PrintRecVoid(const std::u16string& Description, int32_t* pRC);  // DISPID 175
  int32_t PrintRecVoidItem(const std::u16string& Description, int64_t Amount, int32_t Quantity, int32_t AdjustmentType, int64_t Adjustment, int32_t VatInfo, int32_t* pRC);  // DISPID 176
  int32_t PrintReport(int32_t ReportType, const std::u16string& StartNum, const std::u16string& EndNum, int32_t* pRC);  // DISPID 177
  int32_t PrintXReport(int32_t* pRC);  // DISPID 178
  int32_t PrintZReport(int32_t* pRC);  // DISPID 179
  int32_t ResetPrinter(int32_t* pRC);  // DISPID 180
  int32_t SetDate(const std::u16string& Date, int32_t* pRC);  // DISPID 181
  int32_t SetHeaderLine(int32_t LineNumber, const std::u16string& Text, int32_t DoubleWidth, int32_t* pRC);  // DISPID 182
  int32_t SetPOSID(const std::u16string& POSID, const std::u16string& CashierID, int32_t* pRC);  // DISPID 183
  int32_t SetStoreFiscalID(const std::u16string& ID, int32_t* pRC);  // DISPID 184
  int32_t SetTrailerLine(int32_t LineNumber, const std::u16string& Text, int32_t DoubleWidth, int32_t* pRC);  // DISPID 185
  int32_t SetVatTable(int32_t* pRC);  // DISPID 186
  int32_t SetVatValue(int32_t VatID, const std::u16string& VatValue, int32_t* pRC);  // DISPID 187
  int32_t VerifyItem(const std::u16string& ItemName, int32_t VatID, int32_t* pRC);  // DISPID 188
  int32_t PrintRecCash(int64_t Amount, int32_t* pRC);  // DISPID 189
  int32_t PrintRecItemFuel(const std::u16string& Description, int64_t Price, int32_t Quantity, int32_t VatInfo, int64_t UnitPrice, const std::u16string& UnitName, int64_t SpecialTax, const std::u16string& SpecialTaxName, int32_t* pRC);  // DISPID 190
  int32_t PrintRecItemFuelVoid(const std::u16string& Description, int64_t Price, int32_t VatInfo, int64_t SpecialTax, int32_t* pRC);  // DISPID 191
  int32_t PrintRecPackageAdjustment(int32_t AdjustmentType, const std::u16string& Description, const std::u16string& VatAdjustment, int32_t* pRC);  // DISPID 192
  int32_t PrintRecPackageAdjustVoid(int32_t AdjustmentType, const std::u16string& VatAdjustment, int32_t* pRC);  // DISPID 193
  int32_t PrintRecRefundVoid(const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC);  // DISPID 194
  int32_t PrintRecSubtotalAdjustVoid(int32_t AdjustmentType, int64_t Amount, int32_t* pRC);  // DISPID 195
  int32_t PrintRecTaxID(const std::u16string& TaxID, int32_t* pRC);  // DISPID 196
  int32_t SetCurrency(int32_t NewCurrency, int32_t* pRC);  // DISPID 197
  int32_t ResetStatistics(const std::u16string& StatisticsBuffer, int32_t* pRC);  // DISPID 41
  int32_t RetrieveStatistics(std::u16string* pStatisticsBuffer, int32_t* pRC);  // DISPID 42
  int32_t UpdateStatistics(const std::u16string& StatisticsBuffer, int32_t* pRC);  // DISPID 43
  int32_t CompareFirmwareVersion(const std::u16string& FirmwareFileName, int32_t* pResult, int32_t* pRC);  // DISPID 46
  int32_t UpdateFirmware(const std::u16string& FirmwareFileName, int32_t* pRC);  // DISPID 47
  int32_t PrintRecItemAdjustmentVoid(int32_t AdjustmentType, const std::u16string& Description, int64_t Amount, int32_t VatInfo, int32_t* pRC);  // DISPID 199
  int32_t PrintRecItemVoid(const std::u16string& Description, int64_t Price, int32_t Quantity, int32_t VatInfo, int64_t UnitPrice, const std::u16string& UnitName, int32_t* pRC);  // DISPID 198
  int32_t PrintRecItemRefund(const std::u16string& Description, int64_t Amount, int32_t Quantity, int32_t VatInfo, int64_t UnitAmount, const std::u16string& UnitName, int32_t* pRC);  // DISPID 200
  int32_t PrintRecItemRefundVoid(const std::u16string& Description, int64_t Amount, int32_t Quantity, int32_t VatInfo, int64_t UnitAmount, const std::u16string& UnitName, int32_t* pRC);  // DISPID 201

 private:
  // The method list names the control object's type; here the listener stands in for it.
  using ControlObject = OposListener;
  struct Impl;
  friend struct OposFiscalPrinterAccess;  // makes one on another platform (the tests)
  explicit OposFiscalPrinter(Impl* impl);
  Impl* impl_;
};

}  // namespace fptr
