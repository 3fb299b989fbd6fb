#pragma once
// The user-interface seams on Windows: the OK/Cancel question as a message box, the
// progress window as the modeless dialog of resource 100 of this module, and the named
// marker as a named mutex.
#include <windows.h>

#include "platform/user_interface.h"

namespace fptr {

class Win32Prompt : public Prompt {
 public:
  // A topmost question box without owner window, with OK and Cancel.
  bool AskOkCancel(const std::u16string& text, const std::u16string& caption) override;
};

// The progress window: a progress bar (control 101), a status line (102) and a Stop button
// (IDCANCEL). Stop, Escape or the close box destroy the dialog; the transfer notices that at
// its next Exists. Everything runs on the thread of the transfer, which owns the window.
class Win32ProgressUi : public ProgressUi {
 public:
  // range > 0 sets the bar to 0..range; 0 or less makes it a running (marquee) bar.
  std::unique_ptr<ProgressWindow> CreateProgressWindow(int32_t range, const std::u16string& caption, bool show,
                                                       ProgressUnit unit) override;
};

// The marker of an opened service object: a named mutex, created not owned; nobody waits on it.
class Win32MutexMarker : public NamedMarker {
 public:
  intptr_t Create(const std::string& name) override;
  void Release(intptr_t handle) override;
};

}  // namespace fptr
