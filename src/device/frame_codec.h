#pragma once
// The bytes on the wire: request frames, short answers, data answers, the two checksum
// characters and the sequence-number rule. Pure functions, used by the frame engine and by
// tests that build the frames they expect (the virtual fiscal printer, on the platform layer
// only, keeps its own wire code).
//
// Request frame (n data bytes):  02 LEN SEQ CMD DATA... CSH CSL 0A, n+7 bytes,
//   LEN = (n + 0x23) mod 256, checksum over LEN..last data byte.
// Short answer:                  06 B1 H L CSH CSL 0A, checksum over B1 H L.
// Data answer (m data bytes):    02 LEN SEQ CMD DATA... CSH CSL 0A, checksum over LEN..DATA.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fptr {

constexpr uint8_t kStartFrame = 0x02;     // request frame and data answer
constexpr uint8_t kEnquiryFirst = 0x03;   // first byte of a first-generation enquiry; 270 as an answer
constexpr uint8_t kEnquiryPresence = 0x04;
constexpr uint8_t kEnquiryReadiness = 0x05;
constexpr uint8_t kShortAnswer = 0x06;
constexpr uint8_t kPoll = 0x09;           // status poll, detecting enquiry; "wait" / "incompatible"
constexpr uint8_t kEndFrame = 0x0A;
constexpr uint8_t kCannotNow = 0x0E;      // the device cannot take the command now: resend
constexpr uint8_t kNak = 0x15;            // negative acknowledgement: resend
constexpr uint8_t kStatusBlock = 0x1D;    // start of a five-byte automatic status block

constexpr size_t kFrameCapacity = 255;    // request frames and answers
constexpr size_t kFrameOverhead = 7;      // bytes of a frame besides its data
constexpr size_t kShortAnswerLength = 7;
constexpr size_t kStatusBlockLength = 5;
// Data the frame engine sends: from 221 bytes on the length byte wraps past 0xFF, so longer
// data is refused with 257.
constexpr size_t kMaxCommandData = 220;
// A data answer's data fits a 249-byte buffer with its terminating zero.
constexpr size_t kAnswerDataCapacity = kFrameCapacity - kFrameOverhead + 1;

// The whole length of a frame or data answer from its length byte: the data count is
// (LEN - 0x23) mod 256, plus the seven bytes around the data.
constexpr size_t FrameLengthOf(uint8_t lengthByte) {
  return static_cast<size_t>(static_cast<uint8_t>(lengthByte - 0x23)) + kFrameOverhead;
}

// Bytes of a frame or data answer still to come after the first `received` of it, by its
// length byte (at most the longest frame); 1 while the length byte has not come or when it
// does not fit what came.
constexpr size_t FrameBytesToCome(const uint8_t* frame, size_t received) {
  if (received < 2) return 1;
  const size_t total = FrameLengthOf(frame[1]) < kFrameCapacity ? FrameLengthOf(frame[1]) : kFrameCapacity;
  return total > received ? total - received : 1;
}

// The two checksum characters of count bytes: high and low nibble of their exclusive-or,
// each OR 0x30 ("0" to "?").
void Checksum(const uint8_t* bytes, size_t count, uint8_t out[2]);

// The sequence number that follows previous: ((previous + 1) mod 223) + 32. Starting from
// 0 it gives 0x21, 0x42, 0x63, ...; always within 0x20..0xFE and never equal to previous.
constexpr uint8_t NextSequenceNumber(uint8_t previous) {
  return static_cast<uint8_t>(((previous + 1) % 223) + 32);
}

// Builds a request frame into out (at least n+7 bytes) and returns its length; the caller
// keeps n at most kFrameCapacity - 7.
size_t BuildFrame(uint8_t seq, uint8_t cmd, const uint8_t* data, size_t n, uint8_t* out);
// The same frame as a byte vector, for tests.
std::vector<uint8_t> BuildFrame(uint8_t seq, uint8_t cmd, std::string_view data);

// A short answer carrying the device result byte with byte 1 b1: the high digit in
// hexadecimal ("0".."9", "A".."F"), the low digit as "0".."9", ":".."?".
std::vector<uint8_t> BuildShortAnswer(uint8_t result, uint8_t b1 = 0x20);
// A data answer to the frame with sequence number seq and command cmd.
std::vector<uint8_t> BuildDataAnswer(uint8_t seq, uint8_t cmd, std::string_view data);

// The device result byte of a short answer's two result digits: the high digit reads as
// hexadecimal ("A" and above minus 7), the low digit gives its low four bits.
constexpr uint8_t DecodeResultDigits(uint8_t high, uint8_t low) {
  const unsigned h = high >= 0x41 ? high - 7u : high;
  return static_cast<uint8_t>(((h << 4) | (low & 0x0Fu)) & 0xFFu);
}

// A request frame as a receiving peer sees it.
struct FrameView {
  uint8_t seq = 0;
  uint8_t cmd = 0;
  const uint8_t* data = nullptr;
  size_t length = 0;  // data bytes
};

// Checks a complete request frame (start byte, length byte, checksum, end byte); true and
// *frame filled when it is well formed.
bool ParseFrame(const uint8_t* bytes, size_t count, FrameView* frame);

}  // namespace fptr
