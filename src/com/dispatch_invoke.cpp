#include "com/dispatch_invoke.h"

#include <vector>

#include "com/bstr.h"
#include "core/fiscal_printer.h"
#include "core/interface_table.h"

namespace fptr::com {

namespace {

VARTYPE VariantTypeOf(ParamType type) {
  switch (type) {
    case ParamType::kInt32:
    case ParamType::kBool:  // BOOL is a 32-bit integer in this interface
      return VT_I4;
    case ParamType::kCy:
      return VT_CY;
    case ParamType::kBstr:
      return VT_BSTR;
    case ParamType::kDispatch:
      return VT_DISPATCH;
  }
  return VT_EMPTY;
}

// The parameter flags of a method as the type library declares them.
struct Declared {
  std::vector<USHORT> flags;  // PARAMFLAG_* of every parameter, the return value included
  bool lastIsRetval = false;
};

bool FindDeclaration(ITypeInfo* info, DISPID id, Declared* out) {
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return false;
  const WORD count = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  for (UINT i = 0; i < count; ++i) {
    FUNCDESC* f = nullptr;
    if (FAILED(info->GetFuncDesc(i, &f))) continue;
    const bool match = f->memid == id && f->invkind == INVOKE_FUNC;
    if (match) {
      for (SHORT p = 0; p < f->cParams; ++p) out->flags.push_back(f->lprgelemdescParam[p].paramdesc.wParamFlags);
      out->lastIsRetval = !out->flags.empty() && (out->flags.back() & PARAMFLAG_FRETVAL);
    }
    info->ReleaseFuncDesc(f);
    if (match) return true;
  }
  return false;
}

// The caller's argument for a parameter passed by reference: its own variable of the
// parameter's type, or a variant of its own (as script hosts pass variables).
struct RefSlot {
  LONG* number = nullptr;
  BSTR* text = nullptr;
  VARIANT* variant = nullptr;
};

HRESULT ReadValue(const VARIANTARG& source, VARTYPE type, ArgValue* value) {
  VARIANT converted;
  VariantInit(&converted);
  HRESULT hr = VariantChangeType(&converted, const_cast<VARIANTARG*>(&source), 0, type);
  if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
  switch (type) {
    case VT_I4:
      value->i32 = V_I4(&converted);
      break;
    case VT_CY:
      value->cy = V_CY(&converted).int64;
      break;
    case VT_BSTR:
      value->str = FromBstr(V_BSTR(&converted));
      break;
    default:
      break;
  }
  VariantClear(&converted);
  return S_OK;
}

HRESULT BindReference(VARIANTARG& source, VARTYPE type, bool readIn, RefSlot* slot, ArgValue* value) {
  if (V_VT(&source) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(&source)) {
    slot->variant = V_VARIANTREF(&source);
    return readIn ? ReadValue(*slot->variant, type, value) : S_OK;
  }
  if (type == VT_I4 && V_VT(&source) == (VT_BYREF | VT_I4) && V_I4REF(&source)) {
    slot->number = V_I4REF(&source);
    if (readIn) value->i32 = *slot->number;
    return S_OK;
  }
  if (type == VT_BSTR && V_VT(&source) == (VT_BYREF | VT_BSTR) && V_BSTRREF(&source)) {
    slot->text = V_BSTRREF(&source);
    if (readIn) value->str = FromBstr(*slot->text);
    return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

void StoreVariant(VARIANT* target, ParamType type, const ArgValue& value) {
  VariantClear(target);
  if (type == ParamType::kBstr) {
    V_VT(target) = VT_BSTR;
    V_BSTR(target) = ToBstr(value.str);
  } else {
    V_VT(target) = VT_I4;
    V_I4(target) = value.i32;
  }
}

void WriteBack(const RefSlot& slot, ParamType type, bool inOut, const ArgValue& value) {
  if (slot.variant) {
    StoreVariant(slot.variant, type, value);
  } else if (slot.number) {
    *slot.number = value.i32;
  } else if (slot.text) {
    // An [in, out] string is replaced: the old one is freed here. An [out] one held nothing.
    StoreBstr(slot.text, value.str, inOut);
  }
}

}  // namespace

HRESULT InvokeThroughTypeInfo(ITypeInfo* info, COPOSFiscalPrinter& so, DISPID id, WORD flags, DISPPARAMS* params,
                              VARIANT* result, UINT* argumentError, AttachControl attach, void* context) {
  if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
  Declared declared;
  const MethodInfo* method = FindMethodByDispId(id);
  if (!method || !FindDeclaration(info, id, &declared)) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
  // The interface table and the type library describe the same methods; the table holds
  // every parameter but pRC.
  const size_t tableParams = method->params.size();
  if (declared.flags.size() != tableParams + (method->hasResult ? 1 : 0)) return DISP_E_MEMBERNOTFOUND;
  // The return value comes back as the call's result, or in a variable of the caller's
  // when it passes one for it.
  size_t given = declared.flags.size() - (declared.lastIsRetval ? 1 : 0);
  const bool retvalPassed = declared.lastIsRetval && params->cArgs == declared.flags.size();
  if (retvalPassed) given = declared.flags.size();
  if (params->cArgs != given) return DISP_E_BADPARAMCOUNT;

  std::vector<ArgValue> args(tableParams);
  std::vector<RefSlot> slots(given);
  for (size_t i = 0; i < given; ++i) {
    const UINT position = params->cArgs - 1 - static_cast<UINT>(i);  // IDispatch passes the last first
    VARIANTARG& source = params->rgvarg[position];
    HRESULT hr = S_OK;
    if (i >= tableParams) {
      ArgValue ignored;
      hr = BindReference(source, VT_I4, false, &slots[i], &ignored);  // pRC in a variable of the caller's
    } else if (declared.flags[i] & PARAMFLAG_FOUT) {
      const USHORT f = declared.flags[i];
      hr = BindReference(source, VariantTypeOf(method->params[i].type), (f & PARAMFLAG_FIN) != 0, &slots[i],
                         &args[i]);
    } else if (method->params[i].type == ParamType::kDispatch) {
      VARIANT converted;
      VariantInit(&converted);
      hr = V_VT(&source) == VT_EMPTY || V_VT(&source) == VT_NULL
               ? S_OK
               : VariantChangeType(&converted, &source, 0, VT_DISPATCH);
      if (SUCCEEDED(hr)) {
        // Borrowed, as the control object's pointer always is: the variant's reference ends
        // here and the control object keeps the object alive while it is open.
        args[i].dispatch = attach(context, V_VT(&converted) == VT_DISPATCH ? V_DISPATCH(&converted) : nullptr);
      } else {
        hr = DISP_E_TYPEMISMATCH;
      }
      VariantClear(&converted);
    } else {
      hr = ReadValue(source, VariantTypeOf(method->params[i].type), &args[i]);
    }
    if (FAILED(hr)) {
      if (argumentError) *argumentError = position;
      return hr;
    }
  }

  int32_t rc = 0;
  const HRESULT hr = InvokeMethod(so, *method, args, method->hasResult ? &rc : nullptr);
  for (size_t i = 0; i < given; ++i) {
    if (i >= tableParams) {
      WriteBack(slots[i], ParamType::kInt32, false, ArgValue::Int32(rc));
    } else if (declared.flags[i] & PARAMFLAG_FOUT) {
      WriteBack(slots[i], method->params[i].type, (declared.flags[i] & PARAMFLAG_FIN) != 0, args[i]);
    }
  }
  if (result) {
    VariantInit(result);
    if (!retvalPassed && method->hasResult) {
      V_VT(result) = VT_I4;
      V_I4(result) = rc;
    } else if (!retvalPassed && declared.lastIsRetval && tableParams > 0) {
      StoreVariant(result, method->params.back().type, args.back());  // a property accessor's value
    }
  }
  return hr;
}

}  // namespace fptr::com
