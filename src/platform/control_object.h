#pragma once
// ControlObject seam: calls into the control object by method name, as IDispatch does.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fptr {

// One positional argument: an int32 by value, or a reference to an int32 or to a wide string.
struct ControlObjectArg {
  enum class Kind { kInt32, kInt32Ref, kStringRef };
  Kind kind = Kind::kInt32;
  int32_t value = 0;
  int32_t* int32Ref = nullptr;
  std::u16string* stringRef = nullptr;

  static ControlObjectArg Int32(int32_t v) { ControlObjectArg a; a.value = v; return a; }
  static ControlObjectArg Int32Ref(int32_t* p) { ControlObjectArg a; a.kind = Kind::kInt32Ref; a.int32Ref = p; return a; }
  static ControlObjectArg StringRef(std::u16string* p) { ControlObjectArg a; a.kind = Kind::kStringRef; a.stringRef = p; return a; }
};

// HRESULT values the seam uses.
inline constexpr int32_t kHrOk = 0;
inline constexpr int32_t kHrUnknownName = static_cast<int32_t>(0x80020006);  // DISP_E_UNKNOWNNAME

class ControlObject {
 public:
  virtual ~ControlObject() = default;
  // Looks the method name up; returns kHrOk and the id, or a failure HRESULT.
  virtual int32_t GetIdOfName(const std::u16string& name, int32_t* dispId) = 0;
  // Calls the method with the arguments in their natural order (first argument first).
  virtual int32_t Invoke(int32_t dispId, ControlObjectArg* args, size_t count) = 0;
};

}  // namespace fptr
