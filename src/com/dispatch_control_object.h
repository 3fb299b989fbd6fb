#pragma once
// The ControlObject seam over the control object's IDispatch: methods looked up by name
// and called with VT_I4, VT_BYREF|VT_I4 and VT_BYREF|VT_BSTR arguments. The dispatch pointer
// is borrowed from OpenService (no reference is taken); the control object keeps it valid
// while the service object is open.
#include <windows.h>
#include <oaidl.h>

#include <atomic>

#include "platform/control_object.h"

namespace fptr::com {

class DispatchControlObject : public ControlObject {
 public:
  void Attach(IDispatch* dispatch) { dispatch_.store(dispatch); }
  bool Attached() const { return dispatch_.load() != nullptr; }

  int32_t GetIdOfName(const std::u16string& name, int32_t* dispId) override;
  // The references are passed as the control object's own variables: what it writes into
  // them comes back in the arguments.
  int32_t Invoke(int32_t dispId, ControlObjectArg* args, size_t count) override;

 private:
  std::atomic<IDispatch*> dispatch_{nullptr};
};

}  // namespace fptr::com
