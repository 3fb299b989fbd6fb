// The COM frame from the client's side: the interfaces an instance answers, its one
// connection point, the class object with aggregation and LockServer, the exports, and the
// type library the instance describes itself with.
#include <string>

#include "client_support.h"
#include "control_object.h"
#include "iopos_fiscal_printer.h"

namespace client {

namespace {

// A sink of the outgoing interface: answers _IOPOSFiscalPrinterEvents and IDispatch.
class EventSink : public IDispatch {
 public:
  // With false the sink refuses _IOPOSFiscalPrinterEvents, which lets the test see how Advise
  // treats an object lacking that interface.
  explicit EventSink(bool answersEvents) : answersEvents_(answersEvents) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        (answersEvents_ && IsEqualIID(riid, DIID__IOPOSFiscalPrinterEvents))) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Counts without deleting, because the test keeps its sinks on the stack. The count starts at 1
  // for that owner, so a reference held by the connection point shows as 2.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetTypeInfoCount(UINT* c) override { *c = 0; return S_OK; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    ++calls;
    return S_OK;
  }
  ULONG refs = 1;
  int calls = 0;

 private:
  bool answersEvents_;
};

// An outer object that aggregates the service object; it only counts its references.
class Outer : public IUnknown {
 public:
  // Refuses every interface, IUnknown included; the checks use only the reference count. A
  // QueryInterface that an aggregated object delegates to this one therefore fails.
  STDMETHODIMP QueryInterface(REFIID, void** ppv) override { *ppv = nullptr; return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  ULONG refs = 1;
};

// The reference a successful query adds is given back at once, so asking leaves the object's count
// unchanged. A success code other than S_OK counts as no.
bool Answers(IUnknown* object, REFIID iid) {
  IUnknown* p = nullptr;
  const HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&p));
  if (SUCCEEDED(hr) && p) p->Release();
  return hr == S_OK;
}

constexpr LONG kIdle = 2;  // OPOS_S_IDLE: the State of a new object
constexpr LONG kCheckHealthText = 1000001;  // PIDX_CheckHealthText

using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

}  // namespace

