#include "platform/virtual/user_interface_fakes.h"

namespace fptr {

bool ScriptedPrompt::AskOkCancel(const std::u16string& text, const std::u16string& caption) {
  questions.emplace_back(text, caption);
  return answer_;
}

bool RecordingProgressUi::Show(const std::u16string& caption) {
  captions.push_back(caption);
  visible = canShow;
  return canShow;
}

void RecordingProgressUi::Update(int32_t position, int32_t range, const std::u16string& text) {
  updates.push_back(Step{position, range, text});
}

bool RecordingProgressUi::StopRequested() {
  return stopAfterUpdates >= 0 && updates.size() >= static_cast<size_t>(stopAfterUpdates);
}

void RecordingProgressUi::Hide() { visible = false; }

intptr_t CountingMarker::Create(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  intptr_t handle = next_++;
  live_[handle] = name;
  return handle;
}

void CountingMarker::Release(intptr_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  live_.erase(handle);
}

int CountingMarker::Count(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const auto& [handle, markerName] : live_) n += markerName == name;
  return n;
}

}  // namespace fptr
