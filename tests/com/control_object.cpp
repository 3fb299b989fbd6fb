/*
 * Records calls that arrive by name through IDispatch so that a test can inspect or await them.
 * GetIDsOfNames turns a method name into a DISPID, then Invoke stores the call as an Event and
 * signals changed_. lock_ guards events_, and WaitFor searches a fresh copy of the list after each
 * wake-up. The object starts with one reference and deletes itself on the last Release, so it must
 * be created with new.
 */
#include "control_object.h"

namespace client {

namespace {

// The position gives the DISPID: L"SOError" at index 2 resolves to 3, and Invoke subtracts
// kFirstId to get back to it. The literal 4 in both methods must match this array's length.
const wchar_t* const kMethods[] = {L"SOStatusUpdate", L"SOOutputComplete", L"SOError", L"SODirectIO"};
constexpr DISPID kFirstId = 1;

}  // namespace

TestControlObject::TestControlObject() {
  InitializeCriticalSection(&lock_);
  changed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

TestControlObject::~TestControlObject() {
  CloseHandle(changed_);
  DeleteCriticalSection(&lock_);
}

STDMETHODIMP TestControlObject::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TestControlObject::Release() {
  // Kept in a local because refs_ no longer exists after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP TestControlObject::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

STDMETHODIMP TestControlObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) {
  namesLocale_ = locale;
  if (count != 1) return DISP_E_UNKNOWNNAME;
  for (DISPID i = 0; i < 4; ++i) {
    if (_wcsicmp(names[0], kMethods[i]) == 0) {
      ids[0] = kFirstId + i;
      return S_OK;
    }
  }
  ids[0] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP TestControlObject::Invoke(DISPID id, REFIID, LCID locale, WORD, DISPPARAMS* params, VARIANT* result,
                                       EXCEPINFO*, UINT*) {
  if (id < kFirstId || id >= kFirstId + 4) return DISP_E_MEMBERNOTFOUND;
  Event e;
  e.method = kMethods[id - kFirstId];
  e.invokeLocale = locale;
  e.namesLocale = namesLocale_;
  // The arguments arrive last first.
  for (UINT i = params->cArgs; i-- > 0;) {
    VARIANTARG& v = params->rgvarg[i];
    e.types.push_back(V_VT(&v));
    // Other types are entered in types only, so the two vectors share indexes only up to the first
    // argument that is not an int32.
    if (V_VT(&v) == VT_I4) e.numbers.push_back(V_I4(&v));
    if (V_VT(&v) == (VT_BYREF | VT_I4)) e.numbers.push_back(*V_I4REF(&v));
  }
  if (result) VariantInit(result);
  EnterCriticalSection(&lock_);
  events_.push_back(e);
  LeaveCriticalSection(&lock_);
  // Signalled after the push, so a woken waiter finds the new event in its copy.
  SetEvent(changed_);
  return S_OK;
}

std::vector<Event> TestControlObject::Events() {
  EnterCriticalSection(&lock_);
  std::vector<Event> copy = events_;
  LeaveCriticalSection(&lock_);
  return copy;
}

bool TestControlObject::WaitFor(const std::function<bool(const Event&)>& match, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    for (const Event& e : Events()) {
      if (match(e)) return true;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    // changed_ resets itself only when a wait consumes it, so a call recorded since the copy was
    // taken ends this wait at once.
    WaitForSingleObject(changed_, static_cast<DWORD>(deadline - now));
  }
}

}  // namespace client
