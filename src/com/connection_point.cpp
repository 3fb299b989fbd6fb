/*
 * Keeps the list of event sinks that clients register with Advise and remove with Unadvise, and
 * hands out snapshot enumerators over it. A mutex guards the list and the cookie counter. The
 * point has no count of its own: AddRef and Release go to the container. Enumerators do have one,
 * and they take their own references on the items, so a later Unadvise leaves a running
 * enumeration intact.
 */
#include "com/connection_point.h"

#include <atomic>

#include "com/module.h"

namespace fptr::com {

namespace {

// Holding an item: a reference on the interface it carries.
void Hold(IConnectionPoint* p) { p->AddRef(); }
void Drop(IConnectionPoint* p) { p->Release(); }
// CONNECTDATA is a plain struct whose copy does not touch the count, so the reference on pUnk is
// taken and given back by hand.
void Hold(const CONNECTDATA& c) { c.pUnk->AddRef(); }
void Drop(const CONNECTDATA& c) { c.pUnk->Release(); }

// A snapshot enumerator over items that are held for its whole life; Next hands out new
// references. Each live enumerator holds the module.
template <class Interface, class Item>
class Enumerator : public Interface {
 public:
  // refs_ starts at 1 for the creator, which is why the functions that make an enumerator return
  // it without AddRef.
  Enumerator(std::vector<Item> items, size_t position) : items_(std::move(items)), position_(position) {
    for (const Item& item : items_) Hold(item);
    LockModule();
  }
  virtual ~Enumerator() {
    for (const Item& item : items_) Drop(item);
    UnlockModule();
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(Interface))) {
      *ppv = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP Next(ULONG count, Item* out, ULONG* fetched) override {
    // Without fetched the caller can only learn the number from the result code, which is enough
    // for a count of at most 1.
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    // With 3 items and position_ at 2, Next(5) copies one item, sets fetched to 1 and returns
    // S_FALSE.
    for (; n < count && position_ < items_.size(); ++n, ++position_) {
      out[n] = items_[position_];
      Hold(out[n]);
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    // Comparing with what is left avoids a sum that could overflow. With 3 items at position 1,
    // Skip(2) gives S_OK and Skip(3) stops at the end with S_FALSE.
    const size_t left = items_.size() - position_;
    if (count > left) {
      position_ = items_.size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(Interface** copy) override {
    if (!copy) return E_POINTER;
    *copy = new (std::nothrow) Enumerator(items_, position_);
    return *copy ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::vector<Item> items_;
  size_t position_;
};

}  // namespace

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, REFIID eventsIid)
    : container_(container), eventsIid_(eventsIid) {}

ConnectionPoint::~ConnectionPoint() {
  // Sinks still registered hold the reference taken in Advise, which ends here.
  for (const CONNECTDATA& sink : sinks_) sink.pUnk->Release();
}

STDMETHODIMP ConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ConnectionPoint::AddRef() { return container_->AddRef(); }
STDMETHODIMP_(ULONG) ConnectionPoint::Release() { return container_->Release(); }

STDMETHODIMP ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = eventsIid_;
  return S_OK;
}

STDMETHODIMP ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = container_;
  container_->AddRef();
  return S_OK;
}

STDMETHODIMP ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  IUnknown* events = nullptr;
  // Asked before the lock is taken, because this runs the sink's code. The reference it returns is
  // the one the list keeps.
  if (FAILED(sink->QueryInterface(eventsIid_, reinterpret_cast<void**>(&events))) || !events) {
    return CONNECT_E_CANNOTCONNECT;
  }
  // Covers both the cookie and the insertion, so concurrent callers get different cookies.
  // Numbering starts at 1, and a failed Advise leaves 0.
  std::lock_guard<std::mutex> lock(mutex_);
  *cookie = nextCookie_++;
  sinks_.push_back(CONNECTDATA{events, *cookie});
  return S_OK;
}

STDMETHODIMP ConnectionPoint::Unadvise(DWORD cookie) {
  IUnknown* released = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
      if (it->dwCookie == cookie) {
        // Saved before erase destroys the entry; the list's reference passes to this local.
        released = it->pUnk;
        sinks_.erase(it);
        break;
      }
    }
  }
  if (!released) return CONNECT_E_NOCONNECTION;
  released->Release();  // outside the lock: the sink may call back into us
  return S_OK;
}

STDMETHODIMP ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  // Made under the lock, so that every sink in the snapshot is held before an Unadvise can
  // let it go.
  std::lock_guard<std::mutex> lock(mutex_);
  *connections = new (std::nothrow) Enumerator<IEnumConnections, CONNECTDATA>(sinks_, 0);
  return *connections ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateConnectionPointEnumerator(IConnectionPoint* point, IEnumConnectionPoints** result) {
  if (!result) return E_POINTER;
  *result = new (std::nothrow) Enumerator<IEnumConnectionPoints, IConnectionPoint*>({point}, 0);
  return *result ? S_OK : E_OUTOFMEMORY;
}

}  // namespace fptr::com
