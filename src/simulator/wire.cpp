/*
 * Builds the byte sequences the simulated device exchanges and reads back the result of a short
 * answer. DataAnswer and RequestFrame differ only in their data limit and share Framed, which
 * takes its check characters from Checksum, as ShortAnswer does. MemoryBlock uses a binary length
 * and a CRC instead.
 */
#include "simulator/wire.h"

#include <algorithm>

namespace fptr::sim {

void Checksum(const uint8_t* data, size_t count, uint8_t* high, uint8_t* low) {
  uint8_t x = 0;
  for (size_t i = 0; i < count; ++i) x ^= data[i];
  *high = static_cast<uint8_t>((x >> 4) | 0x30);
  *low = static_cast<uint8_t>((x & 0x0F) | 0x30);
}

std::vector<uint8_t> ShortAnswer(uint8_t echo, uint8_t result) {
  static const char kHex[] = "0123456789ABCDEF";
  // The two digits are coded differently: above 9 the high one is a hex letter, the low one is OR
  // 0x30, so 0xBC goes out as 0x42 0x3C.
  std::vector<uint8_t> out{wire::kAck, echo, static_cast<uint8_t>(kHex[result >> 4]),
                           static_cast<uint8_t>(0x30 | (result & 0x0F)), 0, 0, wire::kLf};
  Checksum(out.data() + 1, 3, &out[4], &out[5]);
  return out;
}

namespace {
std::vector<uint8_t> Framed(uint8_t sequence, uint8_t command, std::string_view data, size_t limit) {
  const size_t n = std::min(data.size(), limit);
  std::vector<uint8_t> out;
  out.reserve(n + 7);
  out.push_back(wire::kStx);
  // The sum wraps from 221 data bytes on: 248 gives 283, sent as 0x1B.
  out.push_back(static_cast<uint8_t>((n + 0x23) & 0xFF));
  out.push_back(sequence);
  out.push_back(command);
  out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
  uint8_t high = 0, low = 0;
  Checksum(out.data() + 1, out.size() - 1, &high, &low);
  out.push_back(high);
  out.push_back(low);
  out.push_back(wire::kLf);
  return out;
}
}  // namespace

std::vector<uint8_t> DataAnswer(uint8_t sequence, uint8_t command, std::string_view data) {
  return Framed(sequence, command, data, wire::kMaxAnswerData);
}

std::vector<uint8_t> RequestFrame(uint8_t sequence, uint8_t command, std::string_view data) {
  return Framed(sequence, command, data, wire::kMaxData);
}

uint8_t DecodeShortResult(const uint8_t* answer) {
  int high = answer[2];
  // Closes the gap between '9' and 'A': 0x42 becomes 0x3B, and joined with a low digit of 0x3C it
  // gives 0x3BC, cut to 0xBC.
  if (high >= 'A') high -= 7;
  return static_cast<uint8_t>(((high << 4) | (answer[3] & 0x0F)) & 0xFF);
}

std::vector<uint8_t> MemoryBlock(const uint8_t* data, size_t count) {
  std::vector<uint8_t> out;
  out.reserve(count + 4);
  out.push_back(static_cast<uint8_t>(count & 0xFF));
  out.push_back(static_cast<uint8_t>((count >> 8) & 0xFF));
  out.insert(out.end(), data, data + count);
  // The CRC covers the data only, not the two length bytes.
  const uint16_t crc = Crc16Mcrf4xx(data, count);
  out.push_back(static_cast<uint8_t>(crc & 0xFF));
  out.push_back(static_cast<uint8_t>(crc >> 8));
  return out;
}

}  // namespace fptr::sim
