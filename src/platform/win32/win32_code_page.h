#pragma once
// The CodePage seam on Windows: the system's own conversions (IsValidCodePage,
// WideCharToMultiByte, MultiByteToWideChar). Code page 0 is the system's ANSI code page.
#include "platform/code_page.h"

namespace fptr {

class Win32CodePage : public CodePage {
 public:
  bool IsInstalled(uint32_t codePage) override;
  bool FromWide(uint32_t codePage, const char16_t* text, size_t count, std::string* out) override;
  bool ToWide(uint32_t codePage, const char* text, size_t count, std::u16string* out) override;
};

}  // namespace fptr
