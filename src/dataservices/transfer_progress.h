#pragma once
// TransferProgress: how a long transfer (memory download, item or client synchronisation)
// shows its progress and learns that it must stop. With event progress it calls the control
// object's "SODirectIO" (event 1 at the start, event 2 after each step; an application that
// answers event 2 with pData -1 stops the transfer); otherwise it shows the progress window,
// which the user stops with its Stop button or by closing it. The window is destroyed on
// every path, at the latest when the TransferProgress goes.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/user_interface.h"

namespace fptr {

struct TransferContext;

class TransferProgress {
 public:
  // The transfers' context gives the SODirectIO event, the progress windows and the stop
  // request of a release or a close.
  TransferProgress(const TransferContext& context, bool events) : context_(context), events_(events) {}
  ~TransferProgress() { Finish(); }
  TransferProgress(const TransferProgress&) = delete;
  TransferProgress& operator=(const TransferProgress&) = delete;

  // Event 1 with the text eventText, or the window (range 0: a running bar).
  void Start(int32_t range, const std::u16string& caption, bool show, ProgressUnit unit,
             const std::u16string& eventText);
  // Start in two halves, for a transfer that makes its window before it touches the device:
  // Open creates the window (false when it cannot be created; with event progress it does
  // nothing and is true), Announce fires event 1 (nothing in window mode).
  bool Open(int32_t range, const std::u16string& caption, bool show, ProgressUnit unit);
  void Announce(const std::u16string& eventText);
  // The window's bar becomes 0..range (a running bar stops running); nothing with events.
  void SetRange(int32_t range);
  // A download's step: event 2, or the window's text (and bar, with setPosition) followed
  // by the test whether it still exists. True when the transfer must stop.
  bool UpdateThenTest(int32_t position, const std::u16string& text);
  // A synchronisation's step: event 2, or the test whether the window still exists followed
  // by its text and bar. True when the transfer must stop.
  bool TestThenUpdate(int32_t position, const std::u16string& text);
  // Destroys the window, if any.
  void Finish() { window_.reset(); }

 private:
  bool EventStep(int32_t position, const std::u16string& text);

  const TransferContext& context_;
  bool events_;
  std::unique_ptr<ProgressWindow> window_;
};

}  // namespace fptr
