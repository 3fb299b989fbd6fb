#pragma once
// UTF-8 <-> UTF-16 for file names and text files of the host (configuration files, paths).
#include <string>

namespace fptr {

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(const std::u16string& text);
// Decodes UTF-8; false (with U+FFFD in place of each bad sequence) when the bytes are invalid.
bool WideFromUtf8(const std::string& bytes, std::u16string* text);

}  // namespace fptr
