// The Win32 user-interface seams with a window system that shows nothing (Wine's null
// graphics driver): the progress dialog of resource 100 and its Stop, and the OK/Cancel box.
#include <string>
#include <thread>

#include "client_support.h"

#include <commctrl.h>
#include "platform/win32/progress_dialog_ids.h"
#include "platform/win32/win32_user_interface.h"

namespace client {

namespace {

// The top-level window of this process with that caption, waited for up to timeoutMs.
HWND FindWindowTitled(const wchar_t* caption, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    HWND w = FindWindowW(nullptr, caption);
    if (w || GetTickCount64() >= deadline) return w;
    Sleep(10);
  }
}

std::wstring ControlText(HWND dialog, int id) {
  wchar_t text[256] = {};
  GetDlgItemTextW(dialog, id, text, 255);
  return text;
}

}  // namespace

void RunUserInterface() {
  // The window comes from dialog resource 100 of the module that holds the seam's code: here
  // the client, which carries the same dialog template as the DLL (client.rc).
  fptr::Win32ProgressUi ui;
  auto progress = ui.CreateProgressWindow(500, u"Reading items from device", true, fptr::ProgressUnit::kRecords);
  if (!Check(progress != nullptr, "the progress window is created")) return;
  HWND dialog = FindWindowTitled(L"Reading items from device", 2000);
  Check(dialog != nullptr && IsWindowVisible(dialog), "shown with the caption of the transfer");
  progress->SetPosition(250);
  progress->SetText(u"Item 250");
  HWND bar = GetDlgItem(dialog, FPTR_IDC_PROGRESS_BAR);
  Check(SendMessageW(bar, PBM_GETPOS, 0, 0) == 250 && SendMessageW(bar, PBM_GETRANGE, FALSE, 0) == 500,
        "range 500, position 250");
  Check(ControlText(dialog, FPTR_IDC_PROGRESS_TEXT) == L"Item 250", "the status line");
  Check(ControlText(dialog, IDCANCEL) == L"Stop", "the Stop button");
  Check(progress->Exists(), "no Stop yet");
  progress.reset();
  Check(!IsWindow(dialog), "the transfer's end destroys the window");

  // A running bar; Stop reaches the dialog through the one message pumped per step.
  progress = ui.CreateProgressWindow(0, u"Downloading fiscal memory", true, fptr::ProgressUnit::kBytes);
  dialog = FindWindowTitled(L"Downloading fiscal memory", 2000);
  bar = GetDlgItem(dialog, FPTR_IDC_PROGRESS_BAR);
  Check((GetWindowLongW(bar, GWL_STYLE) & PBS_MARQUEE) != 0, "range 0: a running bar");
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  bool stopped = false;
  for (int i = 0; i < 20 && !stopped; ++i) {
    progress->PumpOneMessage();
    stopped = !progress->Exists();
  }
  Check(stopped && !IsWindow(dialog), "Stop destroys the window and the transfer sees it");
  progress.reset();

  // The close box does the same.
  progress = ui.CreateProgressWindow(10, u"Programming items into device", true, fptr::ProgressUnit::kRecords);
  if (progress) {
    dialog = FindWindowTitled(L"Programming items into device", 2000);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    stopped = false;
    for (int i = 0; i < 20 && !stopped; ++i) {
      progress->PumpOneMessage();
      stopped = !progress->Exists();
    }
    Check(stopped, "the close box stops the transfer too");
    progress.reset();
  }

  // A single-record read keeps its window hidden.
  progress = ui.CreateProgressWindow(10, u"#7", false, fptr::ProgressUnit::kRecords);
  dialog = FindWindowTitled(L"#7", 2000);
  Check(progress != nullptr && dialog != nullptr && !IsWindowVisible(dialog), "a hidden window stays hidden");
  progress.reset();

  // The OK/Cancel question: answered by a helper that presses a button of the box.
  fptr::Win32Prompt prompt;
  for (const int button : {IDOK, IDCANCEL}) {
    std::thread presser([button] {
      HWND box = FindWindowTitled(L"Interactive Test", 5000);
      if (box) PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    });
    const bool ok = prompt.AskOkCancel(u"Run Fiscal Printer diagnostics?", u"Interactive Test");
    presser.join();
    Check(ok == (button == IDOK), button == IDOK ? "the question answered OK" : "the question answered Cancel");
  }
}

}  // namespace client
