// The Windows test client of the COM server. It creates the service object from its ProgID
// and drives it through IDispatch, as the OPOS control object and script hosts do.
//   com_client interfaces
//   com_client registrar
//   com_client ui                              (needs a window system; Wine's null driver does)
//   com_client platform PORT                   (fptr-sim serving COM port PORT)
//   com_client methods
//   com_client receipt DEVICE CONTROL_FIFO     (fptr-sim serving the device's port)
//   com_client files DEVICE                    (the same, the device's logs in a folder of its own)
// Prints one "ok"/"FAIL" line per check; the exit status is the number of failures.
#include <cstdio>
#include <string>

#include "client_support.h"

namespace client {
void RunInterfaces(const CLSID& clsid);
void RunRegistrar();
void RunUserInterface();
void RunPlatform(unsigned comPort, const std::string& tcpPath);
void RunMethodTable(IDispatch* so);
void RunTypeLibraryAgainstList(IDispatch* so);
void RunArgumentConversion(IDispatch* so);
void RunReceipt(const CLSID& clsid, const std::wstring& deviceName, const std::wstring& controlFifo);
void RunFileNames(const CLSID& clsid, const std::wstring& deviceName);
}  // namespace client

int wmain(int argc, wchar_t** argv) {
  using namespace client;
  if (argc < 2) {
    std::fprintf(stderr, "usage: com_client interfaces|registrar|ui|platform PORT [tcp://HOST:PORT]|methods|receipt DEVICE FIFO|files DEVICE\n");
    return 100;
  }
  const std::wstring what = argv[1];
  if (what == L"registrar") {
    RunRegistrar();
    return Failures();
  }
  if (what == L"ui") {
    RunUserInterface();
    return Failures();
  }
  if (what == L"platform" && (argc == 3 || argc == 4)) {
    std::string tcpPath;
    if (argc == 4) {
      for (const wchar_t* c = argv[3]; *c; ++c) tcpPath += static_cast<char>(*c);  // an ASCII address
    }
    RunPlatform(static_cast<unsigned>(_wtoi(argv[2])), tcpPath);
    return Failures();
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CLSID clsid{};
  const HRESULT hr = CLSIDFromProgID(L"OPOS.FiscalPrinter.QueltaSO", &clsid);
  if (Check(hr == S_OK, "the ProgID OPOS.FiscalPrinter.QueltaSO names a class", Hex(hr))) {
    if (what == L"interfaces") {
      RunInterfaces(clsid);
    } else if (what == L"methods") {
      IDispatch* so = nullptr;
      if (Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                 reinterpret_cast<void**>(&so)) == S_OK,
                "created for the method table")) {
        RunTypeLibraryAgainstList(so);
        RunMethodTable(so);
        so->Release();
      }
      // A fresh object: the table's calls leave the first one in states of their own.
      so = nullptr;
      if (Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                 reinterpret_cast<void**>(&so)) == S_OK,
                "created for the argument conversions")) {
        RunArgumentConversion(so);
        so->Release();
      }
    } else if (what == L"receipt" && argc == 4) {
      RunReceipt(clsid, argv[2], argv[3]);
    } else if (what == L"files" && argc == 3) {
      RunFileNames(clsid, argv[2]);
    } else {
      Check(false, "known scenario", Narrow(what));
    }
  }
  CoUninitialize();
  return Failures();
}
