#pragma once
// Text helpers shared by the receipt methods.
#include <string>

#include "core/text_encoding.h"

namespace fptr {

// A wide text as device text of at most 255 characters.
inline std::string DeviceText255(const std::u16string& text) {
  char buffer[256] = {};
  ToDeviceText(text, buffer, sizeof buffer);
  return buffer;
}

}  // namespace fptr
