// The status monitors: one thread per claim that keeps paper, cover, power and printer state
// current while the device is enabled, and reports changes as StatusUpdate events.
//
// A device that sends automatic status blocks gets AutoStatusMonitor (status blocks, offline
// detection and recovery); any other device gets PollingStatusMonitor (the read-status
// command, receipt paper only). Each thread shares a MonitorRecord with the object: the
// object counts its users in MonitorRunCount, and the thread ends at its next stop check
// once the count is 0 or less. The record is held by both sides (std::shared_ptr), so it
// stays valid for whichever side lets go last.
//
// Stopping is immediate: the waits between rounds sleep on the record's condition variable,
// which a stop request wakes; the device is used only inside spans of device work, which
// the stop request waits for and which never begin once the monitor is stopped. No lock is
// held during a callback into the control object, and the events of a round go out with a
// reference on the object held, so that a handler may close and release it.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/fiscal_printer.h"
#include "device/device_result.h"
#include "device/frame_codec.h"

namespace fptr {

namespace {

constexpr int32_t kAutoStatusPeriodMs = 500;  // period of an automatic-status device
constexpr uint32_t kOfflineWaitMs = 2500;     // extra wait of a round that found the device offline
// Longest sleep before the monitor clock is looked at again. The wait itself is ended at
// once by a stop request; this only matters for a clock that tests move by hand.
constexpr uint32_t kClockCheckMs = 100;
constexpr int kRecoveryEnquiryAttempts = 2;

// Monitor threads that outlived their object: the object was destroyed on the thread itself
// (its last reference went with an event), so the thread could not be waited for there.
// Such a thread touches nothing any more and ends at once; it is joined by the next claim or
// destruction of any object, at the latest when the process ends.
class OrphanMonitors {
 public:
  ~OrphanMonitors() { JoinAll(); }
  void Adopt(std::thread thread) {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.push_back(std::move(thread));
  }
  void JoinAll() {
    std::vector<std::thread> joinable;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->get_id() == std::this_thread::get_id()) {
          ++it;
          continue;
        }
        joinable.push_back(std::move(*it));
        it = threads_.erase(it);
      }
    }
    for (std::thread& thread : joinable) thread.join();
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

OrphanMonitors& Orphans() {
  static OrphanMonitors orphans;
  return orphans;
}

}  // namespace

void COPOSFiscalPrinter::JoinOrphanMonitors() { Orphans().JoinAll(); }

namespace {

struct LiveObjects {
  std::mutex mutex;
  std::condition_variable gone;
  int count = 0;
};

LiveObjects& Live() {
  static LiveObjects live;
  return live;
}

}  // namespace

COPOSFiscalPrinter::LiveObject::LiveObject() {
  std::lock_guard<std::mutex> lock(Live().mutex);
  ++Live().count;
}

COPOSFiscalPrinter::LiveObject::~LiveObject() {
  {
    std::lock_guard<std::mutex> lock(Live().mutex);
    --Live().count;
  }
  Live().gone.notify_all();
}

bool COPOSFiscalPrinter::WaitForObjectsGone(uint32_t timeoutMs) {
  LiveObjects& live = Live();
  std::unique_lock<std::mutex> lock(live.mutex);
  if (!live.gone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&live] { return live.count == 0; })) return false;
  lock.unlock();
  Orphans().JoinAll();
  return true;
}

void COPOSFiscalPrinter::StartStatusMonitor() {
  ReapStatusMonitors();
  Orphans().JoinAll();
  if (monitor_ && monitor_->running.load()) {
    monitor_->MonitorRunCount.fetch_add(1);
    return;
  }
  monitor_.reset();
  const bool autoStatus = AutoStatusDevice.load();
  // The automatic-status period replaces the configured one until the next OpenService.
  if (autoStatus) StatusPingPeriod = kAutoStatusPeriodMs;
  // A monitor runs only while the period is not 0: with 0 it would end at once.
  if (StatusPingPeriod.load() == 0) return;

  auto record = std::make_shared<MonitorRecord>();
  try {
    std::thread thread(autoStatus ? &COPOSFiscalPrinter::AutoStatusMonitor : &COPOSFiscalPrinter::PollingStatusMonitor,
                       this, record);
    monitorThreads_.push_back(MonitorThread{record, std::move(thread)});
  } catch (const std::system_error&) {
    return;  // no thread could be started: the device works without a monitor
  }
  monitor_ = record;
}

