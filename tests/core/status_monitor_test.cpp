// The status monitors on real time beside the test: StatusUpdate events for cover and paper,
// the offline and online transitions of an automatic-status device, and a release followed
// at once by a new claim. The tests wait for events (never on the clock) and bound each wait
// only to fail instead of hanging.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/lifecycle_fixture.h"

namespace fptr::testing {
namespace {

class MonitorTest : public DeviceTest {
 protected:
  MonitorTest() : DeviceTest(/*threaded=*/true) {}

  // Some monitor rounds of real time, for tests that check that something did not happen.
  void LetRoundsPass(int rounds = 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(rounds * static_cast<int>(so->StatusPingPeriod.load())));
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
  ASSERT_TRUE(so->StatusMonitorRunning());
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
  EXPECT_FALSE(so->StatusMonitorRunning());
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
  EXPECT_EQ(so->fp.deviceLost(), 0);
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
  EXPECT_TRUE(so->StatusMonitorRunning());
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
  EXPECT_FALSE(so->StatusMonitorRunning());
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
    so->fp.LockChannel();  // another thread's command holds the line
    locked = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    portOpenAtEnd = PortOpen();
    commandEnded = true;
    so->fp.UnlockChannel();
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
  so->Release();  // joins the monitor thread
  so = nullptr;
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
  COPOSFiscalPrinter::JoinOrphanMonitors();  // the monitor thread has ended
  EXPECT_FALSE(PortOpen());
  vp.controlObject.SetHandler(nullptr);
}

}  // namespace
}  // namespace fptr::testing
