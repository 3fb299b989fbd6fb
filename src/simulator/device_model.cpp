#include "simulator/device_model.h"

#include <algorithm>
#include <cstdio>

#include "simulator/wire.h"

namespace fptr::sim {

namespace {
constexpr size_t kFrameLog = 10000;
constexpr size_t kMaxLogo = 1 << 20;
constexpr uint64_t kWaitReplyMs = 10;

uint8_t OtherSequence(uint8_t sequence) { return static_cast<uint8_t>(sequence >= 0xFE ? 0x20 : sequence + 1); }
}  // namespace

DeviceModel::DeviceModel(ModelOptions options)
    : options_(std::move(options)), device_(options_, paper_) {
  lastStatus_ = device_.ExtendedStatus();
}

// ---- time and output

bool DeviceModel::Busy(uint64_t now) const { return now < busyUntil_ || now < faults_.busyUntilMs; }

bool DeviceModel::Silent(uint64_t now) const { return faults_.silent || now < faults_.silentUntilMs; }

void DeviceModel::Emit(const std::vector<uint8_t>& bytes, uint64_t atMs, LineSink& sink) {
  if (bytes.empty()) return;
  uint64_t t = std::max<uint64_t>(atMs * 1000, txFreeUs_);
  if (options_.baudRate == 0) {
    sink.Send(bytes.data(), bytes.size(), t / 1000 + (t % 1000 ? 1 : 0));
    txFreeUs_ = t;
    return;
  }
  const uint64_t byteUs = 10'000'000ull / options_.baudRate;
  size_t start = 0;
  uint64_t groupMs = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    t += byteUs;
    const uint64_t readyMs = (t + 999) / 1000;
    if (i > start && readyMs != groupMs) {
      sink.Send(bytes.data() + start, i - start, groupMs);
      start = i;
    }
    groupMs = readyMs;
  }
  sink.Send(bytes.data() + start, bytes.size() - start, groupMs);
  txFreeUs_ = t;
}

void DeviceModel::EmitAnswer(std::vector<uint8_t> answer, uint64_t atMs, LineSink& sink) {
  if (faults_.badChecksum > 0 && answer.size() >= 7) {
    --faults_.badChecksum;
    answer[answer.size() - 2] ^= 0x01;  // stays a checksum character, but the wrong one
  }
  if (faults_.garbageAnswers > 0) {
    --faults_.garbageAnswers;
    Emit(faults_.garbage, atMs, sink);
  }
  Emit(answer, atMs, sink);
}

void DeviceModel::MaybeSendStatus(uint64_t now, LineSink& sink) {
  statusPending_ = false;
  if (!options_.autoStatus || rx_ == Rx::kAwaitOk || Silent(now)) return;
  const auto status = device_.ExtendedStatus();
  if (status == lastStatus_) return;
  lastStatus_ = status;
  std::vector<uint8_t> block{wire::kStatusBlock, status[0], status[1], status[2], status[3]};
  Emit(block, now, sink);
}

// ---- receiver

void DeviceModel::OnHostBytes(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = std::max(now_, nowMs);
  for (size_t i = 0; i < count; ++i) {
    if (Silent(now_)) {
      rx_ = Rx::kIdle;
      continue;
    }
    HandleByte(data[i], now_, sink);
  }
  MaybeSendStatus(now_, sink);
}

void DeviceModel::StartFrame(uint64_t now) {
  rx_ = Rx::kFrame;
  buffer_.assign(1, wire::kStx);
  expected_ = 0;
  lastRxMs_ = now;
}

void DeviceModel::HandleByte(uint8_t b, uint64_t now, LineSink& sink) {
  switch (rx_) {
    case Rx::kAwaitOk:
      if (okBuffer_.empty() && b == wire::kStx) {
        image_.clear();  // the host gave up the transfer and sends a command
        StartFrame(now);
        return;
      }
      okBuffer_ += static_cast<char>(b);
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
        rx_ = Rx::kIdle;
      }
      return;
    case Rx::kFrame:
      buffer_.push_back(b);
      lastRxMs_ = now;
      if (buffer_.size() == 2) {
        const size_t n = static_cast<size_t>((b - 0x23) & 0xFF);
        if (n > wire::kMaxData) {
          // Not a length this device accepts: skip to the end of the frame and refuse it.
          rx_ = Rx::kSkip;
          if (b == wire::kLf) {
            rx_ = Rx::kIdle;
            Emit({wire::kNak}, now, sink);
          }
          return;
        }
        expected_ = n + 7;
      }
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
      lastRxMs_ = now;
      if (b == wire::kLf) {
        rx_ = Rx::kIdle;
        Emit({wire::kNak}, now, sink);
      }
      return;
    case Rx::kLogo:
      LogoByte(b, now, sink);
      return;
    case Rx::kDrain:
      lastRxMs_ = now;
      return;
  }
}

void DeviceModel::LogoByte(uint8_t b, uint64_t now, LineSink& sink) {
  lastRxMs_ = now;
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
    logoSize_ = static_cast<size_t>(buffer_[2]) | static_cast<size_t>(buffer_[3]) << 8 |
                static_cast<size_t>(buffer_[4]) << 16 | static_cast<size_t>(buffer_[5]) << 24;
    if (buffer_[0] != 'B' || buffer_[1] != 'M' || logoSize_ < 7 || logoSize_ > kMaxLogo) {
      rx_ = Rx::kDrain;
      return;
    }
  }
  if (logoSize_ && buffer_.size() == logoSize_) {
    rx_ = Rx::kIdle;
    const uint8_t result = device_.LoadLogo(logoIndex_, buffer_);
    const uint64_t at = now + options_.processingMs;
    busyUntil_ = at;
    EmitAnswer(ShortAnswer('7', result), at, sink);
  }
}

