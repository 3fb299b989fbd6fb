#pragma once
// DeviceModel: the virtual fiscal printer as the far end of a serial line. It speaks the
// device's side of the wire protocol (both handshake generations, request frames checked by
// length and checksum, short and data answers, automatic status blocks, streamed transfers
// and acknowledged memory-image blocks) over a FiscalDevice, with faults and timing on
// demand. It is a LinePeer, so it attaches to a VirtualSerialPort in-process (tests) or to
// the pseudo-terminal server of fptr-sim.
//
// Test use:
//   fptr::sim::ModelOptions options;          // generation 1, no automatic status, ...
//   options.generation = 2;
//   fptr::sim::DeviceModel model(options);
//   lines.AddLine("/dev/ttyS0", &model);      // or VirtualPlatform::AddLine
//   ... drive the host ...
//   model.paper().Text();                     // what was printed
//   model.State().document.kind;              // the device's state (a copy)
//   model.Faults([](auto& f) { f.nakFrames = 2; });  // inject faults
//   model.SetPaperOut(true);                  // sensors
// Thread-safe: every call locks the model.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/virtual/line_peer.h"
#include "simulator/device_state.h"
#include "simulator/fault_plan.h"
#include "simulator/fiscal_device.h"
#include "simulator/model_options.h"
#include "simulator/paper_roll.h"

namespace fptr::sim {

// Where the device's bytes go, with the microsecond at which each becomes readable. The
// servers of fptr-sim keep real time in microseconds; the virtual line of the tests takes
// milliseconds through the LinePeer interface below.
class TimedSink {
 public:
  virtual ~TimedSink() = default;
  virtual void SendAt(const uint8_t* data, size_t count, uint64_t atUs) = 0;
};

// One intact request frame the device received, in order.
struct ReceivedFrame {
  uint8_t sequence = 0;
  uint8_t command = 0;
  std::string data;
  uint64_t atMs = 0;
  bool executed = false;  // false when a fault refused it
  uint8_t result = 0;     // result byte of a short answer (0 for a data answer)
};

class DeviceModel : public LinePeer {
 public:
  explicit DeviceModel(ModelOptions options = {});

  // The line in microseconds: the host's bytes, written at nowUs (each one reaches the device
  // a byte time after the one before it when a baud rate is set); the earliest time the model
  // wants OnTimeUs to run (kNever for none); the time has come.
  void OnHostBytesUs(const uint8_t* data, size_t count, uint64_t nowUs, TimedSink& sink);
  uint64_t NextWakeUs() const;
  void OnTimeUs(uint64_t nowUs, TimedSink& sink);

  // LinePeer: the same in milliseconds (the virtual line); a byte becomes readable at the
  // millisecond its microsecond falls in, rounded up.
  void OnHostBytes(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink) override;
  uint64_t NextWakeMs() const override;
  void OnTime(uint64_t nowMs, LineSink& sink) override;

  const ModelOptions& options() const { return options_; }
  PaperRoll& paper() { return paper_; }

  // Sensors (an automatic-status device reports each change with a status block).
  void SetPaperOut(bool out);
  void SetCoverOpen(bool open);
  void SetNearEnd(bool nearEnd);
  void SetJournalPaper(bool out, bool nearEnd);
  Sensors sensors() const;

  // Faults: edit the plan under the model's lock.
  void Faults(const std::function<void(FaultPlan&)>& edit);
  FaultPlan faults() const;
  void ClearFaults();
  // Busy for ms from the last time the model saw on the line.
  void BusyFor(uint32_t ms);
  // Power loss: silent for ms; then the device reports the power-down once.
  void PowerLoss(uint32_t ms);

  // State: a copy, or an edit under the lock.
  DeviceState State() const;
  void EditState(const std::function<void(DeviceState&)>& edit);
  // Frames received so far (at most the last 10000).
  std::vector<ReceivedFrame> Frames() const;
  void ClearFrames();
  // The last time the model saw on the line.
  uint64_t LastSeenMs() const;

  // Databases, counters and settings as JSON (see docs/simulator.md).
  bool SaveState(const std::string& path, std::string* error) const;
  bool LoadState(const std::string& path, std::string* error);

 private:
  enum class Rx { kIdle, kEnquiryCode, kFrame, kSkip, kLogo, kDrain, kAwaitOk };

  // Every time below is in microseconds.
  void HandleByte(uint8_t b, uint64_t now, TimedSink& sink);
  void StartFrame(uint64_t now);
  void FrameComplete(uint64_t now, TimedSink& sink);
  void LogoByte(uint8_t b, uint64_t now, TimedSink& sink);
  void AnswerEnquiry(uint8_t code, uint64_t now, TimedSink& sink);
  void SendNextBlock(uint64_t now, TimedSink& sink);
  // The frames of a streamed transfer, back to back, with the stream faults applied.
  void EmitStream(uint8_t sequence, const Reply& reply, uint64_t at, TimedSink& sink);
  void Emit(const std::vector<uint8_t>& bytes, uint64_t at, TimedSink& sink);
  void EmitAnswer(std::vector<uint8_t> answer, uint64_t at, TimedSink& sink);
  void MaybeSendStatus(uint64_t now, TimedSink& sink);
  uint64_t ByteUs() const;
  bool Busy(uint64_t now) const;
  bool Silent(uint64_t now) const;
  void Log(const std::vector<uint8_t>& frame, uint64_t now, bool executed, uint8_t result);
  void SensorChanged();

  ModelOptions options_;
  PaperRoll paper_;
  mutable std::mutex mutex_;
  FiscalDevice device_;
  FaultPlan faults_;

  // Receiver
  Rx rx_ = Rx::kIdle;
  std::vector<uint8_t> buffer_;
  size_t expected_ = 0;
  uint64_t lastRxUs_ = 0;
  uint64_t rxFreeUs_ = 0;  // when the last byte from the host has fully arrived
  int logoIndex_ = -1;
  size_t logoSize_ = 0;

  // Transmitter
  uint64_t txFreeUs_ = 0;  // when the line is free again
  uint64_t nowUs_ = 0;
  uint64_t busyUntilUs_ = 0;

  // Memory-image transfer
  std::vector<uint8_t> image_;
  size_t imageOffset_ = 0;
  size_t cutImageAt_ = 0;  // the device falls silent after this many image bytes (0: never)
  uint64_t transferDeadlineUs_ = 0;
  std::string okBuffer_;

  // Automatic status
  std::array<uint8_t, 4> lastStatus_{};
  bool statusPending_ = false;
  uint64_t powerRestoreAtUs_ = 0;

  std::deque<ReceivedFrame> frames_;
};

}  // namespace fptr::sim
