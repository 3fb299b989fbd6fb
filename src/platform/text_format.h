#pragma once
// printf-style formatting that never depends on the process locale.
//
// The wire formats of the device commands, the number texts handed to the application, the
// PC files and the logs are all written with printf formats. The C library's printf takes
// its decimal point from LC_NUMERIC, so a host application running in a decimal-comma
// locale would send "0000012,50" to the device. These helpers keep printf's layout rules
// (flags, width, precision, length modifiers, rounding) and always write '.' as the decimal
// point: floating-point conversions are made with std::to_chars, every other conversion by
// the C library, whose integer, character and string conversions do not consult the locale.
//
// Not supported (the format then yields an empty text): %n, positional arguments ("%1$d"),
// the locale's digit grouping flag "'", and wide characters and strings (%lc, %ls, %C, %S),
// whose conversion would depend on the locale's character set.
#include <cstdarg>
#include <string>
#include <string_view>

// The printf layout checks of the compiler; mingw's "printf" means the Microsoft runtime's
// conversions, so the GNU ones are named there.
#if defined(__MINGW32__)
#define FPTR_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define FPTR_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#endif

namespace fptr {

// The text printf would write for format and the arguments in the "C" locale.
std::string FormatText(const char* format, ...) FPTR_PRINTF_FORMAT(1, 2);
std::string FormatTextV(const char* format, va_list args);

// Appends the formatted text to out; returns false (out unchanged) for an unsupported format.
bool AppendFormatV(std::string* out, const char* format, va_list args);

// The decimal value at the start of a text, as atof reads it but always with '.' as the
// decimal point whatever the process locale (leading white space and a '+' are skipped);
// 0 when the text does not start with a number.
double ParseDecimal(std::string_view text);

}  // namespace fptr
