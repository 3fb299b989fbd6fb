#pragma once
// A service object on the virtual platform with the recording control object attached, for
// the tests of result mapping, status bits, callbacks, asynchronous output and the logs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/fiscal_printer.h"
#include "platform/virtual/virtual_platform.h"

namespace fptr::testing {

// The host's real time, for tests in which several threads work at once.
class RealClock : public Clock {
 public:
  uint64_t NowMs() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  LocalTime Local() override { return {}; }
};

class ServiceTest : public ::testing::Test {
 protected:
  explicit ServiceTest(Clock* clock = nullptr) : vp(clock) {}
  void SetUp() override {
    so = COPOSFiscalPrinter::Create(vp.platform());
    so->AttachControlObject(&vp.controlObject);
  }
  void TearDown() override {
    if (so) so->Release();
    // Completion threads hold the object and use the platform: let them finish first.
    EXPECT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(10000));
  }

  int32_t Number(int32_t pidx) { return so->PropertyNumber(pidx); }
  void Set(int32_t pidx, int32_t value) { so->SetPropertyNumber(pidx, value); }
  std::vector<RecordedCall> Events(const std::u16string& name) { return vp.controlObject.CallsOf(name); }

  VirtualPlatform vp;
  COPOSFiscalPrinter* so = nullptr;
};

template <class Param>
class ServiceTestWithParam : public ServiceTest, public ::testing::WithParamInterface<Param> {};

}  // namespace fptr::testing
