/*
 * Plays a fiscal printer on a serial line as a state machine fed one byte at a time, and gives
 * each outgoing byte the time at which it becomes readable. The receiver state decides what the
 * next byte means; a complete frame is checked, run on the device, logged and answered, and a
 * memory image then follows block by block as the host acknowledges. Nothing runs by itself: the
 * caller asks for the next wake time and calls back then, which is what ends stalled frames and
 * transfers. Entry points take the mutex, and the private methods rely on it being held.
 */
#include "simulator/device_model.h"

#include <algorithm>
#include <cstdio>

#include "simulator/wire.h"

namespace fptr::sim {

namespace {
constexpr size_t kFrameLog = 10000;
constexpr size_t kMaxLogo = 1 << 20;
constexpr uint64_t kUsPerMs = 1000;
constexpr uint64_t kWaitReplyUs = 10 * kUsPerMs;
constexpr uint64_t kBitsPerByte = 10;
// The command that closes a fiscal receipt.
constexpr uint8_t kCloseFiscalCommand = 0x38;

// The result differs from the input for every value: 0x20 gives 0x21, while 0xFE and 0xFF wrap to
// 0x20.
uint8_t OtherSequence(uint8_t sequence) { return static_cast<uint8_t>(sequence >= 0xFE ? 0x20 : sequence + 1); }

uint64_t Us(uint64_t ms) { return ms * kUsPerMs; }
uint64_t MsRoundedUp(uint64_t us) { return us / kUsPerMs + (us % kUsPerMs ? 1 : 0); }

// The end of the k-th byte (1-based) of a run that starts at startUs on a line of baudRate:
// exact to the microsecond, so long runs do not drift.
uint64_t ByteEndUs(uint64_t startUs, uint64_t k, uint32_t baudRate) {
  // At 9600 baud from 0, the first three bytes end at 1042, 2084 and 3125; adding a rounded 1042
  // each time would give 3126. baudRate must not be 0, which the callers test first.
  return startUs + (k * kBitsPerByte * 1'000'000ull + baudRate - 1) / baudRate;
}

// The virtual line keeps milliseconds: each byte becomes readable at the millisecond its
// microsecond falls in (rounded up), and bytes due in the same millisecond go out together.
class MillisecondSink final : public TimedSink {
 public:
  explicit MillisecondSink(LineSink& line) : line_(line) {}
  // The last group has no later byte to push it out, so it leaves here, when the sink goes out of
  // scope in OnHostBytes or OnTime. By then the model's lock is already released.
  ~MillisecondSink() override { Flush(); }
  MillisecondSink(const MillisecondSink&) = delete;
  MillisecondSink& operator=(const MillisecondSink&) = delete;
  void SendAt(const uint8_t* data, size_t count, uint64_t atUs) override {
    const uint64_t ms = MsRoundedUp(atUs);
    // Bytes due at 1042 and 1900 both round up to millisecond 2 and are sent together; one due at
    // 2084 belongs to 3 and first flushes them.
    if (!pending_.empty() && ms != pendingMs_) Flush();
    pendingMs_ = ms;
    pending_.insert(pending_.end(), data, data + count);
  }

