// CVornFP: the readiness handshake of both device generations, generation detection,
// the presence check and the wait until the device is ready.
#include <algorithm>

#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp.h"
#include "device/vorn_fp_timing.h"

namespace fptr {

using namespace timing;

uint64_t CVornFP::WaitEndFrom(uint64_t nowMs) const {
  uint64_t end = kNoDeadline;
  const uint32_t busyTimeout = busyTimeoutMs_.load();
  if (busyTimeout > 0) end = nowMs + busyTimeout;
  return std::min(end, waitDeadline_.load());
}

int32_t CVornFP::Enquire(uint8_t code, int32_t failResult, int attempts) {
  return Enquire(code, failResult, attempts, std::nullopt);
}

int32_t CVornFP::Enquire(uint8_t code, int32_t failResult, int attempts, std::optional<uint64_t> ownDeadline) {
  std::optional<uint64_t> waitEnd;  // set by the first "wait"
  if (generation_ == -1) serial_.Drain();
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // The detecting enquiry starts with 0x09 and is understood by both generations.
    const uint8_t message[2] = {generation_ == -1 ? kPoll : kEnquiryFirst, code};
    serial_.Write(message, sizeof message);
    LogDetail(true, message, sizeof message, "enquiry");
    const uint64_t start = clock().NowMs();
    bool restart = false;
    for (;;) {
      uint8_t b = 0;
      if (!ReadByte(&b)) {
        if (!WaitInWindow(start, kEnquiryWindowMs, kEnquiryIdleMs)) break;
        continue;
      }
      if (b != kStatusBlock) LogDetail(false, &b, 1, "enquiry reply");
      if (generation_ == -1) {
        if (IsPollStatusByte(b)) {
          generation_ = 1;
          pollStatus_ = b;
          if (code == kEnquiryPresence && (b & kPollBusy)) clock().SleepMs(kBusyPauseMs);
          return kResultOk;
        }
        generation_ = 0;
      }
      if (b == kStatusBlock) {
        CaptureStatusBlock();
      } else if (b == code) {
        return kResultOk;
      } else if (b == kReplyPaperOut) {
        serial_.SetSeen07(true);
        return failResult;
      } else if (b == kReplyWait) {
        const uint64_t now = clock().NowMs();
        if (!waitEnd) waitEnd = ownDeadline ? *ownDeadline : WaitEndFrom(now);
        if (now >= *waitEnd) return kResultBusy;  // waited long enough: still busy
        restart = true;
        break;
      } else if (b == kReplyRefused) {
        serial_.SetSeen08(true);
        return failResult;
      } else if (b == message[0]) {
        return kResultIncompatible;
      }
      // Any other byte is noise: keep listening, but only within the attempt's window, so
      // that a stream of noise cannot hold the line for ever.
      if (!WindowOpen(start, kEnquiryWindowMs)) break;
    }
    if (restart) attempt = -1;  // "wait": count the attempts from the first again
  }
  return failResult;
}

int32_t CVornFP::PollStatus(int attempts) {
  // A busy device is polled again 20 ms after each busy answer, so that the wait ends soon
  // after the device is ready, for as long as `attempts` polls 200 ms apart would have
  // waited; then it counts as busy (266). Only polls without a status byte use up attempts.
  std::optional<uint64_t> busyUntil;
  for (int attempt = 0; attempt < attempts;) {
    const uint8_t poll = kPoll;
    serial_.Write(&poll, 1);
    LogDetail(true, &poll, 1, "poll");
    const uint64_t start = clock().NowMs();
    bool answered = false;
    while (!answered) {
      uint8_t b = 0;
      if (!ReadByte(&b)) {
        if (!WaitInWindow(start, kPollWindowMs, kEnquiryIdleMs)) break;
        continue;
      }
      if (b != kStatusBlock) LogDetail(false, &b, 1, "poll reply");
      if (b == kPoll) return kResultIncompatible;
      if (IsPollStatusByte(b)) {
        pollStatus_ = b;
        if (!(b & kPollBusy)) return kResultOk;
        const uint64_t now = clock().NowMs();
        if (!busyUntil) busyUntil = now + static_cast<uint64_t>(attempts) * kBusyPauseMs;
        if (now >= *busyUntil) return kResultBusy;
        clock().SleepMs(kBusyRepollMs);
        answered = true;
      } else if (b == kStatusBlock) {
        CaptureStatusBlock();
      }
      if (!answered && !WindowOpen(start, kPollWindowMs)) break;  // noise does not extend the attempt
    }
    if (!answered) ++attempt;
  }
  return kResultNotFound;
}

int32_t CVornFP::CheckPresence(int attempts) {
  if (!serial_.IsOpen()) return kResultNotFound;  // no device behind a closed port
  if (generation_ == 1) {
    pollStatus_ = 0;
    return kResultOk;
  }
  return Enquire(kEnquiryPresence, kResultNotFound, attempts);
}

int32_t CVornFP::ReadinessPreamble() {
  if (generation_ == 1) {
    pollStatus_ = 0;
  } else {
    const int32_t present = Enquire(kEnquiryPresence, kResultNotFound, kPresenceAttempts);
    if (present == kResultBusy) return kResultBusy;  // there, but it kept answering "wait"
    if (present != kResultOk) {
      deviceLost_ = 1;
      return kResultNotFound;
    }
  }
  // A second-generation device just detected with a "ready" status byte (bits 7, 6, 0 read
  // 0, 1, 0) needs no readiness check.
  const uint8_t status = pollStatus_;
  if (generation_ == 1 && status != 0 && (status & 0xC1) == 0x40) return kResultOk;
  serial_.ClearEnquiryReplies();
  const int32_t ready = generation_ == 1 ? PollStatus(kReadinessAttempts)
                                        : Enquire(kEnquiryReadiness, kResultBusy, kReadinessAttempts);
  return ready == kResultOk ? kResultOk : kResultBusy;
}

int32_t CVornFP::WaitUntilReady(uint32_t timeoutMs) {
  if (!serial_.IsOpen()) return kResultNotFound;  // no device behind a closed port
  exchangeCount_.fetch_add(1);
  const uint64_t deadline = clock().NowMs() + timeoutMs;
  LockChannel();
  int32_t result = kResultBusy;
  do {
    serial_.ClearEnquiryReplies();
    result = generation_ == 1 ? PollStatus(kWaitPassAttempts)
                              : Enquire(kEnquiryReadiness, kResultBusy, kWaitPassAttempts, deadline);
    if (result == kResultBusy && serial_.seen08()) {
      result = kResultOk;  // the device refused the enquiry: it is not busy
    } else if (result == kResultBusy && serial_.seen07()) {
      result = kResultPaperOut;
      break;
    }
  } while (result == kResultBusy && clock().NowMs() < deadline);
  if (result == kResultBusy) {
    if (generation_ == 1) {
      pollStatus_ = 0;
      result = kResultBusyTooLong;
    } else {
      // Still busy: tell a device that went away from one that stays busy. This uses the
      // line, so it runs before the lock is released.
      // A device that answers "wait" is there: past the deadline that ends the enquiry with 266.
      const int32_t present = Enquire(kEnquiryPresence, kResultNotFound, kPresenceAttempts, deadline);
      result = present == kResultOk || present == kResultBusy ? kResultBusyTooLong : kResultNotFound;
    }
  }
  UnlockChannel();
  return result;
}

}  // namespace fptr
