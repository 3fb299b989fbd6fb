/*
 * Simulates serial lines in memory: a table maps paths to peers, and an open port hands written
 * bytes to its peer and queues the answers with the time each byte becomes readable. No thread
 * drives the peer; its due wake-ups run inside the port's own calls, through PumpLocked. The table
 * and each port have their own mutex, and where both are held the table's is taken first.
 */
#include "platform/virtual/virtual_serial_port.h"

#include <algorithm>
#include <chrono>

#include "platform/virtual/virtual_clock.h"

namespace fptr {

void VirtualLines::AddLine(const std::string& path, LinePeer* peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replacing a peer keeps the line's other state, and a port already open goes on with the peer
  // it took in Open.
  lines_[path].peer = peer;
}

void VirtualLines::RemoveLine(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.erase(path);
}

void VirtualLines::SetBusy(const std::string& path, bool busy) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = lines_.find(path);
  if (it != lines_.end()) it->second.busy = busy;
}

bool VirtualLines::Inspect(const std::string& path, Line* line) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = lines_.find(path);
  if (it == lines_.end()) return false;
  *line = it->second;
  return true;
}

VirtualSerialPort::VirtualSerialPort(VirtualLines& lines, Clock& clock)
    : lines_(lines), clock_(clock), virtualClock_(dynamic_cast<VirtualClock*>(&clock)) {}

VirtualSerialPort::~VirtualSerialPort() { Close(); }

bool VirtualSerialPort::Open(const std::string& path, uint32_t baudRate, OpenError* error) {
  // Must come before the table is locked, since Close takes the same non-recursive mutex. It also
  // lets a port reopen its own path without finding it busy.
  Close();
  std::lock_guard<std::mutex> linesLock(lines_.mutex_);
  auto it = lines_.lines_.find(path);
  OpenError result = OpenError::kNone;
  if (it == lines_.lines_.end()) {
    result = OpenError::kNotFound;
  } else if (it->second.busy || it->second.open) {
    result = OpenError::kBusy;
  }
  if (error) *error = result;
  if (result != OpenError::kNone) return false;
  it->second.open = true;
  it->second.baudRate = baudRate;
  ++it->second.opens;
  std::lock_guard<std::mutex> lock(mutex_);
  path_ = path;
  peer_ = it->second.peer;
  rx_.clear();
  return true;
}

void VirtualSerialPort::Close() {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!peer_) return;
    // The path is taken out so that the table is locked only after mutex_ is released; nesting
    // them here would reverse Open's order and could deadlock.
    path.swap(path_);
    peer_ = nullptr;
    rx_.clear();
  }
  std::lock_guard<std::mutex> linesLock(lines_.mutex_);
  auto it = lines_.lines_.find(path);
  if (it != lines_.lines_.end()) it->second.open = false;
}

bool VirtualSerialPort::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peer_ != nullptr;
}

bool VirtualSerialPort::Write(const uint8_t* data, size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!peer_) return false;
  const uint64_t now = clock_.NowMs();
  // Wake-ups already due run before the peer sees the new bytes, so it meets events in time order.
  PumpLocked(now);
  peer_->OnHostBytes(data, count, now, *this);
  return true;
}

// A byte never becomes readable before one queued ahead of it: with the last byte at 1050, bytes
// sent for 1020 are stamped 1050 too. PumpLocked's search relies on this order.
void VirtualSerialPort::Send(const uint8_t* data, size_t count, uint64_t atMs) {
  // Called by the peer with mutex_ held (from Write or a wake-up).
  const uint64_t at = std::max(atMs, rx_.empty() ? atMs : rx_.back().at);
  for (size_t i = 0; i < count; ++i) rx_.push_back(TimedByte{at, data[i]});
  arrived_.notify_all();
}

size_t VirtualSerialPort::PumpLocked(uint64_t now) {
  if (peer_) {
    for (uint64_t wake = peer_->NextWakeMs(); wake <= now; wake = peer_->NextWakeMs()) {
      // The peer gets the time it asked for, not now, so a late pump replays missed wake-ups one
      // by one.
      peer_->OnTime(wake, *this);
      if (peer_->NextWakeMs() == wake) break;  // a peer that does not move its wake time on
    }
  }
  // The bytes are in time order: the ready ones are found by halving, so a long stream that
  // arrived at once costs no more per read than a short answer.
  const auto firstLater =
      std::partition_point(rx_.begin(), rx_.end(), [now](const TimedByte& b) { return b.at <= now; });
  return static_cast<size_t>(firstLater - rx_.begin());
}

int32_t VirtualSerialPort::QueuedBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!peer_) return -1;
  return static_cast<int32_t>(PumpLocked(clock_.NowMs()));
}

size_t VirtualSerialPort::Read(uint8_t* buffer, size_t maximum) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!peer_) return 0;
  const size_t ready = std::min(PumpLocked(clock_.NowMs()), maximum);
  for (size_t i = 0; i < ready; ++i) {
    buffer[i] = rx_.front().value;
    rx_.pop_front();
  }
  return ready;
}

bool VirtualSerialPort::WaitReadable(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t deadline = clock_.NowMs() + timeoutMs;
  for (;;) {
    if (!peer_) return false;
    const uint64_t now = clock_.NowMs();
    if (PumpLocked(now) > 0) return true;
    if (now >= deadline) return false;
    // The earliest of three times wins: at 1000 with a timeout of 500, a byte due at 1200 and a
    // wake-up at 1100, next is 1100.
    uint64_t next = deadline;
    if (!rx_.empty()) next = std::min(next, rx_.front().at);
    next = std::min(next, peer_->NextWakeMs());
    if (virtualClock_) {
      // Unlike Advance, this does not add to the slept total.
      virtualClock_->AdvanceTo(next);
    } else {
      // The wait releases mutex_, so peer_ and the queue are looked at afresh on each round.
      arrived_.wait_for(lock, std::chrono::milliseconds(next > now ? next - now : 1));
    }
  }
}

void VirtualSerialPort::Purge() {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t ready = PumpLocked(clock_.NowMs());
  // Only bytes readable now are dropped; those stamped later still arrive.
  rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(ready));
}

}  // namespace fptr
