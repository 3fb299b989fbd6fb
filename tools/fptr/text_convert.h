#pragma once
// UTF-8 (the host's terminal and files) to and from UTF-16 (the interface's wide strings).
#include <string>
#include <string_view>

namespace fptr::tool {

// Decodes UTF-8 into UTF-16; false for a malformed sequence (out then holds the text up to it).
bool Utf8ToUtf16(std::string_view text, std::u16string* out);

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD, so the result is always
// valid UTF-8.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace fptr::tool
