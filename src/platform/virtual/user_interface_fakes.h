#pragma once
// Test doubles of the user-interface seams: a Prompt with a preset answer, a ProgressUi that
// records what it shows and can press Stop, and a NamedMarker that counts live markers.
#include <cstdint>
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

class RecordingProgressUi : public ProgressUi {
 public:
  bool Show(const std::u16string& caption) override;
  void Update(int32_t position, int32_t range, const std::u16string& text) override;
  bool StopRequested() override;
  void Hide() override;

  // Stop is pressed once this many updates have been shown (-1: never).
  int stopAfterUpdates = -1;
  bool canShow = true;
  bool visible = false;
  std::vector<std::u16string> captions;
  struct Step {
    int32_t position;
    int32_t range;
    std::u16string text;
  };
  std::vector<Step> updates;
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
