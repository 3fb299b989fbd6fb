#pragma once
// MaskedCodePage: a CodePage for tests that passes every call to another CodePage but
// reports chosen code pages as not installed (conversions in them then fail, as on a system
// without them). Tests use it to run without Windows-1251, for example.
#include <mutex>
#include <set>

#include "platform/code_page.h"

namespace fptr {

class MaskedCodePage : public CodePage {
 public:
  explicit MaskedCodePage(CodePage& inner) : inner_(inner) {}

  // Reports codePage as not installed from now on, or as the inner code page says again.
  void Hide(uint32_t codePage);
  void Show(uint32_t codePage);

  bool IsInstalled(uint32_t codePage) override;
  bool FromWide(uint32_t codePage, const char16_t* text, size_t count, std::string* out) override;
  bool ToWide(uint32_t codePage, const char* text, size_t count, std::u16string* out) override;

 private:
  bool Hidden(uint32_t codePage);

  CodePage& inner_;
  std::mutex mutex_;
  std::set<uint32_t> hidden_;
};

}  // namespace fptr
