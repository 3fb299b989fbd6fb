/*
 * Forwards code page queries and conversions to an inner code page, unless the page is in a hidden
 * set; then they fail without reaching it. A mutex guards that set, but not the inner object.
 */
#include "platform/virtual/masked_code_page.h"

namespace fptr {

void MaskedCodePage::Hide(uint32_t codePage) {
  std::lock_guard<std::mutex> lock(mutex_);
  hidden_.insert(codePage);
}

void MaskedCodePage::Show(uint32_t codePage) {
  std::lock_guard<std::mutex> lock(mutex_);
  hidden_.erase(codePage);
}

bool MaskedCodePage::Hidden(uint32_t codePage) {
  std::lock_guard<std::mutex> lock(mutex_);
  return hidden_.count(codePage) != 0;
}

bool MaskedCodePage::IsInstalled(uint32_t codePage) { return !Hidden(codePage) && inner_.IsInstalled(codePage); }

bool MaskedCodePage::FromWide(uint32_t codePage, const char16_t* text, size_t count, std::string* out) {
  if (Hidden(codePage)) {
    out->clear();
    return false;
  }
  // The lock is already released here, so a page hidden just after the check is still converted
  // this once.
  return inner_.FromWide(codePage, text, count, out);
}

bool MaskedCodePage::ToWide(uint32_t codePage, const char* text, size_t count, std::u16string* out) {
  if (Hidden(codePage)) {
    out->clear();
    return false;
  }
  return inner_.ToWide(codePage, text, count, out);
}

}  // namespace fptr
