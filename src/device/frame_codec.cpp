#include "device/frame_codec.h"

namespace fptr {

void Checksum(const uint8_t* bytes, size_t count, uint8_t out[2]) {
  uint8_t x = 0;
  for (size_t i = 0; i < count; ++i) x ^= bytes[i];
  // An exclusive-or of 0x5A becomes 0x35 and 0x3A, the characters "5" and ":".
  out[0] = static_cast<uint8_t>((x >> 4) | 0x30);
  out[1] = static_cast<uint8_t>((x & 0x0F) | 0x30);
}

size_t BuildFrame(uint8_t seq, uint8_t cmd, const uint8_t* data, size_t n, uint8_t* out) {
  out[0] = kStartFrame;
  out[1] = static_cast<uint8_t>((n + 0x23) & 0xFF);
  out[2] = seq;
  out[3] = cmd;
  for (size_t i = 0; i < n; ++i) out[4 + i] = data[i];
  // Covers length, sequence and command bytes plus the data, hence n + 3; the start byte is left
  // out.
  Checksum(out + 1, n + 3, out + 4 + n);
  out[6 + n] = kEndFrame;
  return n + kFrameOverhead;
}

std::vector<uint8_t> BuildFrame(uint8_t seq, uint8_t cmd, std::string_view data) {
  // No string_view is that long; the check tells the optimiser so, and the size below cannot
  // wrap in its view (GCC 12 at -O3 otherwise warns of a copy beyond any object's size).
  if (data.size() > std::vector<uint8_t>().max_size() - kFrameOverhead) return {};
  std::vector<uint8_t> frame(data.size() + kFrameOverhead);
  BuildFrame(seq, cmd, reinterpret_cast<const uint8_t*>(data.data()), data.size(), frame.data());
  return frame;
}

std::vector<uint8_t> BuildShortAnswer(uint8_t result, uint8_t b1) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  // The two digits are coded differently: 0xA5 gives "A" and "5", but 0x5A gives "5" and ":".
  std::vector<uint8_t> answer = {kShortAnswer, b1, static_cast<uint8_t>(kHexDigits[result >> 4]),
                                 static_cast<uint8_t>(0x30 | (result & 0x0F)), 0, 0, kEndFrame};
  Checksum(answer.data() + 1, 3, answer.data() + 4);
  return answer;
}

std::vector<uint8_t> BuildDataAnswer(uint8_t seq, uint8_t cmd, std::string_view data) {
  // A data answer has the request frame's layout.
  return BuildFrame(seq, cmd, data);
}

bool ParseFrame(const uint8_t* bytes, size_t count, FrameView* frame) {
  // Must come first: a shorter count would make the subtraction below wrap around and the reads
  // leave the buffer.
  if (count < kFrameOverhead || count > kFrameCapacity) return false;
  if (bytes[0] != kStartFrame || bytes[count - 1] != kEndFrame) return false;
  const size_t n = count - kFrameOverhead;
  if (bytes[1] != static_cast<uint8_t>((n + 0x23) & 0xFF)) return false;
  uint8_t cs[2];
  Checksum(bytes + 1, n + 3, cs);
  if (cs[0] != bytes[4 + n] || cs[1] != bytes[5 + n]) return false;
  frame->seq = bytes[2];
  frame->cmd = bytes[3];
  // Points into the caller's bytes without copying, so the view is valid only as long as that
  // buffer. On refusal the view is left untouched.
  frame->data = bytes + 4;
  frame->length = n;
  return true;
}

}  // namespace fptr
