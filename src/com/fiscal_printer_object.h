/*
 * Gives COM clients a fiscal printer whose work is done by a separate service object. A call
 * arrives either through the function table or through Invoke, which looks the method up in the
 * type library and passes the same so_ on to run it. Reference counting is split in two: the
 * public IUnknown methods go to controlling_, while inner_ changes the count and ends the object's
 * life. Clients find the event connection point in events_, and the service object reaches its
 * control object through control_. Destruction cuts that last link before it gives up the service
 * object.
 */
#pragma once
// The COM object of one service object: IOPOSFiscalPrinter (dual, so also IDispatch) and
// IConnectionPointContainer over one COPOSFiscalPrinter. IDispatch finds names and parameter
// kinds in the type library and converts the arguments as OLE Automation does
// (dispatch_invoke.h); each method of the function table converts BSTR and CY and calls the
// service object's method.
//
// The object can be aggregated: its IUnknown methods delegate to the controlling unknown,
// which is the outer object's, or the object's own inner IUnknown when not aggregated.
#include "com/windows_headers.h"
#include <ocidl.h>

#include <atomic>

#include "com/connection_point.h"
#include "com/dispatch_control_object.h"
#include "iopos_fiscal_printer.h"

namespace fptr {
// A forward declaration is enough because the class holds only a pointer; code that calls the
// service object needs core/fiscal_printer.h.
class COPOSFiscalPrinter;
}

namespace fptr::com {

// Both bases derive from IUnknown separately, so a direct cast of this object to IUnknown is
// ambiguous and code has to name one base first. The single set of IUnknown overrides below serves
// both.
class CFiscalPrinterObject final : public IOPOSFiscalPrinter, public IConnectionPointContainer {
 public:
  // A new object; with an outer object only IUnknown may be asked for (the inner one).
  static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv);

