#pragma once
// Bytes on the line as the device sends and checks them: control bytes, the two-character
// checksum, short answers, data answers and memory-image blocks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crc16.h"

namespace fptr::sim {

namespace wire {
constexpr uint8_t kStx = 0x02;       // start of a request frame or a data answer
constexpr uint8_t kEnquiry1 = 0x03;  // first byte of a first-generation enquiry
constexpr uint8_t kPresence = 0x04;
constexpr uint8_t kReadiness = 0x05;
constexpr uint8_t kAck = 0x06;        // start of a short answer
constexpr uint8_t kPaperOut = 0x07;   // enquiry reply: paper out
constexpr uint8_t kRefused = 0x08;    // enquiry reply: enquiry refused
constexpr uint8_t kWait = 0x09;       // first generation: wait; second generation: status poll
constexpr uint8_t kLf = 0x0A;         // last byte of every frame and answer
constexpr uint8_t kCannot = 0x0E;     // the device cannot take the command now
constexpr uint8_t kNak = 0x15;        // damaged frame
constexpr uint8_t kStatusBlock = 0x1D;  // start of an automatic status block
constexpr size_t kMaxData = 223;        // data bytes a request frame may carry
constexpr size_t kMaxAnswerData = 248;  // data bytes of one data answer (255 bytes in all)
}  // namespace wire

// The two checksum characters over bytes: high and low half of their exclusive-or, each
// OR 0x30.
void Checksum(const uint8_t* data, size_t count, uint8_t* high, uint8_t* low);

// A short answer: 0x06, the byte echoed in position 1, the result as two digits, checksum, LF.
std::vector<uint8_t> ShortAnswer(uint8_t echo, uint8_t result);
// A data answer (also the frames of a streamed transfer): 0x02, length, sequence, command,
// data, checksum, LF. Data longer than one answer holds is cut.
std::vector<uint8_t> DataAnswer(uint8_t sequence, uint8_t command, std::string_view data);
// A request frame as the host builds it (used by tests and tools that talk to the model).
std::vector<uint8_t> RequestFrame(uint8_t sequence, uint8_t command, std::string_view data);

// Result byte of a short answer (as the host decodes the two digits).
uint8_t DecodeShortResult(const uint8_t* answer);

// The block check is fptr::Crc16Mcrf4xx (platform/crc16.h).
using fptr::Crc16Mcrf4xx;
// One memory-image block: length (low byte first), data, CRC (low byte first).
std::vector<uint8_t> MemoryBlock(const uint8_t* data, size_t count);

}  // namespace fptr::sim
