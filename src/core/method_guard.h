#pragma once
// The outer edge of the service object: no C++ exception leaves one of its methods, so none
// reaches a host or crosses the COM boundary (where it would take the point-of-sale
// application down). Every host entry runs the call through GuardedCall: the interface
// table's invokers (used by fptr and by the COM server's IDispatch) and the COM vtable
// forwarders. An exception that escapes the body is caught there; the call then answers
// OPOS_E_FAILURE (111) in *pRC and in ResultCode (ResultCodeExtended 0), and the reason goes
// to the I/O log as one record (the operation log holds successful operations only):
//   hh:mm:ss.mmm  !!!  <method>: exception: <reason>
// The call's own result is then the COM success code, as for every other failure.
//
// Usage (a method with pRC, and a property accessor without one):
//   return GuardedCall(so, "DirectIO", [&] { return so->DirectIO(Command, &data, &text, &rc); }, pRC);
//   return GuardedCall(so, "GetPropertyNumber", [&] { return so->GetPropertyNumber(i, &n); });
#include <cstdint>
#include <exception>

#include "core/opos_constants.h"

namespace fptr {

class COPOSFiscalPrinter;

// The failure half of GuardedCall: ResultCode 111, ResultCodeExtended 0 and the I/O-log
// record of the reason. so may be nullptr (nothing to report to). Never throws.
void ReportMethodException(COPOSFiscalPrinter* so, const char* method, const char* reason) noexcept;

template <class Body, class Rc = int32_t>
auto GuardedCall(COPOSFiscalPrinter* so, const char* method, Body&& body, Rc* pRC = nullptr) noexcept
    -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& e) {
    // Reported here: the text of what() lives only as long as the exception.
    ReportMethodException(so, method, e.what());
  } catch (...) {
    ReportMethodException(so, method, "unknown exception");
  }
  if (pRC) *pRC = OPOS_E_FAILURE;
  return decltype(body()){};
}

}  // namespace fptr
