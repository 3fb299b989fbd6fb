/*
 * Backs the test scenarios with check lines on standard output, a process-wide failure count, and
 * IDispatch calls built from an argument list. An Args collects variants in natural order and owns
 * what they hold. Call hands Invoke a reversed copy, and by-reference results land in the list's
 * own storage, to be read with RefI4 or RefStr while the list lives.
 */
#include "client_support.h"

#include <cstdio>

namespace client {

namespace {
int g_failures = 0;
}

bool Check(bool condition, const std::string& what, const std::string& detail) {
  if (condition) {
    std::printf("ok   %s\n", what.c_str());
  } else {
    ++g_failures;
    std::printf("FAIL %s%s%s%s\n", what.c_str(), detail.empty() ? "" : " (", detail.c_str(), detail.empty() ? "" : ")");
  }
  std::fflush(stdout);
  return condition;
}

int Failures() { return g_failures; }

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

Args::~Args() {
  for (VARIANTARG& v : slots_) {
    // A by-reference variant only points into refs_, whose strings the next loop frees; the other
    // variants own their string or reference.
    if (!(V_VT(&v) & VT_BYREF)) VariantClear(&v);
  }
  for (Ref& r : refs_) SysFreeString(r.text);
}

// A by-value argument: the variant is the list's own from here on.
Args& Args::Push(const VARIANTARG& v) {
  slots_.push_back(v);
  // An unused entry keeps refs_ in step with slots_, so an argument's natural position is also its
  // index for RefI4 and RefStr.
  refs_.emplace_back();
  return *this;
}

Args& Args::I4(LONG v) {
  VARIANTARG a;
  VariantInit(&a);
  V_VT(&a) = VT_I4;
  V_I4(&a) = v;
  return Push(a);
}

Args& Args::I2(SHORT v) {
  VARIANTARG a;
  VariantInit(&a);
  V_VT(&a) = VT_I2;
  V_I2(&a) = v;
  return Push(a);
}

Args& Args::Cy(LONGLONG scaled) {
  VARIANTARG a;
  VariantInit(&a);
  V_VT(&a) = VT_CY;
  V_CY(&a).int64 = scaled;
  return Push(a);
}

Args& Args::Str(const std::wstring& v) {
  VARIANTARG a;
  VariantInit(&a);
  V_VT(&a) = VT_BSTR;
  V_BSTR(&a) = SysAllocStringLen(v.data(), static_cast<UINT>(v.size()));
  return Push(a);
}

Args& Args::Dispatch(IDispatch* v) {
  VARIANTARG a;
  VariantInit(&a);
  V_VT(&a) = VT_DISPATCH;
  V_DISPATCH(&a) = v;
  // Balances the Release that VariantClear makes when the list is destroyed.
  if (v) v->AddRef();
  return Push(a);
}

Args& Args::I4Ref(LONG initial) {
  refs_.emplace_back();
  refs_.back().number = initial;
  VARIANTARG a;
  VariantInit(&a);
  V_VT(&a) = VT_BYREF | VT_I4;
  // The entry is added before its address is taken, and a deque keeps that address when later
  // arguments are appended.
  V_I4REF(&a) = &refs_.back().number;
  slots_.push_back(a);
  return *this;
}

Args& Args::StrRef(const std::wstring& initial) {
  refs_.emplace_back();
  refs_.back().text = SysAllocStringLen(initial.data(), static_cast<UINT>(initial.size()));
  VARIANTARG a;
  VariantInit(&a);
  V_VT(&a) = VT_BYREF | VT_BSTR;
  V_BSTRREF(&a) = &refs_.back().text;
  slots_.push_back(a);
  return *this;
}

Args& Args::Raw(const VARIANT& v) {
  VARIANTARG a;
  VariantInit(&a);
  VariantCopy(&a, const_cast<VARIANT*>(&v));
  return Push(a);
}

LONG Args::RefI4(size_t index) const { return refs_[index].number; }

std::wstring Args::RefStr(size_t index) const {
  BSTR text = refs_[index].text;
  return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// These are shallow copies: strings and references still belong to slots_, so the copies must not
// be cleared.
std::vector<VARIANTARG> Args::Reversed() const { return std::vector<VARIANTARG>(slots_.rbegin(), slots_.rend()); }

CallResult Call(IDispatch* object, DISPID id, Args& args) {
  std::vector<VARIANTARG> reversed = args.Reversed();
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  CallResult r;
  r.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &exception, &r.argError);
  // A result of another type leaves rc at -1 and hasRc false.
  if (V_VT(&result) == VT_I4) {
    r.hasRc = true;
    r.rc = V_I4(&result);
  }
  VariantClear(&result);
  // The caller of Invoke owns the EXCEPINFO strings; those not set are null, which SysFreeString
  // accepts.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return r;
}

CallResult Call(IDispatch* object, DISPID id) {
  Args none;
  return Call(object, id, none);
}

}  // namespace client
