#pragma once
// RecordingPort: a port that passes everything to another port and records how the link
// uses it: the reads it makes and the byte counts it says are on their way when it waits.
#include <memory>
#include <vector>

#include "platform/serial_port.h"

namespace fptr::testing {

class RecordingPort : public SerialPort {
 public:
  explicit RecordingPort(std::unique_ptr<SerialPort> inner) : inner_(std::move(inner)) {}
  bool Open(const std::string& path, uint32_t baudRate, OpenError* error) override {
    return inner_->Open(path, baudRate, error);
  }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  bool Write(const uint8_t* data, size_t count) override { return inner_->Write(data, count); }
  int32_t QueuedBytes() override { return inner_->QueuedBytes(); }
  size_t Read(uint8_t* buffer, size_t maximum) override {
    ++reads;
    return inner_->Read(buffer, maximum);
  }
  bool WaitReadable(uint32_t timeoutMs) override { return WaitForBytes(1, timeoutMs); }
  bool WaitForBytes(size_t expected, uint32_t timeoutMs) override {
    waitsFor.push_back(expected);
    return inner_->WaitReadable(timeoutMs);
  }
  void Purge() override { inner_->Purge(); }

  int reads = 0;
  std::vector<size_t> waitsFor;  // the expected count of every wait, in order

 private:
  std::unique_ptr<SerialPort> inner_;
};

}  // namespace fptr::testing
