#pragma once
// The device session component of the service object.
//
// Owns:
//  - the protocol object (CVornFP) with its serial line, reached through Device();
//  - the claim's steps on the line: opening the port, waking the device, and the readouts
//    whose records it keeps (the payment names, the device-parameters record, whether the
//    device sends automatic status blocks: AutoStatusDevice); the status-bytes readout;
//  - the release steps (DeviceEnabled 0, one user less of the monitor, the port closed,
//    Claimed 0) and the line's destruction steps;
//  - the status monitor: its record and its thread, which the one process-wide
//    MonitorRegistry (status_monitor.cpp) starts, stops and joins (stop-and-join in one place;
//    the registry also counts the live service objects), and the clock it waits on
//    (monitorClock);
//  - the transfer scope state: the running transfer's thread and the release or close that
//    waits for its end.
//
// May call only what its context gives it: property reads and writes, the device-status
// write and the printer-state refresh of the object, firing a StatusUpdate event, taking and
// dropping a reference on the object (the monitor holds one across its events), and the
// configuration's status monitor period. It knows nothing else of the service object; the
// object holds it and hands it out through Session() (the protocol object through Device()).
// It is a target of its own (fptr_session): core/fiscal_printer.h is not in its include root.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "device/device_parameters.h"
#include "device/payment_names.h"
#include "device/vorn_fp.h"
#include "platform/platform.h"

namespace fptr {

// StatusUpdate values due, in the order they go out (at most one per status flag).
struct StatusEvents {
  int32_t values[5] = {};
  size_t count = 0;
  void Add(int32_t value) {
    if (count < 5) values[count++] = value;
  }
};

// The services the component uses, filled in by the object that holds it.
struct DeviceSessionContext {
  // The object's property accessors (GetPropertyNumber / SetPropertyNumber with their rules).
  std::function<int32_t(int32_t pidx)> propertyNumber;
  std::function<void(int32_t pidx, int32_t value)> setPropertyNumber;
  // The cover and paper properties from the four status bytes; the events due, not fired.
  std::function<StatusEvents(uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3)> writeDeviceStatus;
  // PrinterState from the device's status; 0 or the device result of the failed readout.
  std::function<int32_t()> refreshPrinterState;
  // Fires one StatusUpdate event to the control object.
  std::function<void(int32_t data)> fireStatusUpdate;
  // Takes a reference on the object unless its last one is already gone (destruction under
  // way); drops one again, returning the count left (0: the object, and with it this
  // component, has been destroyed on the calling thread).
  std::function<bool()> tryAddRef;
  std::function<uint32_t()> release;
  // The configuration's status monitor period in ms (0: no monitor), and its replacement by
  // the automatic-status period until the next OpenService.
  std::function<int32_t()> statusPingPeriod;
  std::function<void(int32_t ms)> setStatusPingPeriod;
};

class DeviceSession {
 public:
  // The protocol object is made from clock and port; the monitor waits on clock unless
  // monitorClock is set.
  DeviceSession(Clock& clock, std::unique_ptr<SerialPort> port, DeviceSessionContext context);
  ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // The device protocol object with its serial line.
  CVornFP& Device() { return fp_; }
  const CVornFP& Device() const { return fp_; }

  // The device sends automatic status blocks of its own (decided by the claim).
  std::atomic<bool> AutoStatusDevice{false};
  // The device-parameters record read by the claim (posNumber 0: not read).
  DeviceParameters deviceParameters;
  // The seven payment names read by the claim (all empty when the readout failed).
  PaymentNames paymentNames;
  // The clock the status monitors wait on between rounds; nullptr means the session's clock.
  // Tests that drive the device on virtual time let the monitor wait on real time here.
  Clock* monitorClock = nullptr;

  // ---- claim steps -----------------------------------------------------------------------
  // Opens the port at baudRate (COMn portNumber, or the configured device path), retrying
  // while the Timeout (timeoutMs from startMs, negative: none) allows. OPOS_SUCCESS, or
  // OPOS_E_NOEXIST (no such port), OPOS_E_ILLEGAL (the line refuses the speed) or
  // OPOS_E_TIMEOUT. The line is taken while the port opens, so that a monitor of an earlier
  // claim that is still finishing a command never sees the port change under it.
  int32_t OpenPort(uint32_t baudRate, uint16_t portNumber, uint64_t startMs, int32_t timeoutMs);
  // Wakes the device through the enquiry handshake (the first answer also settles its
  // handshake generation), retrying while the Timeout allows; false (the port closed) when
  // it ran out.
  bool WakeDevice(uint64_t startMs, int32_t timeoutMs);
  // Reads the payment names into paymentNames (all empty when the readout fails).
  const PaymentNames& ReadPaymentNames();
  // Reads the extended status: AutoStatusDevice := the device sends automatic status blocks.
  bool ReadAutoStatus();
  // Reads the parameters record into deviceParameters (posNumber 0 when the readout fails);
  // a ten-field record without its tenth option gets it switched on in the device.
  void ReadDeviceParameters();
  // The status-readout bytes 1 and 2 (read status command); 0 or the device result.
  int32_t ReadStatusBytes(uint8_t* status1, uint8_t* status2);
  // Closes the serial port, if open, while no other thread uses the line.
  void ClosePort();

