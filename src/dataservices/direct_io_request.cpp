/*
 * Turns the command word and text of a DirectIO call into the request that DirectIO dispatches.
 */
#include "dataservices/direct_io_request.h"

#include <cstring>

#include "core/text_encoding.h"
#include "dataservices/hex_text.h"

namespace fptr {

bool DecodeDirectIORequest(int32_t Command, int32_t function, const std::u16string& pString, DirectIORequest* out) {
  out->command = Command;
  out->function = function;
  out->text.clear();
  if ((Command & kDirectIOValid) == 0) return false;
  if (pString.size() > kDirectIOMaxTextChars) return false;
  char working[kDirectIOTextCapacity] = {};
  ToDeviceText(pString, working, sizeof working);
  const size_t length = std::strlen(working);
  // RawCommand reads the first byte as its command code, so it needs one; extended handlers may
  // give an empty argument a meaning.
  if (!out->extended() && length == 0) return false;
  if ((Command & kDirectIOHexRequest) != 0) return HexDecode(std::string_view(working, length), &out->text);
  out->text.assign(working, length);
  return true;
}

}  // namespace fptr
