#pragma once
// The ANSI code page of the process on POSIX, which code page 0 stands for.
//
// Windows derives its ANSI code page from the system's language; POSIX has no such setting,
// so the language of the process's locale takes its place: the locale named by LC_ALL, else
// LC_CTYPE, else LANG (the first one set and not empty). Cyrillic languages give 1251,
// Central European ones 1250, and the C locale, a locale the system does not have, and every
// other language give 1252.
#include <cstdint>
#include <string>

namespace fptr {

// The Windows ANSI code page of a locale name such as "bg_BG.UTF-8", "sr_RS@latin" or "C":
// only the language and the script modifier count.
uint32_t AnsiCodePageOfLocale(const std::string& localeName);

// The locale name the process's environment selects for character handling ("C" when none
// is set, or when the system does not have the named locale).
std::string ProcessCtypeLocale();

// AnsiCodePageOfLocale(ProcessCtypeLocale()).
uint32_t ProcessAnsiCodePage();

}  // namespace fptr