void DeviceModel::AnswerEnquiry(uint8_t code, uint64_t now, LineSink& sink) {
  uint8_t reply = code;
  if (Busy(now)) {
    // A busy device answers "wait" after a short while, not at once.
    Emit({wire::kWait}, now + kWaitReplyMs, sink);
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

void DeviceModel::Log(const std::vector<uint8_t>& frame, uint64_t now, bool executed, uint8_t result) {
  if (frames_.size() >= kFrameLog) frames_.pop_front();
  ReceivedFrame f;
  f.sequence = frame[2];
  f.command = frame[3];
  f.data.assign(frame.begin() + 4, frame.end() - 3);
  f.atMs = now;
  f.executed = executed;
  f.result = result;
  frames_.push_back(std::move(f));
}

void DeviceModel::FrameComplete(uint64_t now, LineSink& sink) {
  rx_ = Rx::kIdle;
  const std::vector<uint8_t> frame = std::move(buffer_);
  buffer_.clear();
  uint8_t high = 0, low = 0;
  Checksum(frame.data() + 1, frame.size() - 4, &high, &low);
  if (frame.back() != wire::kLf || frame[frame.size() - 3] != high || frame[frame.size() - 2] != low) {
    Emit({wire::kNak}, now, sink);
    return;
  }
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
    if (faults_.cannotFrames > 0) --faults_.cannotFrames;
    Log(frame, now, false, 0);
    Emit({wire::kCannot}, now, sink);
    return;
  }
  const uint8_t sequence = frame[2];
  const uint8_t command = frame[3];
  const std::string data(frame.begin() + 4, frame.end() - 3);
  Reply reply = device_.Execute(command, data, now);
  Log(frame, now, true, reply.kind == Reply::Kind::kShort ? reply.result : 0);

  const uint64_t at = now + options_.processingMs;
  busyUntil_ = at + reply.busyMs;
  if (reply.kind == Reply::Kind::kShort) {
    EmitAnswer(ShortAnswer(sequence, reply.result), at, sink);
  } else {
    uint8_t answerSequence = sequence;
    if (faults_.wrongSequence > 0) {
      --faults_.wrongSequence;
      answerSequence = OtherSequence(sequence);
    }
    EmitAnswer(DataAnswer(answerSequence, command, reply.data), at, sink);
  }
  if (reply.result != 0) return;
  for (const std::string& part : reply.stream) Emit(DataAnswer(sequence, reply.streamCommand, part), at, sink);
  if (!reply.image.empty()) {
    image_ = std::move(reply.image);
    imageOffset_ = 0;
    okBuffer_.clear();
    char announcement[48];
    std::snprintf(announcement, sizeof announcement, "%zu;%u\r\n", image_.size(), options_.memoryBlockSize);
    Emit(std::vector<uint8_t>(announcement, announcement + std::char_traits<char>::length(announcement)), at, sink);
    rx_ = Rx::kAwaitOk;
    transferDeadline_ = at + options_.transferTimeoutMs;
  }
}

void DeviceModel::SendNextBlock(uint64_t now, LineSink& sink) {
  if (imageOffset_ >= image_.size()) {
    rx_ = Rx::kIdle;  // the host acknowledged the last block
    image_.clear();
    return;
  }
  const size_t length = std::min<size_t>(std::max<uint32_t>(options_.memoryBlockSize, 1), image_.size() - imageOffset_);
  std::vector<uint8_t> block = MemoryBlock(image_.data() + imageOffset_, length);
  if (faults_.badBlockCrc > 0) {
    --faults_.badBlockCrc;
    block.back() ^= 0x5A;
  }
  imageOffset_ += length;
  Emit(block, now, sink);
  transferDeadline_ = now + options_.transferTimeoutMs;
}

// ---- wake-ups

uint64_t DeviceModel::NextWakeMs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t wake = kNever;
  if (statusPending_) wake = now_;
  if (rx_ == Rx::kFrame || rx_ == Rx::kSkip || rx_ == Rx::kLogo || rx_ == Rx::kDrain)
    wake = std::min(wake, lastRxMs_ + options_.frameTimeoutMs);
  if (rx_ == Rx::kAwaitOk) wake = std::min(wake, transferDeadline_);
  if (powerRestoreAt_) wake = std::min(wake, powerRestoreAt_);
  return wake;
}

void DeviceModel::OnTime(uint64_t nowMs, LineSink& sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = std::max(now_, nowMs);
  if ((rx_ == Rx::kFrame || rx_ == Rx::kSkip || rx_ == Rx::kLogo || rx_ == Rx::kDrain) &&
      now_ >= lastRxMs_ + options_.frameTimeoutMs) {
    // An incomplete frame: drop it and ask for it again.
    rx_ = Rx::kIdle;
    buffer_.clear();
    Emit({wire::kNak}, now_, sink);
  }
  if (rx_ == Rx::kAwaitOk && now_ >= transferDeadline_) {
    rx_ = Rx::kIdle;  // the host stopped acknowledging: the transfer is abandoned
    image_.clear();
  }
  if (powerRestoreAt_ && now_ >= powerRestoreAt_) {
    powerRestoreAt_ = 0;
    device_.SetPowerDown();
    statusPending_ = true;
  }
  MaybeSendStatus(now_, sink);
}

// ---- test API

void DeviceModel::SensorChanged() { statusPending_ = options_.autoStatus; }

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
  faults_ = FaultPlan{};
}

void DeviceModel::BusyFor(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.busyUntilMs = now_ + ms;
}

void DeviceModel::PowerLoss(uint32_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.silentUntilMs = now_ + ms;
  powerRestoreAt_ = now_ + ms;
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
  return now_;
}

}  // namespace fptr::sim
