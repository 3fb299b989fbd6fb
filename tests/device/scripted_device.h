#pragma once
// ScriptedDevice: the far end of a virtual line that plays a fiscal printer from a script.
// Each host write is classified (two-byte enquiry, one-byte status poll, request frame) and
// answered with the next reply queued for its kind, or with the kind's default reply.
// A reply is a list of chunks, each readable a given time after the host's write.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/frame_codec.h"
#include "platform/virtual/line_peer.h"

namespace fptr::testing {

using Bytes = std::vector<uint8_t>;

struct Chunk {
  uint64_t afterMs = 1;
  Bytes bytes;
};

// Makes the chunks of a reply from the host's write that it answers.
using Reply = std::function<std::vector<Chunk>(const Bytes& request)>;

inline Reply Send(Bytes bytes, uint64_t afterMs = 1) {
  return [bytes, afterMs](const Bytes&) { return std::vector<Chunk>{{afterMs, bytes}}; };
}
inline Reply Silence() {
  return [](const Bytes&) { return std::vector<Chunk>{}; };
}
inline Reply ShortAnswer(uint8_t result, uint64_t afterMs = 1) { return Send(BuildShortAnswer(result), afterMs); }
// A data answer that echoes the request's sequence number and command code.
inline Reply DataAnswer(std::string data, uint64_t afterMs = 1) {
  return [data, afterMs](const Bytes& request) {
    return std::vector<Chunk>{{afterMs, BuildDataAnswer(request.at(2), request.at(3), data)}};
  };
}
// Echoes the enquiry code (the second byte of the enquiry).
inline Reply EchoCode(uint64_t afterMs = 1) {
  return [afterMs](const Bytes& request) { return std::vector<Chunk>{{afterMs, Bytes{request.back()}}}; };
}

class ScriptedDevice : public LinePeer {
 public:
  enum class Kind { kEnquiry, kPoll, kFrame, kOther };

  // Queued replies, used first; the defaults answer everything after them.
  std::deque<Reply> enquiryReplies, pollReplies, frameReplies;
  Reply defaultEnquiry = EchoCode();
  Reply defaultPoll = Send({0x40});
  Reply defaultFrame = ShortAnswer(0);

  static Kind Classify(const Bytes& w) {
    if (w.size() == 1 && w[0] == kPoll) return Kind::kPoll;
    if (w.size() == 2 && (w[0] == kEnquiryFirst || w[0] == kPoll)) return Kind::kEnquiry;
    if (!w.empty() && w[0] == kStartFrame) return Kind::kFrame;
    return Kind::kOther;
  }

  // Bytes the device sends on its own at time atMs (for example stale bytes or a status block).
  void SendAt(uint64_t atMs, Bytes bytes) { unprompted_.push_back({atMs, std::move(bytes)}); }

  void OnHostBytes(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink) override {
    Bytes w(data, data + count);
    writes.push_back({nowMs, w});
    Reply reply;
    switch (Classify(w)) {
      case Kind::kEnquiry: reply = Next(enquiryReplies, defaultEnquiry); break;
      case Kind::kPoll: reply = Next(pollReplies, defaultPoll); break;
      case Kind::kFrame: reply = Next(frameReplies, defaultFrame); break;
      case Kind::kOther: return;
    }
    for (const Chunk& c : reply(w)) sink.Send(c.bytes.data(), c.bytes.size(), nowMs + c.afterMs);
  }
  uint64_t NextWakeMs() const override {
    uint64_t next = kNever;
    for (const auto& u : unprompted_) next = std::min(next, u.first);
    return next;
  }
  void OnTime(uint64_t nowMs, LineSink& sink) override {
    for (auto it = unprompted_.begin(); it != unprompted_.end();) {
      if (it->first <= nowMs) {
        sink.Send(it->second.data(), it->second.size(), nowMs);
        it = unprompted_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Every host write with its time.
  struct Write {
    uint64_t atMs;
    Bytes bytes;
  };
  std::vector<Write> writes;

  std::vector<Write> Of(Kind kind) const {
    std::vector<Write> out;
    for (const Write& w : writes)
      if (Classify(w.bytes) == kind) out.push_back(w);
    return out;
  }
  std::vector<Write> frames() const { return Of(Kind::kFrame); }
  size_t Count(Kind kind) const { return Of(kind).size(); }

 private:
  static Reply Next(std::deque<Reply>& queue, const Reply& fallback) {
    if (queue.empty()) return fallback;
    Reply r = std::move(queue.front());
    queue.pop_front();
    return r;
  }
  std::vector<std::pair<uint64_t, Bytes>> unprompted_;
};

}  // namespace fptr::testing
