#pragma once
// A protocol object on a virtual line to a ScriptedDevice, on a virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp.h"
#include "device/scripted_device.h"
#include "support/command_text.h"
#include "platform/virtual/virtual_platform.h"

namespace fptr::testing {

inline CommandData Data(std::string_view text) { return CommandText(text); }

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vp.AddLine("/dev/ttyS0", &device);
    ASSERT_EQ(fp.serial().Open(9600, 1), 1);
  }
  // Settles the handshake generation without a wire exchange.
  void KnownGeneration(int16_t g) { fp.SetGeneration(g); }
  uint64_t Now() { return vp.clock.NowMs(); }

  VirtualPlatform vp;
  ScriptedDevice device;
  CVornFP fp{vp.platform()};
};

}  // namespace fptr::testing
