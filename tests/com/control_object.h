#pragma once
// The test's control object: its own IDispatch with the four callback methods the service
// object calls by name. It records every call it receives (from any thread) and lets the
// test wait for one.
#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace client {

struct Event {
  std::wstring method;     // "SOStatusUpdate", "SOOutputComplete", "SOError", "SODirectIO"
  std::vector<LONG> numbers;  // the int32 arguments in order (by value or by reference)
  std::vector<VARTYPE> types; // the variant type of each argument as it arrived
  LCID invokeLocale = 0;      // the locale Invoke was called with
  LCID namesLocale = 0;       // the locale of the GetIDsOfNames call before it
};

class TestControlObject : public IDispatch {
 public:
  TestControlObject();
  virtual ~TestControlObject();

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID locale, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override;

  // A copy of the events so far.
  std::vector<Event> Events();
  // Waits (at most timeoutMs) until an event matches; true when one did.
  bool WaitFor(const std::function<bool(const Event&)>& match, DWORD timeoutMs);
  ULONG References() const { return refs_; }

 private:
  std::atomic<ULONG> refs_{1};
  CRITICAL_SECTION lock_;
  HANDLE changed_;
  std::vector<Event> events_;
  std::atomic<LCID> namesLocale_{0};
};

}  // namespace client
