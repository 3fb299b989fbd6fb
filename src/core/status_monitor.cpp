// The status monitors: one thread per claim that keeps paper, cover, power and printer state
// current while the device is enabled, and reports changes as StatusUpdate events.
//
// A device that sends automatic status blocks gets AutoStatusMonitor (status blocks, offline
// detection and recovery); any other device gets PollingStatusMonitor (the read-status
// command, receipt paper only). Each thread shares a MonitorRecord with the object: the
// object counts its users in MonitorRunCount, and the thread ends at its next stop check
// once the count is 0 or less. The record is held by both sides (std::shared_ptr), so it
// stays valid for whichever side lets go last. Every wait runs in short slices of the
// monitor clock, so a stop request is seen within one slice; no lock is held during a
// callback into the control object.
#include <algorithm>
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
constexpr uint32_t kWaitSliceMs = 50;         // longest sleep between two stop checks
constexpr int kRecoveryEnquiryAttempts = 2;

// Monitor threads that outlived their object: the object was released from inside one of the
// thread's events, so the thread could not be waited for there. Joined later, at the latest
// when the process ends.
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

void COPOSFiscalPrinter::StartStatusMonitor() {
  ReapStatusMonitors();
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

bool COPOSFiscalPrinter::MonitorWait(const MonitorRecord& record, uint32_t ms) {
  if (record.MonitorRunCount.load() <= 0) return false;  // before touching the object
  Clock& clock = monitorClock ? *monitorClock : *platform_.clock;
  const uint64_t deadline = clock.NowMs() + ms;
  for (;;) {
    if (record.MonitorRunCount.load() <= 0) return false;
    const uint64_t now = clock.NowMs();
    if (now >= deadline) return true;
    clock.SleepMs(static_cast<uint32_t>(std::min<uint64_t>(kWaitSliceMs, deadline - now)));
  }
}

void COPOSFiscalPrinter::AutoStatusMonitor(const std::shared_ptr<MonitorRecord>& record) {
  const auto stopped = [&record] { return record->MonitorRunCount.load() <= 0; };
  while (!stopped() && StatusPingPeriod.load() != 0) {
    if (PropertyNumber(PIDX_DeviceEnabled) != 0) {
      uint8_t block[4] = {};
      if (fp.ReadStatusBlock(block) == kResultOk) {
        if (stopped()) break;
        ApplyDeviceStatus(block[0], block[1], block[2], block[3]);
      }
      if (stopped()) break;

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
        if (stopped()) break;
      }

      const bool offline = fp.deviceLost();
      if (offline != (PropertyNumber(PIDX_PowerState) == OPOS_PS_OFF_OFFLINE)) {
        SetPropertyNumber(PIDX_PowerState, offline ? OPOS_PS_OFF_OFFLINE : OPOS_PS_ONLINE);
        if (offline) {
          SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_LOCKED);
        } else {
          RefreshPrinterState();
          if (stopped()) break;
          uint8_t status[4] = {};
          if (fp.ReadExtendedStatus(status) == kResultOk) {
            if (stopped()) break;
            ApplyDeviceStatus(status[0], status[1], status[2], status[3]);
          }
        }
        if (stopped()) break;
        if (PropertyNumber(PIDX_PowerNotify) == OPOS_PN_ENABLED)
          FireStatusUpdate(offline ? OPOS_SUE_POWER_OFF_OFFLINE : OPOS_SUE_POWER_ONLINE);
        if (stopped()) break;  // the event's handler may have released the device
      }
      if (offline && !MonitorWait(*record, kOfflineWaitMs)) break;
      if (stopped()) break;
    }
    if (stopped() || !MonitorWait(*record, static_cast<uint32_t>(std::max(0, StatusPingPeriod.load())))) break;
  }
  record->running = false;
}

void COPOSFiscalPrinter::PollingStatusMonitor(const std::shared_ptr<MonitorRecord>& record) {
  const auto stopped = [&record] { return record->MonitorRunCount.load() <= 0; };
  bool previousEmpty = false;
  while (!stopped() && StatusPingPeriod.load() != 0) {
    if (PropertyNumber(PIDX_DeviceEnabled) != 0) {
      uint8_t status1 = 0;
      uint8_t status2 = 0;
      const int32_t result = ReadStatusBytes(&status1, &status2);
      // The flag belongs to the line: read it while no command runs.
      fp.LockChannel();
      const bool seen07 = fp.serial().seen07();
      fp.UnlockChannel();
      if (stopped()) break;
      if (result == kResultOk || (result == kResultBusy && seen07)) {
        const bool empty = (status1 & kStatus1ReceiptPaperOut) != 0 || seen07;
        if (empty != previousEmpty) {
          SetPropertyNumber(PIDXFptr_RecEmpty, empty ? 1 : 0);
          FireStatusUpdate(empty ? FPTR_SUE_REC_EMPTY : FPTR_SUE_REC_PAPEROK);
          if (stopped()) break;  // the event's handler may have released the device
        }
        previousEmpty = empty;
      }
    }
    if (!MonitorWait(*record, static_cast<uint32_t>(std::max(0, StatusPingPeriod.load())))) break;
  }
  record->running = false;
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
  for (MonitorThread& monitor : monitorThreads_) monitor.record->MonitorRunCount = 0;
  for (MonitorThread& monitor : monitorThreads_) {
    if (!monitor.thread.joinable()) continue;
    if (monitor.thread.get_id() == std::this_thread::get_id()) {
      // Released from inside one of its own events: the thread ends at its next stop check,
      // touching nothing of the object any more, and is joined later.
      Orphans().Adopt(std::move(monitor.thread));
    } else {
      monitor.thread.join();
    }
  }
  monitorThreads_.clear();
  monitor_.reset();
}

}  // namespace fptr
