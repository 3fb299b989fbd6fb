#pragma once
// The class object of OPOSFiscalPrinter: one per process, made on first use and kept.
// Its own references do not hold the module; instances and LockServer do.
#include <windows.h>
#include <unknwn.h>

namespace fptr::com {

class ClassFactory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // A new service object for every call; with an outer object, aggregated.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  STDMETHODIMP LockServer(BOOL lock) override;
};

// The class object (created once, thread-safely).
ClassFactory& TheClassFactory();

}  // namespace fptr::com