// Runs in stages that depend on each other. One instance is first examined through its interfaces,
// connection point and type library. Its references are then given up in two steps around the
// DllCanUnloadNow checks, and the class object is tested once that instance is gone. An instance
// reference leaked in an early stage would therefore show up as a failure in the later unload
// checks.
void RunInterfaces(const CLSID& clsid) {
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object));
  if (!Check(hr == S_OK && object, "CoCreateInstance of the class", Hex(hr))) return;

  Check(Answers(object, IID_IOPOSFiscalPrinter), "answers IOPOSFiscalPrinter");
  Check(Answers(object, IID_IDispatch), "answers IDispatch");
  Check(Answers(object, IID_IConnectionPointContainer), "answers IConnectionPointContainer");
  const IID* others[] = {&IID_ISupportErrorInfo, &IID_IProvideClassInfo, &IID_IConnectionPoint, &IID_IPersist,
                         &IID_IClassFactory, &DIID__IOPOSFiscalPrinterEvents};
  bool none = true;
  // Once one of them answers, the short circuit skips the rest and none stays false.
  for (const IID* iid : others) none = none && !Answers(object, *iid);
  Check(none, "answers no other interface (ISupportErrorInfo, IProvideClassInfo, ...)");

  // One identity: IUnknown from every interface is the same pointer; IDispatch is the dual one.
  IDispatch* dispatch = nullptr;
  IOPOSFiscalPrinter* dual = nullptr;
  IConnectionPointContainer* container = nullptr;
  object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  object->QueryInterface(IID_IOPOSFiscalPrinter, reinterpret_cast<void**>(&dual));
  object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  IUnknown* fromContainer = nullptr;
  container->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromContainer));
  // COM requires an object to give the same IUnknown pointer whichever of its interfaces is asked,
  // so a plain pointer comparison decides identity.
  Check(fromContainer == object && static_cast<void*>(dispatch) == static_cast<void*>(dual),
        "one identity; IDispatch is the dual interface");
  // object, dispatch, dual and container stay referenced, as later stages use them.
  fromContainer->Release();

  // The function table works as well as IDispatch: a closed object's State is 1.
  LONG state = 0;
  hr = dual->GetPropertyNumber(pidx::State, &state);
  Check(hr == S_OK && state == kIdle, "GetPropertyNumber through the function table", std::to_string(state));
  {
    // A CY and BSTR method and an [in, out] pair through the function table: on an object
    // that is not open each answers with a result of its own and hands its strings back.
    BSTR description = SysAllocString(L"Milk");
    BSTR unit = SysAllocString(L"");
    CY price{};
    // CY counts ten-thousandths, so this is a price of 2.4.
    price.int64 = 24000;
    CY zero{};
    // Starting at -1 lets the check notice a call that leaves the result unwritten.
    LONG rc = -1;
    hr = dual->PrintRecItem(description, price, 1000, 2, zero, unit, &rc);
    Check(hr == S_OK && rc != -1, "PrintRecItem through the function table", std::to_string(rc));
    SysFreeString(description);
    SysFreeString(unit);
    LONG data = 9;
    BSTR text = SysAllocString(L"Port");
    rc = -1;
    // text is an [in, out] string: the callee may free it and put another in its place, so
    // whatever the variable holds after the call is freed here.
    hr = dual->DirectIO(9, &data, &text, &rc);
    Check(hr == S_OK && rc != -1 && text != nullptr, "DirectIO through the function table gives its string back");
    SysFreeString(text);
    BSTR value = nullptr;
    hr = dual->GetPropertyString(kCheckHealthText, &value);
    Check(hr == S_OK && value != nullptr, "GetPropertyString through the function table: a new BSTR");
    SysFreeString(value);
  }

  // The connection point: accepts and releases sinks, never calls them.
  IConnectionPoint* point = nullptr;
  hr = container->FindConnectionPoint(DIID__IOPOSFiscalPrinterEvents, &point);
  if (Check(hr == S_OK && point, "FindConnectionPoint(_IOPOSFiscalPrinterEvents)", Hex(hr))) {
    IID iid{};
    point->GetConnectionInterface(&iid);
    Check(IsEqualIID(iid, DIID__IOPOSFiscalPrinterEvents), "the point's interface is _IOPOSFiscalPrinterEvents");
    IConnectionPointContainer* back = nullptr;
    Check(point->GetConnectionPointContainer(&back) == S_OK && back == container, "the point knows its container");
    if (back) back->Release();
    EventSink sink(true);
    DWORD cookie = 0;
    hr = point->Advise(&sink, &cookie);
    // Two references: the sink's own initial one and the one the connection point keeps.
    Check(hr == S_OK && cookie != 0 && sink.refs == 2, "Advise holds the sink", Hex(hr));
    IEnumConnections* connections = nullptr;
    if (Check(point->EnumConnections(&connections) == S_OK, "EnumConnections")) {
      CONNECTDATA data{};
      ULONG fetched = 0;
      Check(connections->Next(1, &data, &fetched) == S_OK && fetched == 1 && data.dwCookie == cookie,
            "the connection is listed with its cookie");
      // Next adds a reference to the sink it returns; left unreleased, it would make the count 2
      // instead of 1 after Unadvise.
      if (fetched == 1) data.pUnk->Release();
      connections->Release();
    }
    // Events go to the control object by name; the dispatch of a closed object fires none.
    Args a;
    a.I4(0);
    Call(dispatch, dispid::COFreezeEvents, a);
    Check(point->Unadvise(cookie) == S_OK && sink.refs == 1 && sink.calls == 0, "Unadvise releases the sink; never called");
    Check(point->Unadvise(cookie) == CONNECT_E_NOCONNECTION, "a second Unadvise: CONNECT_E_NOCONNECTION");
    EventSink stranger(false);
    Check(point->Advise(&stranger, &cookie) == CONNECT_E_CANNOTCONNECT && stranger.refs == 1,
          "a sink without the events interface: CONNECT_E_CANNOTCONNECT");
    point->Release();
  }
  // Starts non-null so that the check can tell an out pointer cleared by the call from one left
  // alone.
  IConnectionPoint* missing = reinterpret_cast<IConnectionPoint*>(1);
  Check(container->FindConnectionPoint(IID_IDispatch, &missing) == CONNECT_E_NOCONNECTION && !missing,
        "no connection point for another interface");
  IEnumConnectionPoints* points = nullptr;
  if (Check(container->EnumConnectionPoints(&points) == S_OK, "EnumConnectionPoints")) {
    IConnectionPoint* listed[2] = {};
    ULONG fetched = 0;
    // Asking for two is what proves there is only one: S_FALSE with one fetched says the list ran
    // out.
    Check(points->Next(2, listed, &fetched) == S_FALSE && fetched == 1, "exactly one connection point");
    for (ULONG i = 0; i < fetched; ++i) listed[i]->Release();
    points->Release();
  }

  // The type library the object describes itself with.
  ITypeInfo* info = nullptr;
  ITypeLib* library = nullptr;
  UINT index = 0;
  // info stays null if the first call fails, and the && then keeps the second from using it.
  if (Check(dispatch->GetTypeInfo(0, 0, &info) == S_OK && info->GetContainingTypeLib(&library, &index) == S_OK,
            "GetTypeInfo and its type library")) {
    TLIBATTR* attr = nullptr;
    library->GetLibAttr(&attr);
    Check(attr->wMajorVerNum == 1 && attr->wMinorVerNum == 0 && attr->lcid == 0x409 &&
              IsEqualGUID(attr->guid, LIBID_QueltaFiscalPrinterSO1),
          "type library 1.0, locale 0x409, its LIBID");
    library->ReleaseTLibAttr(attr);
    BSTR name = nullptr;
    // Index -1 asks for the documentation of the library itself.
    library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
    Check(name && std::wstring(name) == L"QueltaFiscalPrinterSO1", "library name QueltaFiscalPrinterSO1");
    SysFreeString(name);
    std::string types;
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
      BSTR typeName = nullptr;
      library->GetDocumentation(static_cast<INT>(i), &typeName, nullptr, nullptr, nullptr);
      // Joins the names in the library's own order, so the comparison below checks the order as
      // well as the set.
      types += (types.empty() ? "" : " ") + Narrow(typeName ? typeName : L"?");
      SysFreeString(typeName);
    }
    Check(types == "_IOPOSFiscalPrinterEvents OPOSFiscalPrinter IOPOSFiscalPrinter",
          "the library holds the events interface, the class and the interface", types);
    const struct {
      const GUID* guid;
      const wchar_t* doc;
    } docs[] = {{&DIID__IOPOSFiscalPrinterEvents, L"_IOPOSFiscalPrinterEvents Interface"},
                {&CLSID_OPOSFiscalPrinter, L"OPOSFiscalPrinter Class"},
                {&IID_IOPOSFiscalPrinter, L"IOPOSFiscalPrinter Interface"}};
    for (const auto& d : docs) {
      ITypeInfo* t = nullptr;
      BSTR doc = nullptr;
      if (library->GetTypeInfoOfGuid(*d.guid, &t) == S_OK) {
        t->GetDocumentation(MEMBERID_NIL, nullptr, &doc, nullptr, nullptr);
        t->Release();
      }
      // If the GUID was not found, doc is still null and the check fails without reading it.
      Check(doc && std::wstring(doc) == d.doc, "documentation \"" + Narrow(d.doc) + "\"");
      SysFreeString(doc);
    }
    library->Release();
  }
  if (info) {
    // The amounts are OLE Automation currency: PrintRecItem's Price is VT_CY.
    VARTYPE priceType = VT_EMPTY;
    TYPEATTR* attr = nullptr;
    if (info->GetTypeAttr(&attr) == S_OK) {
      for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        if (info->GetFuncDesc(i, &f) != S_OK) continue;
        // Index 1 is the second parameter, after the description, and the count is tested first to
        // keep the index in range. priceType stays VT_EMPTY, which fails the check below, when no
        // such method turns up.
        if (f->memid == dispid::PrintRecItem && f->cParams > 1) priceType = f->lprgelemdescParam[1].tdesc.vt;
        info->ReleaseFuncDesc(f);
      }
      info->ReleaseTypeAttr(attr);
    }
    Check(priceType == VT_CY, "PrintRecItem's Price is VT_CY in the type library", std::to_string(priceType));
    info->Release();
  }

  // Only two of the four references go here; dispatch and object keep the instance alive for the
  // S_FALSE check that follows.
  container->Release();
  dual->Release();

  // The exports: while an instance lives the DLL stays; afterwards it may go.
  HMODULE module = GetModuleHandleW(L"QueltaFiscalPrinterSO1.dll");
  auto canUnload = reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  auto getClassObject =
      reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  if (!Check(canUnload && getClassObject, "the DLL exports DllCanUnloadNow and DllGetClassObject")) return;
  Check(canUnload() == S_FALSE, "DllCanUnloadNow is S_FALSE while an instance lives");
  dispatch->Release();
  object->Release();
  // S_OK only permits unloading. COM frees the DLL at CoFreeUnusedLibraries or CoUninitialize,
  // neither of which this function calls, so both function pointers stay usable below.
  Check(canUnload() == S_OK, "DllCanUnloadNow is S_OK once every instance is gone");

  void* p = nullptr;
  Check(getClassObject(IID_IDispatch, IID_IClassFactory, &p) == CLASS_E_CLASSNOTAVAILABLE && !p,
        "DllGetClassObject of another class: CLASS_E_CLASSNOTAVAILABLE");
  Check(getClassObject(clsid, IID_IClassFactory, nullptr) == E_POINTER, "DllGetClassObject with no ppv: E_POINTER");

  IClassFactory* factory = nullptr;
  hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (!Check(hr == S_OK && factory, "DllGetClassObject gives the class object", Hex(hr))) return;
  IClassFactory* again = nullptr;
  getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&again));
  // Both calls must give the same pointer, yet each adds a reference of its own, so again needs
  // its own Release.
  Check(again == factory, "the class object is made once and kept");
  if (again) again->Release();
  factory->LockServer(TRUE);
  Check(canUnload() == S_FALSE, "LockServer(TRUE) holds the DLL");
  factory->LockServer(FALSE);
  // The factory pointer is still held here, so this also shows that a reference to the class
  // object alone does not keep the DLL.
  Check(canUnload() == S_OK, "LockServer(FALSE) lets it go");

  // Aggregation: only IUnknown may be asked for, and the inner object's interfaces count
  // their references on the outer object.
  Outer outer;
  p = nullptr;
  // The outer object needs the inner one's own, non-delegating IUnknown to control its lifetime,
  // so COM lets an aggregated object be created only through that interface.
  Check(factory->CreateInstance(&outer, IID_IDispatch, &p) == CLASS_E_NOAGGREGATION && !p,
        "aggregated, IDispatch first: CLASS_E_NOAGGREGATION");
  IUnknown* inner = nullptr;
  hr = factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner));
  if (Check(hr == S_OK && inner, "aggregated instance", Hex(hr))) {
    IDispatch* innerDispatch = nullptr;
    // inner answers for the inner object itself, while the interface it returns adds its reference
    // to outer, taking that count from 1 to 2.
    inner->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&innerDispatch));
    Check(innerDispatch && outer.refs == 2, "an interface of the inner object holds the outer one");
    if (innerDispatch) {
      Args a;
      a.I4(pidx::State);
      const CallResult r = Call(innerDispatch, dispid::GetPropertyNumber, a);
      // Over IDispatch the property value comes back as the call's VT_I4 result, which Call copies
      // to rc.
      Check(r.hr == S_OK && r.rc == kIdle, "the aggregated object works through IDispatch");
      innerDispatch->Release();
    }
    Check(outer.refs == 1, "and releases it");
    // Gives up the test's last reference to the inner object while outer is still in scope, before
    // the final unload check.
    inner->Release();
  }
  Check(canUnload() == S_OK, "nothing holds the DLL at the end");
  factory->Release();
}

}  // namespace client
