/*
 * Forwards the SerialPort calls to an inner line, which Open replaces with the one the factory
 * returns for the path.
 */
#include "platform/port_by_path.h"

namespace fptr {

namespace {

class PortByPath final : public SerialPort {
 public:
  // lineFor_ must stay declared before line_: members are initialised in that order, and line_ is
  // made by calling lineFor_.
  explicit PortByPath(LineForPath lineFor) : lineFor_(std::move(lineFor)), line_(lineFor_(std::string())) {}

  bool Open(const std::string& path, uint32_t baudRate, OpenError* error) override {
    // The old line closes before the new one opens, so reopening a device does not run into the
    // exclusive lock this port itself held.
    line_->Close();
    line_ = lineFor_(path);
    return line_->Open(path, baudRate, error);
  }
  void Close() override { line_->Close(); }
  bool IsOpen() const override { return line_->IsOpen(); }
  bool Write(const uint8_t* data, size_t count) override { return line_->Write(data, count); }
  int32_t QueuedBytes() override { return line_->QueuedBytes(); }
  size_t Read(uint8_t* buffer, size_t maximum) override { return line_->Read(buffer, maximum); }
  bool WaitReadable(uint32_t timeoutMs) override { return line_->WaitReadable(timeoutMs); }
  bool WaitForBytes(size_t expected, uint32_t timeoutMs) override { return line_->WaitForBytes(expected, timeoutMs); }
  void Purge() override { line_->Purge(); }

 private:
  LineForPath lineFor_;
  std::unique_ptr<SerialPort> line_;
};

}  // namespace

std::unique_ptr<SerialPort> MakePortByPath(LineForPath lineFor) {
  return std::make_unique<PortByPath>(std::move(lineFor));
}

}  // namespace fptr
