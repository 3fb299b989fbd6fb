#pragma once
// The 81 methods of IOPOSFiscalPrinter as data: name, DISPID and parameter kinds in
// interface order, with an invoker that calls the COPOSFiscalPrinter method from a vector
// of typed argument values. Hosts that call the service object by name (the fptr tool,
// the COM server's IDispatch) dispatch through this one table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/control_object.h"

namespace fptr {

class COPOSFiscalPrinter;

// The OLE Automation type of a parameter. kDispatch is the control object's callback
// interface (IDispatch* in the COM interface).
enum class ParamType { kInt32, kCy, kBool, kBstr, kDispatch };
enum class ParamDir { kIn, kOut, kInOut };

struct ParamInfo {
  std::string_view name;
  ParamType type;
  ParamDir dir;
};

// One typed argument value. The field that matches the parameter's type is used:
// i32 for int32 and BOOL, cy for CY (scaled by 10000), str for BSTR, dispatch for the
// callback interface. Out and in/out parameters receive their results in the same field.
struct ArgValue {
  int32_t i32 = 0;
  int64_t cy = 0;
  std::u16string str;
  ControlObject* dispatch = nullptr;

  static ArgValue Int32(int32_t v) { ArgValue a; a.i32 = v; return a; }
  static ArgValue Cy(int64_t v) { ArgValue a; a.cy = v; return a; }
  static ArgValue Bstr(std::u16string v) { ArgValue a; a.str = std::move(v); return a; }
  static ArgValue Dispatch(ControlObject* d) { ArgValue a; a.dispatch = d; return a; }
};

struct MethodInfo {
  // Calls the method on so with args (one per entry of params, in order) and the result
  // pointer rc (ignored by the four property accessors); returns the COM result.
  using Invoker = int32_t (*)(COPOSFiscalPrinter& so, ArgValue* args, int32_t* rc);

  std::string_view name;
  int32_t dispId;
  std::vector<ParamInfo> params;  // every parameter except pRC
  bool hasResult;                 // ends with the out parameter pRC
  Invoker invoke;
};

// The methods in interface order (index 0 is COFreezeEvents, index 80 PrintRecItemRefundVoid).
const std::vector<MethodInfo>& InterfaceMethods();

// The method of that exact name or DISPID; nullptr when there is none.
const MethodInfo* FindMethod(std::string_view name);
const MethodInfo* FindMethodByDispId(int32_t dispId);

// The OLE Automation name of a parameter type: "int32", "CY", "BOOL", "BSTR", "IDispatch*".
std::string_view ParamTypeName(ParamType type);

// Calls method on so with args. Returns kHrBadParamCount, without calling anything, when
// args does not hold exactly one value per parameter; otherwise the method's COM result.
// pRC may be nullptr.
inline constexpr int32_t kHrBadParamCount = static_cast<int32_t>(0x8002000E);  // DISP_E_BADPARAMCOUNT
int32_t InvokeMethod(COPOSFiscalPrinter& so, const MethodInfo& method, std::vector<ArgValue>& args,
                     int32_t* pRC);

}  // namespace fptr
