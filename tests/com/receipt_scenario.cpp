// The service object as the OPOS control object drives it, against fptr-sim on COM5: open,
// claim, enable, a sales receipt with an asynchronous item, a paper-out while the receipt is
// open (StatusUpdate from the monitor, an asynchronous item that fails with an Error event),
// the paper back, payment, an X report, GetData, DirectIO, release and close.
#include <string>
#include <thread>
#include <vector>

#include "client_support.h"
#include "control_object.h"

namespace client {

namespace {

constexpr LONG kOposSuccess = 0;
constexpr LONG kHealthInteractive = 3;     // OPOS_CH_INTERACTIVE
constexpr LONG kCheckHealthText = 1000001;  // PIDX_CheckHealthText
constexpr LONG kOposNoExist = 109;
constexpr LONG kOposExtended = 114;
constexpr LONG kRecEmpty = 203;              // OPOS_EFPTR_REC_EMPTY
constexpr LONG kStatusRecEmpty = 24;         // FPTR_SUE_REC_EMPTY
constexpr LONG kStatusRecPaperOk = 26;       // FPTR_SUE_REC_PAPEROK
constexpr LONG kTenderData = 26;             // FPTR_GD_TENDER
constexpr LONG kDirectIoExtended = 9;        // command word: extended function
constexpr LONG kRegistryRead = 9;            // extended function: read a value of the device key
constexpr LONG kAddOrUpdateClient = 271;     // extended function: program a client, read it back
constexpr DWORD kEventWaitMs = 10000;        // a bound on waiting, not a measured time

// Sends one command line to fptr-sim's control FIFO.
bool Control(const std::wstring& fifo, const char* line) {
  HANDLE h = CreateFileW(fifo.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const DWORD size = static_cast<DWORD>(strlen(line));
  const BOOL ok = WriteFile(h, line, size, &written, nullptr);
  CloseHandle(h);
  return ok && written == size;
}

LONG Number(IDispatch* so, LONG index) {
  Args a;
  a.I4(index);
  return Call(so, dispid::GetPropertyNumber, a).rc;
}

void SetNumber(IDispatch* so, LONG index, LONG value) {
  Args a;
  a.I4(index).I4(value);
  Call(so, dispid::SetPropertyNumber, a);
}

bool Succeeds(const CallResult& r) { return r.hr == S_OK && r.hasRc && r.rc == kOposSuccess; }
std::string Show(const CallResult& r) { return Hex(r.hr) + " rc " + std::to_string(r.rc); }

bool IsStatus(const Event& e, LONG data) {
  return e.method == L"SOStatusUpdate" && e.numbers.size() == 1 && e.numbers[0] == data && e.types[0] == VT_I4;
}

}  // namespace

void RunReceipt(const CLSID& clsid, const std::wstring& deviceName, const std::wstring& controlFifo) {
  IDispatch* so = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&so));
  if (!Check(hr == S_OK && so, "created from its ProgID", Hex(hr))) return;
  auto* control = new TestControlObject;

  {
    Args a;
    a.Str(L"FiscalPrinter").Str(deviceName).Dispatch(control);
    CallResult r = Call(so, dispid::OpenService, a);
    if (!Check(Succeeds(r), "OpenService", Show(r))) {
      so->Release();
      control->Release();
      return;
    }
  }
  Check(control->References() == 1, "OpenService keeps no reference of its own on the control object",
        std::to_string(control->References() - 1) + " beside ours");
  {
    Args a;
    a.I4(3000);
    CallResult r = Call(so, dispid::ClaimDevice, a);
    if (!Check(Succeeds(r), "ClaimDevice", Show(r))) {
      Call(so, dispid::Close);
      so->Release();
      control->Release();
      return;
    }
  }
  Check(Number(so, pidx::Claimed) == 1, "Claimed is 1");
  SetNumber(so, pidx::DeviceEnabled, 1);
  Check(Number(so, pidx::DeviceEnabled) == 1 && Number(so, pidx::ResultCode) == 0, "enabled");

  {
    Args a;
    a.Bool(1);
    CallResult r = Call(so, dispid::BeginFiscalReceipt, a);
    Check(Succeeds(r), "BeginFiscalReceipt", Show(r));
  }

