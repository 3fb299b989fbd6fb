#pragma once
// The host's progress window: a one-line progress bar on standard error while a transfer
// runs (caption, bar or count, rate and time left), drawn only when standard error is a
// terminal and the output is not JSON; otherwise nothing is drawn. Either way Stop is pressed
// with Ctrl-C (InterruptPressesStop below), which ends the transfer as a user break instead
// of killing the tool.
#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "platform/clock.h"
#include "platform/headless_progress.h"

namespace fptr::tool {

class TerminalProgressUi : public HeadlessProgressUi {
 public:
  // draw: whether windows are drawn on err at all.
  TerminalProgressUi(std::ostream& err, Clock& clock, bool draw) : err_(err), clock_(clock), draw_(draw) {}

  std::unique_ptr<ProgressWindow> CreateProgressWindow(int32_t range, const std::u16string& caption, bool show,
                                                       ProgressUnit unit) override;
  bool drawing() const { return draw_; }

  // The bar's line for a state: what a window shows after `elapsedMs` with `done` of `range`.
  static std::string Line(const std::string& caption, int32_t range, int64_t done, ProgressUnit unit,
                          uint64_t elapsedMs, const std::string& status);

 private:
  class Window;
  std::ostream& err_;
  Clock& clock_;
  bool draw_;
};

// Ctrl-C (SIGINT) presses Stop of the host's progress window while a transfer shows one, or
// asks the application side to stop (pData := -1 in the next SODirectIO event 2) while a
// transfer reports events; otherwise it ends the tool as usual. A null ui gives Ctrl-C back
// its usual meaning.
void InterruptPressesStop(HeadlessProgressUi* ui, std::atomic<bool>* eventTransfer, std::atomic<bool>* eventStop);

}  // namespace fptr::tool
