/*
 * Computes the checksum bit by bit, lowest bit first, without a table; empty input gives 0xFFFF.
 */
#include "platform/crc16.h"

namespace fptr {

uint16_t Crc16Mcrf4xx(const uint8_t* data, size_t count) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < count; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
  }
  return crc;
}

}  // namespace fptr
