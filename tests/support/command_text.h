#pragma once
// The data field of a request frame made of plain text, for tests that build commands by hand.
#include <string_view>

#include "device/command_data.h"

namespace fptr {

inline CommandData CommandText(std::string_view text) {
  CommandData data;
  data.Append(text.data(), text.size());
  return data;
}

}  // namespace fptr
