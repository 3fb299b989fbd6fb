#pragma once
// CVornFP: the device protocol object. Frames, readiness handshake of both device
// generations, resends, sequence numbers, status-block capture, channel lock, I/O log,
// and one typed operation per device command (the command groups live in their own files).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "device/command_data.h"
#include "device/serial_a.h"

namespace fptr {

class CVornFP {
 public:
  CVornFP(Clock& clock, std::unique_ptr<SerialPort> port);
  virtual ~CVornFP();

  // ---- frame engine ----------------------------------------------------------------------
  int32_t SendCommand(uint8_t code, bool waitForAnswer, const CommandData& data);
  // buffer (or nullptr) must hold 249 bytes; length (or nullptr) receives the data count.
  int32_t ReceiveAnswer(uint8_t* buffer, int32_t* length);
  int32_t Enquire(uint8_t code, int32_t failResult, int attempts);
  int32_t PollStatus(int attempts);
  int32_t CheckPresence(int attempts);
  int32_t WaitUntilReady(uint32_t timeoutMs);
  int32_t ReadStatusBlock(uint8_t status[4]);
  void LockChannel();
  void UnlockChannel();
  bool ChannelBusy() const { return busy.load(); }

  // ---- command operations (receipt, report, programming, readout) ------------------------
  // Read extended status ('f'): the four status bytes S0..S3 (all 0 when the answer does not
  // carry them).
  int32_t ReadExtendedStatus(uint8_t s[4]);

  // ---- state -----------------------------------------------------------------------------
  CSerialA serial;
  std::atomic<int32_t> deviceLost{0};
  double minimumAmount = 0.01;
  std::atomic<int32_t> lastDeviceError{0};
  std::atomic<bool> busy{false};
  uint32_t receiptFlags = 0;
  int32_t columns = 38;
  int32_t messageLength = 34;
  int32_t passwordWidth = 4;
  std::string ioLogPath;
  int16_t resendCount = 3;
  int16_t resendsLeft = 0;
  uint32_t resendDelayMs = 1000;
  uint8_t txFrame[255] = {};
  uint8_t rxFrame[255] = {};
  int32_t txLength = 0;
  int32_t rxLength = 0;
  int32_t countryLayout = 0;
  int16_t generation = -1;
  uint8_t pollStatus = 0;
};

}  // namespace fptr