 private:
  void Flush() {
    if (!pending_.empty()) line_.Send(pending_.data(), pending_.size(), pendingMs_);
    pending_.clear();
  }
  LineSink& line_;
  std::vector<uint8_t> pending_;
  uint64_t pendingMs_ = 0;
};
}  // namespace

// device_ is built from options_ and paper_, so both must stay declared before it in the class.
DeviceModel::DeviceModel(ModelOptions options)
    : options_(std::move(options)), device_(options_, paper_) {
  // Taken as the starting point, so that a status block is sent only once the status differs from
  // the initial one.
  lastStatus_ = device_.ExtendedStatus();
}

// ---- time and output

bool DeviceModel::Busy(uint64_t now) const { return now < busyUntilUs_ || now < Us(faults_.busyUntilMs); }

bool DeviceModel::Silent(uint64_t now) const { return faults_.silent || now < Us(faults_.silentUntilMs); }

// Output is queued behind txFreeUs_, so answers never overlap: at 9600 baud two bytes sent at 0
// hold the line until 2084, and an answer due at 500 starts there. With baudRate 0 the bytes are
// readable at once, but still not before earlier output.
void DeviceModel::Emit(const std::vector<uint8_t>& bytes, uint64_t at, TimedSink& sink) {
  if (bytes.empty()) return;
  const uint64_t start = std::max(at, txFreeUs_);
  if (options_.baudRate == 0) {
    sink.SendAt(bytes.data(), bytes.size(), start);
    txFreeUs_ = start;
    return;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    txFreeUs_ = ByteEndUs(start, i + 1, options_.baudRate);
    sink.SendAt(&bytes[i], 1, txFreeUs_);
  }
}

void DeviceModel::EmitAnswer(std::vector<uint8_t> answer, uint64_t at, TimedSink& sink) {
  // An answer shorter than 7 bytes is left intact and does not use up the fault.
  if (faults_.badChecksum > 0 && answer.size() >= 7) {
    --faults_.badChecksum;
    answer[answer.size() - 2] ^= 0x01;  // stays a checksum character, but the wrong one
  }
  // The garbage goes out before the real answer and, on a paced line, delays it by its own length.
  if (faults_.garbageAnswers > 0) {
    --faults_.garbageAnswers;
    Emit(faults_.garbage, at, sink);
  }
  Emit(answer, at, sink);
}

void DeviceModel::MaybeSendStatus(uint64_t now, TimedSink& sink) {
  // Cleared before the early returns: if it stayed set, NextWakeUs would go on asking for an
  // immediate wake-up.
  statusPending_ = false;
  // A change skipped here is not lost. lastStatus_ keeps the old value, so a later call outside
  // the transfer or silence still sees the difference.
  if (!options_.autoStatus || rx_ == Rx::kAwaitOk || Silent(now)) return;
  const auto status = device_.ExtendedStatus();
  if (status == lastStatus_) return;
  lastStatus_ = status;
  std::vector<uint8_t> block{wire::kStatusBlock, status[0], status[1], status[2], status[3]};
  Emit(block, now, sink);
}

// ---- receiver

void DeviceModel::OnHostBytes(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink) {
  MillisecondSink ms(sink);
  OnHostBytesUs(data, count, Us(nowMs), ms);
}

void DeviceModel::OnHostBytesUs(const uint8_t* data, size_t count, uint64_t nowUs, TimedSink& sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The clock only moves forward; a caller passing an earlier time does not turn it back.
  nowUs_ = std::max(nowUs_, nowUs);
  // Paced at the baud rate, a byte reaches the device a byte time after the one before it.
  const uint64_t start = std::max(nowUs, rxFreeUs_);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t arrival = options_.baudRate ? ByteEndUs(start, i + 1, options_.baudRate) : nowUs;
    rxFreeUs_ = arrival;
    // Silence is tested at each byte's own arrival, so it can begin or end in the middle of one
    // write. Dropping to kIdle keeps a frame with lost bytes from being continued.
    if (Silent(arrival)) {
      rx_ = Rx::kIdle;
      continue;
    }
    HandleByte(data[i], arrival, sink);
  }
  MaybeSendStatus(nowUs_, sink);
}

void DeviceModel::StartFrame(uint64_t now) {
  rx_ = Rx::kFrame;
  // The buffer keeps the STX, so the length is at index 1, the sequence at 2 and the command at 3.
  // An expected_ of 0 means that the length has not been read yet.
  buffer_.assign(1, wire::kStx);
  expected_ = 0;
  lastRxUs_ = now;
}

