#pragma once
// Test doubles of the user-interface seams: a Prompt with a preset answer, a ProgressUi that
// records its windows and can press Stop in them, and a NamedMarker that counts live markers.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user_interface.h"

namespace fptr {

class ScriptedPrompt : public Prompt {
 public:
  bool AskOkCancel(const std::u16string& text, const std::u16string& caption) override;
  void SetAnswer(bool ok) { answer_ = ok; }
  // Every question asked, as text and caption.
  std::vector<std::pair<std::u16string, std::u16string>> questions;

 private:
  bool answer_ = false;
};

// Records every window it creates and what each showed; Stop can be pressed after a number
// of status texts, and creating can be made to fail.
class RecordingProgressUi : public ProgressUi {
 public:
  std::unique_ptr<ProgressWindow> CreateProgressWindow(int32_t range, const std::u16string& caption, bool show,
                                                       ProgressUnit unit) override;

  struct Record {
    int32_t range = 0;
    std::u16string caption;
    bool shown = false;
    ProgressUnit unit = ProgressUnit::kBytes;
    std::vector<std::u16string> texts;  // every SetText call, unchanged texts included
    std::vector<int32_t> positions;
    int pumps = 0;
    bool stopped = false;    // Exists() answered false
    bool destroyed = false;
  };

  // Stop is pressed once a window has been given this many texts (-1: never).
  int stopAfterTexts = -1;
  // False: creating a window fails.
  bool canCreate = true;
  // Runs in every PumpOneMessage, as a handler of the application's own window would.
  std::function<void()> onPump;
  // Every window created, in order (also the destroyed ones).
  std::vector<Record> windows;
  // Windows created and not destroyed yet.
  int OpenWindows() const;

 private:
  class Window;
};

class CountingMarker : public NamedMarker {
 public:
  intptr_t Create(const std::string& name) override;
  void Release(intptr_t handle) override;
  // Live markers of a name.
  int Count(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  intptr_t next_ = 1;
  std::map<intptr_t, std::string> live_;
};

}  // namespace fptr
