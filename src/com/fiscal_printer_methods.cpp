// The methods of IOPOSFiscalPrinter: each converts its arguments (BSTR to text, CY to its
// scaled 64-bit value), calls the service object's method of the same name and hands back
// the results (new BSTR copies owned by the caller; an [in, out] BSTR gives its old string back).
// Each runs whole inside GuardedCall, so that no C++ exception crosses the COM boundary.
#include <cstdint>
#include <string>

#include "com/bstr.h"
#include "com/fiscal_printer_object.h"
#include "core/fiscal_printer.h"
#include "core/method_guard.h"

namespace fptr::com {

// Shows the pattern of the methods with a pRC. The service object writes into local int32_t
// variables, since LONG* is a different pointer type on Windows, and they are copied out
// afterwards only where the caller passed a pointer. The copying does not depend on hr, so a
// failing HRESULT still comes with its rc, which is 0 when the service object left it alone. An
// exception leaves the lambda before the copying; pRC is given to GuardedCall as well, so the
// guard has the caller's result variable too.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::COFreezeEvents(BOOL Freeze, LONG* pRC) {
  // IDispatch callers do not pass through these wrappers: InvokeThroughTypeInfo converts the
  // arguments itself and works on the COPOSFiscalPrinter, so a change of conversion or null
  // handling here needs its counterpart there.
  return GuardedCall(so_, "COFreezeEvents", [&]() -> HRESULT {
    int32_t rc = 0;
    // Freeze goes on as the raw 32-bit BOOL. Nothing here reduces it to 0 or 1, so a caller's -1
    // is passed as -1.
    const HRESULT hr = so_->COFreezeEvents(Freeze, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// The four property methods have no pRC: the HRESULT is their only status, and GuardedCall gets no
// result variable. A null pNumber is tolerated, but the service object is still asked.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::GetPropertyNumber(LONG PropIndex, LONG* pNumber) {
  return GuardedCall(so_, "GetPropertyNumber", [&]() -> HRESULT {
    int32_t vpNumber = 0;
    const HRESULT hr = so_->GetPropertyNumber(PropIndex, &vpNumber);
    // The caller sees 0 when the service object returns without setting a value; only the HRESULT
    // can tell that from a real 0.
    if (pNumber) *pNumber = vpNumber;
    return hr;
  });
}

// Whether PropIndex stands for a number that may be written is left to the service object; this
// side checks nothing.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::SetPropertyNumber(LONG PropIndex, LONG Number) {
  return GuardedCall(so_, "SetPropertyNumber", [&]() -> HRESULT {
    const HRESULT hr = so_->SetPropertyNumber(PropIndex, Number);
    return hr;
  });
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::GetPropertyString(LONG PropIndex, BSTR* pString) {
  return GuardedCall(so_, "GetPropertyString", [&]() -> HRESULT {
    std::u16string vpString;
    const HRESULT hr = so_->GetPropertyString(PropIndex, &vpString);
    // pString is purely an [out] slot, so its old content is neither read nor freed: it may be
    // uninitialised, and freeing it would hand SysFreeString a garbage pointer. The caller owns
    // the new string.
    StoreBstr(pString, vpString, false);
    return hr;
  });
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::SetPropertyString(LONG PropIndex, BSTR String) {
  return GuardedCall(so_, "SetPropertyString", [&]() -> HRESULT {
    // FromBstr turns a null BSTR and one of length 0 into the same empty text, so the service
    // object cannot tell them apart.
    const HRESULT hr = so_->SetPropertyString(PropIndex, FromBstr(String));
    return hr;
  });
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::OpenService(BSTR DeviceClass, BSTR DeviceName, IDispatch* pDispatch, LONG* pRC) {
  return GuardedCall(so_, "OpenService", [&]() -> HRESULT {
    int32_t rc = 0;
    // The dispatch pointer is turned into the ControlObject before the service object's
    // OpenService is entered, because it is one of the arguments. The pointer is borrowed: the
    // control object has to keep it valid while the service object is open.
    const HRESULT hr = so_->OpenService(FromBstr(DeviceClass), FromBstr(DeviceName), AttachControlObject(pDispatch), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Level reaches the service object unchecked, so an unsupported value can only be answered there.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::CheckHealth(LONG Level, LONG* pRC) {
  return GuardedCall(so_, "CheckHealth", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->CheckHealth(Level, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// The caller's thread stays in this call until the service object returns. Timeout is passed on
// unchanged, negative values included.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::ClaimDevice(LONG Timeout, LONG* pRC) {
  return GuardedCall(so_, "ClaimDevice", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->ClaimDevice(Timeout, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::ClearOutput(LONG* pRC) {
  return GuardedCall(so_, "ClearOutput", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->ClearOutput(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Closing does not touch this COM object: so_ stays in place, and the references the caller holds
// still have to be released.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::Close(LONG* pRC) {
  return GuardedCall(so_, "Close", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->Close(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// pData and pString carry values both ways. Null pointers are read as 0 and as empty text, and the
// service object is called all the same with the addresses of the locals, so it gets no null
// pointer from here.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::DirectIO(LONG Command, LONG* pData, BSTR* pString, LONG* pRC) {
  return GuardedCall(so_, "DirectIO", [&]() -> HRESULT {
    int32_t vpData = pData ? *pData : 0;
    // The old string is copied before the call because StoreBstr frees it below. If the call
    // throws in between, the caller's BSTR is still the one it passed in.
    std::u16string vpString = pString ? FromBstr(*pString) : std::u16string();
    int32_t rc = 0;
    const HRESULT hr = so_->DirectIO(Command, &vpData, &vpString, &rc);
    if (pData) *pData = vpData;
    // true marks an [in, out] slot: without freeing the old BSTR, each call would leak it. The
    // caller must not go on using its former pointer.
    StoreBstr(pString, vpString, true);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Takes only the device name and no IDispatch, so unlike OpenService it attaches no control
// object.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::Open(BSTR DeviceName, LONG* pRC) {
  return GuardedCall(so_, "Open", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->Open(FromBstr(DeviceName), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Concerns the device and has nothing to do with IUnknown::Release, which drops a COM reference.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::ReleaseDevice(LONG* pRC) {
  return GuardedCall(so_, "ReleaseDevice", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->ReleaseDevice(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// The value asked for has no output of its own: it comes back in pRC, so a caller passing null
// there gets nothing but the HRESULT.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::GetOpenResult(LONG* pRC) {
  return GuardedCall(so_, "GetOpenResult", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->GetOpenResult(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// DocumentAmount is a LONG, unlike the CY amounts of the receipt methods, so it goes through as it
// is, without the four implied decimals of a CY.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::BeginFiscalDocument(LONG DocumentAmount, LONG* pRC) {
  return GuardedCall(so_, "BeginFiscalDocument", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->BeginFiscalDocument(DocumentAmount, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// The Begin and End wrappers keep no state between them, so a call out of order is passed on like
// any other and is for the service object to judge.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::BeginFiscalReceipt(BOOL PrintHeader, LONG* pRC) {
  return GuardedCall(so_, "BeginFiscalReceipt", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->BeginFiscalReceipt(PrintHeader, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::BeginFixedOutput(LONG Station, LONG DocumentType, LONG* pRC) {
  return GuardedCall(so_, "BeginFixedOutput", [&]() -> HRESULT {
    int32_t rc = 0;
    // Station and DocumentType are both 32-bit integers, so swapping them here would compile
    // without complaint.
    const HRESULT hr = so_->BeginFixedOutput(Station, DocumentType, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::BeginInsertion(LONG Timeout, LONG* pRC) {
  return GuardedCall(so_, "BeginInsertion", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->BeginInsertion(Timeout, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::BeginItemList(LONG VatID, LONG* pRC) {
  return GuardedCall(so_, "BeginItemList", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->BeginItemList(VatID, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::BeginNonFiscal(LONG* pRC) {
  return GuardedCall(so_, "BeginNonFiscal", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->BeginNonFiscal(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::BeginRemoval(LONG Timeout, LONG* pRC) {
  return GuardedCall(so_, "BeginRemoval", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->BeginRemoval(Timeout, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::BeginTraining(LONG* pRC) {
  return GuardedCall(so_, "BeginTraining", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->BeginTraining(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::ClearError(LONG* pRC) {
  return GuardedCall(so_, "ClearError", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->ClearError(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::EndFiscalDocument(LONG* pRC) {
  return GuardedCall(so_, "EndFiscalDocument", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->EndFiscalDocument(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// PrintHeader is given anew here and is not compared with what BeginFiscalReceipt received.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::EndFiscalReceipt(BOOL PrintHeader, LONG* pRC) {
  return GuardedCall(so_, "EndFiscalReceipt", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->EndFiscalReceipt(PrintHeader, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::EndFixedOutput(LONG* pRC) {
  return GuardedCall(so_, "EndFixedOutput", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->EndFixedOutput(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::EndInsertion(LONG* pRC) {
  return GuardedCall(so_, "EndInsertion", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->EndInsertion(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::EndItemList(LONG* pRC) {
  return GuardedCall(so_, "EndItemList", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->EndItemList(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::EndNonFiscal(LONG* pRC) {
  return GuardedCall(so_, "EndNonFiscal", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->EndNonFiscal(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::EndRemoval(LONG* pRC) {
  return GuardedCall(so_, "EndRemoval", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->EndRemoval(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::EndTraining(LONG* pRC) {
  return GuardedCall(so_, "EndTraining", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->EndTraining(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::GetData(LONG DataItem, LONG* OptArgs, BSTR* Data, LONG* pRC) {
  return GuardedCall(so_, "GetData", [&]() -> HRESULT {
    // OptArgs goes both ways, so the caller's value is read first; Data only comes back and starts
    // as empty text.
    int32_t vOptArgs = OptArgs ? *OptArgs : 0;
    std::u16string vData;
    int32_t rc = 0;
    const HRESULT hr = so_->GetData(DataItem, &vOptArgs, &vData, &rc);
    if (OptArgs) *OptArgs = vOptArgs;
    // false, although OptArgs is [in, out]: the flag speaks for Data alone, whose old content must
    // be left as it is.
    StoreBstr(Data, vData, false);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::GetDate(BSTR* Date, LONG* pRC) {
  return GuardedCall(so_, "GetDate", [&]() -> HRESULT {
    std::u16string vDate;
    int32_t rc = 0;
    const HRESULT hr = so_->GetDate(&vDate, &rc);
    // An empty vDate still gives an allocated BSTR of length 0. Null is stored only when memory
    // ran out, so a caller can tell the two apart.
    StoreBstr(Date, vDate, false);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// OptArgs is passed by value here, while GetData takes it by pointer, so nothing the service
// object does with it returns to the caller. The figure comes back as text, not as CY, and gets no
// scaling.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::GetTotalizer(LONG VatID, LONG OptArgs, BSTR* Data, LONG* pRC) {
  return GuardedCall(so_, "GetTotalizer", [&]() -> HRESULT {
    std::u16string vData;
    int32_t rc = 0;
    const HRESULT hr = so_->GetTotalizer(VatID, OptArgs, &vData, &rc);
    StoreBstr(Data, vData, false);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::GetVatEntry(LONG VatID, LONG OptArgs, LONG* VatRate, LONG* pRC) {
  return GuardedCall(so_, "GetVatEntry", [&]() -> HRESULT {
    int32_t vVatRate = 0;
    int32_t rc = 0;
    const HRESULT hr = so_->GetVatEntry(VatID, OptArgs, &vVatRate, &rc);
    // The rate is handed over as the integer the service object gave; any implied decimals are
    // neither applied nor removed here.
    if (VatRate) *VatRate = vVatRate;
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintDuplicateReceipt(LONG* pRC) {
  return GuardedCall(so_, "PrintDuplicateReceipt", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintDuplicateReceipt(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintFiscalDocumentLine(BSTR DocumentLine, LONG* pRC) {
  return GuardedCall(so_, "PrintFiscalDocumentLine", [&]() -> HRESULT {
    int32_t rc = 0;
    // The length prefix decides how much text is passed, so a line made of A, B, a null and C
    // arrives as 4 characters and is not cut after B.
    const HRESULT hr = so_->PrintFiscalDocumentLine(FromBstr(DocumentLine), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// There is no Station here, though BeginFixedOutput has one. This layer keeps nothing from that
// call, so the service object is the place where it has to be remembered.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintFixedOutput(LONG DocumentType, LONG LineNumber, BSTR Data, LONG* pRC) {
  return GuardedCall(so_, "PrintFixedOutput", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintFixedOutput(DocumentType, LineNumber, FromBstr(Data), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintNormal(LONG Station, BSTR Data, LONG* pRC) {
  return GuardedCall(so_, "PrintNormal", [&]() -> HRESULT {
    int32_t rc = 0;
    // The converted text is a temporary that lives until the call returns; whatever prints it
    // later needs a copy of its own.
    const HRESULT hr = so_->PrintNormal(Station, FromBstr(Data), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// The dates are plain texts, neither parsed nor put in order here: a Date1 later than Date2 is
// passed on as it stands.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintPeriodicTotalsReport(BSTR Date1, BSTR Date2, LONG* pRC) {
  return GuardedCall(so_, "PrintPeriodicTotalsReport", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintPeriodicTotalsReport(FromBstr(Date1), FromBstr(Date2), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintPowerLossReport(LONG* pRC) {
  return GuardedCall(so_, "PrintPowerLossReport", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintPowerLossReport(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// A CY is a 64-bit integer counting ten-thousandths, and its int64 member gives it as such: a
// price of 12.50 is passed as 125000. Staying with integers avoids the rounding that a detour
// through double could bring. Quantity is an ordinary LONG and gets no such scaling.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecItem(BSTR Description, CY Price, LONG Quantity, LONG VatInfo, CY UnitPrice, BSTR UnitName, LONG* pRC) {
  return GuardedCall(so_, "PrintRecItem", [&]() -> HRESULT {
    int32_t rc = 0;
    // Price and UnitPrice are separate figures of the caller's; nothing here checks that one
    // follows from the other and Quantity.
    const HRESULT hr = so_->PrintRecItem(FromBstr(Description), Price.int64, Quantity, VatInfo, UnitPrice.int64, FromBstr(UnitName), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecItemAdjustment(LONG AdjustmentType, BSTR Description, CY Amount, LONG VatInfo, LONG* pRC) {
  return GuardedCall(so_, "PrintRecItemAdjustment", [&]() -> HRESULT {
    int32_t rc = 0;
    // Integers convert into each other silently, so a wrong order of AdjustmentType, Amount and
    // VatInfo could still compile. An amount that landed in a 32-bit place would lose its upper
    // bits from 214748.3648 upwards.
    const HRESULT hr = so_->PrintRecItemAdjustment(AdjustmentType, FromBstr(Description), Amount.int64, VatInfo, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecMessage(BSTR Message, LONG* pRC) {
  return GuardedCall(so_, "PrintRecMessage", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecMessage(FromBstr(Message), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecNotPaid(BSTR Description, CY Amount, LONG* pRC) {
  return GuardedCall(so_, "PrintRecNotPaid", [&]() -> HRESULT {
    int32_t rc = 0;
    // CY is signed and the sign is kept: -1.00 goes through as -10000, and whether that is
    // acceptable is decided by the service object.
    const HRESULT hr = so_->PrintRecNotPaid(FromBstr(Description), Amount.int64, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Takes one amount, without quantity or unit price; PrintRecItemRefund is the form that carries
// them.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecRefund(BSTR Description, CY Amount, LONG VatInfo, LONG* pRC) {
  return GuardedCall(so_, "PrintRecRefund", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecRefund(FromBstr(Description), Amount.int64, VatInfo, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Amount is the caller's own subtotal. No running total is kept in this layer, so it cannot be
// compared here with the items passed before.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecSubtotal(CY Amount, LONG* pRC) {
  return GuardedCall(so_, "PrintRecSubtotal", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecSubtotal(Amount.int64, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// There is no VatInfo, unlike in PrintRecItemAdjustment, so the caller cannot say here which VAT
// rate the amount belongs to.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecSubtotalAdjustment(LONG AdjustmentType, BSTR Description, CY Amount, LONG* pRC) {
  return GuardedCall(so_, "PrintRecSubtotalAdjustment", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecSubtotalAdjustment(AdjustmentType, FromBstr(Description), Amount.int64, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecTotal(CY Total, CY Payment, BSTR Description, LONG* pRC) {
  return GuardedCall(so_, "PrintRecTotal", [&]() -> HRESULT {
    int32_t rc = 0;
    // Total and Payment have the same type, so only their order tells them apart. Neither is
    // limited by the other: a total of 12.50 paid with 20.00 goes through as 125000 and 200000.
    const HRESULT hr = so_->PrintRecTotal(Total.int64, Payment.int64, FromBstr(Description), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Gets a text and no amount; voids that carry figures are methods of their own, such as
// PrintRecVoidItem.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecVoid(BSTR Description, LONG* pRC) {
  return GuardedCall(so_, "PrintRecVoid", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecVoid(FromBstr(Description), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Amount and Adjustment are both CY and must not change places. There is no marker for an absent
// adjustment, so a caller without one still passes values for AdjustmentType and Adjustment.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecVoidItem(BSTR Description, CY Amount, LONG Quantity, LONG AdjustmentType, CY Adjustment, LONG VatInfo, LONG* pRC) {
  return GuardedCall(so_, "PrintRecVoidItem", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecVoidItem(FromBstr(Description), Amount.int64, Quantity, AdjustmentType, Adjustment.int64, VatInfo, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// StartNum and EndNum stay texts whatever ReportType is; how they are read is up to the service
// object.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintReport(LONG ReportType, BSTR StartNum, BSTR EndNum, LONG* pRC) {
  return GuardedCall(so_, "PrintReport", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintReport(ReportType, FromBstr(StartNum), FromBstr(EndNum), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintXReport(LONG* pRC) {
  return GuardedCall(so_, "PrintXReport", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintXReport(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// In fiscal printing a Z report closes the day's totals, which an X report leaves running. The two
// wrappers differ only in the method called, so mixing them up would still compile and would not
// show in the signature.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintZReport(LONG* pRC) {
  return GuardedCall(so_, "PrintZReport", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintZReport(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::ResetPrinter(LONG* pRC) {
  return GuardedCall(so_, "ResetPrinter", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->ResetPrinter(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Date is not parsed here, so its format is a contract between the caller and the service object,
// as it is for the text GetDate returns.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::SetDate(BSTR Date, LONG* pRC) {
  return GuardedCall(so_, "SetDate", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->SetDate(FromBstr(Date), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// LineNumber is not range-checked here, and a null Text arrives as empty text, not as an error.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::SetHeaderLine(LONG LineNumber, BSTR Text, BOOL DoubleWidth, LONG* pRC) {
  return GuardedCall(so_, "SetHeaderLine", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->SetHeaderLine(LineNumber, FromBstr(Text), DoubleWidth, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// A caller that wants to change only one of the two ids still has to pass both: a null one arrives
// as empty text and not as a request to leave it alone.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::SetPOSID(BSTR POSID, BSTR CashierID, LONG* pRC) {
  return GuardedCall(so_, "SetPOSID", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->SetPOSID(FromBstr(POSID), FromBstr(CashierID), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::SetStoreFiscalID(BSTR ID, LONG* pRC) {
  return GuardedCall(so_, "SetStoreFiscalID", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->SetStoreFiscalID(FromBstr(ID), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Has the same parameters as SetHeaderLine, so only the method called decides which block of lines
// is meant.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::SetTrailerLine(LONG LineNumber, BSTR Text, BOOL DoubleWidth, LONG* pRC) {
  return GuardedCall(so_, "SetTrailerLine", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->SetTrailerLine(LineNumber, FromBstr(Text), DoubleWidth, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Carries no values: in OPOS the table is built entry by entry with SetVatValue, and this call
// then sends it to the printer.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::SetVatTable(LONG* pRC) {
  return GuardedCall(so_, "SetVatTable", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->SetVatTable(&rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::SetVatValue(LONG VatID, BSTR VatValue, LONG* pRC) {
  return GuardedCall(so_, "SetVatValue", [&]() -> HRESULT {
    int32_t rc = 0;
    // VatValue is text, not CY, so no factor of 10000 applies: 2000 goes through as those four
    // characters.
    const HRESULT hr = so_->SetVatValue(VatID, FromBstr(VatValue), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::VerifyItem(BSTR ItemName, LONG VatID, LONG* pRC) {
  return GuardedCall(so_, "VerifyItem", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->VerifyItem(FromBstr(ItemName), VatID, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecCash(CY Amount, LONG* pRC) {
  return GuardedCall(so_, "PrintRecCash", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecCash(Amount.int64, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecItemFuel(BSTR Description, CY Price, LONG Quantity, LONG VatInfo, CY UnitPrice, BSTR UnitName, CY SpecialTax, BSTR SpecialTaxName, LONG* pRC) {
  return GuardedCall(so_, "PrintRecItemFuel", [&]() -> HRESULT {
    int32_t rc = 0;
    // SpecialTax is passed beside Price and is neither added to it nor taken from it: a price of
    // 50.00 with a tax of 1.25 arrives as 500000 and 12500.
    const HRESULT hr = so_->PrintRecItemFuel(FromBstr(Description), Price.int64, Quantity, VatInfo, UnitPrice.int64, FromBstr(UnitName), SpecialTax.int64, FromBstr(SpecialTaxName), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Carries less than PrintRecItemFuel: no quantity, unit price, unit name or tax name, so the
// service object has to work from the description and the amounts.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecItemFuelVoid(BSTR Description, CY Price, LONG VatInfo, CY SpecialTax, LONG* pRC) {
  return GuardedCall(so_, "PrintRecItemFuelVoid", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecItemFuelVoid(FromBstr(Description), Price.int64, VatInfo, SpecialTax.int64, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecPackageAdjustment(LONG AdjustmentType, BSTR Description, BSTR VatAdjustment, LONG* pRC) {
  return GuardedCall(so_, "PrintRecPackageAdjustment", [&]() -> HRESULT {
    int32_t rc = 0;
    // VatAdjustment is a BSTR, so amounts in it get no CY scaling; taking the text apart falls to
    // the service object.
    const HRESULT hr = so_->PrintRecPackageAdjustment(AdjustmentType, FromBstr(Description), FromBstr(VatAdjustment), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// There is no Description, unlike in PrintRecPackageAdjustment, so the caller cannot give the void
// a text of its own.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecPackageAdjustVoid(LONG AdjustmentType, BSTR VatAdjustment, LONG* pRC) {
  return GuardedCall(so_, "PrintRecPackageAdjustVoid", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecPackageAdjustVoid(AdjustmentType, FromBstr(VatAdjustment), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecRefundVoid(BSTR Description, CY Amount, LONG VatInfo, LONG* pRC) {
  return GuardedCall(so_, "PrintRecRefundVoid", [&]() -> HRESULT {
    int32_t rc = 0;
    // Amount keeps the sign the caller gave it. That this is a void is expressed by the method
    // called, not by negating the amount here.
    const HRESULT hr = so_->PrintRecRefundVoid(FromBstr(Description), Amount.int64, VatInfo, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecSubtotalAdjustVoid(LONG AdjustmentType, CY Amount, LONG* pRC) {
  return GuardedCall(so_, "PrintRecSubtotalAdjustVoid", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecSubtotalAdjustVoid(AdjustmentType, Amount.int64, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecTaxID(BSTR TaxID, LONG* pRC) {
  return GuardedCall(so_, "PrintRecTaxID", [&]() -> HRESULT {
    int32_t rc = 0;
    // The id stays text all the way, so one such as 0012 keeps its leading zeros.
    const HRESULT hr = so_->PrintRecTaxID(FromBstr(TaxID), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Only the new currency code is passed on; no amount is converted in this layer, neither earlier
// ones nor those of later calls.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::SetCurrency(LONG NewCurrency, LONG* pRC) {
  return GuardedCall(so_, "SetCurrency", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->SetCurrency(NewCurrency, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// StatisticsBuffer is input only: its text is copied, the BSTR is neither freed nor replaced, and
// the caller goes on owning it. RetrieveStatistics treats its buffer differently.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::ResetStatistics(BSTR StatisticsBuffer, LONG* pRC) {
  return GuardedCall(so_, "ResetStatistics", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->ResetStatistics(FromBstr(StatisticsBuffer), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// One parameter carries the request in and the answer out, so the caller's BSTR is replaced by a
// new one.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::RetrieveStatistics(BSTR* pStatisticsBuffer, LONG* pRC) {
  return GuardedCall(so_, "RetrieveStatistics", [&]() -> HRESULT {
    // A null pointer and a null BSTR both become empty text. With a null pointer the service
    // object is still asked, but StoreBstr then drops the answer and only the result code and the
    // HRESULT come back.
    std::u16string vpStatisticsBuffer = pStatisticsBuffer ? FromBstr(*pStatisticsBuffer) : std::u16string();
    int32_t rc = 0;
    const HRESULT hr = so_->RetrieveStatistics(&vpStatisticsBuffer, &rc);
    StoreBstr(pStatisticsBuffer, vpStatisticsBuffer, true);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::UpdateStatistics(BSTR StatisticsBuffer, LONG* pRC) {
  return GuardedCall(so_, "UpdateStatistics", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->UpdateStatistics(FromBstr(StatisticsBuffer), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// The outcome of the comparison is in pResult, while pRC is the result code of the call itself.
// vpResult starts at 0, so a call that ends early hands back 0 there; look at pRC and the HRESULT
// first.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::CompareFirmwareVersion(BSTR FirmwareFileName, LONG* pResult, LONG* pRC) {
  return GuardedCall(so_, "CompareFirmwareVersion", [&]() -> HRESULT {
    int32_t vpResult = 0;
    int32_t rc = 0;
    const HRESULT hr = so_->CompareFirmwareVersion(FromBstr(FirmwareFileName), &vpResult, &rc);
    if (pResult) *pResult = vpResult;
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Only the file name crosses the interface; the file is not opened or looked for here, so a
// missing one shows only in what the service object answers.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::UpdateFirmware(BSTR FirmwareFileName, LONG* pRC) {
  return GuardedCall(so_, "UpdateFirmware", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->UpdateFirmware(FromBstr(FirmwareFileName), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Parameters and their order are those of PrintRecItemAdjustment, so a change to either signature
// should be weighed against the other.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecItemAdjustmentVoid(LONG AdjustmentType, BSTR Description, CY Amount, LONG VatInfo, LONG* pRC) {
  return GuardedCall(so_, "PrintRecItemAdjustmentVoid", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecItemAdjustmentVoid(AdjustmentType, FromBstr(Description), Amount.int64, VatInfo, &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecItemVoid(BSTR Description, CY Price, LONG Quantity, LONG VatInfo, CY UnitPrice, BSTR UnitName, LONG* pRC) {
  return GuardedCall(so_, "PrintRecItemVoid", [&]() -> HRESULT {
    int32_t rc = 0;
    // The figures are passed as for the sale: an item of 12.50 is voided with 125000, not with
    // -125000, unless the caller negated it.
    const HRESULT hr = so_->PrintRecItemVoid(FromBstr(Description), Price.int64, Quantity, VatInfo, UnitPrice.int64, FromBstr(UnitName), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecItemRefund(BSTR Description, CY Amount, LONG Quantity, LONG VatInfo, CY UnitAmount, BSTR UnitName, LONG* pRC) {
  return GuardedCall(so_, "PrintRecItemRefund", [&]() -> HRESULT {
    int32_t rc = 0;
    // Amount and UnitAmount are both scaled CY values with two LONGs between them; keep this
    // order, since the compiler would accept the two amounts swapped.
    const HRESULT hr = so_->PrintRecItemRefund(FromBstr(Description), Amount.int64, Quantity, VatInfo, UnitAmount.int64, FromBstr(UnitName), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

// Takes the full list of PrintRecItemRefund again. Nothing is remembered from that refund in this
// layer, so the caller has to repeat its figures.
HRESULT STDMETHODCALLTYPE CFiscalPrinterObject::PrintRecItemRefundVoid(BSTR Description, CY Amount, LONG Quantity, LONG VatInfo, CY UnitAmount, BSTR UnitName, LONG* pRC) {
  return GuardedCall(so_, "PrintRecItemRefundVoid", [&]() -> HRESULT {
    int32_t rc = 0;
    const HRESULT hr = so_->PrintRecItemRefundVoid(FromBstr(Description), Amount.int64, Quantity, VatInfo, UnitAmount.int64, FromBstr(UnitName), &rc);
    if (pRC) *pRC = rc;
    return hr;
  }, pRC);
}

}  // namespace fptr::com