  // An asynchronous item: answered at once, completed by an OutputComplete event.
  SetNumber(so, pidx::AsyncMode, 1);
  {
    Args a;
    a.Str(L"Milk").Cy(24000).I4(1000).I4(2).Cy(0).Str(L"");
    CallResult r = Call(so, dispid::PrintRecItem, a);
    Check(Succeeds(r), "asynchronous PrintRecItem answers at once", Show(r));
  }
  const LONG outputId = Number(so, pidx::OutputID);
  Check(control->WaitFor(
            [&](const Event& e) {
              return e.method == L"SOOutputComplete" && e.numbers.size() == 1 && e.numbers[0] == outputId;
            },
            kEventWaitMs),
        "OutputComplete event with OutputID " + std::to_string(outputId));
  {
    // Events are called by name with the system's default locale.
    bool systemLocale = !control->Events().empty();
    for (const Event& e : control->Events())
      systemLocale = systemLocale && e.invokeLocale == LOCALE_SYSTEM_DEFAULT && e.namesLocale == LOCALE_SYSTEM_DEFAULT;
    Check(systemLocale, "GetIDsOfNames and Invoke of an event pass the locale 2048");
  }

  // The paper runs out: the status monitor reports it, and the next asynchronous item fails.
  Check(Control(controlFifo, "paper-out 1\n"), "fptr-sim control: paper out");
  Check(control->WaitFor([](const Event& e) { return IsStatus(e, kStatusRecEmpty); }, kEventWaitMs),
        "StatusUpdate 24 (receipt paper out) from the monitor");
  {
    Args a;
    a.Str(L"Bread").Cy(15000).I4(1000).I4(2).Cy(0).Str(L"");
    CallResult r = Call(so, dispid::PrintRecItem, a);
    Check(Succeeds(r), "asynchronous PrintRecItem without paper answers at once", Show(r));
  }
  Check(control->WaitFor(
            [](const Event& e) {
              // ResultCode, ResultCodeExtended, ErrorLocus by value, ErrorResponse by reference.
              return e.method == L"SOError" && e.numbers.size() == 4 && e.numbers[0] == kOposExtended &&
                     e.numbers[1] == kRecEmpty && e.types[3] == (VT_BYREF | VT_I4);
            },
            kEventWaitMs),
        "Error event 114/203 with ErrorResponse by reference");
  Check(Control(controlFifo, "paper-out 0\n"), "fptr-sim control: paper back");
  Check(control->WaitFor([](const Event& e) { return IsStatus(e, kStatusRecPaperOk); }, kEventWaitMs),
        "StatusUpdate 26 (receipt paper back)");
  Call(so, dispid::ClearError);
  SetNumber(so, pidx::AsyncMode, 0);

  // The device's code page is 1251 (the device key says so): the description goes out in it.
  {
    Args a;
    a.Str(L"\u041c\u043b\u044f\u043a\u043e").Cy(10000).I4(1000).I4(2).Cy(0).Str(L"");  // "Мляко"
    CallResult r = Call(so, dispid::PrintRecItem, a);
    Check(Succeeds(r), "PrintRecItem with a Cyrillic description", Show(r));
  }
  {
    Args a;
    a.Cy(34000).Cy(50000).Str(L"");
    CallResult r = Call(so, dispid::PrintRecTotal, a);
    Check(Succeeds(r), "PrintRecTotal 3.40 paid with 5.00", Show(r));
  }
  {
    Args a;
    a.Bool(0);
    CallResult r = Call(so, dispid::EndFiscalReceipt, a);
    Check(Succeeds(r), "EndFiscalReceipt", Show(r));
  }
  {
    CallResult r = Call(so, dispid::PrintXReport);
    Check(Succeeds(r), "PrintXReport", Show(r));
  }
  {
    // OptArgs is passed in: 1 names the device's first payment type.
    Args a;
    a.I4(kTenderData).I4Ref(1).StrRef(L"");
    CallResult r = Call(so, dispid::GetData, a);
    Check(Succeeds(r) && !a.RefStr(2).empty(), "GetData(tender, OptArgs 1) names a payment",
          Show(r) + " \"" + Narrow(a.RefStr(2)) + "\"");
  }
  {
    Args a;
    a.I4(kDirectIoExtended).I4Ref(kRegistryRead).StrRef(L"Port");
    CallResult r = Call(so, dispid::DirectIO, a);
    Check(Succeeds(r) && a.RefStr(2) == L"COM5" && a.RefI4(1) == 0, "DirectIO reads the Port value: COM5",
          Show(r) + " \"" + Narrow(a.RefStr(2)) + "\" " + std::to_string(a.RefI4(1)));
    Args b;
    b.I4(kDirectIoExtended).I4Ref(kRegistryRead).StrRef(L"StatusPingPeriod");
    r = Call(so, dispid::DirectIO, b);
    Check(Succeeds(r) && b.RefI4(1) == 100 && b.RefStr(2) == L"100", "DirectIO reads a DWORD value",
          Show(r) + " " + std::to_string(b.RefI4(1)));
    Args c;
    c.I4(kDirectIoExtended).I4Ref(kRegistryRead).StrRef(L"NoSuchValue");
    r = Call(so, dispid::DirectIO, c);
    Check(r.hr == S_OK && r.rc == kOposNoExist && c.RefStr(2) == L"No Registry key.",
          "DirectIO of a value the key does not have: 109, \"No Registry key.\"",
          Show(r) + " \"" + Narrow(c.RefStr(2)) + "\"");
  }

