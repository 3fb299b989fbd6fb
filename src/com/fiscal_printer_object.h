#pragma once
// The COM object of one service object: IOPOSFiscalPrinter (dual, so also IDispatch) and
// IConnectionPointContainer over one COPOSFiscalPrinter. IDispatch finds names and parameter
// kinds in the type library and converts the arguments as OLE Automation does
// (dispatch_invoke.h); each method of the function table converts BSTR and CY and calls the
// service object's method. The methods are generated from core/interface_methods.list.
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
  STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

  // ---- IOPOSFiscalPrinter, in interface order ---------------------------------------------
  // Declared from the interface's method list (fiscal_printer_methods.inc is generated), as
  // their definitions are; each converts its arguments and calls the service object's method.
#include "fiscal_printer_methods.inc"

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
