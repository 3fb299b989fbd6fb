#include "platform/win32/win32_clock.h"

#include <windows.h>

namespace fptr {

// The 64-bit tick count: the 32-bit GetTickCount wraps after 49.7 days, and a clock that
// jumps back would end every time-out at once.
uint64_t Win32Clock::NowMs() { return GetTickCount64(); }

// Sleep(0) gives the rest of the time slice to another ready thread.
void Win32Clock::SleepMs(uint32_t ms) { Sleep(ms); }

LocalTime Win32Clock::Local() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  t.millisecond = st.wMilliseconds;
  return t;
}

}  // namespace fptr