void DeviceModel::HandleByte(uint8_t b, uint64_t now, TimedSink& sink) {
  switch (rx_) {
    case Rx::kAwaitOk:
      // STX counts as a new command only while no part of an acknowledgement has been collected.
      if (okBuffer_.empty() && b == wire::kStx) {
        image_.clear();  // the host gave up the transfer and sends a command
        StartFrame(now);
        return;
      }
      okBuffer_ += static_cast<char>(b);
      // Only the last four characters are kept, so "OK\r\n" is recognised even after stray bytes.
      if (okBuffer_.size() > 4) okBuffer_.erase(0, okBuffer_.size() - 4);
      if (okBuffer_ == "OK\r\n") {
        okBuffer_.clear();
        SendNextBlock(now, sink);
      }
      return;
    case Rx::kIdle:
      if (b == wire::kStx) {
        StartFrame(now);
      } else if (options_.generation == 2) {
        // Generation 2 polls with this single byte and is answered at once; otherwise an enquiry
        // takes two bytes, and the second is awaited in kEnquiryCode.
        if (b == wire::kWait) Emit({device_.PollByte(Busy(now))}, now, sink);
      } else if (b == wire::kEnquiry1 || b == wire::kWait) {
        rx_ = Rx::kEnquiryCode;
      }
      return;
    case Rx::kEnquiryCode:
      if (b == wire::kPresence || b == wire::kReadiness) {
        rx_ = Rx::kIdle;
        AnswerEnquiry(b, now, sink);
      } else if (b == wire::kStx) {
        StartFrame(now);
      } else if (b != wire::kEnquiry1 && b != wire::kWait) {
        // A repeated kEnquiry1 or kWait takes none of the branches, so the receiver goes on
        // waiting for the code.
        rx_ = Rx::kIdle;
      }
      return;
    case Rx::kFrame:
      buffer_.push_back(b);
      lastRxUs_ = now;
      if (buffer_.size() == 2) {
        // The length byte is the data size plus 0x23: 0x28 means 5 data bytes and a frame of 12,
        // the other 7 being STX, length, sequence, command, two checksum characters and LF. Bytes
        // below 0x23 wrap to high values, 0x22 to 255.
        const size_t n = static_cast<size_t>((b - 0x23) & 0xFF);
        if (n > wire::kMaxData) {
          // Not a length this device accepts: skip to the end of the frame and refuse it.
          rx_ = Rx::kSkip;
          // The refused length byte may itself be the LF that ends the frame; waiting for another
          // would hold the NAK back until the timeout.
          if (b == wire::kLf) {
            rx_ = Rx::kIdle;
            Emit({wire::kNak}, now, sink);
          }
          return;
        }
        expected_ = n + 7;
      }
      // STX followed by "97M" opens a logo upload, which is not a frame. Read as a length, '9'
      // (0x39) would mean 22 data bytes, so the test has to come before the frame is complete.
      if (buffer_.size() == 4 && buffer_[1] == '9' && buffer_[2] == '7' && buffer_[3] == 'M') {
        rx_ = Rx::kLogo;
        buffer_.clear();
        logoIndex_ = -1;
        logoSize_ = 0;
        return;
      }
      if (expected_ && buffer_.size() == expected_) FrameComplete(now, sink);
      return;
    case Rx::kSkip:
      lastRxUs_ = now;
      if (b == wire::kLf) {
        rx_ = Rx::kIdle;
        Emit({wire::kNak}, now, sink);
      }
      return;
    case Rx::kLogo:
      LogoByte(b, now, sink);
      return;
    case Rx::kDrain:
      // Every byte pushes the timeout back, so the rest of a refused logo is swallowed until the
      // line has been quiet for frameTimeoutMs and OnTimeUs answers NAK.
      lastRxUs_ = now;
      return;
  }
}

// The first byte is the logo's digit; the bytes after it are collected as a BMP file, whose own
// header tells where the upload ends.
void DeviceModel::LogoByte(uint8_t b, uint64_t now, TimedSink& sink) {
  lastRxUs_ = now;
  if (logoIndex_ < 0) {
    if (b < '0' || b > '9') {
      rx_ = Rx::kDrain;
      return;
    }
    logoIndex_ = b - '0';
    return;
  }
  buffer_.push_back(b);
  if (buffer_.size() == 6) {
    // The file size is little-endian: 3E 04 00 00 is 0x043E, or 1086 bytes.
    logoSize_ = static_cast<size_t>(buffer_[2]) | static_cast<size_t>(buffer_[3]) << 8 |
                static_cast<size_t>(buffer_[4]) << 16 | static_cast<size_t>(buffer_[5]) << 24;
    // The end is found by an exact size match after these six bytes, so a smaller size could never
    // match. The upper limit bounds what the buffer may grow to.
    if (buffer_[0] != 'B' || buffer_[1] != 'M' || logoSize_ < 7 || logoSize_ > kMaxLogo) {
      rx_ = Rx::kDrain;
      return;
    }
  }
  if (logoSize_ && buffer_.size() == logoSize_) {
    rx_ = Rx::kIdle;
    const uint8_t result = device_.LoadLogo(logoIndex_, buffer_);
    const uint64_t at = now + Us(options_.processingMs);
    busyUntilUs_ = at;
    EmitAnswer(ShortAnswer('7', result), at, sink);
  }
}

