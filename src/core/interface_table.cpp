// The method table of IOPOSFiscalPrinter and its invoker. The rows are generated from
// core/interface_methods.list.
#include "core/interface_table.h"

#include "core/fiscal_printer.h"
#include "core/method_guard.h"

namespace fptr {

namespace {

using enum ParamType;
using enum ParamDir;

// Built on first use, so that other static initialisers may use it.
const std::vector<MethodInfo>& Methods() {
  static const std::vector<MethodInfo> methods = {
#include "core/interface_rows.inc"
  };
  return methods;
}

}  // namespace

// Hands out the one function-local static vector, which the first call builds. C++ makes that
// initialisation thread-safe, and the vector is const afterwards, so its elements don't move and a
// MethodInfo pointer or an index into it stays good until static destruction. A static object that
// was fully constructed before the table was built is destroyed after it, so its destructor must
// not come back here. Positions follow the interface, not the DISPIDs: ResetStatistics (41) comes
// after SetCurrency (197), and PrintRecItemAdjustmentVoid (199) stands before PrintRecItemVoid
// (198). A binary search by DISPID would therefore miss entries.
const std::vector<MethodInfo>& InterfaceMethods() { return Methods(); }

// Walks the table from the front and compares names, so the cost grows with the position of the
// entry: "Close" is found on the tenth comparison, at index 9. The argument is only read during
// the call and need not be null-terminated, so a slice of a longer command line works as a key.
// The result points into the shared table; the caller must not delete it, and can keep it instead
// of searching again for repeated calls.
const MethodInfo* FindMethod(std::string_view name) {
  // The loop variable has to stay a reference. With a copy, &m would be the address of a local
  // that dies on return, and each step would also copy the entry's params vector.
  for (const MethodInfo& m : Methods()) {
    // Equality covers length and characters, with case significant: "PrintRecItem" does not stop
    // at "PrintRecItemFuel" or the other longer names that begin the same way, and "close" does
    // not find "Close". The first hit wins, which is enough because the names in the table are all
    // different. A new entry that reused an existing name would be unreachable from here, though
    // still reachable by its own DISPID.
    if (m.name == name) return &m;
  }
  // Reached for an unknown name and for an empty one, as no entry has an empty name. InvokeMethod
  // takes the method by reference, so a caller has to test for this null before dereferencing the
  // result to pass it on.
  return nullptr;
}

// Searches by the dispId field, because a DISPID is not an index into the table. The two agree
// only for the first six entries (0 to 5); then CheckHealth has DISPID 31 at index 6. Open, for
// instance, has DISPID 37 and sits at index 11, whereas index 37 holds PrintFixedOutput (163).
// Using the number as a subscript would run a different method. The returned pointer refers to the
// same entry that FindMethod gives for that method's name.
const MethodInfo* FindMethodByDispId(int32_t dispId) {
  for (const MethodInfo& m : Methods()) {
    // Zero is a real key here, the DISPID of COFreezeEvents, so callers can't use 0 to mean "no
    // method". The DISPIDs in the table are distinct, so the result doesn't depend on the order of
    // the entries; a new method needs a number that is not yet taken, or the earlier entry would
    // hide it.
    if (m.dispId == dispId) return &m;
  }
  // The numbering has gaps, so a value between two valid DISPIDs can still end here: 33 lies
  // between ClaimDevice (32) and ClearOutput (34) and matches nothing. Negative values, such as
  // COM's DISPID_UNKNOWN (-1), end here too.
  return nullptr;
}

// The views refer to string literals, so they outlive the call and can be stored without copying.
// The unqualified case labels rely on the using enum declarations at the top of the file.
std::string_view ParamTypeName(ParamType type) {
  // There is no default label, so a compiler with switch warnings enabled can point out an
  // enumerator that was added to ParamType but not given a name here. Adding a default would
  // silence that.
  switch (type) {
    case kInt32: return "int32";
    // Code that turns text into a value of this type has to apply the scale itself: an amount of
    // 1.50 is held as 15000 in ArgValue::cy.
    case kCy: return "CY";
    // BOOL keeps its own name although its value travels in the same i32 field as an int32. Code
    // that picks the ArgValue field by type must therefore send both kinds to i32, while a listing
    // of signatures can still tell them apart.
    case kBool: return "BOOL";
    case kBstr: return "BSTR";
    case kDispatch: return "IDispatch*";
  }
  // An enum class can hold an integer that matches no enumerator, for example after a static_cast
  // from outside data. Such a value falls through the switch to this line; without it, control
  // would run off the end of a non-void function, which is undefined behaviour.
  return "?";
}

int32_t InvokeMethod(COPOSFiscalPrinter& so, const MethodInfo& method, std::vector<ArgValue>& args,
                     int32_t* pRC) {
  if (args.size() != method.params.size()) return kHrBadParamCount;
  // The outer edge for every host that calls by name: no exception leaves the method.
  return GuardedCall(&so, method.name.data(), [&] { return method.invoke(so, args.data(), pRC); }, pRC);
}

}  // namespace fptr
