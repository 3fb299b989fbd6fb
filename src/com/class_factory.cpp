/*
 * Answers COM's requests for the class object and passes creation straight to
 * CFiscalPrinterObject::Create. The factory is a function-local static with constant reference
 * counts, so QueryInterface hands out its pointer without AddRef.
 */
#include "com/class_factory.h"

#include "com/fiscal_printer_object.h"
#include "com/module.h"

namespace fptr::com {

STDMETHODIMP ClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  return CFiscalPrinterObject::Create(outer, riid, ppv);
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
  if (lock) {
    // Each TRUE needs a matching FALSE; DllCanUnloadNow refuses while the module is not idle.
    LockModule();
  } else {
    UnlockModule();
  }
  return S_OK;
}

ClassFactory& TheClassFactory() {
  static ClassFactory factory;  // initialised once under the compiler's guard lock
  return factory;
}

}  // namespace fptr::com
