// The method table of IOPOSFiscalPrinter and its invoker.
#include "core/interface_table.h"

#include "core/fiscal_printer.h"
#include "core/method_guard.h"

namespace fptr {

namespace {

using enum ParamType;
using enum ParamDir;

// Built on first use, so that other static initialisers may use it.
const std::vector<MethodInfo>& Methods() {
  // clang-format off
  static const std::vector<MethodInfo> methods = {
    {"COFreezeEvents", 0, {{"Freeze", kBool, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.COFreezeEvents(a[0].i32, rc); }},
    {"GetPropertyNumber", 1, {{"PropIndex", kInt32, kIn}, {"pNumber", kInt32, kOut}}, false,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t*) { return so.GetPropertyNumber(a[0].i32, &a[1].i32); }},
    {"SetPropertyNumber", 2, {{"PropIndex", kInt32, kIn}, {"Number", kInt32, kIn}}, false,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t*) { return so.SetPropertyNumber(a[0].i32, a[1].i32); }},
    {"GetPropertyString", 3, {{"PropIndex", kInt32, kIn}, {"pString", kBstr, kOut}}, false,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t*) { return so.GetPropertyString(a[0].i32, &a[1].str); }},
    {"SetPropertyString", 4, {{"PropIndex", kInt32, kIn}, {"String", kBstr, kIn}}, false,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t*) { return so.SetPropertyString(a[0].i32, a[1].str); }},
    {"OpenService", 5, {{"DeviceClass", kBstr, kIn}, {"DeviceName", kBstr, kIn}, {"pDispatch", kDispatch, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.OpenService(a[0].str, a[1].str, a[2].dispatch, rc); }},
    {"CheckHealth", 31, {{"Level", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.CheckHealth(a[0].i32, rc); }},
    {"ClaimDevice", 32, {{"Timeout", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.ClaimDevice(a[0].i32, rc); }},
    {"ClearOutput", 34, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.ClearOutput(rc); }},
    {"Close", 35, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.Close(rc); }},
    {"DirectIO", 36, {{"Command", kInt32, kIn}, {"pData", kInt32, kInOut}, {"pString", kBstr, kInOut}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.DirectIO(a[0].i32, &a[1].i32, &a[2].str, rc); }},
    {"Open", 37, {{"DeviceName", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.Open(a[0].str, rc); }},
    {"ReleaseDevice", 38, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.ReleaseDevice(rc); }},
    {"GetOpenResult", 49, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.GetOpenResult(rc); }},
    {"BeginFiscalDocument", 140, {{"DocumentAmount", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.BeginFiscalDocument(a[0].i32, rc); }},
    {"BeginFiscalReceipt", 141, {{"PrintHeader", kBool, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.BeginFiscalReceipt(a[0].i32, rc); }},
    {"BeginFixedOutput", 142, {{"Station", kInt32, kIn}, {"DocumentType", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.BeginFixedOutput(a[0].i32, a[1].i32, rc); }},
    {"BeginInsertion", 143, {{"Timeout", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.BeginInsertion(a[0].i32, rc); }},
    {"BeginItemList", 144, {{"VatID", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.BeginItemList(a[0].i32, rc); }},
    {"BeginNonFiscal", 145, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.BeginNonFiscal(rc); }},
    {"BeginRemoval", 146, {{"Timeout", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.BeginRemoval(a[0].i32, rc); }},
    {"BeginTraining", 147, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.BeginTraining(rc); }},
    {"ClearError", 148, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.ClearError(rc); }},
    {"EndFiscalDocument", 149, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.EndFiscalDocument(rc); }},
    {"EndFiscalReceipt", 150, {{"PrintHeader", kBool, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.EndFiscalReceipt(a[0].i32, rc); }},
    {"EndFixedOutput", 151, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.EndFixedOutput(rc); }},
    {"EndInsertion", 152, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.EndInsertion(rc); }},
    {"EndItemList", 153, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.EndItemList(rc); }},
    {"EndNonFiscal", 154, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.EndNonFiscal(rc); }},
    {"EndRemoval", 155, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.EndRemoval(rc); }},
    {"EndTraining", 156, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.EndTraining(rc); }},
    {"GetData", 157, {{"DataItem", kInt32, kIn}, {"OptArgs", kInt32, kInOut}, {"Data", kBstr, kOut}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.GetData(a[0].i32, &a[1].i32, &a[2].str, rc); }},
    {"GetDate", 158, {{"Date", kBstr, kOut}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.GetDate(&a[0].str, rc); }},
    {"GetTotalizer", 159, {{"VatID", kInt32, kIn}, {"OptArgs", kInt32, kIn}, {"Data", kBstr, kOut}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.GetTotalizer(a[0].i32, a[1].i32, &a[2].str, rc); }},
    {"GetVatEntry", 160, {{"VatID", kInt32, kIn}, {"OptArgs", kInt32, kIn}, {"VatRate", kInt32, kOut}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.GetVatEntry(a[0].i32, a[1].i32, &a[2].i32, rc); }},
    {"PrintDuplicateReceipt", 161, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.PrintDuplicateReceipt(rc); }},
    {"PrintFiscalDocumentLine", 162, {{"DocumentLine", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintFiscalDocumentLine(a[0].str, rc); }},
    {"PrintFixedOutput", 163, {{"DocumentType", kInt32, kIn}, {"LineNumber", kInt32, kIn}, {"Data", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintFixedOutput(a[0].i32, a[1].i32, a[2].str, rc); }},
    {"PrintNormal", 164, {{"Station", kInt32, kIn}, {"Data", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintNormal(a[0].i32, a[1].str, rc); }},
    {"PrintPeriodicTotalsReport", 165, {{"Date1", kBstr, kIn}, {"Date2", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintPeriodicTotalsReport(a[0].str, a[1].str, rc); }},
    {"PrintPowerLossReport", 166, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.PrintPowerLossReport(rc); }},
    {"PrintRecItem", 167, {{"Description", kBstr, kIn}, {"Price", kCy, kIn}, {"Quantity", kInt32, kIn}, {"VatInfo", kInt32, kIn}, {"UnitPrice", kCy, kIn}, {"UnitName", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecItem(a[0].str, a[1].cy, a[2].i32, a[3].i32, a[4].cy, a[5].str, rc); }},
    {"PrintRecItemAdjustment", 168, {{"AdjustmentType", kInt32, kIn}, {"Description", kBstr, kIn}, {"Amount", kCy, kIn}, {"VatInfo", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecItemAdjustment(a[0].i32, a[1].str, a[2].cy, a[3].i32, rc); }},
    {"PrintRecMessage", 169, {{"Message", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecMessage(a[0].str, rc); }},
    {"PrintRecNotPaid", 170, {{"Description", kBstr, kIn}, {"Amount", kCy, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecNotPaid(a[0].str, a[1].cy, rc); }},
    {"PrintRecRefund", 171, {{"Description", kBstr, kIn}, {"Amount", kCy, kIn}, {"VatInfo", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecRefund(a[0].str, a[1].cy, a[2].i32, rc); }},
    {"PrintRecSubtotal", 172, {{"Amount", kCy, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecSubtotal(a[0].cy, rc); }},
    {"PrintRecSubtotalAdjustment", 173, {{"AdjustmentType", kInt32, kIn}, {"Description", kBstr, kIn}, {"Amount", kCy, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecSubtotalAdjustment(a[0].i32, a[1].str, a[2].cy, rc); }},
    {"PrintRecTotal", 174, {{"Total", kCy, kIn}, {"Payment", kCy, kIn}, {"Description", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecTotal(a[0].cy, a[1].cy, a[2].str, rc); }},
    {"PrintRecVoid", 175, {{"Description", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecVoid(a[0].str, rc); }},
    {"PrintRecVoidItem", 176, {{"Description", kBstr, kIn}, {"Amount", kCy, kIn}, {"Quantity", kInt32, kIn}, {"AdjustmentType", kInt32, kIn}, {"Adjustment", kCy, kIn}, {"VatInfo", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecVoidItem(a[0].str, a[1].cy, a[2].i32, a[3].i32, a[4].cy, a[5].i32, rc); }},
    {"PrintReport", 177, {{"ReportType", kInt32, kIn}, {"StartNum", kBstr, kIn}, {"EndNum", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintReport(a[0].i32, a[1].str, a[2].str, rc); }},
    {"PrintXReport", 178, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.PrintXReport(rc); }},
    {"PrintZReport", 179, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.PrintZReport(rc); }},
    {"ResetPrinter", 180, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.ResetPrinter(rc); }},
    {"SetDate", 181, {{"Date", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.SetDate(a[0].str, rc); }},
    {"SetHeaderLine", 182, {{"LineNumber", kInt32, kIn}, {"Text", kBstr, kIn}, {"DoubleWidth", kBool, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.SetHeaderLine(a[0].i32, a[1].str, a[2].i32, rc); }},
    {"SetPOSID", 183, {{"POSID", kBstr, kIn}, {"CashierID", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.SetPOSID(a[0].str, a[1].str, rc); }},
    {"SetStoreFiscalID", 184, {{"ID", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.SetStoreFiscalID(a[0].str, rc); }},
    {"SetTrailerLine", 185, {{"LineNumber", kInt32, kIn}, {"Text", kBstr, kIn}, {"DoubleWidth", kBool, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.SetTrailerLine(a[0].i32, a[1].str, a[2].i32, rc); }},
    {"SetVatTable", 186, {}, true,
     [](COPOSFiscalPrinter& so, ArgValue* , int32_t* rc) { return so.SetVatTable(rc); }},
    {"SetVatValue", 187, {{"VatID", kInt32, kIn}, {"VatValue", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.SetVatValue(a[0].i32, a[1].str, rc); }},
    {"VerifyItem", 188, {{"ItemName", kBstr, kIn}, {"VatID", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.VerifyItem(a[0].str, a[1].i32, rc); }},
    {"PrintRecCash", 189, {{"Amount", kCy, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecCash(a[0].cy, rc); }},
    {"PrintRecItemFuel", 190, {{"Description", kBstr, kIn}, {"Price", kCy, kIn}, {"Quantity", kInt32, kIn}, {"VatInfo", kInt32, kIn}, {"UnitPrice", kCy, kIn}, {"UnitName", kBstr, kIn}, {"SpecialTax", kCy, kIn}, {"SpecialTaxName", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecItemFuel(a[0].str, a[1].cy, a[2].i32, a[3].i32, a[4].cy, a[5].str, a[6].cy, a[7].str, rc); }},
    {"PrintRecItemFuelVoid", 191, {{"Description", kBstr, kIn}, {"Price", kCy, kIn}, {"VatInfo", kInt32, kIn}, {"SpecialTax", kCy, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecItemFuelVoid(a[0].str, a[1].cy, a[2].i32, a[3].cy, rc); }},
    {"PrintRecPackageAdjustment", 192, {{"AdjustmentType", kInt32, kIn}, {"Description", kBstr, kIn}, {"VatAdjustment", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecPackageAdjustment(a[0].i32, a[1].str, a[2].str, rc); }},
    {"PrintRecPackageAdjustVoid", 193, {{"AdjustmentType", kInt32, kIn}, {"VatAdjustment", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecPackageAdjustVoid(a[0].i32, a[1].str, rc); }},
    {"PrintRecRefundVoid", 194, {{"Description", kBstr, kIn}, {"Amount", kCy, kIn}, {"VatInfo", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecRefundVoid(a[0].str, a[1].cy, a[2].i32, rc); }},
    {"PrintRecSubtotalAdjustVoid", 195, {{"AdjustmentType", kInt32, kIn}, {"Amount", kCy, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecSubtotalAdjustVoid(a[0].i32, a[1].cy, rc); }},
    {"PrintRecTaxID", 196, {{"TaxID", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecTaxID(a[0].str, rc); }},
    {"SetCurrency", 197, {{"NewCurrency", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.SetCurrency(a[0].i32, rc); }},
    {"ResetStatistics", 41, {{"StatisticsBuffer", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.ResetStatistics(a[0].str, rc); }},
    {"RetrieveStatistics", 42, {{"pStatisticsBuffer", kBstr, kInOut}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.RetrieveStatistics(&a[0].str, rc); }},
    {"UpdateStatistics", 43, {{"StatisticsBuffer", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.UpdateStatistics(a[0].str, rc); }},
    {"CompareFirmwareVersion", 46, {{"FirmwareFileName", kBstr, kIn}, {"pResult", kInt32, kOut}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.CompareFirmwareVersion(a[0].str, &a[1].i32, rc); }},
    {"UpdateFirmware", 47, {{"FirmwareFileName", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.UpdateFirmware(a[0].str, rc); }},
    {"PrintRecItemAdjustmentVoid", 199, {{"AdjustmentType", kInt32, kIn}, {"Description", kBstr, kIn}, {"Amount", kCy, kIn}, {"VatInfo", kInt32, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecItemAdjustmentVoid(a[0].i32, a[1].str, a[2].cy, a[3].i32, rc); }},
    {"PrintRecItemVoid", 198, {{"Description", kBstr, kIn}, {"Price", kCy, kIn}, {"Quantity", kInt32, kIn}, {"VatInfo", kInt32, kIn}, {"UnitPrice", kCy, kIn}, {"UnitName", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecItemVoid(a[0].str, a[1].cy, a[2].i32, a[3].i32, a[4].cy, a[5].str, rc); }},
    {"PrintRecItemRefund", 200, {{"Description", kBstr, kIn}, {"Amount", kCy, kIn}, {"Quantity", kInt32, kIn}, {"VatInfo", kInt32, kIn}, {"UnitAmount", kCy, kIn}, {"UnitName", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecItemRefund(a[0].str, a[1].cy, a[2].i32, a[3].i32, a[4].cy, a[5].str, rc); }},
    {"PrintRecItemRefundVoid", 201, {{"Description", kBstr, kIn}, {"Amount", kCy, kIn}, {"Quantity", kInt32, kIn}, {"VatInfo", kInt32, kIn}, {"UnitAmount", kCy, kIn}, {"UnitName", kBstr, kIn}}, true,
     [](COPOSFiscalPrinter& so, ArgValue* a, int32_t* rc) { return so.PrintRecItemRefundVoid(a[0].str, a[1].cy, a[2].i32, a[3].i32, a[4].cy, a[5].str, rc); }},
  };
  // clang-format on
  return methods;
}

}  // namespace

const std::vector<MethodInfo>& InterfaceMethods() { return Methods(); }

const MethodInfo* FindMethod(std::string_view name) {
  for (const MethodInfo& m : Methods()) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

const MethodInfo* FindMethodByDispId(int32_t dispId) {
  for (const MethodInfo& m : Methods()) {
    if (m.dispId == dispId) return &m;
  }
  return nullptr;
}

std::string_view ParamTypeName(ParamType type) {
  switch (type) {
    case kInt32: return "int32";
    case kCy: return "CY";
    case kBool: return "BOOL";
    case kBstr: return "BSTR";
    case kDispatch: return "IDispatch*";
  }
  return "?";
}

int32_t InvokeMethod(COPOSFiscalPrinter& so, const MethodInfo& method, std::vector<ArgValue>& args,
                     int32_t* pRC) {
  if (args.size() != method.params.size()) return kHrBadParamCount;
  // The outer edge for every host that calls by name: no exception leaves the method.
  return GuardedCall(&so, method.name.data(), [&] { return method.invoke(so, args.data(), pRC); }, pRC);
}

}  // namespace fptr
