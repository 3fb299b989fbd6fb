#pragma once
// SHA-256 of a byte string, as 64 lowercase hexadecimal characters (used to keep operator
// passwords out of the state file in the clear).
#include <string>
#include <string_view>

namespace fptr::sim {

std::string Sha256Hex(std::string_view bytes);

}  // namespace fptr::sim
