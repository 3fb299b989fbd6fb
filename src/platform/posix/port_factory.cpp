#include "platform/posix/port_factory.h"

#include "platform/posix/posix_serial_port.h"
#include "platform/posix/tcp_line.h"

namespace fptr {

namespace {

class PortByPath final : public SerialPort {
 public:
  bool Open(const std::string& path, uint32_t baudRate, OpenError* error) override {
    line_->Close();
    line_ = MakeLineFor(path);
    return line_->Open(path, baudRate, error);
  }
  void Close() override { line_->Close(); }
  bool IsOpen() const override { return line_->IsOpen(); }
  bool Write(const uint8_t* data, size_t count) override { return line_->Write(data, count); }
  int32_t QueuedBytes() override { return line_->QueuedBytes(); }
  size_t Read(uint8_t* buffer, size_t maximum) override { return line_->Read(buffer, maximum); }
  bool WaitReadable(uint32_t timeoutMs) override { return line_->WaitReadable(timeoutMs); }
  void Purge() override { line_->Purge(); }

 private:
  // Until the first Open: a closed terminal port, which refuses and waits as a closed port.
  std::unique_ptr<SerialPort> line_ = std::make_unique<PosixSerialPort>();
};

}  // namespace

std::unique_ptr<SerialPort> MakePosixPort() { return std::make_unique<PortByPath>(); }

std::unique_ptr<SerialPort> MakeLineFor(const std::string& path) {
  if (TcpLine::IsTcpPath(path)) return std::make_unique<TcpLine>();
  return std::make_unique<PosixSerialPort>();
}

std::string PosixNamedPortPath(const std::string& portText) {
  if (!portText.empty() && portText[0] == '/') return portText;
  if (TcpLine::IsTcpPath(portText)) return portText;
  return std::string();
}

}  // namespace fptr
