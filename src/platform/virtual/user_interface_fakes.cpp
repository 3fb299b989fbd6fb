#include "platform/virtual/user_interface_fakes.h"

namespace fptr {

bool ScriptedPrompt::AskOkCancel(const std::u16string& text, const std::u16string& caption) {
  questions.emplace_back(text, caption);
  return answer_;
}

class RecordingProgressUi::Window : public ProgressWindow {
 public:
  Window(RecordingProgressUi& ui, size_t index) : ui_(ui), index_(index) {}
  ~Window() override { record().destroyed = true; }
  void SetText(const std::u16string& text) override { record().texts.push_back(text); }
  void SetPosition(int32_t position) override { record().positions.push_back(position); }
  void SetRange(int32_t range) override { record().range = range; }
  bool Exists() override {
    Record& r = record();
    if (ui_.stopAfterTexts >= 0 && r.texts.size() >= static_cast<size_t>(ui_.stopAfterTexts)) r.stopped = true;
    return !r.stopped;
  }
  void PumpOneMessage() override {
    ++record().pumps;
    if (ui_.onPump) ui_.onPump();
  }

 private:
  // Looked up by index each time, because adding another window may move the records in memory.
  // Removing records while a window is open would break the index.
  Record& record() { return ui_.windows[index_]; }
  RecordingProgressUi& ui_;
  size_t index_;
};

std::unique_ptr<ProgressWindow> RecordingProgressUi::CreateProgressWindow(int32_t range, const std::u16string& caption,
                                                                          bool show, ProgressUnit unit) {
  if (!canCreate) return nullptr;
  Record r;
  r.range = range;
  r.caption = caption;
  r.shown = show;
  r.unit = unit;
  windows.push_back(std::move(r));
  return std::make_unique<Window>(*this, windows.size() - 1);
}

int RecordingProgressUi::OpenWindows() const {
  int n = 0;
  for (const Record& r : windows) n += !r.destroyed;
  return n;
}

intptr_t CountingMarker::Create(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A name already live gets a further handle, so Count reports 2 until one of them is released.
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
