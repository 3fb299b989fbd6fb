#include "platform/win32/win32_user_interface.h"

#include <commctrl.h>

#include "platform/utf8.h"
#include "platform/win32/progress_dialog_ids.h"

namespace fptr {

namespace {

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

constexpr int kStatusTextMax = 128;
constexpr UINT kMarqueeMs = 100;

// The dialog destroys itself on Stop (IDCANCEL, also sent by Escape) and on its close box.
INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)) DestroyWindow(dialog);
  return FALSE;
}

// The module that holds this code and the dialog resource (the service object's DLL).
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ProgressDialogProc), &module);
  return module;
}

}  // namespace

bool Win32Prompt::AskOkCancel(const std::u16string& text, const std::u16string& caption) {
  return MessageBoxW(nullptr, Wide(text), Wide(caption), MB_OKCANCEL | MB_ICONQUESTION | MB_TOPMOST) == IDOK;
}

namespace {

class Win32ProgressWindow : public ProgressWindow {
 public:
  Win32ProgressWindow(HWND window, bool running) : window_(window), running_(running) {}
  ~Win32ProgressWindow() override {
    if (IsWindow(window_)) DestroyWindow(window_);
  }

  // The status line is set only when its text changes, so that it does not flicker.
  void SetText(const std::u16string& text) override {
    if (!IsWindow(window_)) return;
    wchar_t shown[kStatusTextMax + 1] = {};
    GetDlgItemTextW(window_, FPTR_IDC_PROGRESS_TEXT, shown, kStatusTextMax);
    if (lstrcmpW(shown, Wide(text)) != 0) SetDlgItemTextW(window_, FPTR_IDC_PROGRESS_TEXT, Wide(text));
  }
  // A running bar keeps running; the count it is given is not shown.
  void SetPosition(int32_t position) override {
    if (!running_ && IsWindow(window_)) SendDlgItemMessageW(window_, FPTR_IDC_PROGRESS_BAR, PBM_SETPOS, position, 0);
  }
  void SetRange(int32_t range) override {
    if (range <= 0 || !IsWindow(window_)) return;
    HWND bar = GetDlgItem(window_, FPTR_IDC_PROGRESS_BAR);
    if (running_) {
      SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
      SetWindowLongW(bar, GWL_STYLE, GetWindowLongW(bar, GWL_STYLE) & ~PBS_MARQUEE);
      running_ = false;
    }
    SendMessageW(bar, PBM_SETRANGE32, 0, range);
    SendMessageW(bar, PBM_SETPOS, 0, 0);
  }
  bool Exists() override { return IsWindow(window_) != FALSE; }
  // At most one message of the calling thread, so that a transfer step never waits for input;
  // a quit message taken here is not dispatched.
  void PumpOneMessage() override {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) return;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return;
    if (IsWindow(window_) && IsDialogMessageW(window_, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

 private:
  HWND window_;
  bool running_;
};

}  // namespace

std::unique_ptr<ProgressWindow> Win32ProgressUi::CreateProgressWindow(int32_t range, const std::u16string& caption,
                                                                      bool show, ProgressUnit unit) {
  (void)unit;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  HWND window = CreateDialogParamW(ThisModule(), MAKEINTRESOURCEW(FPTR_IDD_PROGRESS), nullptr, ProgressDialogProc, 0);
  if (!window) return nullptr;
  SetWindowTextW(window, Wide(caption));
  HWND bar = GetDlgItem(window, FPTR_IDC_PROGRESS_BAR);
  if (range > 0) {
    SendMessageW(bar, PBM_SETRANGE32, 0, range);
    SendMessageW(bar, PBM_SETPOS, 0, 0);
  } else {
    SetWindowLongW(bar, GWL_STYLE, GetWindowLongW(bar, GWL_STYLE) | PBS_MARQUEE);
    SendMessageW(bar, PBM_SETMARQUEE, TRUE, kMarqueeMs);
  }
  if (show) {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  }
  return std::make_unique<Win32ProgressWindow>(window, range <= 0);
}

intptr_t Win32MutexMarker::Create(const std::string& name) {
  std::u16string wide;
  if (name.empty() || !WideFromUtf8(name, &wide)) return 0;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(wide));
  return reinterpret_cast<intptr_t>(mutex);
}

void Win32MutexMarker::Release(intptr_t handle) {
  if (handle != 0) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace fptr
