// Fuzz target: DirectIO request decoding. The first four bytes are the command word, the
// next four pData, the rest the request text as UTF-16 code units. A decoded request never
// holds more than the working buffer, and a hexadecimal request decodes to half its digits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dataservices/direct_io_request.h"
#include "dataservices/hex_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fptr;
  if (size < 8) return 0;
  int32_t command = 0;
  int32_t function = 0;
  std::memcpy(&command, data, 4);
  std::memcpy(&function, data + 4, 4);
  std::u16string text;
  for (size_t i = 8; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  DirectIORequest request;
  if (!DecodeDirectIORequest(command, function, text, &request)) return 0;
  if (request.text.size() > kDirectIOTextCapacity) std::abort();
  if ((command & kDirectIOHexRequest) != 0) {
    std::string bytes;
    std::string narrow(text.begin(), text.end());
    if (HexDecode(narrow, &bytes) && bytes.size() * 2 > text.size()) std::abort();
  }
  return 0;
}
