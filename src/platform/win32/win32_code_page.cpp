/*
 * Converts between UTF-16 and a code page in two calls, one for the needed size and one for the
 * conversion. Both directions clear the output first and leave it empty on failure.
 */
#include "platform/win32/win32_code_page.h"

#include <windows.h>

#include <climits>

namespace fptr {

// CP_ACP is an alias for the system's ANSI page, not a real page number, so it is accepted without
// asking.
bool Win32CodePage::IsInstalled(uint32_t codePage) { return codePage == CP_ACP || IsValidCodePage(codePage); }

bool Win32CodePage::FromWide(uint32_t codePage, const char16_t* text, size_t count, std::string* out) {
  out->clear();
  if (!IsInstalled(codePage) || count > INT_MAX) return false;
  // The system call treats a length of 0 as an error, but converting nothing counts as success
  // here.
  if (count == 0) return true;
  const auto* wide = reinterpret_cast<const wchar_t*>(text);
  const int n = static_cast<int>(count);
  // No flags: characters the code page lacks become its default character.
  int needed = WideCharToMultiByte(codePage, 0, wide, n, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  out->resize(static_cast<size_t>(needed));
  needed = WideCharToMultiByte(codePage, 0, wide, n, out->data(), needed, nullptr, nullptr);
  if (needed <= 0) {
    out->clear();
    return false;
  }
  out->resize(static_cast<size_t>(needed));
  return true;
}

bool Win32CodePage::ToWide(uint32_t codePage, const char* text, size_t count, std::u16string* out) {
  out->clear();
  if (!IsInstalled(codePage) || count > INT_MAX) return false;
  if (count == 0) return true;
  const int n = static_cast<int>(count);
  // With no flags set, invalid bytes do not make the conversion fail.
  int needed = MultiByteToWideChar(codePage, 0, text, n, nullptr, 0);
  if (needed <= 0) return false;
  out->resize(static_cast<size_t>(needed));
  needed = MultiByteToWideChar(codePage, 0, text, n, reinterpret_cast<wchar_t*>(out->data()), needed);
  if (needed <= 0) {
    out->clear();
    return false;
  }
  out->resize(static_cast<size_t>(needed));
  return true;
}

}  // namespace fptr