bool COPOSFiscalPrinter::StatusMonitorRunning() const { return monitor_ && monitor_->running.load(); }

bool COPOSFiscalPrinter::MonitorWait(MonitorRecord& record, uint32_t ms) {
  if (record.stopped()) return false;  // before touching the object
  Clock& clock = monitorClock ? *monitorClock : *platform_.clock;
  const uint64_t deadline = clock.NowMs() + ms;
  std::unique_lock<std::mutex> lock(record.mutex);
  for (;;) {
    if (record.stopped()) return false;
    const uint64_t now = clock.NowMs();
    if (now >= deadline) return true;
    const uint64_t wait = std::min<uint64_t>(deadline - now, kClockCheckMs);
    record.changed.wait_for(lock, std::chrono::milliseconds(wait), [&record] { return record.stopped(); });
  }
}

bool COPOSFiscalPrinter::BeginMonitorWork(MonitorRecord& record) {
  std::lock_guard<std::mutex> lock(record.mutex);
  if (record.stopped()) return false;
  record.inDeviceWork = true;
  return true;
}

void COPOSFiscalPrinter::EndMonitorWork(MonitorRecord& record) {
  {
    std::lock_guard<std::mutex> lock(record.mutex);
    record.inDeviceWork = false;
  }
  record.changed.notify_all();
}

bool COPOSFiscalPrinter::StopMonitor(MonitorRecord& record, const std::thread* thread) {
  std::unique_lock<std::mutex> lock(record.mutex);
  if (record.MonitorRunCount.load() > 0) record.MonitorRunCount = 0;
  record.changed.notify_all();
  // On its own thread the monitor is inside an event, never inside device work.
  if (thread && thread->get_id() == std::this_thread::get_id()) return false;
  record.changed.wait(lock, [&record] { return !record.inDeviceWork; });
  return !record.inEvent;
}

bool COPOSFiscalPrinter::TryAddRef() {
  uint32_t count = refCount_.load();
  while (count != 0) {
    if (refCount_.compare_exchange_weak(count, count + 1)) return true;
  }
  return false;
}

bool COPOSFiscalPrinter::FireMonitorEvents(MonitorRecord& record, const StatusEvents& events) {
  {
    std::lock_guard<std::mutex> lock(record.mutex);
    if (record.stopped()) return false;
    if (events.count == 0) return true;
    record.inEvent = true;  // a stop request from now on leaves this thread to end by itself
  }
  const bool referenced = TryAddRef();  // false: the object is being destroyed, its events are void
  for (size_t i = 0; referenced && i < events.count && !record.stopped(); ++i) FireStatusUpdate(events.values[i]);
  {
    std::lock_guard<std::mutex> lock(record.mutex);
    record.inEvent = false;
  }
  if (!referenced || Release() == 0) return false;  // Release() 0: destroyed just now, on this thread
  return !record.stopped();
}

