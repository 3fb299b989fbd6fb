#pragma once
// Drives a DeviceModel with hand-built bytes and collects what it answers, on a time the
// test moves itself (no serial port, no protocol object in between).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/device_model.h"
#include "simulator/wire.h"

namespace fptr::sim::testing {

struct TimedByte {
  uint64_t at;
  uint8_t value;
};

class RecordingSink : public LineSink {
 public:
  void Send(const uint8_t* data, size_t count, uint64_t atMs) override {
    for (size_t i = 0; i < count; ++i) bytes.push_back(TimedByte{atMs, data[i]});
  }
  std::vector<TimedByte> bytes;
};

class ModelHarness {
 public:
  explicit ModelHarness(ModelOptions options = {}) : model(options) {}

  // Sends raw bytes at the current time; returns the bytes answered during the call.
  std::vector<uint8_t> Raw(const std::vector<uint8_t>& bytes) {
    const size_t from = sink.bytes.size();
    model.OnHostBytes(bytes.data(), bytes.size(), now, sink);
    return Since(from);
  }
  // Moves the time on, running the model's wake-ups; returns the bytes answered meanwhile.
  std::vector<uint8_t> Advance(uint64_t ms) {
    const size_t from = sink.bytes.size();
    const uint64_t target = now + ms;
    for (uint64_t wake = model.NextWakeMs(); wake <= target; wake = model.NextWakeMs()) {
      now = std::max(now, wake);
      model.OnTime(now, sink);
      if (model.NextWakeMs() == wake) break;
    }
    now = target;
    return Since(from);
  }
  // One request frame with the next sequence number; returns the answer bytes.
  std::vector<uint8_t> Frame(uint8_t command, const std::string& data = "") {
    sequence = static_cast<uint8_t>(((sequence + 1) % 223) + 32);
    return Raw(RequestFrame(sequence, command, data));
  }
  // A command that must be answered with a short answer: its result byte.
  uint8_t Result(uint8_t command, const std::string& data = "") {
    const std::vector<uint8_t> a = Frame(command, data);
    // Automatic status blocks may follow the answer.
    EXPECT_TRUE(a.size() == 7 || (a.size() > 7 && (a.size() - 7) % 5 == 0 && a[7] == wire::kStatusBlock))
        << "command " << int(command) << " " << data << ": " << a.size() << " bytes";
    if (a.size() < 7 || a[0] != wire::kAck) {
      ADD_FAILURE() << "no short answer to command " << int(command);
      return 0xFF;
    }
    uint8_t high = 0, low = 0;
    Checksum(a.data() + 1, 3, &high, &low);
    EXPECT_EQ(a[4], high);
    EXPECT_EQ(a[5], low);
    EXPECT_EQ(a[6], wire::kLf);
    EXPECT_EQ(a[1], sequence);
    return DecodeShortResult(a.data());
  }
  // A readout that must be answered with a data answer: its data.
  std::string Data(uint8_t command, const std::string& data = "") {
    const std::vector<uint8_t> a = Frame(command, data);
    if (a.size() < 7 || a[0] != wire::kStx) {
      ADD_FAILURE() << "no data answer to command " << int(command) << " (" << a.size() << " bytes)";
      return {};
    }
    EXPECT_EQ(a[2], sequence);
    EXPECT_EQ(a[3], command);
    EXPECT_EQ(a.back(), wire::kLf);
    uint8_t high = 0, low = 0;
    Checksum(a.data() + 1, a.size() - 4, &high, &low);
    EXPECT_EQ(a[a.size() - 3], high);
    EXPECT_EQ(a[a.size() - 2], low);
    return std::string(a.begin() + 4, a.end() - 3);
  }

  std::vector<uint8_t> Since(size_t from) const {
    std::vector<uint8_t> out;
    for (size_t i = from; i < sink.bytes.size(); ++i) out.push_back(sink.bytes[i].value);
    return out;
  }

  DeviceModel model;
  RecordingSink sink;
  uint64_t now = 1'000'000;
  uint8_t sequence = 0;
};

// The usual sale: operator 1 with the factory password, one item, paid in cash.
inline const char* kOpenSale = "1;0   ;0;0;0";

}  // namespace fptr::sim::testing
