// The status monitors: one thread per claim that keeps paper, cover, power and printer state
// current while the device is enabled, and reports changes as StatusUpdate events.
//
// A device that sends automatic status blocks gets AutoStatusMonitor (status blocks, offline
// detection and recovery); any other device gets PollingStatusMonitor (the read-status
// command, receipt paper only). Both are the device session's (core/device_session.h). Each
// thread shares a MonitorRecord with the session: the session counts its users in
// MonitorRunCount, and the thread ends at its next stop check
// once the count is 0 or less. Every monitor thread lives in the one MonitorRegistry of the
// process, which starts it, stops and joins it (StopAndJoin) and also counts the live objects.
//
// Stopping is immediate: the waits between rounds sleep on the record's condition variable,
// which a stop request wakes; the device is used only inside spans of device work, which
// the stop request waits for and which never begin once the monitor is stopped. No lock is
// held during a callback into the control object, and the events of a round go out with a
// reference on the object held, so that a handler may close and release it.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <list>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/device_session.h"
#include "core/opos_constants.h"
#include "core/pidx.h"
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

}  // namespace

// Every status monitor thread of the process and the count of live service objects, under one
// lock: the one owner of the monitors' lifetime. A thread enters when its monitor starts and
// leaves only when it is joined, and StopAndJoin is the one place where a monitor is stopped
// and its thread joined. A thread whose object was destroyed from inside one of its own events
// cannot be joined there (it is the caller): it stays as an orphan that touches nothing any
// more and ends at once, and is joined by the next claim or destruction of any object, by
// WaitForObjectsGone, at the latest when the process ends.
class DeviceSession::MonitorRegistry {
 public:
  static MonitorRegistry& Get() {
    static MonitorRegistry registry;
    return registry;
  }
  ~MonitorRegistry() { JoinOrphans(); }

