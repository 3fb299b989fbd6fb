#include "device/serial_a.h"

namespace fptr {

CSerialA::CSerialA(Clock& clock, std::unique_ptr<SerialPort> port) : clock_(clock), port_(std::move(port)) {}

CSerialA::~CSerialA() {
  if (port_ && port_->IsOpen()) port_->Close();
}

bool CSerialA::IsOpen() const { return port_ && port_->IsOpen(); }

}  // namespace fptr
