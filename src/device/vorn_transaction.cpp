// CVornFP: one transaction: request frame, answer state machine with resends, the
// process-wide sequence number.
#include <algorithm>
#include <cstring>

#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp.h"
#include "device/vorn_fp_timing.h"

namespace fptr {

using namespace timing;

namespace {

// One sequence number for every protocol object of the process; never reset.
std::atomic<uint8_t> sequenceNumber{0};

// Steps the shared counter with a compare-exchange loop, so two threads cannot take the same step.
// A failed exchange reloads previous, which on exit is the value replaced; its successor is
// therefore the number just stored.
uint8_t TakeSequenceNumber() {
  uint8_t previous = sequenceNumber.load();
  while (!sequenceNumber.compare_exchange_weak(previous, NextSequenceNumber(previous))) {
  }
  return NextSequenceNumber(previous);
}

// The one command code that SendCommand sends without running ReadinessPreamble first.
constexpr uint8_t kNoPreambleCode = 'X';

}  // namespace

int32_t CVornFP::SendCommand(uint8_t code, bool waitForAnswer, const CommandData& data) {
  LogRequest(code, data);
  if (serial_.IsOpen()) exchangeCount_.fetch_add(1);
  // A closed port (released or never claimed) has no device behind it: say so at once
  // rather than after the handshake's time-outs.
  int32_t result = !serial_.IsOpen()             ? kResultNotFound
                   : code == kNoPreambleCode ? kResultOk
                                             : ReadinessPreamble();
  if (result == kResultOk) {
    std::memset(txFrame_, 0, sizeof txFrame_);
    std::memset(rxFrame_, 0, sizeof rxFrame_);
    txLength_ = 0;
    rxLength_ = 0;
    resendsLeft_ = kResendCount;
    if (data.overflow() || data.length() > kMaxCommandData) result = kResultBadInput;
  }
  if (result != kResultOk) {
    UnlockChannel();
    return result;
  }
  txLength_ = static_cast<int32_t>(BuildFrame(TakeSequenceNumber(), code, data.bytes(), data.length(), txFrame_));
  // A failed write shows as the missing answer (258).
  serial_.Write(txFrame_, static_cast<size_t>(txLength_));
  if (!waitForAnswer) return kResultOk;
  result = ReceiveAnswer(nullptr, nullptr);
  UnlockChannel();
  return result;
}

// Waits for a lead byte and hands over to the matching reader. A non-null buffer must hold the
// data plus a terminating zero.
int32_t CVornFP::ReceiveAnswer(uint8_t* buffer, int32_t* length) {
  if (length) *length = 0;
  if (buffer) buffer[0] = 0;
  for (;;) {
    lastDeviceError_ = 0;
    const uint64_t start = clock().NowMs();
    int32_t skipped = 0;
    uint8_t b = 0;
    for (;;) {
      if (ReadByte(&b)) {
        if (b == kNak || b == kStartFrame || b == kShortAnswer || b == kCannotNow || b == kEnquiryFirst) break;
        if (b == kStatusBlock) CaptureStatusBlock();
        ++skipped;
        // Skipped bytes do not extend the wait: a stream of noise still times out.
        if (WindowOpen(start, kAnswerLimitMs)) continue;
      } else if (WaitInWindow(start, kAnswerLimitMs, kAnswerLimitMs)) {
        continue;
      }
      // On a time-out rxLength_ is only the number of bytes skipped, capped at the frame size; the
      // bytes themselves are not stored.
      rxLength_ = std::min<int32_t>(skipped, static_cast<int32_t>(sizeof rxFrame_));
      return kResultTimeout;
    }
    if (b == kNak || b == kCannotNow) {
      LogDetail(false, &b, 1, b == kNak ? "NAK" : "cannot now");
      if (resendsLeft_ <= 0) return b == kNak ? kResultNak : kResultCannotComplete;
      clock().SleepMs(resendDelayMs_);
      --resendsLeft_;
      // The same frame goes out again with its old sequence number, so the comparison in
      // ReceiveDataAnswer still holds. The outer loop then starts a new time window.
      serial_.Write(txFrame_, static_cast<size_t>(txLength_));
      continue;
    }
    if (b == kEnquiryFirst) return kResultIncompatible;
    if (b == kShortAnswer) return ReceiveShortAnswer(clock().NowMs());
    return ReceiveDataAnswer(start, buffer, length);
  }
}

// Bytes 1 to 3 are checksummed, 2 and 3 being the result digits; 4 and 5 hold the checksum and 6
// the end byte.
int32_t CVornFP::ReceiveShortAnswer(uint64_t startMs) {
  rxFrame_[0] = kShortAnswer;
  size_t count = 1;
  while (count < kShortAnswerLength) {
    count += serial_.ReadAvailable(rxFrame_ + count, kShortAnswerLength - count);
    if (count >= kShortAnswerLength) break;
    if (!WaitInWindow(startMs, kAnswerLimitMs, kAnswerIdleMs, kShortAnswerLength - count)) {
      rxLength_ = static_cast<int32_t>(count);
      return kResultTimeout;
    }
  }
  rxLength_ = static_cast<int32_t>(count);
  LogDetail(false, rxFrame_, count, "short answer");
  if (rxFrame_[6] != kEndFrame) return kResultBadShortAnswer;
  uint8_t cs[2];
  Checksum(rxFrame_ + 1, 3, cs);
  if (cs[0] != rxFrame_[4] || cs[1] != rxFrame_[5]) return kResultChecksum;
  const int32_t result = DecodeResultDigits(rxFrame_[2], rxFrame_[3]);
  // Set only once the checksum matches, so after a transport failure it keeps the 0 from
  // ReceiveAnswer.
  lastDeviceError_ = result;
  return result;
}

// startMs is when the wait for the lead byte began, so both phases share one time limit.
int32_t CVornFP::ReceiveDataAnswer(uint64_t startMs, uint8_t* buffer, int32_t* length) {
  rxFrame_[0] = kStartFrame;
  size_t count = 1;
  for (;;) {
    uint8_t b = 0;
    if (ReadByte(&b)) {
      rxFrame_[count++] = b;
      // Tested before the capacity, so a frame whose end byte fills the last place is accepted.
      if (b == kEndFrame) break;
      if (count >= kFrameCapacity) {
        rxLength_ = static_cast<int32_t>(count);
        return kResultBadAnswer;
      }
      if (WindowOpen(startMs, kAnswerLimitMs)) continue;
    } else if (WaitInWindow(startMs, kAnswerLimitMs, kAnswerIdleMs, FrameBytesToCome(rxFrame_, count))) {
      continue;
    }
    rxLength_ = static_cast<int32_t>(count);
    return kResultTimeout;
  }
  rxLength_ = static_cast<int32_t>(count);
  LogAnswer();
  // Shorter than start, length, sequence, command, two checksum characters and 0x0A.
  if (count < kFrameOverhead) return kResultBadAnswer;
  uint8_t cs[2];
  // With 10 bytes received, the checksum covers bytes 1 to 6 and stands in 7 and 8; the data is
  // bytes 4 to 6, so m is 3.
  Checksum(rxFrame_ + 1, count - 4, cs);
  if (cs[0] != rxFrame_[count - 3] || cs[1] != rxFrame_[count - 2]) return kResultChecksum;
  // Rejects an intact answer that belongs to another request.
  if (rxFrame_[2] != txFrame_[2]) return kResultWrongSequence;
  const size_t m = count - kFrameOverhead;
  if (buffer) {
    std::memcpy(buffer, rxFrame_ + 4, m);
    buffer[m] = 0;
  }
  if (length) *length = static_cast<int32_t>(m);
  return kResultOk;
}

}  // namespace fptr
