#pragma once
// A service object on the virtual platform with no line attached, for the tests of the
// property store and of the methods that never reach the device.
#include <gtest/gtest.h>

#include "core/fiscal_printer.h"
#include "platform/virtual/virtual_platform.h"

namespace fptr::testing {

class PropertyTest : public ::testing::Test {
 protected:
  void SetUp() override { so = COPOSFiscalPrinter::Create(host.platform()); }
  void TearDown() override { so->Release(); }

  int32_t Number(int32_t pidx) { return so->PropertyNumber(pidx); }
  void Set(int32_t pidx, int32_t value) { so->SetPropertyNumber(pidx, value); }
  std::u16string Text(int32_t pidx) { return so->PropertyString(pidx); }

  VirtualPlatform host;
  COPOSFiscalPrinter* so = nullptr;
};

template <class Param>
class PropertyTestWithParam : public PropertyTest, public ::testing::WithParamInterface<Param> {};

}  // namespace fptr::testing
