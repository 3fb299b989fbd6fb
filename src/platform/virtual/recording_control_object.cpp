/*
 * Hands out ids for callback names and logs the calls made with them. Invoke copies the arguments,
 * runs the handler, appends the record and then wakes the waiters. One mutex guards the names, the
 * handler and the log, but it is not held while the handler runs.
 */
#include "platform/virtual/recording_control_object.h"

#include <chrono>

namespace fptr {

RecordingControlObject::RecordingControlObject()
    : names_{u"SOStatusUpdate", u"SOOutputComplete", u"SOError", u"SODirectIO"} {}

int32_t RecordingControlObject::GetIdOfName(const std::u16string& name, int32_t* dispId) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the lookup fails for a forgotten name. It keeps its place in names_, so the other ids do
  // not shift and an id obtained earlier still works in Invoke.
  if (forgotten_.count(name)) return kHrUnknownName;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) {
      if (dispId) *dispId = static_cast<int32_t>(i);
      return kHrOk;
    }
  }
  return kHrUnknownName;
}

int32_t RecordingControlObject::Invoke(int32_t dispId, ControlObjectArg* args, size_t count) {
  std::function<void(const std::u16string&, ControlObjectArg*, size_t)> handler;
  RecordedCall call;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dispId < 0 || static_cast<size_t>(dispId) >= names_.size()) return kHrUnknownName;
    call.name = names_[static_cast<size_t>(dispId)];
    // Works on a copy, so the handler can call this object's methods without deadlock, and
    // SetHandler cannot destroy it in mid-call.
    handler = handler_;
  }
  // Runs before the handler, so the record keeps the entry values even if the handler changes
  // them. A null reference is recorded as 0 or as an empty text.
  for (size_t i = 0; i < count; ++i) {
    const ControlObjectArg& a = args[i];
    switch (a.kind) {
      case ControlObjectArg::Kind::kInt32: call.numbers.push_back(a.value); break;
      case ControlObjectArg::Kind::kInt32Ref: call.numbers.push_back(a.int32Ref ? *a.int32Ref : 0); break;
      case ControlObjectArg::Kind::kStringRef: call.strings.push_back(a.stringRef ? *a.stringRef : u""); break;
    }
  }
  if (handler) handler(call.name, args, count);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Appended after the handler, so whoever sees the record knows the handler has returned; a
    // nested Invoke is therefore logged before its outer call.
    calls_.push_back(std::move(call));
  }
  changed_.notify_all();
  return kHrOk;
}

void RecordingControlObject::Forget(const std::u16string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  forgotten_.insert(name);
}

void RecordingControlObject::SetHandler(
    std::function<void(const std::u16string& name, ControlObjectArg* args, size_t count)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<RecordedCall> RecordingControlObject::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::vector<RecordedCall> RecordingControlObject::CallsOf(const std::u16string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<RecordedCall> out;
  for (const auto& c : calls_) {
    if (c.name == name) out.push_back(c);
  }
  return out;
}

void RecordingControlObject::ClearCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}

bool RecordingControlObject::WaitForCalls(size_t count, uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before waiting, so calls already in the log count and a count of 0
  // returns true at once.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return calls_.size() >= count; });
}

}  // namespace fptr
