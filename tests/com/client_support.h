#pragma once
// Support of the Windows test client: results as "ok"/"FAIL" lines, variants, and calls
// through IDispatch by DISPID, the way a control object or a script host makes them.
#include <windows.h>
#include <ole2.h>
#include <oaidl.h>
#include <ocidl.h>
#include <olectl.h>

#include <deque>
#include <string>
#include <vector>

namespace client {

// Prints "ok   what" or "FAIL what (detail)" and counts the failures.
bool Check(bool condition, const std::string& what, const std::string& detail = std::string());
int Failures();
std::string Hex(HRESULT hr);
std::string Narrow(const std::wstring& text);

// An argument list for IDispatch::Invoke in natural order (first argument first); the
// by-reference arguments point into the list's own storage.
class Args {
 public:
  Args() = default;
  ~Args();
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  Args& I4(LONG v);
  Args& I2(SHORT v);
  Args& Bool(LONG v) { return I4(v); }  // BOOL is a 32-bit integer in this interface
  Args& Cy(LONGLONG scaled);            // CY: value times 10000
  Args& Str(const std::wstring& v);
  Args& Dispatch(IDispatch* v);
  Args& I4Ref(LONG initial);            // VT_BYREF|VT_I4
  Args& StrRef(const std::wstring& initial);  // VT_BYREF|VT_BSTR
  Args& Raw(const VARIANT& v);          // any variant, copied

  // The value a by-reference argument (index in natural order) holds after the call.
  LONG RefI4(size_t index) const;
  std::wstring RefStr(size_t index) const;
  size_t size() const { return slots_.size(); }
  // The variants in the order IDispatch wants them (last argument first).
  std::vector<VARIANTARG> Reversed() const;

 private:
  Args& Push(const VARIANTARG& v);
  struct Ref {
    LONG number = 0;
    BSTR text = nullptr;
  };
  std::vector<VARIANTARG> slots_;
  std::deque<Ref> refs_;  // one per argument, used by the by-reference ones (stable addresses)
};

struct CallResult {
  HRESULT hr = E_FAIL;
  LONG rc = -1;        // the method's result (pRC) when it returned one as VT_I4
  bool hasRc = false;
  UINT argError = 0;   // the argument IDispatch::Invoke complained about
};

CallResult Call(IDispatch* object, DISPID id, Args& args);
CallResult Call(IDispatch* object, DISPID id);

// The DISPIDs of the methods the scenarios use.
namespace dispid {
inline constexpr DISPID COFreezeEvents = 0, GetPropertyNumber = 1, SetPropertyNumber = 2, GetPropertyString = 3,
                        OpenService = 5, CheckHealth = 31, ClaimDevice = 32, Close = 35, DirectIO = 36,
                        ReleaseDevice = 38, BeginFiscalReceipt = 141, ClearError = 148, EndFiscalReceipt = 150,
                        GetData = 157, PrintRecItem = 167, PrintRecTotal = 174, PrintXReport = 178;
}

// Property numbers of the OPOS standard that the scenarios read and write.
namespace pidx {
inline constexpr LONG Claimed = 1, DeviceEnabled = 3, OutputID = 5, ResultCode = 6, ResultCodeExtended = 7,
                      State = 9, AsyncMode = 16002, PrinterState = 16020;
}

}  // namespace client
