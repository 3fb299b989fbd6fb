#pragma once
// Hexadecimal text of DirectIO requests and answers: two digits a byte, high digit first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fptr {

// Decodes text two characters at a time ('0'..'9', 'A'..'F', 'a'..'f') into bytes. False,
// with *bytes emptied, for any other character or an odd number of characters. An empty
// text gives no bytes.
bool HexDecode(std::string_view text, std::string* bytes);

// Each byte as two lowercase hexadecimal digits, high digit first.
std::string HexEncode(const void* data, size_t length);

}  // namespace fptr
