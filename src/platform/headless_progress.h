#pragma once
// HeadlessProgressUi: the progress window where there is no window system. Its windows show
// nothing and exist until they are destroyed or until Stop is pressed through PressStop,
// which a host calls from its own input (a terminal's Ctrl-C, for example).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/user_interface.h"

namespace fptr {

class HeadlessProgressUi : public ProgressUi {
 public:
  std::unique_ptr<ProgressWindow> CreateProgressWindow(int32_t range, const std::u16string& caption, bool show,
                                                       ProgressUnit unit) override;

  // Presses Stop on every window that exists now; false (and nothing pressed) when there is
  // none. Only touches lock-free atomics, so a signal handler may call it.
  bool PressStop();
  // True while at least one window exists.
  bool WindowOpen() const { return openWindows_.load() > 0; }

 protected:
  // The window that HeadlessProgressUi hands out; a host that draws derives from it.
  class Window : public ProgressWindow {
   public:
    explicit Window(HeadlessProgressUi& ui);
    ~Window() override;
    void SetText(const std::u16string& text) override { (void)text; }
    void SetPosition(int32_t position) override { (void)position; }
    void SetRange(int32_t range) override { (void)range; }
    bool Exists() override;
    void PumpOneMessage() override {}

   private:
    HeadlessProgressUi& ui_;
    uint32_t generation_;
  };

 private:
  static_assert(std::atomic<int32_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);
  std::atomic<int32_t> openWindows_{0};
  // Stop presses count up; a window has been stopped when a press came after its creation.
  std::atomic<uint32_t> stopPresses_{0};
};

}  // namespace fptr