// Presence is echoed whenever the device is not busy, even without paper. For readiness the first
// cause wins: an injected refusal, then missing paper, then the open cover.
void DeviceModel::AnswerEnquiry(uint8_t code, uint64_t now, TimedSink& sink) {
  uint8_t reply = code;
  if (Busy(now)) {
    // A busy device answers "wait" after a short while, not at once.
    Emit({wire::kWait}, now + kWaitReplyUs, sink);
    return;
  }
  if (code == wire::kReadiness) {
    const Sensors& s = device_.sensors();
    if (faults_.refuseEnquiries > 0) {
      --faults_.refuseEnquiries;
      reply = wire::kRefused;
    } else if (s.paperOut) {
      reply = wire::kPaperOut;
    } else if (s.coverOpen) {
      reply = wire::kRefused;
    }
  }
  Emit({reply}, now, sink);
}

// The frame must hold at least the 7 fixed bytes; data is what remains between the first four and
// the last three.
void DeviceModel::Log(const std::vector<uint8_t>& frame, uint64_t now, bool executed, uint8_t result) {
  if (frames_.size() >= kFrameLog) frames_.pop_front();
  ReceivedFrame f;
  f.sequence = frame[2];
  f.command = frame[3];
  f.data.assign(frame.begin() + 4, frame.end() - 3);
  f.atMs = now / kUsPerMs;
  f.executed = executed;
  f.result = result;
  frames_.push_back(std::move(f));
}

void DeviceModel::FrameComplete(uint64_t now, TimedSink& sink) {
  rx_ = Rx::kIdle;
  const std::vector<uint8_t> frame = std::move(buffer_);
  // A moved-from vector has no specified content, so it is emptied explicitly.
  buffer_.clear();
  uint8_t high = 0, low = 0;
  // The checksum covers the length byte through the last data byte: in a 12-byte frame that is 8
  // bytes, without the STX, the checksum itself and the LF.
  Checksum(frame.data() + 1, frame.size() - 4, &high, &low);
  if (frame.back() != wire::kLf || frame[frame.size() - 3] != high || frame[frame.size() - 2] != low) {
    Emit({wire::kNak}, now, sink);
    return;
  }
  // Only intact frames use up the faults below or enter the log. They are tried in this order, one
  // per frame, and a frame caught by one never reaches device_.
  if (faults_.silentFrames > 0) {
    --faults_.silentFrames;
    Log(frame, now, false, 0);
    return;
  }
  if (faults_.nakFrames > 0) {
    --faults_.nakFrames;
    Log(frame, now, false, 0);
    Emit({wire::kNak}, now, sink);
    return;
  }
  if (faults_.cannotFrames > 0 || Busy(now)) {
    // A refusal because the device is busy also spends one of these if any are left.
    if (faults_.cannotFrames > 0) --faults_.cannotFrames;
    Log(frame, now, false, 0);
    Emit({wire::kCannot}, now, sink);
    return;
  }
  const uint8_t sequence = frame[2];
  const uint8_t command = frame[3];
  const std::string data(frame.begin() + 4, frame.end() - 3);
  const size_t linesBefore = paper_.LineCount();
  Reply reply = device_.Execute(command, data, now / kUsPerMs);
  const size_t linesAfter = paper_.LineCount();
  // If the roll holds fewer lines than before, the unsigned difference would wrap to a huge
  // number, so the lines now on it are counted instead.
  const uint64_t printed = linesAfter >= linesBefore ? linesAfter - linesBefore : linesAfter;
  Log(frame, now, true, reply.kind == Reply::Kind::kShort ? reply.result : 0);

  // The answer comes after the processing time; the device then prints what the command
  // printed, and stays busy for that too.
  const uint64_t at = now + Us(options_.processingMs);
  // With processingMs 50, busyMs 0 and 10 printed lines at lineMs 30, the answer is due after 50
  // ms but the device stays busy for 350. A frame arriving in between gets kCannot.
  busyUntilUs_ = at + Us(reply.busyMs) + printed * Us(options_.lineMs);
  if (command == kCloseFiscalCommand && reply.result == 0 && faults_.lostCloseAnswers > 0) {
    // The receipt is closed and printed; only its answer is lost on the way.
    --faults_.lostCloseAnswers;
    return;
  }
  if (reply.kind == Reply::Kind::kShort) {
    EmitAnswer(ShortAnswer(sequence, reply.result), at, sink);
  } else {
    uint8_t answerSequence = sequence;
    // Only data answers spend this fault; a short answer leaves the count for later.
    if (faults_.wrongSequence > 0) {
      --faults_.wrongSequence;
      answerSequence = OtherSequence(sequence);
    }
    EmitAnswer(DataAnswer(answerSequence, command, reply.data), at, sink);
  }
  if (reply.result != 0) return;
  if (!reply.stream.empty()) EmitStream(sequence, reply, at, sink);
  if (!reply.image.empty()) {
    image_ = std::move(reply.image);
    imageOffset_ = 0;
    // The cut moves from the plan into this transfer, so a later edit of the plan does not alter
    // it. If the reply also had a stream, EmitStream has already used the cut up.
    cutImageAt_ = faults_.cutTransferAt;
    faults_.cutTransferAt = 0;
    okBuffer_.clear();
    char announcement[48];
    // An image of 1000 bytes with blocks of 256 is announced as "1000;256\r\n".
    std::snprintf(announcement, sizeof announcement, "%zu;%u\r\n", image_.size(), options_.memoryBlockSize);
    Emit(std::vector<uint8_t>(announcement, announcement + std::char_traits<char>::length(announcement)), at, sink);
    rx_ = Rx::kAwaitOk;
    transferDeadlineUs_ = at + Us(options_.transferTimeoutMs);
  }
}

