#pragma once
// The CodePage seam on POSIX, over iconv. Windows code page numbers are mapped to iconv
// encoding names (1251 -> "CP1251", 866 -> "CP866", 65001 -> "UTF-8", ...); a number
// without a name, or whose encoding the C library lacks, is not installed.
//
// Code page 0 stands for the platform's ANSI code page, as it does on Windows: on POSIX the
// one of the process locale's language (ansi_code_page.h), found when 0 is first used.
//
// Conversions follow the Windows functions: a character the code page lacks becomes '?';
// a byte sequence that is not valid in the code page becomes U+FFFD. Conversion descriptors
// are opened once per code page and kept; conversions are serialised by one mutex, so one
// instance serves every thread.
#include <iconv.h>

#include <mutex>
#include <vector>

#include "platform/code_page.h"

namespace fptr {

class IconvCodePage : public CodePage {
 public:
  IconvCodePage() = default;
  ~IconvCodePage() override;
  IconvCodePage(const IconvCodePage&) = delete;
  IconvCodePage& operator=(const IconvCodePage&) = delete;

  bool IsInstalled(uint32_t codePage) override;
  bool FromWide(uint32_t codePage, const char16_t* text, size_t count, std::string* out) override;
  bool ToWide(uint32_t codePage, const char* text, size_t count, std::u16string* out) override;

  // The iconv encoding name of a Windows code page number, or nullptr when there is none;
  // 0 names the process's ANSI code page. Converters are opened once per number, so code
  // page 0 follows the locale the process had when it first converted with it.
  static const char* EncodingName(uint32_t codePage);

 private:
  struct Converters {
    uint32_t codePage = 0;
    bool available = false;
    iconv_t fromWide = reinterpret_cast<iconv_t>(-1);  // UTF-16 -> code page
    iconv_t toWide = reinterpret_cast<iconv_t>(-1);    // code page -> UTF-16
  };
  // The converters of a code page, opened on first use; caller holds mutex_.
  const Converters& Find(uint32_t codePage);

  std::mutex mutex_;
  std::vector<Converters> converters_;
};

}  // namespace fptr
