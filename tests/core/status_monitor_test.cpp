// The status monitors on real time beside the test: StatusUpdate events for cover and paper,
// the offline and online transitions of an automatic-status device, and a release followed
// at once by a new claim. The tests wait for events (never on the clock) and bound each wait
// only to fail instead of hanging.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "core/lifecycle_fixture.h"

namespace fptr::testing {
namespace {

class MonitorTest : public DeviceTest {
 protected:
  MonitorTest() : DeviceTest(/*threaded=*/true) {}

  // Some monitor rounds of real time, for tests that check that something did not happen.
  void LetRoundsPass(int rounds = 5) {
    const int period = static_cast<int>(so->Config().StatusPingPeriod.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(rounds * period));
  }
  // Switches a sensor of the device and waits for the event and the property it gives.
  void ExpectReported(void (sim::DeviceModel::*sensor)(bool), bool on, int32_t event, int32_t pidx) {
    (model.get()->*sensor)(on);
    ASSERT_TRUE(WaitForStatus(event)) << "event " << event;
    EXPECT_EQ(Number(pidx), on ? 1 : 0);
  }
  size_t CountOf(int32_t value) {
    const std::vector<int32_t> events = StatusEvents();
    return static_cast<size_t>(std::count(events.begin(), events.end(), value));
  }
};

class PollingMonitorTest : public MonitorTest, public ::testing::WithParamInterface<int> {};

TEST_P(PollingMonitorTest, ReportsReceiptPaperOutAndBack) {
  options.generation = GetParam();
  ConfigDword(u"StatusPingPeriod", 50);
  OpenAndClaim();
  ASSERT_TRUE(so->Session().StatusMonitorRunning());
  Set(PIDX_DeviceEnabled, 1);

  ExpectReported(&sim::DeviceModel::SetPaperOut, true, FPTR_SUE_REC_EMPTY, PIDXFptr_RecEmpty);
  ExpectReported(&sim::DeviceModel::SetPaperOut, false, FPTR_SUE_REC_PAPEROK, PIDXFptr_RecEmpty);
  EXPECT_EQ(CountOf(FPTR_SUE_REC_EMPTY), 1u);
}

INSTANTIATE_TEST_SUITE_P(Generations, PollingMonitorTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "EnquiryHandshake" : "StatusPoll"; });

TEST_F(MonitorTest, PollingMonitorLeavesADisabledDeviceAlone) {
  ConfigDword(u"StatusPingPeriod", 50);
  OpenAndClaim();
  const size_t frames = FrameCount();
  model->SetPaperOut(true);
  LetRoundsPass();
  EXPECT_EQ(FrameCount(), frames);
  EXPECT_TRUE(StatusEvents().empty());
}

TEST_F(MonitorTest, APeriodOfZeroMeansNoPollingMonitor) {
  ConfigDword(u"StatusPingPeriod", 0);
  OpenAndClaim();
  EXPECT_FALSE(so->Session().StatusMonitorRunning());
  Set(PIDX_DeviceEnabled, 1);
  const size_t frames = FrameCount();
  model->SetPaperOut(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(FrameCount(), frames);
  EXPECT_TRUE(StatusEvents().empty());
}

TEST_F(MonitorTest, AutomaticStatusMonitorReportsCoverAndPaper) {
  options.autoStatus = true;
  OpenAndClaim();
  Set(PIDX_DeviceEnabled, 1);

  ExpectReported(&sim::DeviceModel::SetCoverOpen, true, FPTR_SUE_COVER_OPEN, PIDXFptr_CoverOpen);
  ExpectReported(&sim::DeviceModel::SetCoverOpen, false, FPTR_SUE_COVER_OK, PIDXFptr_CoverOpen);
  ExpectReported(&sim::DeviceModel::SetPaperOut, true, FPTR_SUE_REC_EMPTY, PIDXFptr_RecEmpty);
  ExpectReported(&sim::DeviceModel::SetPaperOut, false, FPTR_SUE_REC_PAPEROK, PIDXFptr_RecEmpty);
  ExpectReported(&sim::DeviceModel::SetNearEnd, true, FPTR_SUE_REC_NEAREMPTY, PIDXFptr_RecNearEnd);
}

TEST_F(MonitorTest, AutomaticStatusMonitorTakesASilentDeviceOfflineAndBack) {
  options.autoStatus = true;
  OpenAndClaim();
  ASSERT_EQ(Number(PIDX_PowerNotify), OPOS_PN_ENABLED);
  Set(PIDX_DeviceEnabled, 1);

  model->Faults([](sim::FaultPlan& f) { f.silent = true; });
  // A command of the application finds the device gone.
  EXPECT_EQ(so->RefreshPrinterState(), 265);
  ASSERT_TRUE(WaitForStatus(OPOS_SUE_POWER_OFF_OFFLINE));
  EXPECT_EQ(Number(PIDX_PowerState), OPOS_PS_OFF_OFFLINE);
  EXPECT_EQ(Number(PIDXFptr_PrinterState), FPTR_PS_LOCKED);

  model->ClearFaults();
  ASSERT_TRUE(WaitForStatus(OPOS_SUE_POWER_ONLINE));
  EXPECT_EQ(Number(PIDX_PowerState), OPOS_PS_ONLINE);
  EXPECT_EQ(Number(PIDXFptr_PrinterState), FPTR_PS_MONITOR);
  EXPECT_EQ(so->Device().deviceLost(), 0);
  EXPECT_EQ(CountOf(OPOS_SUE_POWER_OFF_OFFLINE), 1u);
}

TEST_F(MonitorTest, WithoutPowerNotifyTheStateChangesSilently) {
  options.autoStatus = true;
  OpenAndClaim();
  Set(PIDX_PowerNotify, OPOS_PN_DISABLED);
  Set(PIDX_DeviceEnabled, 1);
  model->Faults([](sim::FaultPlan& f) { f.silent = true; });
  EXPECT_EQ(so->RefreshPrinterState(), 265);
  for (int i = 0; i < 400 && Number(PIDX_PowerState) != OPOS_PS_OFF_OFFLINE; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(Number(PIDX_PowerState), OPOS_PS_OFF_OFFLINE);
  EXPECT_EQ(CountOf(OPOS_SUE_POWER_OFF_OFFLINE), 0u);
}

TEST_F(MonitorTest, ReleaseFollowedAtOnceByClaimLeavesOneWorkingMonitor) {
  ConfigDword(u"StatusPingPeriod", 50);
  OpenAndClaim();
  Set(PIDX_DeviceEnabled, 1);
  ASSERT_EQ(Release(), OPOS_SUCCESS);
  ASSERT_EQ(Claim(), OPOS_SUCCESS);
  EXPECT_TRUE(so->Session().StatusMonitorRunning());
  Set(PIDX_DeviceEnabled, 1);

  model->SetPaperOut(true);
  ASSERT_TRUE(WaitForStatus(FPTR_SUE_REC_EMPTY));
  LetRoundsPass();
  // The monitor of the first claim has ended: only the new one reported the change.
  EXPECT_EQ(CountOf(FPTR_SUE_REC_EMPTY), 1u);
}

TEST_F(MonitorTest, ReleaseEndsTheMonitorBeforeItTouchesTheDeviceAgain) {
  ConfigDword(u"StatusPingPeriod", 50);
  OpenAndClaim();
  Set(PIDX_DeviceEnabled, 1);
  model->SetPaperOut(true);
  ASSERT_TRUE(WaitForStatus(FPTR_SUE_REC_EMPTY));
  ASSERT_EQ(Release(), OPOS_SUCCESS);
  EXPECT_FALSE(so->Session().StatusMonitorRunning());
  const size_t frames = FrameCount();
  model->SetPaperOut(false);
  LetRoundsPass();
  EXPECT_EQ(FrameCount(), frames);
  EXPECT_EQ(CountOf(FPTR_SUE_REC_PAPEROK), 0u);
  EXPECT_EQ(Number(PIDXFptr_RecEmpty), 1);
}

TEST_F(MonitorTest, ReleaseClosesThePortOnlyOnceTheCommandInProgressHasEnded) {
  ConfigDword(u"StatusPingPeriod", 0);
  OpenAndClaim();
  std::atomic<bool> locked{false};
  std::atomic<bool> commandEnded{false};
  std::atomic<bool> portOpenAtEnd{false};
  std::thread other([&] {
    so->Device().LockChannel();  // another thread's command holds the line
    locked = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    portOpenAtEnd = PortOpen();
    commandEnded = true;
    so->Device().UnlockChannel();
  });
  while (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Release(), OPOS_SUCCESS);
  EXPECT_TRUE(commandEnded);
  EXPECT_TRUE(portOpenAtEnd);
  EXPECT_FALSE(PortOpen());
  other.join();
}

TEST_F(MonitorTest, DestructionStopsAMonitorThatIsWorking) {
  options.autoStatus = true;
  OpenAndClaim();
  Set(PIDX_DeviceEnabled, 1);
  model->SetCoverOpen(true);
  ASSERT_TRUE(WaitForStatus(FPTR_SUE_COVER_OPEN));
  // The monitor may still be inside that event, with the last reference: the object is
  // destroyed, and the monitor stopped, when the event returns.
  so->Release();
  so = nullptr;
  EXPECT_TRUE(COPOSFiscalPrinter::WaitForObjectsGone(10000));
  EXPECT_FALSE(PortOpen());
}

TEST_F(MonitorTest, AnEventHandlerMayCloseAndReleaseTheObject) {
  ConfigDword(u"StatusPingPeriod", 50);
  OpenAndClaim();
  COPOSFiscalPrinter* object = so;
  std::atomic<bool> released{false};
  // The application closes and drops the device from inside the event, on the monitor's thread.
  vp.controlObject.SetHandler([object, &released](const std::u16string& name, ControlObjectArg*, size_t) {
    if (name != u"SOStatusUpdate" || released.exchange(true)) return;
    int32_t rc = -1;
    object->Close(&rc);
    object->Release();
  });
  Set(PIDX_DeviceEnabled, 1);
  model->SetPaperOut(true);
  ASSERT_TRUE(WaitForStatus(FPTR_SUE_REC_EMPTY));
  so = nullptr;  // released by the handler
  EXPECT_TRUE(released);
  DeviceSession::JoinOrphanMonitors();  // the monitor thread has ended
  EXPECT_FALSE(PortOpen());
  vp.controlObject.SetHandler(nullptr);
}

// Threads of this process (Linux).
size_t ThreadCount() {
  size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count;
}

// Waits (real time, bounded only to fail instead of hanging) until the process has at most
// `count` threads.
bool ThreadsDownTo(size_t count) {
  for (int i = 0; i < 1000 && ThreadCount() > count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return ThreadCount() <= count;
}

TEST_F(MonitorTest, ReleaseStopsAMonitorInTheMiddleOfALongPeriod) {
  ConfigDword(u"StatusPingPeriod", 600000);  // ten minutes between rounds
  OpenAndClaim();
  Set(PIDX_DeviceEnabled, 1);
  ASSERT_TRUE(so->Session().StatusMonitorRunning());
  const size_t threads = ThreadCount();  // the monitor among them (and a sanitizer's own)
  ASSERT_EQ(Release(), OPOS_SUCCESS);
  EXPECT_TRUE(ThreadsDownTo(threads - 1)) << "the monitor still waits for the end of its period";
}

// While the monitor is inside a command, ReleaseDevice waits for that command and no more:
// afterwards the monitor never takes the channel lock or sends anything again.
TEST_F(MonitorTest, AReleasedMonitorNeverTakesTheLineAgain) {
  ConfigDword(u"StatusPingPeriod", 20);
  options.processingMs = 100;
  OpenAndClaim();
  Set(PIDX_DeviceEnabled, 1);
  // Wait until the monitor has a status readout under way.
  for (int i = 0; i < 1000 && !so->Device().ChannelBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(so->Device().ChannelBusy());
  ASSERT_EQ(Release(), OPOS_SUCCESS);
  const size_t frames = FrameCount();
  bool taken = false;
  for (int i = 0; i < 200; ++i) {  // ten periods
    taken = taken || so->Device().ChannelBusy();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(taken);
  EXPECT_EQ(FrameCount(), frames);
}

// One status block with two changes (journal out and near its end) gives two events. A
// handler that closes and releases the object in the first one ends the monitor there: the
// second event is not delivered, and nothing reads the object after its destruction.
TEST_F(MonitorTest, AHandlerThatDropsTheObjectInTheFirstEventOfABlockGetsNoSecond) {
  options.autoStatus = true;
  OpenAndClaim();
  COPOSFiscalPrinter* object = so;
  std::atomic<int> events{0};
  vp.controlObject.SetHandler([object, &events](const std::u16string& name, ControlObjectArg*, size_t) {
    if (name != u"SOStatusUpdate" || events.fetch_add(1) != 0) return;
    int32_t rc = -1;
    object->Close(&rc);
    object->Release();
  });
  Set(PIDX_DeviceEnabled, 1);
  model->SetJournalPaper(true, true);
  ASSERT_TRUE(WaitForStatus(FPTR_SUE_JRN_EMPTY));
  so = nullptr;  // released by the handler
  DeviceSession::JoinOrphanMonitors();
  EXPECT_EQ(events.load(), 1);
  EXPECT_FALSE(PortOpen());
  vp.controlObject.SetHandler(nullptr);
}

// The application drops its last reference while the monitor is inside an event: the
// monitor's own reference keeps the object alive until the event returns, and the
// destruction then runs on the monitor's thread without waiting for that thread.
TEST_F(MonitorTest, TheMonitorsReferenceMayBeTheLastOne) {
  options.autoStatus = true;
  OpenAndClaim();
  std::mutex mutex;
  std::condition_variable changed;
  bool inEvent = false;
  bool dropped = false;
  vp.controlObject.SetHandler([&](const std::u16string& name, ControlObjectArg*, size_t) {
    if (name != u"SOStatusUpdate") return;
    std::unique_lock<std::mutex> lock(mutex);
    inEvent = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return dropped; });
  });
  Set(PIDX_DeviceEnabled, 1);
  model->SetCoverOpen(true);
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return inEvent; }));
  }
  EXPECT_EQ(so->Release(), 1u) << "the monitor holds the other reference";
  so = nullptr;
  EXPECT_TRUE(PortOpen()) << "not destroyed while the event runs";
  {
    std::lock_guard<std::mutex> lock(mutex);
    dropped = true;
  }
  changed.notify_all();
  EXPECT_TRUE(COPOSFiscalPrinter::WaitForObjectsGone(10000)) << "destroyed when the event returned";
  EXPECT_FALSE(PortOpen());
  vp.controlObject.SetHandler(nullptr);
}

}  // namespace
}  // namespace fptr::testing
