#pragma once
// CRC-16/MCRF4XX (polynomial 0x1021 in reflected form, initial value 0xFFFF, no final XOR):
// the check of each memory-image block, computed alike by the host that verifies a block and
// the virtual printer that sends it.
#include <cstddef>
#include <cstdint>

namespace fptr {

uint16_t Crc16Mcrf4xx(const uint8_t* data, size_t count);

}  // namespace fptr
