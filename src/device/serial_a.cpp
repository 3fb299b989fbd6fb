/*
 * Moves bytes between the serial port and its callers through two stores: the receive buffer,
 * which feeds ordinary reads, and the pending area, which holds bytes saved by a drain or a
 * captured status block until TakeStatusBlock removes them. Open closes the old port, opens the
 * new one, pauses briefly and drains what was already queued. Reads refill the buffer from the
 * port only when it holds fewer bytes than asked for.
 */
#include "device/serial_a.h"

#include <algorithm>
#include <cstring>

#include "device/frame_codec.h"
#include "platform/platform.h"

namespace fptr {

namespace {
constexpr uint32_t kBaudRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr uint32_t kSettleMs = 10;       // pause after opening, before the drain
constexpr int32_t kKeepThreshold = 5;    // a queue this long may hold a status block
}  // namespace

CSerialA::CSerialA(Clock& clock, std::unique_ptr<SerialPort> port) : clock_(clock), port_(std::move(port)) {}

CSerialA::~CSerialA() { Close(); }

bool CSerialA::IsSupportedBaudRate(uint32_t rate) {
  return std::find(std::begin(kBaudRates), std::end(kBaudRates), rate) != std::end(kBaudRates);
}

bool CSerialA::IsOpen() const { return port_ && port_->IsOpen(); }

// An explicit device path wins over the link's own mapping, and that over the platform's. With
// none of them the path is empty, which Open reports as kNotFound.
std::string CSerialA::PathFor(uint16_t number) const {
  if (!devicePath_.empty()) return devicePath_;
  if (comPortPath_) return comPortPath_(number);
  const Platform& platform = DefaultPlatform();
  return platform.comPortPath ? platform.comPortPath(number) : std::string();
}

// The old port is closed before the rate is checked, so a refused rate also leaves the line
// closed, while baudRate() keeps the last accepted value.
int CSerialA::Open(uint32_t rate, uint16_t number) {
  portNumber_ = number;
  seen07_ = 0;
  Close();
  lastOpenError_ = SerialPort::OpenError::kNone;
  const std::string path = PathFor(number);
  if (!IsSupportedBaudRate(rate)) {
    lastOpenError_ = SerialPort::OpenError::kInvalidSetting;
    return 0;
  }
  baudRate_ = rate;
  if (!port_) {
    lastOpenError_ = SerialPort::OpenError::kNotFound;
    return 0;
  }
  SerialPort::OpenError error = SerialPort::OpenError::kNone;
  if (path.empty() || !port_->Open(path, rate, &error)) {
    lastOpenError_ = path.empty() ? SerialPort::OpenError::kNotFound : error;
    // A failed open must not report kNone, so a port that gives no reason counts as busy.
    if (lastOpenError_ == SerialPort::OpenError::kNone) lastOpenError_ = SerialPort::OpenError::kBusy;
    return 0;
  }
  clock_.SleepMs(kSettleMs);
  Drain();
  return 1;
}

// The buffer is emptied even when the port is already closed: WaitForBytes would report leftover
// bytes as readable while ReadAvailable returns none.
int CSerialA::Close() {
  ClearBuffer();
  if (IsOpen()) port_->Close();
  return 0;
}

int CSerialA::Write(const uint8_t* bytes, size_t count) {
  if (!IsOpen()) return 0;
  return port_->Write(bytes, count) ? 1 : 0;
}

// Needs an open port, which ReadAvailable checks. Unread bytes first move to the front: with start
// 10 and end 14, four bytes go to 0 to 3 and 1020 places are free.
void CSerialA::Fill() {
  if (rxStart_ > 0) {
    std::memmove(rx_, rx_ + rxStart_, Buffered());
    rxEnd_ -= rxStart_;
    rxStart_ = 0;
  }
  // One read takes whatever is queued, up to the free space: the port's Read never blocks
  // and never returns more than it has, so no separate queue query is needed.
  if (rxEnd_ >= kReceiveCapacity) return;
  rxEnd_ += port_->Read(rx_ + rxEnd_, kReceiveCapacity - rxEnd_);
}

size_t CSerialA::ReadAvailable(uint8_t* buffer, size_t maximum) {
  if (!IsOpen() || maximum == 0) return 0;
  if (Buffered() < maximum) Fill();
  const size_t count = std::min(Buffered(), maximum);
  std::memcpy(buffer, rx_ + rxStart_, count);
  rxStart_ += count;
  if (rxStart_ == rxEnd_) ClearBuffer();
  return count;
}

int32_t CSerialA::QueuedBytes() {
  if (!IsOpen()) return -1;
  const int32_t queued = port_->QueuedBytes();
  return static_cast<int32_t>(Buffered()) + std::max(queued, 0);
}

bool CSerialA::WaitReadable(uint32_t ms) { return WaitForBytes(1, ms); }

bool CSerialA::WaitForBytes(size_t expected, uint32_t ms) {
  if (Buffered() > 0) return true;
  if (IsOpen()) return port_->WaitForBytes(expected, ms);
  if (ms > 0) clock_.SleepMs(ms);  // nothing can arrive; still let the time pass instead of spinning
  return false;
}

void CSerialA::Purge() {
  ClearBuffer();
  if (IsOpen()) port_->Purge();
}

size_t CSerialA::ReadUntil(size_t maximum, uint8_t* buffer, uint32_t timeoutMs, bool ignoreLineFeed) {
  const uint64_t start = clock_.NowMs();
  size_t stored = 0;
  while (stored < maximum) {
    const size_t got = ReadAvailable(buffer + stored, maximum - stored);
    stored += got;
    // Only the last byte of each read is tested, so a line feed in the middle of a block does not
    // stop the loop.
    if (got > 0 && buffer[stored - 1] == 0x0A && !ignoreLineFeed) break;
    const uint64_t elapsed = clock_.NowMs() - start;
    if (elapsed > timeoutMs) break;
    // Nothing more to take now: block until a byte comes or the time is up. Without a line
    // feed to stop at, the rest of the block is known to be on its way.
    const size_t expected = ignoreLineFeed ? maximum - stored : 1;
    // The extra millisecond carries the clock past the limit: with a timeout of 100 and 40 elapsed
    // it waits up to 61, and 101 then ends the loop.
    if (got == 0 && IsOpen()) WaitForBytes(expected, static_cast<uint32_t>(timeoutMs - elapsed + 1));
    if (!IsOpen()) break;
  }
  return stored;
}

// With 20 bytes queued all are kept and nothing is purged; with 40 the first 32 are kept and the
// rest thrown away.
void CSerialA::Drain() {
  if (!IsOpen()) return;
  const int32_t queued = QueuedBytes();
  if (queued >= kKeepThreshold) {
    const size_t got = ReadAvailable(pendingBytes_, std::min<size_t>(static_cast<size_t>(queued), kPendingCapacity));
    pendingCount_ = static_cast<int32_t>(got);
    if (static_cast<int32_t>(got) == queued) return;
  }
  Purge();
}

// Overwrites whatever was pending. With three status bytes waiting the count becomes 4, too few
// for TakeStatusBlock.
void CSerialA::CaptureStatusBlock() {
  pendingBytes_[0] = kStatusBlock;
  pendingCount_ = 1 + static_cast<int32_t>(ReadAvailable(pendingBytes_ + 1, kStatusBlockLength - 1));
}

bool CSerialA::TakeStatusBlock(uint8_t status[4]) {
  const int32_t block = static_cast<int32_t>(kStatusBlockLength);
  if (pendingCount_ > block && pendingBytes_[0] != kStatusBlock) {
    // Only a marker with a whole block's length left counts. With 8 bytes and the marker at index
    // 2, 6 bytes remain after the move and 1 after the block is taken.
    for (int32_t i = 1; i + block <= pendingCount_; ++i) {
      if (pendingBytes_[i] == kStatusBlock) {
        std::memmove(pendingBytes_, pendingBytes_ + i, static_cast<size_t>(pendingCount_ - i));
        pendingCount_ -= i;
        break;
      }
    }
  }
  if (pendingCount_ < block || pendingBytes_[0] != kStatusBlock) return false;
  std::memcpy(status, pendingBytes_ + 1, 4);
  std::memmove(pendingBytes_, pendingBytes_ + block, static_cast<size_t>(pendingCount_ - block));
  pendingCount_ -= block;
  return true;
}

void CSerialA::SetPending(const uint8_t* bytes, size_t count) {
  count = std::min(count, kPendingCapacity);
  if (count > 0) std::memcpy(pendingBytes_, bytes, count);
  pendingCount_ = static_cast<int32_t>(count);
}

}  // namespace fptr
