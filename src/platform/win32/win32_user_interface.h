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
// (IDCANCEL). Stop, Escape or the close box destroy the window; the transfer notices that at
// its next StopRequested. Everything runs on the thread of the transfer, which owns the window.
class Win32ProgressUi : public ProgressUi {
 public:
  ~Win32ProgressUi() override;
  bool Show(const std::u16string& caption) override;
  // A range above 0 sets the bar to 0..range; 0 or less makes it a running (marquee) bar.
  void Update(int32_t position, int32_t range, const std::u16string& text) override;
  // Lets one pending window message through, then tells whether the window is gone.
  bool StopRequested() override;
  void Hide() override;

 private:
  void SetRange(int32_t range);
  void SetProgressText(const std::u16string& text);
  void PumpOneMessage();

  HWND window_ = nullptr;
  bool rangeSet_ = false;
  int32_t range_ = 0;
};

// The marker of an opened service object: a named mutex, created not owned; nobody waits on it.
class Win32MutexMarker : public NamedMarker {
 public:
  intptr_t Create(const std::string& name) override;
  void Release(intptr_t handle) override;
};

}  // namespace fptr
