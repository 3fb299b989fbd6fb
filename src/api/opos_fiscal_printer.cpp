// OposFiscalPrinter: the public OPOS face of the service object. Every method forwards to
// COPOSFiscalPrinter's method of the same name through the outer-edge guard, so that no
// exception leaves it; the forwarders are made from the one method list. The listener
// stands in for the control object: a small control object of our own turns the service
// object's calls by name into the listener's virtual functions.
#include "fptr/opos.h"

#include <memory>
#include <tuple>
#include <type_traits>

#include "core/fiscal_printer.h"
#include "core/interface_methods.h"
#include "core/method_guard.h"
#include "api/opos_access.h"

namespace fptr {

namespace {

// The control object that the service object calls: the events by name, passed on to the
// listener. Without a listener no name is known, so the service object raises nothing.
class ListenerControlObject final : public ControlObject {
 public:
  enum Event : int32_t { kStatusUpdate = 1, kOutputComplete, kError, kDirectIO };

  void SetListener(OposListener* listener) { listener_ = listener; }

  int32_t GetIdOfName(const std::u16string& name, int32_t* dispId) override {
    if (listener_ == nullptr) return kHrUnknownName;
    static constexpr std::pair<std::u16string_view, Event> kNames[] = {
        {u"SOStatusUpdate", kStatusUpdate}, {u"SOOutputComplete", kOutputComplete},
        {u"SOError", kError}, {u"SODirectIO", kDirectIO}};
    for (const auto& [eventName, id] : kNames) {
      if (name == eventName) {
        *dispId = id;
        return kHrOk;
      }
    }
    return kHrUnknownName;
  }

  int32_t Invoke(int32_t dispId, ControlObjectArg* args, size_t count) override {
    OposListener* listener = listener_;
    if (listener == nullptr) return kHrUnknownName;
    auto value = [&](size_t i) { return i < count ? args[i].value : 0; };
    auto ref = [&](size_t i) { return i < count ? args[i].int32Ref : nullptr; };
    // A listener's exception must not unwind through the service object's threads.
    try {
      switch (dispId) {
        case kStatusUpdate: listener->StatusUpdateEvent(value(0)); break;
        case kOutputComplete: listener->OutputCompleteEvent(value(0)); break;
        case kError: listener->ErrorEvent(value(0), value(1), value(2), ref(3)); break;
        case kDirectIO:
          listener->DirectIOEvent(value(0), ref(1), count > 2 ? args[2].stringRef : nullptr);
          break;
        default: return kHrUnknownName;
      }
    } catch (...) {
    }
    return kHrOk;
  }

 private:
  std::atomic<OposListener*> listener_{nullptr};
};

// The last argument of a method with an OPOS result is its pRC.
template <bool HasResult, class... A>
int32_t* ResultPointer(A... a) {
  if constexpr (HasResult && sizeof...(A) > 0) {
    return std::get<sizeof...(A) - 1>(std::tuple<A...>(a...));
  } else {
    return nullptr;
  }
}

}  // namespace

struct OposFiscalPrinter::Impl {
  explicit Impl(Platform& platform) : so(COPOSFiscalPrinter::Create(platform)) {}

  COPOSFiscalPrinter* so;
  ListenerControlObject events;

  // The listener is given where the service object takes its control object.
  fptr::ControlObject* Adapt(OposListener* listener) {
    events.SetListener(listener);
    return &events;
  }
  template <class T>
  T&& Adapt(T&& value) {
    return std::forward<T>(value);
  }

  // A callable that runs the method's body with the method's own arguments, guarded.
  template <bool HasResult, class Body>
  auto Forward(const char* method, Body body) {
    return [this, method, body](auto... a) -> int32_t {
      return GuardedCall(so, method, [&] { return body(a...); }, ResultPointer<HasResult>(a...));
    };
  }
};

OposFiscalPrinter::OposFiscalPrinter() : impl_(new Impl(DefaultPlatform())) {}
OposFiscalPrinter::OposFiscalPrinter(Impl* impl) : impl_(impl) {}

std::unique_ptr<OposFiscalPrinter> OposFiscalPrinterAccess::CreateOn(Platform& platform) {
  return std::unique_ptr<OposFiscalPrinter>(new OposFiscalPrinter(new OposFiscalPrinter::Impl(platform)));
}

COPOSFiscalPrinter& OposFiscalPrinterAccess::ServiceObject(OposFiscalPrinter& face) { return *face.impl_->so; }

OposFiscalPrinter::~OposFiscalPrinter() {
  // Closing stops the status monitor, so no event reaches the listener once this returns.
  int32_t rc = 0;
  GuardedCall(impl_->so, "Close", [&] { return impl_->so->Close(&rc); }, &rc);
  impl_->so->Release();
  delete impl_;
}

#define FPTR_OPOS_FORWARD(name, dispId, hasResult, signature, params, args)                  \
  int32_t OposFiscalPrinter::name params {                                                  \
    return impl_->Forward<hasResult>(#name, [this](auto... a) { return impl_->so->name(impl_->Adapt(a)...); }) args; \
  }
FPTR_INTERFACE_METHODS(FPTR_OPOS_FORWARD)
#undef FPTR_OPOS_FORWARD

}  // namespace fptr
