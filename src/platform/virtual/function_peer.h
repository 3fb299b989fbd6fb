#pragma once
// FunctionPeer: a LinePeer played by a test function. Everything the host writes is kept
// in written(), and the function answers through the sink.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/virtual/line_peer.h"

namespace fptr {

class FunctionPeer : public LinePeer {
 public:
  using Handler = std::function<void(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink)>;
  explicit FunctionPeer(Handler handler = nullptr) : handler_(std::move(handler)) {}

  void OnHostBytes(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink) override {
    written_.insert(written_.end(), data, data + count);
    if (handler_) handler_(data, count, nowMs, sink);
  }
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  const std::vector<uint8_t>& written() const { return written_; }
  void ClearWritten() { written_.clear(); }

 private:
  Handler handler_;
  std::vector<uint8_t> written_;
};

}  // namespace fptr
