/*
 * Calls methods of the control object through its IDispatch in two steps: a name is turned into a
 * DISPID, and that id is then called with a list of arguments. Values passed by reference travel
 * through local copies, which are written back after the call. Both steps read the borrowed
 * pointer afresh and give E_POINTER when none is attached.
 */
#include "com/dispatch_control_object.h"

#include <vector>

#include "com/bstr.h"

namespace fptr::com {

int32_t DispatchControlObject::GetIdOfName(const std::u16string& name, int32_t* dispId) {
  IDispatch* dispatch = dispatch_.load();
  if (!dispatch) return E_POINTER;
  // GetIDsOfNames takes non-const strings, so it gets a copy instead of the caller's const text.
  std::u16string copy = name;
  LPOLESTR names[1] = {reinterpret_cast<LPOLESTR>(copy.data())};
  DISPID id = DISPID_UNKNOWN;
  // Names are looked up, and methods called, in the system default locale (2048).
  const HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
  if (SUCCEEDED(hr)) *dispId = id;
  return hr;
}

int32_t DispatchControlObject::Invoke(int32_t dispId, ControlObjectArg* args, size_t count) {
  IDispatch* dispatch = dispatch_.load();
  if (!dispatch) return E_POINTER;
  std::vector<VARIANTARG> variants(count);
  // numbers and strings get their full size here: the variants hold addresses of their elements,
  // which a later resize would invalidate.
  std::vector<LONG> numbers(count, 0);
  std::vector<BSTR> strings(count, nullptr);
  // IDispatch takes the arguments last first.
  for (size_t i = 0; i < count; ++i) {
    const ControlObjectArg& arg = args[i];
    // With count 3, args[0] lands in variants[2] and args[2] in variants[0].
    VARIANTARG& v = variants[count - 1 - i];
    VariantInit(&v);
    switch (arg.kind) {
      case ControlObjectArg::Kind::kInt32:
        V_VT(&v) = VT_I4;
        V_I4(&v) = arg.value;
        break;
      case ControlObjectArg::Kind::kInt32Ref:
        numbers[i] = arg.int32Ref ? *arg.int32Ref : 0;
        V_VT(&v) = VT_BYREF | VT_I4;
        V_I4REF(&v) = &numbers[i];
        break;
      case ControlObjectArg::Kind::kStringRef:
        strings[i] = ToBstr(arg.stringRef ? *arg.stringRef : std::u16string());
        V_VT(&v) = VT_BYREF | VT_BSTR;
        V_BSTRREF(&v) = &strings[i];
        break;
    }
  }
  DISPPARAMS params{variants.data(), nullptr, static_cast<UINT>(count), 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  UINT argumentError = 0;
  const HRESULT hr = dispatch->Invoke(dispId, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, &result,
                                      &exception, &argumentError);
  // Copied back whatever hr says. numbers and strings are in the order of args, so nothing is
  // reversed here.
  for (size_t i = 0; i < count; ++i) {
    const ControlObjectArg& arg = args[i];
    if (arg.kind == ControlObjectArg::Kind::kInt32Ref && arg.int32Ref) *arg.int32Ref = numbers[i];
    if (arg.kind == ControlObjectArg::Kind::kStringRef && arg.stringRef) *arg.stringRef = FromBstr(strings[i]);
    SysFreeString(strings[i]);  // the string the control object left there, which is ours now
  }
  VariantClear(&result);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

}  // namespace fptr::com
