// Every method of IOPOSFiscalPrinter is reachable through IDispatch: its name gives its
// DISPID, and a call by DISPID with one argument per parameter (zeros and empty texts, on an
// object that is not open) is accepted and answers with a result. Arguments are converted
// as the type library converts them.
#include <string>

#include "client_support.h"
#include "core/interface_methods.h"

namespace client {

namespace {

// Parameters: I int32, B BOOL, C CY, S BSTR, D IDispatch*; a following o marks [out], r [in, out].
struct MethodRow {
  const wchar_t* name;
  DISPID dispId;
  const char* params;
  bool hasResult;  // ends with pRC (every method but the four property accessors)
};

const MethodRow kMethods[] = {
    {L"COFreezeEvents", 0, "B", true},
    {L"GetPropertyNumber", 1, "IIo", false},
    {L"SetPropertyNumber", 2, "II", false},
    {L"GetPropertyString", 3, "ISo", false},
    {L"SetPropertyString", 4, "IS", false},
    {L"OpenService", 5, "SSD", true},
    {L"CheckHealth", 31, "I", true},
    {L"ClaimDevice", 32, "I", true},
    {L"ClearOutput", 34, "", true},
    {L"Close", 35, "", true},
    {L"DirectIO", 36, "IIrSr", true},
    {L"Open", 37, "S", true},
    {L"ReleaseDevice", 38, "", true},
    {L"GetOpenResult", 49, "", true},
    {L"BeginFiscalDocument", 140, "I", true},
    {L"BeginFiscalReceipt", 141, "B", true},
    {L"BeginFixedOutput", 142, "II", true},
    {L"BeginInsertion", 143, "I", true},
    {L"BeginItemList", 144, "I", true},
    {L"BeginNonFiscal", 145, "", true},
    {L"BeginRemoval", 146, "I", true},
    {L"BeginTraining", 147, "", true},
    {L"ClearError", 148, "", true},
    {L"EndFiscalDocument", 149, "", true},
    {L"EndFiscalReceipt", 150, "B", true},
    {L"EndFixedOutput", 151, "", true},
    {L"EndInsertion", 152, "", true},
    {L"EndItemList", 153, "", true},
    {L"EndNonFiscal", 154, "", true},
    {L"EndRemoval", 155, "", true},
    {L"EndTraining", 156, "", true},
    {L"GetData", 157, "IIrSo", true},
    {L"GetDate", 158, "So", true},
    {L"GetTotalizer", 159, "IISo", true},
    {L"GetVatEntry", 160, "IIIo", true},
    {L"PrintDuplicateReceipt", 161, "", true},
    {L"PrintFiscalDocumentLine", 162, "S", true},
    {L"PrintFixedOutput", 163, "IIS", true},
    {L"PrintNormal", 164, "IS", true},
    {L"PrintPeriodicTotalsReport", 165, "SS", true},
    {L"PrintPowerLossReport", 166, "", true},
    {L"PrintRecItem", 167, "SCIICS", true},
    {L"PrintRecItemAdjustment", 168, "ISCI", true},
    {L"PrintRecMessage", 169, "S", true},
    {L"PrintRecNotPaid", 170, "SC", true},
    {L"PrintRecRefund", 171, "SCI", true},
    {L"PrintRecSubtotal", 172, "C", true},
    {L"PrintRecSubtotalAdjustment", 173, "ISC", true},
    {L"PrintRecTotal", 174, "CCS", true},
    {L"PrintRecVoid", 175, "S", true},
    {L"PrintRecVoidItem", 176, "SCIICI", true},
    {L"PrintReport", 177, "ISS", true},
    {L"PrintXReport", 178, "", true},
    {L"PrintZReport", 179, "", true},
    {L"ResetPrinter", 180, "", true},
    {L"SetDate", 181, "S", true},
    {L"SetHeaderLine", 182, "ISB", true},
    {L"SetPOSID", 183, "SS", true},
    {L"SetStoreFiscalID", 184, "S", true},
    {L"SetTrailerLine", 185, "ISB", true},
    {L"SetVatTable", 186, "", true},
    {L"SetVatValue", 187, "IS", true},
    {L"VerifyItem", 188, "SI", true},
    {L"PrintRecCash", 189, "C", true},
    {L"PrintRecItemFuel", 190, "SCIICSCS", true},
    {L"PrintRecItemFuelVoid", 191, "SCIC", true},
    {L"PrintRecPackageAdjustment", 192, "ISS", true},
    {L"PrintRecPackageAdjustVoid", 193, "IS", true},
    {L"PrintRecRefundVoid", 194, "SCI", true},
    {L"PrintRecSubtotalAdjustVoid", 195, "IC", true},
    {L"PrintRecTaxID", 196, "S", true},
    {L"SetCurrency", 197, "I", true},
    {L"ResetStatistics", 41, "S", true},
    {L"RetrieveStatistics", 42, "Sr", true},
    {L"UpdateStatistics", 43, "S", true},
    {L"CompareFirmwareVersion", 46, "SIo", true},
    {L"UpdateFirmware", 47, "S", true},
    {L"PrintRecItemAdjustmentVoid", 199, "ISCI", true},
    {L"PrintRecItemVoid", 198, "SCIICS", true},
    {L"PrintRecItemRefund", 200, "SCIICS", true},
    {L"PrintRecItemRefundVoid", 201, "SCIICS", true},
};

// The methods as the interface's method list gives them (the build generates the type
// library's interface from the same list).
struct ListedMethod {
  const wchar_t* name;
  DISPID dispId;
  const char* signature;  // "direction:type:name" of every parameter, pRC included
};
#define FPTR_LISTED_METHOD(name, dispId, hasResult, signature, params, args) {L"" #name, dispId, signature},
const ListedMethod kListed[] = {FPTR_INTERFACE_METHODS(FPTR_LISTED_METHOD)};
#undef FPTR_LISTED_METHOD

// The list's name of a parameter type as the type library stores it.
std::string TypeName(ITypeInfo* info, const TYPEDESC& type) {
  switch (type.vt) {
    case VT_I4: return "int32";
    case VT_BOOL: return "VARIANT_BOOL";
    case VT_CY: return "CY";
    case VT_BSTR: return "BSTR";
    case VT_DISPATCH: return "IDispatch";
    case VT_PTR: return TypeName(info, *type.lptdesc) + "*";
    case VT_USERDEFINED: {
      // A named type (BOOL, IDispatch): its own name.
      ITypeInfo* ref = nullptr;
      BSTR name = nullptr;
      if (info->GetRefTypeInfo(type.hreftype, &ref) == S_OK) {
        ref->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        ref->Release();
      }
      std::string text = name ? Narrow(name) : "?";
      SysFreeString(name);
      return text;
    }
    default: return "vt" + std::to_string(type.vt);
  }
}

// A function of the interface in the list's words: "direction:type:name" of each parameter.
std::string DescribeFunction(ITypeInfo* info, const FUNCDESC& f, std::wstring* name) {
  BSTR names[16] = {};
  UINT count = 0;
  info->GetNames(f.memid, names, 16, &count);
  *name = count > 0 && names[0] ? names[0] : L"";
  std::string signature;
  for (SHORT p = 0; p < f.cParams; ++p) {
    const ELEMDESC& e = f.lprgelemdescParam[p];
    const USHORT flags = e.paramdesc.wParamFlags;
    const bool in = flags & PARAMFLAG_FIN, out = flags & PARAMFLAG_FOUT;
    const char* direction = (flags & PARAMFLAG_FRETVAL) ? "retval" : in && out ? "inout" : out ? "out" : "in";
    // A parameter passed out is a pointer to the listed type; IDispatch is one in itself.
    std::string type = TypeName(info, e.tdesc);
    if (out && !type.empty() && type.back() == '*') type.pop_back();
    if (type == "IDispatch*") type = "IDispatch";
    if (!signature.empty()) signature += ' ';
    signature += std::string(direction) + ":" + type + ":" +
                 (static_cast<UINT>(p + 1) < count && names[p + 1] ? Narrow(names[p + 1]) : "?");
  }
  for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
  return signature;
}

constexpr LONG kIdle = 2;  // OPOS_S_IDLE: the State of a new object

void AddDefaultArguments(const char* params, Args* args) {
  for (const char* p = params; *p; ++p) {
    const bool byRef = p[1] == 'o' || p[1] == 'r';
    switch (*p) {
      case 'I':
      case 'B':
        byRef ? args->I4Ref(0) : args->I4(0);
        break;
      case 'C':
        args->Cy(0);
        break;
      case 'S':
        byRef ? args->StrRef(L"") : args->Str(L"");
        break;
      case 'D':
        args->Dispatch(nullptr);
        break;
    }
    if (byRef) ++p;
  }
}

}  // namespace

void RunMethodTable(IDispatch* so) {
  Check(sizeof(kMethods) / sizeof(kMethods[0]) == 81, "the table has the 81 methods of the interface");
  for (const MethodRow& m : kMethods) {
    const std::string name = Narrow(m.name);
    LPOLESTR names[1] = {const_cast<LPOLESTR>(m.name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = so->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    Check(hr == S_OK && id == m.dispId, name + " has DISPID " + std::to_string(m.dispId),
          Hex(hr) + " id " + std::to_string(id));
    // Names are found without regard to case, as OLE Automation does.
    std::wstring lower = m.name;
    for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
    names[0] = lower.data();
    id = DISPID_UNKNOWN;
    hr = so->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    Check(hr == S_OK && id == m.dispId, name + " found in lower case");
    if (m.dispId == dispid::CheckHealth) continue;  // level 0 on a closed object: called below
    Args args;
    AddDefaultArguments(m.params, &args);
    const CallResult r = Call(so, m.dispId, args);
    // The accessors' value comes back in the variable passed for it; the others answer pRC.
    Check(r.hr == S_OK && (!m.hasResult || r.hasRc), name + " called by DISPID",
          Hex(r.hr) + (r.hasRc ? " rc " + std::to_string(r.rc) : " no result"));
  }
  Args health;
  health.I4(0);
  const CallResult r = Call(so, dispid::CheckHealth, health);
  Check(r.hr == S_OK && r.hasRc, "CheckHealth called by DISPID");
}

void RunTypeLibraryAgainstList(IDispatch* so) {
  // The interface itself (not its dispatch half): its functions in their order in the
  // function table, each with every parameter as declared.
  ITypeInfo* info = nullptr;
  if (!Check(so->GetTypeInfo(0, 0, &info) == S_OK, "the object's type information")) return;
  TYPEATTR* kind = nullptr;
  HREFTYPE ref = 0;
  ITypeInfo* iface = nullptr;
  if (info->GetTypeAttr(&kind) == S_OK) {
    const bool dispatchHalf = kind->typekind == TKIND_DISPATCH;
    info->ReleaseTypeAttr(kind);
    if (dispatchHalf && info->GetRefTypeOfImplType(-1, &ref) == S_OK && info->GetRefTypeInfo(ref, &iface) == S_OK) {
      info->Release();
      info = iface;
    }
  }
  TYPEATTR* attr = nullptr;
  info->GetTypeAttr(&attr);
  const size_t listed = sizeof(kListed) / sizeof(kListed[0]);
  Check(attr && attr->typekind == TKIND_INTERFACE && attr->cFuncs == listed,
        "the type library's interface has the list's " + std::to_string(listed) + " methods",
        attr ? std::to_string(attr->cFuncs) : "no attributes");
  const UINT functions = attr ? attr->cFuncs : 0;
  if (attr) info->ReleaseTypeAttr(attr);
  std::string mismatches;
  for (UINT i = 0; i < functions && i < listed; ++i) {
    FUNCDESC* f = nullptr;
    if (info->GetFuncDesc(i, &f) != S_OK) {
      mismatches += " #" + std::to_string(i) + " unreadable";
      continue;
    }
    std::wstring name;
    const std::string signature = DescribeFunction(info, *f, &name);
    const ListedMethod& m = kListed[i];
    // BOOL is a 32-bit integer in the type library (the IDL's BOOL is a long).
    std::string expected = m.signature;
    for (size_t at = expected.find(":BOOL:"); at != std::string::npos; at = expected.find(":BOOL:")) {
      expected.replace(at, 6, ":int32:");
    }
    if (name != m.name || f->memid != m.dispId || f->invkind != INVOKE_FUNC || signature != expected) {
      mismatches += " #" + std::to_string(i) + " " + Narrow(name) + " " + std::to_string(f->memid) + " (" + signature +
                    ") listed " + Narrow(m.name) + " " + std::to_string(m.dispId) + " (" + expected + ")";
    }
    info->ReleaseFuncDesc(f);
  }
  Check(mismatches.empty(), "every method of the type library is the list's, in its order, with its DISPID and parameters",
        mismatches);
  info->Release();
}

void RunArgumentConversion(IDispatch* so) {
  {
    // An int32 given as VT_I2, as a string of digits, or as a double: converted.
    Args a;
    a.I2(pidx::State);
    const CallResult r = Call(so, dispid::GetPropertyNumber, a);
    Check(r.hr == S_OK && r.hasRc && r.rc == kIdle, "VT_I2 for an int32: GetPropertyNumber(State) is 2",
          Hex(r.hr) + " " + std::to_string(r.rc));
  }
  {
    Args a;
    a.Str(L"9");
    const CallResult r = Call(so, dispid::GetPropertyNumber, a);
    Check(r.hr == S_OK && r.hasRc && r.rc == kIdle, "digit string for an int32", Hex(r.hr) + " " + std::to_string(r.rc));
  }
  {
    VARIANT d;
    VariantInit(&d);
    V_VT(&d) = VT_R8;
    V_R8(&d) = 9.0;
    Args a;
    a.Raw(d);
    const CallResult r = Call(so, dispid::GetPropertyNumber, a);
    Check(r.hr == S_OK && r.rc == kIdle, "double for an int32", Hex(r.hr));
  }
  {
    // A text that is no number: refused with DISP_E_TYPEMISMATCH, naming the argument.
    Args a;
    a.Str(L"not a number");
    const CallResult r = Call(so, dispid::GetPropertyNumber, a);
    Check(r.hr == DISP_E_TYPEMISMATCH && r.argError == 0, "text for an int32 gives DISP_E_TYPEMISMATCH",
          Hex(r.hr) + " arg " + std::to_string(r.argError));
  }
  {
    // The second of two arguments is the bad one; IDispatch counts from the last.
    Args a;
    a.I4(pidx::AsyncMode).Str(L"x1");
    const CallResult r = Call(so, dispid::SetPropertyNumber, a);
    Check(r.hr == DISP_E_TYPEMISMATCH && r.argError == 0, "bad second argument of SetPropertyNumber",
          Hex(r.hr) + " arg " + std::to_string(r.argError));
  }
  {
    Args a;
    a.I4(1).I4Ref(2).I4(3);
    const CallResult r = Call(so, dispid::GetPropertyNumber, a);
    Check(r.hr == DISP_E_BADPARAMCOUNT, "one argument too many gives DISP_E_BADPARAMCOUNT", Hex(r.hr));
  }
  {
    Args a;
    const CallResult r = Call(so, dispid::SetPropertyNumber, a);
    Check(r.hr == DISP_E_BADPARAMCOUNT, "no arguments for two gives DISP_E_BADPARAMCOUNT", Hex(r.hr));
  }
  {
    const CallResult r = Call(so, 12345);
    Check(r.hr == DISP_E_MEMBERNOTFOUND, "an unknown DISPID gives DISP_E_MEMBERNOTFOUND", Hex(r.hr));
  }
  {
    LPOLESTR names[1] = {const_cast<LPOLESTR>(L"PrintSomethingElse")};
    DISPID id = 0;
    const HRESULT hr = so->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    Check(hr == DISP_E_UNKNOWNNAME && id == DISPID_UNKNOWN, "an unknown name gives DISP_E_UNKNOWNNAME", Hex(hr));
  }
}

}  // namespace client