  // ---- release and destruction -----------------------------------------------------------
  // DeviceEnabled 0, one user less of the monitor, port closed, Claimed 0.
  void ReleaseSteps();
  // The destruction steps: waits a while for a running command, stops every monitor thread
  // of the session and waits for its end, closes the port.
  void Shutdown();

  // ---- status monitor --------------------------------------------------------------------
  // Starts the status monitor that suits the device, or counts one more user of the running one.
  void StartStatusMonitor();
  // True while a status monitor thread that this session refers to is running.
  bool StatusMonitorRunning() const;
  // Joins the monitor threads whose object was destroyed from inside one of their own events
  // (they end by themselves right after); the calling thread's own is left alone.
  static void JoinOrphanMonitors();
  // The count of live service objects, kept by the registry of the monitor threads.
  static void ServiceObjectCreated();
  static void ServiceObjectDestroyed();
  // Blocks until no service object lives and the orphan monitor threads are joined, or
  // timeoutMs of real time passed; true when none is left.
  static bool WaitForObjectsGone(uint32_t timeoutMs);

  // ---- transfer scope --------------------------------------------------------------------
  enum class DeferredRelease { kNone, kRelease, kClose };
  // A transfer starts on the calling thread: true for the outer one (nested ones belong to
  // it), which then forgets any earlier deferred release.
  bool BeginTransfer();
  // The outer transfer has ended: the release or close recorded while it ran, if any.
  DeferredRelease EndTransfer();
  // On the running transfer's own thread: records the release (a close outranks a release)
  // and returns true; elsewhere false, and the caller releases at once.
  bool DeferToTransfer(DeferredRelease kind);
  // True once a release or a close asked the running transfer to stop (its user break).
  bool TransferStopRequested() const { return deferredRelease_ != DeferredRelease::kNone; }

 private:
  // The record one monitor thread shares with the session. The session drops its reference
  // when the count reaches 0; the thread and the registry keep theirs until it is joined. The
  // thread uses the device only inside spans of device work (BeginMonitorWork /
  // EndMonitorWork): a span begins only while the count is above 0, and StopMonitor waits for
  // the span in progress, so that once it returns the monitor never takes the channel lock,
  // touches the port or changes a property again. Events go out between spans, never inside one.
  struct MonitorRecord {
    std::atomic<int32_t> MonitorRunCount{1};
    std::atomic<bool> running{true};
    std::mutex mutex;
    std::condition_variable changed;  // a stop request, or the end of a span of device work
    bool inDeviceWork = false;
    bool inEvent = false;  // firing events (FireMonitorEvents)
    bool stopped() const { return MonitorRunCount.load() <= 0; }
  };
  // The process's monitor threads and live objects (status_monitor.cpp).
  class MonitorRegistry;

  void AutoStatusMonitor(const std::shared_ptr<MonitorRecord>& record);
  void PollingStatusMonitor(const std::shared_ptr<MonitorRecord>& record);
  // Waits ms on the monitor clock; false as soon as the monitor is stopped (woken at once).
  bool MonitorWait(MonitorRecord& record, uint32_t ms);
  // A span of device work; false (and no span) once the monitor is stopped.
  static bool BeginMonitorWork(MonitorRecord& record);
  static void EndMonitorWork(MonitorRecord& record);
  // Stops the monitor: wakes it at once and waits until it is out of device work (not when
  // called on the monitor's own thread, which is never inside a span then). True when the
  // thread is not inside an event either: it then ends without calling out again, so
  // joining it cannot wait for an application's event handler.
  static bool StopMonitor(MonitorRecord& record, const std::thread* thread);
  // Fires StatusUpdate events from a monitor thread, with a reference on the object held
  // across them and a stop check before each. False when the monitor must end: it was
  // stopped, or the object was destroyed with that reference (then on this thread, and
  // nothing of it or of this session may be touched any more).
  bool FireMonitorEvents(MonitorRecord& record, const StatusEvents& events);
  // One user of the monitor less (release); the last one stops it and joins its thread.
  void EndStatusMonitorUse();
  // Stops every monitor thread of the session and waits for its end (destruction).
  void StopStatusMonitors();

  DeviceSessionContext context_;
  Clock& clock_;
  CVornFP fp_;
  std::shared_ptr<MonitorRecord> monitor_;  // the monitor this session refers to, if any
  // The running transfer's thread (none when no transfer runs), and the release or close
  // that waits for its end. Both are touched only on that thread once it is set.
  std::atomic<std::thread::id> transferThread_{};
  DeferredRelease deferredRelease_ = DeferredRelease::kNone;
};

}  // namespace fptr
