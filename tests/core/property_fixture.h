#pragma once
// A service object on a minimal platform (a still clock and closed serial ports), for the
// tests of the property store and of the methods that never reach the device.
#include <gtest/gtest.h>

#include <memory>

#include "core/fiscal_printer.h"

namespace fptr::testing {

class StillClock : public Clock {
 public:
  uint64_t NowMs() override { return 0; }
  void SleepMs(uint32_t) override {}
  LocalTime Local() override { return {}; }
};

class ClosedPort : public SerialPort {
 public:
  bool Open(const std::string&, uint32_t, OpenError* error) override {
    if (error) *error = OpenError::kNotFound;
    return false;
  }
  void Close() override {}
  bool IsOpen() const override { return false; }
  bool Write(const uint8_t*, size_t) override { return false; }
  int32_t QueuedBytes() override { return -1; }
  size_t Read(uint8_t*, size_t) override { return 0; }
  bool WaitReadable(uint32_t) override { return false; }
  void Purge() override {}
};

struct MinimalPlatform {
  StillClock clock;
  Platform platform;
  MinimalPlatform() {
    platform.clock = &clock;
    platform.makeSerialPort = [] { return std::make_unique<ClosedPort>(); };
  }
};

class PropertyTest : public ::testing::Test {
 protected:
  void SetUp() override { so = COPOSFiscalPrinter::Create(minimal.platform); }
  void TearDown() override { so->Release(); }

  int32_t Number(int32_t pidx) { return so->PropertyNumber(pidx); }
  void Set(int32_t pidx, int32_t value) { so->SetPropertyNumber(pidx, value); }
  std::u16string Text(int32_t pidx) { return so->PropertyString(pidx); }

  MinimalPlatform minimal;
  COPOSFiscalPrinter* so = nullptr;
};

template <class Param>
class PropertyTestWithParam : public PropertyTest, public ::testing::WithParamInterface<Param> {};

}  // namespace fptr::testing