// Frames count from 1, so a badStreamFrame of 0 spoils none. The cut counts bytes over all frames
// together: with two frames of 100 bytes and a cut at 150, the first goes out whole and the second
// loses its last 50. Both faults last for one stream.
void DeviceModel::EmitStream(uint8_t sequence, const Reply& reply, uint64_t at, TimedSink& sink) {
  std::vector<uint8_t> bytes;
  uint32_t frame = 0;
  for (const std::string& part : reply.stream) {
    std::vector<uint8_t> answer = DataAnswer(sequence, reply.streamCommand, part);
    if (++frame == faults_.badStreamFrame) answer[answer.size() - 2] ^= 0x01;
    bytes.insert(bytes.end(), answer.begin(), answer.end());
  }
  faults_.badStreamFrame = 0;
  if (faults_.cutTransferAt > 0) {
    bytes.resize(std::min<size_t>(bytes.size(), faults_.cutTransferAt));
    faults_.cutTransferAt = 0;
  }
  Emit(bytes, at, sink);
}

// Runs once per "OK\r\n". The first one acknowledges the announcement and the last one the final
// block, so 1000 bytes in blocks of 256 take four blocks and five acknowledgements.
void DeviceModel::SendNextBlock(uint64_t now, TimedSink& sink) {
  // The deadline is not renewed here, so the receiver stays in kAwaitOk until OnTimeUs abandons
  // the transfer.
  if (cutImageAt_ > 0 && imageOffset_ >= cutImageAt_) return;  // fallen silent
  if (imageOffset_ >= image_.size()) {
    rx_ = Rx::kIdle;  // the host acknowledged the last block
    image_.clear();
    return;
  }
  // A block size of 0 is raised to 1; otherwise the offset would never advance and the transfer
  // never end.
  const size_t length = std::min<size_t>(std::max<uint32_t>(options_.memoryBlockSize, 1), image_.size() - imageOffset_);
  std::vector<uint8_t> block = MemoryBlock(image_.data() + imageOffset_, length);
  if (faults_.badBlockCrc > 0) {
    --faults_.badBlockCrc;
    block.back() ^= 0x5A;
  }
  imageOffset_ += length;
  // With blocks of 256 and a cut at 300, the second block brings the offset to 512 and loses its
  // last 212 bytes; the next acknowledgement gets no reply.
  if (cutImageAt_ > 0 && imageOffset_ > cutImageAt_) block.resize(block.size() - (imageOffset_ - cutImageAt_));
  Emit(block, now, sink);
  transferDeadlineUs_ = now + Us(options_.transferTimeoutMs);
}

// ---- wake-ups

uint64_t DeviceModel::NextWakeUs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t wake = kNever;
  // A pending status is due immediately, so the current time is returned.
  if (statusPending_) wake = nowUs_;
  if (rx_ == Rx::kFrame || rx_ == Rx::kSkip || rx_ == Rx::kLogo || rx_ == Rx::kDrain)
    wake = std::min(wake, lastRxUs_ + Us(options_.frameTimeoutMs));
  if (rx_ == Rx::kAwaitOk) wake = std::min(wake, transferDeadlineUs_);
  if (powerRestoreAtUs_) wake = std::min(wake, powerRestoreAtUs_);
  return wake;
}

