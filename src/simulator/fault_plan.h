#pragma once
// Faults the device shows on demand. Counts apply to the next frames or answers and run
// down as they are used; times are on the line's clock.
#include <cstdint>
#include <vector>

namespace fptr::sim {

struct FaultPlan {
  uint32_t nakFrames = 0;          // answer the next n intact frames with 0x15, not executed
  uint32_t cannotFrames = 0;       // answer the next n frames with 0x0E, not executed
  uint32_t silentFrames = 0;       // ignore the next n frames entirely
  bool silent = false;             // ignore everything until cleared
  uint64_t silentUntilMs = 0;      // ignore everything before this time
  uint32_t wrongSequence = 0;      // next n data answers carry another sequence number
  uint32_t badChecksum = 0;        // next n answers (short or data) carry a wrong checksum
  uint32_t badBlockCrc = 0;        // next n memory-image blocks carry a wrong CRC
  uint32_t garbageAnswers = 0;     // next n answers are preceded by the garbage bytes
  std::vector<uint8_t> garbage{0x55, 0xAA, 0x31, 0x7F};
  uint64_t busyUntilMs = 0;        // busy (poll bit 0 / enquiry 0x09 / frames 0x0E) until then
  uint32_t refuseEnquiries = 0;    // answer the next n readiness enquiries 0x08
  uint32_t badStreamFrame = 0;     // frame n (from 1) of the next streamed transfer has a wrong checksum
  uint64_t cutTransferAt = 0;      // the next streamed transfer or memory image falls silent after n bytes
  uint32_t lostCloseAnswers = 0;   // the next n fiscal receipts close (0x38) but the answer never goes out
};

}  // namespace fptr::sim