  void ObjectCreated() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++objects_;
  }
  void ObjectDestroyed() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --objects_;
    }
    gone_.notify_all();
  }
  bool WaitForObjectsGone(uint32_t timeoutMs) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!gone_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return objects_ == 0; })) return false;
    }
    JoinOrphans();
    return true;
  }

  // Starts body on a new thread as owner's monitor with record; false (and no monitor) when
  // no thread could be started.
  template <typename Body>
  bool Start(const DeviceSession* owner, const std::shared_ptr<MonitorRecord>& record, Body&& body) {
    std::list<Entry> entry;
    entry.push_back(Entry{owner, record, std::thread()});
    try {
      entry.back().thread = std::thread(std::forward<Body>(body));
    } catch (const std::system_error&) {
      return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.splice(entries_.end(), entry);
    return true;
  }

  // Stops owner's monitor of record (every monitor of owner when record is nullptr): wakes it
  // at once and waits until it is out of device work, then joins its thread. On that thread
  // itself the thread becomes an orphan. A thread inside an event is joined only when
  // joinEvenInEvent (destruction: the event cannot hold the object any more); otherwise it
  // stays the owner's and ends by itself, to be joined by JoinEnded. True when the calling
  // thread is one of the monitors stopped.
  bool StopAndJoin(const DeviceSession* owner, const MonitorRecord* record, bool joinEvenInEvent) {
    // Only the owner removes its own entries, so they stay valid while the lock is not held.
    std::vector<Entry*> mine;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (Entry& e : entries_) {
        if (e.owner == owner && (record == nullptr || e.record.get() == record)) mine.push_back(&e);
      }
    }
    bool onOwnThread = false;
    for (Entry* e : mine) {
      const bool outOfEvent = StopMonitor(*e->record, &e->thread);
      if (e->thread.get_id() == std::this_thread::get_id()) {
        onOwnThread = true;
        std::lock_guard<std::mutex> lock(mutex_);
        e->owner = nullptr;  // destroyed from inside one of its own events
      } else if (outOfEvent || joinEvenInEvent) {
        if (e->thread.joinable()) e->thread.join();
        Erase(e);
      }
    }
    return onOwnThread;
  }

  // Joins owner's monitor threads that have ended by themselves.
  void JoinEnded(const DeviceSession* owner) {
    std::vector<Entry*> ended;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (Entry& e : entries_) {
        if (e.owner == owner && !e.record->running.load()) ended.push_back(&e);
      }
    }
    for (Entry* e : ended) {
      if (e->thread.joinable()) e->thread.join();
      Erase(e);
    }
  }

  // Joins the orphans, except the calling thread's own.
  void JoinOrphans() {
    std::list<Entry> orphans;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = entries_.begin(); it != entries_.end();) {
        const auto next = std::next(it);
        if (it->owner == nullptr && it->thread.get_id() != std::this_thread::get_id()) {
          orphans.splice(orphans.end(), entries_, it);
        }
        it = next;
      }
    }
    for (Entry& e : orphans) {
      if (e.thread.joinable()) e.thread.join();
    }
  }

 private:
  struct Entry {
    const DeviceSession* owner;  // nullptr: an orphan
    std::shared_ptr<MonitorRecord> record;
    std::thread thread;
  };

  void Erase(const Entry* entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (&*it == entry) {
        entries_.erase(it);
        return;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable gone_;
  int objects_ = 0;
  std::list<Entry> entries_;
};

void DeviceSession::JoinOrphanMonitors() { MonitorRegistry::Get().JoinOrphans(); }

void DeviceSession::ServiceObjectCreated() { MonitorRegistry::Get().ObjectCreated(); }

void DeviceSession::ServiceObjectDestroyed() { MonitorRegistry::Get().ObjectDestroyed(); }

bool DeviceSession::WaitForObjectsGone(uint32_t timeoutMs) {
  return MonitorRegistry::Get().WaitForObjectsGone(timeoutMs);
}

void DeviceSession::StartStatusMonitor() {
  MonitorRegistry& registry = MonitorRegistry::Get();
  registry.JoinEnded(this);
  registry.JoinOrphans();
  if (monitor_ && monitor_->running.load()) {
    monitor_->MonitorRunCount.fetch_add(1);
    return;
  }
  monitor_.reset();
  const bool autoStatus = AutoStatusDevice.load();
  // The automatic-status period replaces the configured one until the next OpenService.
  if (autoStatus) context_.setStatusPingPeriod(kAutoStatusPeriodMs);
  // A monitor runs only while the period is not 0: with 0 it would end at once.
  if (context_.statusPingPeriod() == 0) return;

  auto record = std::make_shared<MonitorRecord>();
  const auto body = autoStatus ? &DeviceSession::AutoStatusMonitor : &DeviceSession::PollingStatusMonitor;
  // Without a thread the device works without a monitor.
  if (registry.Start(this, record, [this, body, record] { (this->*body)(record); })) monitor_ = record;
}

void DeviceSession::EndStatusMonitorUse() {
  if (!monitor_ || monitor_->MonitorRunCount.fetch_sub(1) - 1 > 0) return;
  // The monitor stops now, not at the end of its period: once this returns it is out of any
  // command and never uses the line again. Its thread is joined here unless it is inside an
  // event (a later claim or the destruction joins it then).
  MonitorRegistry::Get().StopAndJoin(this, monitor_.get(), false);
  monitor_.reset();
}

bool DeviceSession::StatusMonitorRunning() const { return monitor_ && monitor_->running.load(); }

bool DeviceSession::MonitorWait(MonitorRecord& record, uint32_t ms) {
  if (record.stopped()) return false;  // before touching the object
  Clock& clock = monitorClock ? *monitorClock : clock_;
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

bool DeviceSession::BeginMonitorWork(MonitorRecord& record) {
  std::lock_guard<std::mutex> lock(record.mutex);
  if (record.stopped()) return false;
  record.inDeviceWork = true;
  return true;
}

void DeviceSession::EndMonitorWork(MonitorRecord& record) {
  {
    std::lock_guard<std::mutex> lock(record.mutex);
    record.inDeviceWork = false;
  }
  record.changed.notify_all();
}

bool DeviceSession::StopMonitor(MonitorRecord& record, const std::thread* thread) {
  std::unique_lock<std::mutex> lock(record.mutex);
  if (record.MonitorRunCount.load() > 0) record.MonitorRunCount = 0;
  record.changed.notify_all();
  // On its own thread the monitor is inside an event, never inside device work.
  if (thread && thread->get_id() == std::this_thread::get_id()) return false;
  record.changed.wait(lock, [&record] { return !record.inDeviceWork; });
  return !record.inEvent;
}

bool DeviceSession::FireMonitorEvents(MonitorRecord& record, const StatusEvents& events) {
  {
    std::lock_guard<std::mutex> lock(record.mutex);
    if (record.stopped()) return false;
    if (events.count == 0) return true;
    record.inEvent = true;  // a stop request from now on leaves this thread to end by itself
  }
  const bool referenced = context_.tryAddRef();  // false: the object is being destroyed, its events are void
  for (size_t i = 0; referenced && i < events.count && !record.stopped(); ++i) context_.fireStatusUpdate(events.values[i]);
  {
    std::lock_guard<std::mutex> lock(record.mutex);
    record.inEvent = false;
  }
  // release() 0: the object and this session were destroyed just now, on this thread
  if (!referenced || context_.release() == 0) return false;
  return !record.stopped();
}

void DeviceSession::AutoStatusMonitor(const std::shared_ptr<MonitorRecord>& record) {
  MonitorRecord& r = *record;
  while (!r.stopped() && context_.statusPingPeriod() != 0) {
    if (!BeginMonitorWork(r)) break;
    StatusEvents blockEvents;
    bool enabled = context_.propertyNumber(PIDX_DeviceEnabled) != 0;
    if (enabled) {
      uint8_t block[4] = {};
      if (fp_.ReadStatusBlock(block) == kResultOk) blockEvents = context_.writeDeviceStatus(block[0], block[1], block[2], block[3]);
    }
    EndMonitorWork(r);
    if (!FireMonitorEvents(r, blockEvents)) break;

    bool offline = false;
    if (enabled) {
      if (!BeginMonitorWork(r)) break;
      if (fp_.deviceLost()) {
        // A command found the device silent: see whether it answers again.
        fp_.LockChannel();
        if (fp_.generation() == 1) {
          fp_.ClearPollStatus();
          fp_.ClearDeviceLost();
        } else if (fp_.Enquire(kEnquiryPresence, kResultNotFound, kRecoveryEnquiryAttempts) == kResultOk) {
          fp_.ClearDeviceLost();
        }
        fp_.UnlockChannel();
      }
      offline = fp_.deviceLost();
      StatusEvents events;
      const bool changed = offline != (context_.propertyNumber(PIDX_PowerState) == OPOS_PS_OFF_OFFLINE);
      if (changed) {
        context_.setPropertyNumber(PIDX_PowerState, offline ? OPOS_PS_OFF_OFFLINE : OPOS_PS_ONLINE);
        if (offline) {
          context_.setPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_LOCKED);
        } else {
          context_.refreshPrinterState();
          uint8_t status[4] = {};
          if (fp_.ReadExtendedStatus(status) == kResultOk) events = context_.writeDeviceStatus(status[0], status[1], status[2], status[3]);
        }
        if (context_.propertyNumber(PIDX_PowerNotify) == OPOS_PN_ENABLED)
          events.Add(offline ? OPOS_SUE_POWER_OFF_OFFLINE : OPOS_SUE_POWER_ONLINE);
      }
      EndMonitorWork(r);
      if (!FireMonitorEvents(r, events)) break;
    }
    if (offline && !MonitorWait(r, kOfflineWaitMs)) break;
    if (!MonitorWait(r, static_cast<uint32_t>(std::max(0, context_.statusPingPeriod())))) break;
  }
  r.running = false;
}

void DeviceSession::PollingStatusMonitor(const std::shared_ptr<MonitorRecord>& record) {
  MonitorRecord& r = *record;
  bool previousEmpty = false;
  while (!r.stopped() && context_.statusPingPeriod() != 0) {
    if (!BeginMonitorWork(r)) break;
    StatusEvents events;
    if (context_.propertyNumber(PIDX_DeviceEnabled) != 0) {
      uint8_t status1 = 0;
      uint8_t status2 = 0;
      const int32_t result = ReadStatusBytes(&status1, &status2);
      // The flag belongs to the line: read it while no command runs.
      fp_.LockChannel();
      const bool seen07 = fp_.serial().seen07();
      fp_.UnlockChannel();
      if (result == kResultOk || (result == kResultBusy && seen07)) {
        const bool empty = (status1 & kStatus1ReceiptPaperOut) != 0 || seen07;
        if (empty != previousEmpty) {
          context_.setPropertyNumber(PIDXFptr_RecEmpty, empty ? 1 : 0);
          events.Add(empty ? FPTR_SUE_REC_EMPTY : FPTR_SUE_REC_PAPEROK);
        }
        previousEmpty = empty;
      }
    }
    EndMonitorWork(r);
    if (!FireMonitorEvents(r, events)) break;
    if (!MonitorWait(r, static_cast<uint32_t>(std::max(0, context_.statusPingPeriod())))) break;
  }
  r.running = false;
}

void DeviceSession::StopStatusMonitors() {
  MonitorRegistry& registry = MonitorRegistry::Get();
  const bool onOwnMonitor = registry.StopAndJoin(this, nullptr, true);
  monitor_.reset();
  // An orphan never joins others: two of them could then wait for each other.
  if (!onOwnMonitor) registry.JoinOrphans();
}

}  // namespace fptr