  {
    // The interactive health check asks in a message box; a helper presses its OK.
    std::thread presser([] {
      for (int i = 0; i < 500; ++i) {
        if (HWND box = FindWindowW(nullptr, L"Interactive Test")) {
          PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          return;
        }
        Sleep(10);
      }
    });
    Args a;
    a.I4(kHealthInteractive);
    CallResult r = Call(so, dispid::CheckHealth, a);
    presser.join();
    Args text;
    text.I4(kCheckHealthText);
    VARIANT value;
    VariantInit(&value);
    std::vector<VARIANTARG> reversed = text.Reversed();
    DISPPARAMS params{reversed.data(), nullptr, 1, 0};
    so->Invoke(dispid::GetPropertyString, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &value, nullptr,
               nullptr);
    const std::wstring shown = V_VT(&value) == VT_BSTR && V_BSTR(&value) ? V_BSTR(&value) : L"";
    VariantClear(&value);
    Check(Succeeds(r) && shown == L"External HCheck: Successful",
          "CheckHealth(interactive): OK in the question box, the diagnostics print", Show(r) + " " + Narrow(shown));
  }

  SetNumber(so, pidx::DeviceEnabled, 0);
  Check(Succeeds(Call(so, dispid::ReleaseDevice)), "ReleaseDevice");
  Check(Succeeds(Call(so, dispid::Close)), "Close");
  so->Release();
  control->Release();
}

// Files in a folder named outside ASCII: the device's "I/O Log" (device text), "OpLogFile"
// and client file ("BA") name files there. The I/O log's name is taken in the code page in force when
// it is read, so the device is opened twice: the first open sets its code page (1251).
void RunFileNames(const CLSID& clsid, const std::wstring& deviceName) {
  IDispatch* so = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&so));
  if (!Check(hr == S_OK && so, "created from its ProgID", Hex(hr))) return;
  auto* control = new TestControlObject;
  for (int open = 0; open < 2; ++open) {
    Args a;
    a.Str(L"FiscalPrinter").Str(deviceName).Dispatch(control);
    if (!Check(Succeeds(Call(so, dispid::OpenService, a)), "OpenService") || open == 1) break;
    Call(so, dispid::Close);
  }
  {
    Args a;
    a.I4(3000);
    Check(Succeeds(Call(so, dispid::ClaimDevice, a)), "ClaimDevice");
  }
  SetNumber(so, pidx::DeviceEnabled, 1);
  {
    Args a;
    a.Bool(1);
    Check(Succeeds(Call(so, dispid::BeginFiscalReceipt, a)), "BeginFiscalReceipt");
    Args item;
    item.Str(L"Milk").Cy(24000).I4(1000).I4(2).Cy(0).Str(L"");
    Check(Succeeds(Call(so, dispid::PrintRecItem, item)), "PrintRecItem, logged in both logs");
    Args total;
    total.Cy(24000).Cy(24000).Str(L"");
    Check(Succeeds(Call(so, dispid::PrintRecTotal, total)), "PrintRecTotal");
    Check(Succeeds(Call(so, dispid::EndFiscalReceipt, a)), "EndFiscalReceipt");
  }
  {
    // A client programmed and read back into its line of the client file: a rewrite of that
    // file through a temporary file renamed over it in the folder.
    Args a;
    a.I4(kDirectIoExtended).I4Ref(kAddOrUpdateClient).StrRef(L"Hooli\ta\tb\tc\td");
    const CallResult r = Call(so, dispid::DirectIO, a);
    Check(Succeeds(r), "DirectIO 271 adds a client and writes it into the client file", Show(r));
  }
  SetNumber(so, pidx::DeviceEnabled, 0);
  Check(Succeeds(Call(so, dispid::ReleaseDevice)), "ReleaseDevice");
  Check(Succeeds(Call(so, dispid::Close)), "Close");
  so->Release();
  control->Release();
}

}  // namespace client
