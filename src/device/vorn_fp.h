#pragma once
// CVornFP: the device protocol object. Frames, readiness handshake of both device
// generations, resends, sequence numbers, status-block capture, channel lock, I/O log,
// and one typed operation per device command (the command groups live in their own files).
//
// Every operation returns a device result code (device/device_result.h): 0 success,
// 1..255 the device's result byte, 256 and above a transport or input result.
//
// Channel lock discipline (one holder at a time, from the preamble to the end of the answer):
//   short-answer command:  LockChannel(); return SendCommand(code, true, data);
//                          (SendCommand with waitForAnswer always releases the lock)
//   readout:               LockChannel(); r = SendCommand(code, false, data);
//                          if (r != 0) return r;            // a failed send released the lock
//                          r = ReceiveAnswer(buffer, &length); UnlockChannel(); parse...
//   Execute() and Readout() below run these two patterns whole.
// A caller never unlocks after SendCommand failed: the lock may already be someone else's.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "device/command_data.h"
#include "device/serial_a.h"

namespace fptr {

struct Platform;

class CVornFP {
 public:
  CVornFP(Clock& clock, std::unique_ptr<SerialPort> port);
  // Uses the platform's clock, a new port of makeSerialPort and its COM port naming.
  explicit CVornFP(Platform& platform);
  virtual ~CVornFP();
  CVornFP(const CVornFP&) = delete;
  CVornFP& operator=(const CVornFP&) = delete;

  // ---- frame engine ----------------------------------------------------------------------
  // Writes the I/O-log request record, runs the readiness preamble (not for code 'X'),
  // refuses data over 220 bytes with 257, builds the frame with the next sequence number
  // and writes it. With waitForAnswer it then runs ReceiveAnswer(nullptr, nullptr) and
  // releases the channel lock; without it, it returns 0 holding the lock. Any nonzero
  // result leaves the lock released. The caller holds the lock when calling.
  int32_t SendCommand(uint8_t code, bool waitForAnswer, const CommandData& data);
  // Waits for the answer to txFrame, resending on 0x15 / 0x0E. A data answer's data go to
  // buffer (nullptr: verified and discarded; it must hold kAnswerDataCapacity = 249 bytes),
  // zero-terminated, with their count in *length; a short answer gives its result byte.
  int32_t ReceiveAnswer(uint8_t* buffer, int32_t* length);
  // Locks, sends code with data and waits for the short answer; the lock is released.
  int32_t Execute(uint8_t code, const CommandData& data);
  // Locks, sends, receives the data answer into buffer (249 bytes) and unlocks.
  int32_t Readout(uint8_t code, const CommandData& data, uint8_t* buffer, int32_t* length);
  // First-generation enquiry (and generation detection while generation is -1); code 4
  // presence, 5 readiness; attempts of 200 ms each.
  int32_t Enquire(uint8_t code, int32_t failResult, int attempts);
  // Second-generation status poll; attempts of up to 600 ms each.
  int32_t PollStatus(int attempts);
  // The presence half of the preamble: generation 1 only clears pollStatus; otherwise
  // Enquire(4, 265, attempts). The caller holds the lock when the line may be in use.
  int32_t CheckPresence(int attempts);
  // Takes the lock and waits until the device is ready or timeoutMs have passed:
  // 0 ready, 16 paper out (0x07), 269 still busy, 265 gone, 270 not a fiscal printer.
  int32_t WaitUntilReady(uint32_t timeoutMs);
  // Delivers the four bytes of an automatic status block, from serial.pendingBytes or from
  // the line. Both are read under the lock (commands capture blocks into pendingBytes while
  // they hold it); given up after seven 100 ms waits with 258.
  int32_t ReadStatusBlock(uint8_t status[4]);
  // Waits (100 ms between polls of the flag) until the lock is free and takes it.
  void LockChannel();
  // Takes the lock, polling at most `waits` more times 100 ms apart; false when not taken.
  bool TryLockChannel(int waits);
  void UnlockChannel();
  bool ChannelBusy() const { return busy.load(); }

  // ---- command operations (receipt, report, programming, readout) ------------------------
  // Read extended status ('f'): the four status bytes S0..S3 (all 0 when the answer does not
  // carry them).
  int32_t ReadExtendedStatus(uint8_t s[4]);
  // Read device information ('a'), numeric form: the item-database change counter and the
  // device's item and client counts (257 without output places, 262 for a bad answer).
  int32_t ReadDeviceInformation(uint16_t* syncId, int32_t* itemCount, int32_t* clientCount);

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
  // Read by the status monitor between commands, so shared as atomics.
  std::atomic<int16_t> generation{-1};
  std::atomic<uint8_t> pollStatus{0};

  // ---- frame engine internals ------------------------------------------------------------
 private:
  Clock& clock() { return serial.clock(); }
  // Blocks until a byte is readable or ms have passed (never spins, also on a closed port).
  void WaitForByte(uint32_t ms);
  // Reads one byte that is waiting; false when none.
  bool ReadByte(uint8_t* byte);
  // A 0x1D byte was read: store it and the up to four status bytes already waiting.
  void CaptureStatusBlock();
  int32_t ReadinessPreamble();
  int32_t ReceiveShortAnswer(uint64_t startMs);
  int32_t ReceiveDataAnswer(uint64_t startMs, uint8_t* buffer, int32_t* length);
  bool TakePendingStatusBlock(uint8_t status[4]);
  int32_t ReadStatusBlockFromLine(uint8_t status[4]);
  void LogRequest(uint8_t code, const CommandData& data);
  void LogAnswer();
};

}  // namespace fptr