  // When aggregated, this asks the outer object, so a client sees one identity whichever interface
  // it holds. Calling it from InnerUnknown::QueryInterface could loop, because the outer object
  // may forward unknown interfaces back to the inner one.
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return controlling_->QueryInterface(riid, ppv); }
  STDMETHODIMP_(ULONG) AddRef() override { return controlling_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return controlling_->Release(); }

  // Reports one type description, which matches GetTypeInfo accepting index 0 and answering
  // DISP_E_BADINDEX for others.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  // InterfaceTypeInfo lends its cached pointer, so this adds a reference before handing it out;
  // the caller's Release would otherwise use up the cache's own.
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  // Requires IID_NULL as riid and leaves the exception structure untouched. It passes on a
  // callback to AttachControlObject along with this object, so that a dispatch pointer among the
  // arguments can be turned into a ControlObject.
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT* argumentError) override;

  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
  // Knows only DIID__IOPOSFiscalPrinterEvents; for another interface it clears the output and
  // returns CONNECT_E_NOCONNECTION. On success the caller owns a reference to events_.
  STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

  // ---- IOPOSFiscalPrinter, in interface order ---------------------------------------------
  HRESULT STDMETHODCALLTYPE COFreezeEvents(BOOL Freeze, LONG* pRC) override;
  // The four property accessors have no pRC, unlike the methods after them, so the HRESULT is the
  // only status their signatures can carry.
  HRESULT STDMETHODCALLTYPE GetPropertyNumber(LONG PropIndex, LONG* pNumber) override;
  HRESULT STDMETHODCALLTYPE SetPropertyNumber(LONG PropIndex, LONG Number) override;
  HRESULT STDMETHODCALLTYPE GetPropertyString(LONG PropIndex, BSTR* pString) override;
  HRESULT STDMETHODCALLTYPE SetPropertyString(LONG PropIndex, BSTR String) override;
  HRESULT STDMETHODCALLTYPE OpenService(BSTR DeviceClass, BSTR DeviceName, IDispatch* pDispatch, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE CheckHealth(LONG Level, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE ClaimDevice(LONG Timeout, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE ClearOutput(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE Close(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE DirectIO(LONG Command, LONG* pData, BSTR* pString, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE Open(BSTR DeviceName, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE ReleaseDevice(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE GetOpenResult(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE BeginFiscalDocument(LONG DocumentAmount, LONG* pRC) override;
  // BOOL is the 32-bit Windows type, not Automation's 16-bit VARIANT_BOOL, whose true is -1. Test
  // such arguments for non-zero instead of comparing them with TRUE.
  HRESULT STDMETHODCALLTYPE BeginFiscalReceipt(BOOL PrintHeader, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE BeginFixedOutput(LONG Station, LONG DocumentType, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE BeginInsertion(LONG Timeout, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE BeginItemList(LONG VatID, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE BeginNonFiscal(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE BeginRemoval(LONG Timeout, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE BeginTraining(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE ClearError(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE EndFiscalDocument(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE EndFiscalReceipt(BOOL PrintHeader, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE EndFixedOutput(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE EndInsertion(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE EndItemList(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE EndNonFiscal(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE EndRemoval(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE EndTraining(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE GetData(LONG DataItem, LONG* OptArgs, BSTR* Data, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE GetDate(BSTR* Date, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE GetTotalizer(LONG VatID, LONG OptArgs, BSTR* Data, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE GetVatEntry(LONG VatID, LONG OptArgs, LONG* VatRate, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintDuplicateReceipt(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintFiscalDocumentLine(BSTR DocumentLine, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintFixedOutput(LONG DocumentType, LONG LineNumber, BSTR Data, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintNormal(LONG Station, BSTR Data, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintPeriodicTotalsReport(BSTR Date1, BSTR Date2, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintPowerLossReport(LONG* pRC) override;
  // CY is a 64-bit integer counting ten-thousandths: an amount of 12.50 travels as 125000.
  // Quantity is a plain LONG and does not share that scale.
  HRESULT STDMETHODCALLTYPE PrintRecItem(BSTR Description, CY Price, LONG Quantity, LONG VatInfo, CY UnitPrice, BSTR UnitName, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecItemAdjustment(LONG AdjustmentType, BSTR Description, CY Amount, LONG VatInfo, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecMessage(BSTR Message, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecNotPaid(BSTR Description, CY Amount, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecRefund(BSTR Description, CY Amount, LONG VatInfo, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecSubtotal(CY Amount, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecSubtotalAdjustment(LONG AdjustmentType, BSTR Description, CY Amount, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecTotal(CY Total, CY Payment, BSTR Description, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecVoid(BSTR Description, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecVoidItem(BSTR Description, CY Amount, LONG Quantity, LONG AdjustmentType, CY Adjustment, LONG VatInfo, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintReport(LONG ReportType, BSTR StartNum, BSTR EndNum, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintXReport(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintZReport(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE ResetPrinter(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE SetDate(BSTR Date, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE SetHeaderLine(LONG LineNumber, BSTR Text, BOOL DoubleWidth, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE SetPOSID(BSTR POSID, BSTR CashierID, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE SetStoreFiscalID(BSTR ID, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE SetTrailerLine(LONG LineNumber, BSTR Text, BOOL DoubleWidth, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE SetVatTable(LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE SetVatValue(LONG VatID, BSTR VatValue, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE VerifyItem(BSTR ItemName, LONG VatID, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecCash(CY Amount, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecItemFuel(BSTR Description, CY Price, LONG Quantity, LONG VatInfo, CY UnitPrice, BSTR UnitName, CY SpecialTax, BSTR SpecialTaxName, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecItemFuelVoid(BSTR Description, CY Price, LONG VatInfo, CY SpecialTax, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecPackageAdjustment(LONG AdjustmentType, BSTR Description, BSTR VatAdjustment, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecPackageAdjustVoid(LONG AdjustmentType, BSTR VatAdjustment, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecRefundVoid(BSTR Description, CY Amount, LONG VatInfo, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecSubtotalAdjustVoid(LONG AdjustmentType, CY Amount, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecTaxID(BSTR TaxID, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE SetCurrency(LONG NewCurrency, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE ResetStatistics(BSTR StatisticsBuffer, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE RetrieveStatistics(BSTR* pStatisticsBuffer, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE UpdateStatistics(BSTR StatisticsBuffer, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE CompareFirmwareVersion(BSTR FirmwareFileName, LONG* pResult, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE UpdateFirmware(BSTR FirmwareFileName, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecItemAdjustmentVoid(LONG AdjustmentType, BSTR Description, CY Amount, LONG VatInfo, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecItemVoid(BSTR Description, CY Price, LONG Quantity, LONG VatInfo, CY UnitPrice, BSTR UnitName, LONG* pRC) override;
  HRESULT STDMETHODCALLTYPE PrintRecItemRefund(BSTR Description, CY Amount, LONG Quantity, LONG VatInfo, CY UnitAmount, BSTR UnitName, LONG* pRC) override;
  // Each of these declarations overrides a pure interface method, so a signature that drifts from
  // iopos_fiscal_printer.h fails to compile. The type library must agree as well, because Invoke
  // works from its description.
  HRESULT STDMETHODCALLTYPE PrintRecItemRefundVoid(BSTR Description, CY Amount, LONG Quantity, LONG VatInfo, CY UnitAmount, BSTR UnitName, LONG* pRC) override;

 private:
  // The object's own IUnknown: the one that counts references and answers QueryInterface.
  class InnerUnknown : public IUnknown {
   public:
    explicit InnerUnknown(CFiscalPrinterObject* self) : self_(self) {}
    // Answers IUnknown with this inner object and the other interfaces with the enclosing one. The
    // reference is added through the pointer returned, so it lands on refs_ for the inner IUnknown
    // and on the controlling unknown for the rest.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    // At zero this deletes the enclosing object and this member with it, so the count to return is
    // kept in a local and nothing here may be touched afterwards.
    STDMETHODIMP_(ULONG) Release() override;

   private:
    // Not counted: the inner object is a member of what it points to, so both live equally long.
    CFiscalPrinterObject* self_;
  };

  // Takes over the caller's reference to so and locks the module until the destructor runs.
  CFiscalPrinterObject(IUnknown* outer, COPOSFiscalPrinter* so);
  // Private, so that deletion goes through InnerUnknown::Release. It clears the service object's
  // controlObject before waiting for completions, so no new one can pick up control_ while it
  // drains; the last Release can therefore block for up to 2000 ms.
  ~CFiscalPrinterObject();
  // inner_ and events_ hold this object's address, so a copy would refer back to the original.
  CFiscalPrinterObject(const CFiscalPrinterObject&) = delete;
  CFiscalPrinterObject& operator=(const CFiscalPrinterObject&) = delete;

  // The control object of OpenService behind the ControlObject seam; nullptr for none.
  ControlObject* AttachControlObject(IDispatch* dispatch);

  InnerUnknown inner_;
  // Held without a reference: the outer object owns the inner IUnknown, and a counted pointer back
  // would keep both alive forever.
  IUnknown* controlling_;
  // Starts at 1 for Create itself. A successful query makes it 2 and Create's Release leaves the
  // caller's 1; a failed query goes from 1 to 0 and deletes the object.
  std::atomic<ULONG> refs_{1};
  // One owned reference, released last but for the module lock. Pending completions may hold
  // others, so the service object can outlive this one.
  COPOSFiscalPrinter* so_;
  // The service object is given this member's address, which is why the destructor must withdraw
  // it first.
  DispatchControlObject control_;
  ConnectionPoint events_;
};

}  // namespace fptr::com