uint64_t DeviceModel::NextWakeMs() const {
  const uint64_t wake = NextWakeUs();
  // kNever is passed through unchanged, since converting it would turn it into an ordinary time.
  // Rounding down would wake the caller before anything is due.
  return wake == kNever ? kNever : MsRoundedUp(wake);
}

void DeviceModel::OnTime(uint64_t nowMs, LineSink& sink) {
  MillisecondSink ms(sink);
  OnTimeUs(Us(nowMs), ms);
}

// Each deadline is compared again here, so a call that comes too early does no harm.
void DeviceModel::OnTimeUs(uint64_t nowUs, TimedSink& sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  nowUs_ = std::max(nowUs_, nowUs);
  if ((rx_ == Rx::kFrame || rx_ == Rx::kSkip || rx_ == Rx::kLogo || rx_ == Rx::kDrain) &&
      nowUs_ >= lastRxUs_ + Us(options_.frameTimeoutMs)) {
    // An incomplete frame: drop it and ask for it again.
    rx_ = Rx::kIdle;
    buffer_.clear();
    Emit({wire::kNak}, nowUs_, sink);
  }
  if (rx_ == Rx::kAwaitOk && nowUs_ >= transferDeadlineUs_) {
    rx_ = Rx::kIdle;  // the host stopped acknowledging: the transfer is abandoned
    image_.clear();
  }
  if (powerRestoreAtUs_ && nowUs_ >= powerRestoreAtUs_) {
    powerRestoreAtUs_ = 0;
    device_.SetPowerDown();
    statusPending_ = true;
  }
  MaybeSendStatus(nowUs_, sink);
}

// ---- test API

void DeviceModel::SensorChanged() { statusPending_ = options_.autoStatus; }

// The sensor setters have no sink to write to. They only mark the change, and the status block
// goes out with the next OnTimeUs or OnHostBytesUs.
void DeviceModel::SetPaperOut(bool out) {
  std::lock_guard<std::mutex> lock(mutex_);
  device_.sensors().paperOut = out;
  SensorChanged();
}

void DeviceModel::SetCoverOpen(bool open) {
  std::lock_guard<std::mutex> lock(mutex_);
  device_.sensors().coverOpen = open;
  SensorChanged();
}

void DeviceModel::SetNearEnd(bool nearEnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  device_.sensors().nearEnd = nearEnd;
  SensorChanged();
}

void DeviceModel::SetJournalPaper(bool out, bool nearEnd) {
  std::lock_guard<std::mutex> lock(mutex_);
  device_.sensors().journalOut = out;
  device_.sensors().journalNearEnd = nearEnd;
  SensorChanged();
}

Sensors DeviceModel::sensors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return device_.sensors();
}

// edit runs with mutex_ held, and the mutex is not recursive, so it must not call the model's
// locking methods. The same holds for EditState.
void DeviceModel::Faults(const std::function<void(FaultPlan&)>& edit) {
  std::lock_guard<std::mutex> lock(mutex_);
  edit(faults_);
}

FaultPlan DeviceModel::faults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

void DeviceModel::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  // This also ends a running BusyFor and the silence of a PowerLoss, which are kept in the plan.
  // The pending power-down report and the cut of a transfer already started remain.
  faults_ = FaultPlan{};
}

void DeviceModel::BusyFor(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted from nowUs_, which is 0 until the line is first used; a new call replaces the earlier
  // period.
  faults_.busyUntilMs = nowUs_ / kUsPerMs + ms;
}

void DeviceModel::PowerLoss(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The silence ends no later than the restore time, so it cannot hold back the power-down report:
  // at 1500 us with ms 20, it ends at 21000 and the restore is due at 21500.
  faults_.silentUntilMs = nowUs_ / kUsPerMs + ms;
  powerRestoreAtUs_ = nowUs_ + Us(ms);
  rx_ = Rx::kIdle;
  image_.clear();
}

DeviceState DeviceModel::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return device_.state();
}

void DeviceModel::EditState(const std::function<void(DeviceState&)>& edit) {
  std::lock_guard<std::mutex> lock(mutex_);
  edit(device_.state());
}

std::vector<ReceivedFrame> DeviceModel::Frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<ReceivedFrame>(frames_.begin(), frames_.end());
}

void DeviceModel::ClearFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_.clear();
}

uint64_t DeviceModel::LastSeenMs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return nowUs_ / kUsPerMs;
}

}  // namespace fptr::sim
