/*
 * Ties windows to Stop presses through two shared counters: a window counts itself as open while
 * it lives and keeps the press count it found at creation.
 */
#include "platform/headless_progress.h"

namespace fptr {

std::unique_ptr<ProgressWindow> HeadlessProgressUi::CreateProgressWindow(int32_t range, const std::u16string& caption,
                                                                         bool show, ProgressUnit unit) {
  (void)range;
  (void)caption;
  (void)show;
  (void)unit;
  return std::make_unique<Window>(*this);
}

bool HeadlessProgressUi::PressStop() {
  if (openWindows_.load() <= 0) return false;
  stopPresses_.fetch_add(1);
  return true;
}

HeadlessProgressUi::Window::Window(HeadlessProgressUi& ui) : ui_(ui), generation_(ui.stopPresses_.load()) {
  ui_.openWindows_.fetch_add(1);
}

HeadlessProgressUi::Window::~Window() { ui_.openWindows_.fetch_sub(1); }

// A window created at count 3 stops existing when a press makes it 4, while one created after that
// press holds 4 and exists.
bool HeadlessProgressUi::Window::Exists() { return ui_.stopPresses_.load() == generation_; }

}  // namespace fptr
