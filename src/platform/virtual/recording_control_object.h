#pragma once
// RecordingControlObject: a control object for tests. It knows the four callback names
// ("SOStatusUpdate", "SOOutputComplete", "SOError", "SODirectIO") unless told otherwise,
// records every call with its arguments, and lets a test change by-reference arguments
// through a handler. Thread-safe: events may come from the monitor and completion threads.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/control_object.h"

namespace fptr {

struct RecordedCall {
  std::u16string name;
  // Each argument as seen on entry: the int32 value (or the referenced int32) and the
  // referenced string for string references.
  std::vector<int32_t> numbers;
  std::vector<std::u16string> strings;
};

class RecordingControlObject : public ControlObject {
 public:
  RecordingControlObject();

  int32_t GetIdOfName(const std::u16string& name, int32_t* dispId) override;
  int32_t Invoke(int32_t dispId, ControlObjectArg* args, size_t count) override;

  // Makes a name unknown (GetIdOfName then fails with kHrUnknownName).
  void Forget(const std::u16string& name);
  // Runs inside Invoke, before recording returns; it may change by-reference arguments.
  void SetHandler(std::function<void(const std::u16string& name, ControlObjectArg* args, size_t count)> handler);

  std::vector<RecordedCall> Calls() const;
  // Calls of one name, in order.
  std::vector<RecordedCall> CallsOf(const std::u16string& name) const;
  void ClearCalls();
  // Waits until at least count calls were recorded or timeoutMs of real time passed.
  bool WaitForCalls(size_t count, uint32_t timeoutMs) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::u16string> names_;  // dispId = index
  std::set<std::u16string> forgotten_;
  std::vector<RecordedCall> calls_;
  std::function<void(const std::u16string&, ControlObjectArg*, size_t)> handler_;
};

}  // namespace fptr
