#pragma once
// Counts and times of the frame engine's handshake and answer handling.
#include <cstdint>

namespace fptr::timing {

constexpr uint32_t kEnquiryWindowMs = 200;   // an enquiry attempt waits this long for a reply
constexpr uint32_t kEnquiryIdleMs = 10;      // wait after an empty read in enquiries and polls
constexpr uint32_t kPollWindowMs = 600;      // a status poll attempt waits this long
constexpr uint32_t kBusyPauseMs = 200;       // pause after a busy detection; a busy poll's share of the wait
constexpr uint32_t kBusyRepollMs = 20;       // a busy device is polled again after this pause
constexpr uint32_t kAnswerLimitMs = 3000;    // an answer must be complete within this time
constexpr uint32_t kAnswerIdleMs = 20;       // wait after short-answer reads and empty data reads
constexpr uint32_t kLockPollMs = 100;        // unit of a bounded wait for the channel lock
constexpr int kStatusBlockLockWaits = 7;     // ReadStatusBlock gives up after 700 ms
constexpr int kPresenceAttempts = 10;        // presence enquiry of the preamble
constexpr int kReadinessAttempts = 20;       // readiness check of the preamble
constexpr int kWaitPassAttempts = 5;         // one pass of WaitUntilReady

}  // namespace fptr::timing
