#pragma once
// CodePage seam: Windows code page numbers to and from UTF-16.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fptr {

class CodePage {
 public:
  virtual ~CodePage() = default;
  // Whether the platform can convert the code page (0 = the platform's ANSI code page).
  virtual bool IsInstalled(uint32_t codePage) = 0;
  // Converts count UTF-16 units into bytes of the code page; characters the code page lacks
  // become the platform's replacement character. False when the code page is unknown.
  virtual bool FromWide(uint32_t codePage, const char16_t* text, size_t count, std::string* out) = 0;
  // Converts count bytes of the code page into UTF-16. False when the code page is unknown.
  virtual bool ToWide(uint32_t codePage, const char* text, size_t count, std::u16string* out) = 0;
};

}  // namespace fptr
