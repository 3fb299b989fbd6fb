// Calls into the control object by method name. Events reach the application only this way:
// the name is looked up afresh for every call and the method invoked with positional
// arguments. No lock is held around a call; the calls come from whichever thread raises them.
#include "core/fiscal_printer.h"

namespace fptr {

namespace {

// Looks a method name up on the control object (none attached counts as a failed lookup).
int32_t LookUp(ControlObject* co, const std::u16string& name, int32_t* dispId) {
  if (co == nullptr) return COPOSFiscalPrinter::kHrNoControlObject;
  return co->GetIdOfName(name, dispId);
}

}  // namespace

int32_t COPOSFiscalPrinter::InvokeControlObject(const std::u16string& name, ControlObjectArg* args, size_t count) {
  ControlObject* co = controlObject_.load();
  int32_t dispId = 0;
  const int32_t hr = LookUp(co, name, &dispId);
  if (hr != kHrOk) return hr;
  return co->Invoke(dispId, args, count);
}

void COPOSFiscalPrinter::FireStatusUpdate(int32_t Data) {
  ControlObjectArg args[] = {ControlObjectArg::Int32(Data)};
  InvokeControlObject(u"SOStatusUpdate", args, 1);
}

void COPOSFiscalPrinter::FireOutputComplete(int32_t OutputID) {
  ControlObjectArg args[] = {ControlObjectArg::Int32(OutputID)};
  InvokeControlObject(u"SOOutputComplete", args, 1);
}

int32_t COPOSFiscalPrinter::FireError(int32_t ResultCode, int32_t ResultCodeExtended, int32_t* ErrorResponse) {
  ControlObject* co = controlObject_.load();
  int32_t dispId = 0;
  const int32_t hr = LookUp(co, u"SOError", &dispId);
  // The error state holds from here on, whether or not the control object can be told.
  SetPropertyNumber(PIDX_State, OPOS_S_ERROR);
  if (hr != kHrOk) return hr;
  int32_t unusedResponse = OPOS_ER_CLEAR;
  ControlObjectArg args[] = {
      ControlObjectArg::Int32(ResultCode),
      ControlObjectArg::Int32(ResultCodeExtended),
      ControlObjectArg::Int32(OPOS_EL_OUTPUT),
      ControlObjectArg::Int32Ref(ErrorResponse ? ErrorResponse : &unusedResponse),
  };
  return co->Invoke(dispId, args, 4);
}

void COPOSFiscalPrinter::FireDirectIO(int32_t EventNumber, int32_t* pData, std::u16string* pString) {
  // The caller's own variables go by reference: the application may change them.
  int32_t noData = 0;
  std::u16string noString;
  ControlObjectArg args[] = {
      ControlObjectArg::Int32(EventNumber),
      ControlObjectArg::Int32Ref(pData ? pData : &noData),
      ControlObjectArg::StringRef(pString ? pString : &noString),
  };
  InvokeControlObject(u"SODirectIO", args, 3);
}

}  // namespace fptr
