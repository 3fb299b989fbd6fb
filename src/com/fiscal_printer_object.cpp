#include "com/fiscal_printer_object.h"
#include "core/method_guard.h"

#include <new>

#include "com/dispatch_invoke.h"
#include "com/module.h"
#include "core/fiscal_printer.h"

namespace fptr::com {

namespace {

// How long the last release waits for asynchronous completions that may still be calling
// the control object through this object's dispatch wrapper.
constexpr uint32_t kCompletionDrainMs = 2000;

}  // namespace

HRESULT CFiscalPrinterObject::Create(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  COPOSFiscalPrinter* so = nullptr;
  try {
    so = COPOSFiscalPrinter::Create();
  } catch (...) {
    return E_OUTOFMEMORY;  // nothing of the object exists yet: no exception leaves the factory
  }
  if (!so) return E_OUTOFMEMORY;
  auto* object = new (std::nothrow) CFiscalPrinterObject(outer, so);
  if (!object) {
    so->Release();
    return E_OUTOFMEMORY;
  }
  // The object starts with one reference on its inner IUnknown; the query adds the caller's.
  const HRESULT hr = object->inner_.QueryInterface(riid, ppv);
  object->inner_.Release();
  return hr;
}

CFiscalPrinterObject::CFiscalPrinterObject(IUnknown* outer, COPOSFiscalPrinter* so)
    : inner_(this),
      controlling_(outer ? outer : &inner_),
      so_(so),
      events_(static_cast<IConnectionPointContainer*>(this), DIID__IOPOSFiscalPrinterEvents) {
  LockModule();
}

CFiscalPrinterObject::~CFiscalPrinterObject() {
  // The service object may outlive this wrapper (a pending completion holds it); from here
  // on it finds no control object, and completions already under way finish first.
  so_->DetachControlObject();
  control_.Attach(nullptr);
  COPOSFiscalPrinter::WaitForOutputTasks(kCompletionDrainMs);
  so_->Release();
  UnlockModule();
}

STDMETHODIMP CFiscalPrinterObject::InnerUnknown::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown)) {
    *ppv = static_cast<IUnknown*>(this);  // the inner one: the outer object's handle on us
  } else if (IsEqualIID(riid, IID_IOPOSFiscalPrinter) || IsEqualIID(riid, IID_IDispatch)) {
    *ppv = static_cast<IOPOSFiscalPrinter*>(self_);
  } else if (IsEqualIID(riid, IID_IConnectionPointContainer)) {
    *ppv = static_cast<IConnectionPointContainer*>(self_);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  static_cast<IUnknown*>(*ppv)->AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CFiscalPrinterObject::InnerUnknown::AddRef() { return ++self_->refs_; }

STDMETHODIMP_(ULONG) CFiscalPrinterObject::InnerUnknown::Release() {
  const ULONG left = --self_->refs_;
  if (left == 0) delete self_;
  return left;
}

ControlObject* CFiscalPrinterObject::AttachControlObject(IDispatch* dispatch) {
  control_.Attach(dispatch);
  return dispatch ? &control_ : nullptr;
}

// ---- IDispatch through the type library ---------------------------------------------------

STDMETHODIMP CFiscalPrinterObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

STDMETHODIMP CFiscalPrinterObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  ITypeInfo* shared = nullptr;
  const HRESULT hr = InterfaceTypeInfo(&shared);
  if (FAILED(hr)) return hr;
  shared->AddRef();
  *info = shared;
  return S_OK;
}

STDMETHODIMP CFiscalPrinterObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  const HRESULT hr = InterfaceTypeInfo(&info);
  if (FAILED(hr)) return hr;
  return DispGetIDsOfNames(info, names, count, ids);
}

STDMETHODIMP CFiscalPrinterObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                          VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  const HRESULT hr = InterfaceTypeInfo(&info);
  if (FAILED(hr)) return hr;
  (void)exception;  // the methods raise no exceptions: their outcome is their result
  AttachControl attach = [](void* self, IDispatch* dispatch) {
    return static_cast<CFiscalPrinterObject*>(self)->AttachControlObject(dispatch);
  };
  // The method itself runs guarded (the interface table's invoker); this guard also covers
  // the conversion of the arguments and results.
  return GuardedCall(so_, "IDispatch::Invoke", [&]() -> HRESULT {
    return InvokeThroughTypeInfo(info, *so_, id, flags, params, result, argumentError, attach, this);
  });
}

// ---- IConnectionPointContainer -----------------------------------------------------------

STDMETHODIMP CFiscalPrinterObject::EnumConnectionPoints(IEnumConnectionPoints** points) {
  return CreateConnectionPointEnumerator(&events_, points);
}

STDMETHODIMP CFiscalPrinterObject::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  if (!IsEqualIID(riid, DIID__IOPOSFiscalPrinterEvents)) {
    *point = nullptr;
    return CONNECT_E_NOCONNECTION;
  }
  *point = &events_;
  events_.AddRef();
  return S_OK;
}

}  // namespace fptr::com
