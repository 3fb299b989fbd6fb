#pragma once
// The one connection point of the service object, for _IOPOSFiscalPrinterEvents. It accepts
// and releases sinks but never calls them: every event goes to the control object by name.
// Its reference count is the container's, so the container lives while the point is held.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <mutex>
#include <vector>

namespace fptr::com {

class ConnectionPoint : public IConnectionPoint {
 public:
  // container: the object's controlling IUnknown side that offers this point (not owned).
  ConnectionPoint(IConnectionPointContainer* container, REFIID eventsIid);
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

 private:
  IConnectionPointContainer* container_;
  IID eventsIid_;
  std::mutex mutex_;
  std::vector<CONNECTDATA> sinks_;
  DWORD nextCookie_ = 1;
};

// An enumerator of the container's connection points (there is one).
HRESULT CreateConnectionPointEnumerator(IConnectionPoint* point, IEnumConnectionPoints** result);

}  // namespace fptr::com
