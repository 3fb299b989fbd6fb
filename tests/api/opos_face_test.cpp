// The public OPOS face: the methods reach the service object, the events reach the listener,
// and nothing is raised without one.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/opos_access.h"
#include "core/service_fixture.h"
#include "core/fiscal_printer.h"
#include "fptr/opos.h"
#include "fptr/opos_constants.h"
#include "fptr/opos_pidx.h"
#include "platform/virtual/virtual_platform.h"
#include "simulator/device_model.h"

namespace fptr::testing {
namespace {

constexpr uint32_t kEventWaitMs = 10000;  // a bound for a lost event, not an expected time
const std::u16string kDeviceKey = u"SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\DEV1";

// Keeps each event as one line of text, in order of arrival. Asynchronous output completes on a
// thread of its own, so events can arrive while the test runs; the mutex guards the list, and
// Events() hands out a copy made under it.
class RecordingListener : public OposListener {
 public:
  void StatusUpdateEvent(int32_t data) override { Add("status " + std::to_string(data)); }
  void OutputCompleteEvent(int32_t outputId) override { Add("output " + std::to_string(outputId)); }
  void ErrorEvent(int32_t rc, int32_t ext, int32_t locus, int32_t* response) override {
    Add("error " + std::to_string(rc) + " " + std::to_string(ext) + " " + std::to_string(locus));
    *response = OPOS_ER_CLEAR;
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  void Add(std::string event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

class OposFaceTest : public ::testing::Test {
 protected:
  // The completion threads of asynchronous output run on real time.
  OposFaceTest() : vp(&realClock) {
    vp.config.SetString(ConfigHive::kLocalMachine, kDeviceKey, u"Port", u"COM1");
    vp.config.SetDword(ConfigHive::kLocalMachine, kDeviceKey, u"StatusPingPeriod", 0);
    options.clock = &realClock;
    model = std::make_unique<sim::DeviceModel>(options);
    // The configured COM1 is the line /dev/ttyS0 on this platform. The platform gets a bare
    // pointer, so the model has to stay alive as long as the line is in use.
    vp.AddLine("/dev/ttyS0", model.get());
    face = OposFiscalPrinterAccess::CreateOn(vp.platform());
  }
  // Drops the face first, then waits for the output threads and the service objects to end. The
  // fixture destroys the model, the platform and the clock right after this, and anything still
  // running would use them after that.
  void TearDown() override {
    face.reset();
    EXPECT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(kEventWaitMs));
    EXPECT_TRUE(COPOSFiscalPrinter::WaitForObjectsGone(kEventWaitMs));
  }
  // Follows the order OPOS demands: open, claim, enable. The result starts at -1, so a call that
  // leaves it unwritten fails the check. A null listener is allowed.
  void OpenClaimEnable(OposListener* listener) {
    int32_t rc = -1;
    face->OpenService(u"FiscalPrinter", u"DEV1", listener, &rc);
    ASSERT_EQ(rc, OPOS_SUCCESS);
    face->ClaimDevice(1000, &rc);
    ASSERT_EQ(rc, OPOS_SUCCESS);
    face->SetPropertyNumber(PIDX_DeviceEnabled, 1);
  }
  int32_t Number(int32_t pidx) {
    int32_t value = 0;
    face->GetPropertyNumber(pidx, &value);
    return value;
  }
  bool Printed(const std::string& text) const {
    for (const std::string& line : model->paper().LinesFrom(0)) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  RealClock realClock;
  VirtualPlatform vp;
  sim::ModelOptions options;
  std::unique_ptr<sim::DeviceModel> model;
  std::unique_ptr<OposFiscalPrinter> face;
};

TEST_F(OposFaceTest, PrintsAReceiptAndReportsAsynchronousOutputToTheListener) {
  RecordingListener listener;
  OpenClaimEnable(&listener);
  int32_t rc = -1;
  face->BeginFiscalReceipt(1, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  face->SetPropertyNumber(PIDXFptr_AsyncMode, 1);
  // Amounts are scaled by 10000 and quantities by 1000: 24000 is 2.40 and 1000 is one piece, which
  // makes the total of 24000 below match exactly.
  face->PrintRecItem(u"Milk", 24000, 1000, 2, 0, u"", &rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  const int32_t outputId = Number(PIDX_OutputID);
  // The item has to be finished before the mode changes and the total follows it. The output
  // number was read before this, while it still belongs to the item.
  ASSERT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(kEventWaitMs));
  face->SetPropertyNumber(PIDXFptr_AsyncMode, 0);
  face->PrintRecTotal(24000, 24000, u"", &rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  face->EndFiscalReceipt(0, &rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  // Compares the whole list: one completion for the asynchronous item, and no event from the
  // synchronous total and end.
  EXPECT_EQ(listener.Events(), std::vector<std::string>{"output " + std::to_string(outputId)});
  EXPECT_TRUE(Printed("Milk"));

  std::u16string data;
  int32_t optArgs = 0;
  face->GetData(FPTR_GD_RECEIPT_NUMBER, &optArgs, &data, &rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  EXPECT_FALSE(data.empty());
  face->Close(&rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
}

TEST_F(OposFaceTest, WithoutAListenerNothingIsRaisedAndTheCallsWork) {
  OpenClaimEnable(nullptr);
  int32_t rc = -1;
  face->SetPropertyNumber(PIDXFptr_AsyncMode, 1);
  face->PrintXReport(&rc);
  EXPECT_EQ(rc, OPOS_SUCCESS);
  ASSERT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(kEventWaitMs));
  EXPECT_EQ(Number(PIDX_ResultCode), OPOS_SUCCESS);
}

TEST_F(OposFaceTest, AClosedFaceAnswersAsTheServiceObjectDoes) {
  int32_t rc = -1;
  // OpenService was not called, so the claim has to write the closed result over the initial -1.
  face->ClaimDevice(1000, &rc);
  EXPECT_EQ(rc, OPOS_E_CLOSED);
}

}  // namespace
}  // namespace fptr::testing