void COPOSFiscalPrinter::AutoStatusMonitor(const std::shared_ptr<MonitorRecord>& record) {
  MonitorRecord& r = *record;
  while (!r.stopped() && StatusPingPeriod.load() != 0) {
    if (!BeginMonitorWork(r)) break;
    StatusEvents blockEvents;
    bool enabled = PropertyNumber(PIDX_DeviceEnabled) != 0;
    if (enabled) {
      uint8_t block[4] = {};
      if (fp.ReadStatusBlock(block) == kResultOk) blockEvents = WriteDeviceStatus(block[0], block[1], block[2], block[3]);
    }
    EndMonitorWork(r);
    if (!FireMonitorEvents(r, blockEvents)) break;

    bool offline = false;
    if (enabled) {
      if (!BeginMonitorWork(r)) break;
      if (fp.deviceLost()) {
        // A command found the device silent: see whether it answers again.
        fp.LockChannel();
        if (fp.generation() == 1) {
          fp.ClearPollStatus();
          fp.ClearDeviceLost();
        } else if (fp.Enquire(kEnquiryPresence, kResultNotFound, kRecoveryEnquiryAttempts) == kResultOk) {
          fp.ClearDeviceLost();
        }
        fp.UnlockChannel();
      }
      offline = fp.deviceLost();
      StatusEvents events;
      const bool changed = offline != (PropertyNumber(PIDX_PowerState) == OPOS_PS_OFF_OFFLINE);
      if (changed) {
        SetPropertyNumber(PIDX_PowerState, offline ? OPOS_PS_OFF_OFFLINE : OPOS_PS_ONLINE);
        if (offline) {
          SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_LOCKED);
        } else {
          RefreshPrinterState();
          uint8_t status[4] = {};
          if (fp.ReadExtendedStatus(status) == kResultOk) events = WriteDeviceStatus(status[0], status[1], status[2], status[3]);
        }
        if (PropertyNumber(PIDX_PowerNotify) == OPOS_PN_ENABLED)
          events.Add(offline ? OPOS_SUE_POWER_OFF_OFFLINE : OPOS_SUE_POWER_ONLINE);
      }
      EndMonitorWork(r);
      if (!FireMonitorEvents(r, events)) break;
    }
    if (offline && !MonitorWait(r, kOfflineWaitMs)) break;
    if (!MonitorWait(r, static_cast<uint32_t>(std::max(0, StatusPingPeriod.load())))) break;
  }
  r.running = false;
}

void COPOSFiscalPrinter::PollingStatusMonitor(const std::shared_ptr<MonitorRecord>& record) {
  MonitorRecord& r = *record;
  bool previousEmpty = false;
  while (!r.stopped() && StatusPingPeriod.load() != 0) {
    if (!BeginMonitorWork(r)) break;
    StatusEvents events;
    if (PropertyNumber(PIDX_DeviceEnabled) != 0) {
      uint8_t status1 = 0;
      uint8_t status2 = 0;
      const int32_t result = ReadStatusBytes(&status1, &status2);
      // The flag belongs to the line: read it while no command runs.
      fp.LockChannel();
      const bool seen07 = fp.serial().seen07();
      fp.UnlockChannel();
      if (result == kResultOk || (result == kResultBusy && seen07)) {
        const bool empty = (status1 & kStatus1ReceiptPaperOut) != 0 || seen07;
        if (empty != previousEmpty) {
          SetPropertyNumber(PIDXFptr_RecEmpty, empty ? 1 : 0);
          events.Add(empty ? FPTR_SUE_REC_EMPTY : FPTR_SUE_REC_PAPEROK);
        }
        previousEmpty = empty;
      }
    }
    EndMonitorWork(r);
    if (!FireMonitorEvents(r, events)) break;
    if (!MonitorWait(r, static_cast<uint32_t>(std::max(0, StatusPingPeriod.load())))) break;
  }
  r.running = false;
}

void COPOSFiscalPrinter::ReapStatusMonitors() {
  for (auto it = monitorThreads_.begin(); it != monitorThreads_.end();) {
    if (it->record->running.load()) {
      ++it;
      continue;
    }
    if (it->thread.joinable()) it->thread.join();
    it = monitorThreads_.erase(it);
  }
}

void COPOSFiscalPrinter::StopStatusMonitors() {
  for (MonitorThread& monitor : monitorThreads_) StopMonitor(*monitor.record, &monitor.thread);
  bool onOwnMonitor = false;
  for (MonitorThread& monitor : monitorThreads_) {
    if (!monitor.thread.joinable()) continue;
    if (monitor.thread.get_id() == std::this_thread::get_id()) {
      // Destroyed from inside one of its own events: the thread ends right after, touching
      // nothing of the object any more, and is joined later.
      Orphans().Adopt(std::move(monitor.thread));
      onOwnMonitor = true;
    } else {
      monitor.thread.join();
    }
  }
  monitorThreads_.clear();
  monitor_.reset();
  // An orphan never joins others: two of them could then wait for each other.
  if (!onOwnMonitor) Orphans().JoinAll();
}

}  // namespace fptr
