// The model on the far end of the virtual line, driven by the protocol object on the
// virtual clock: the way every later test uses it.
#include <gtest/gtest.h>

#include "support/command_text.h"
#include "device/vorn_fp.h"
#include "platform/virtual/virtual_platform.h"
#include "simulator/device_model.h"

namespace fptr::sim {
namespace {

CommandData Text(const std::string& text) { return CommandText(text); }

// Runs each test once per device generation. The constructor attaches the model to the line first,
// because the serial port can only open a path that has been added.
class InProcess : public ::testing::TestWithParam<int> {
 protected:
  InProcess() : model(Options(GetParam(), vp)) {
    vp.AddLine("/dev/ttyS0", &model);
    EXPECT_EQ(fp.serial().Open(9600, 1), 1);
  }
  static ModelOptions Options(int generation, VirtualPlatform& vp) {
    ModelOptions o;
    o.generation = generation;
    o.autoStatus = generation == 2;
    o.clock = &vp.clock;
    return o;
  }
  // Fails the test on a nonzero result but still returns whatever length bytes were filled in, so
  // a caller's comparison runs too.
  std::string Readout(uint8_t code, const std::string& data = "") {
    uint8_t buffer[256] = {};
    int32_t length = 0;
    EXPECT_EQ(fp.Readout(code, Text(data), buffer, &length), 0) << "readout " << int(code);
    return std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length));
  }
  // The order matters: model takes its clock from vp and fp its platform, so vp has to be
  // constructed first and destroyed last.
  VirtualPlatform vp;
  DeviceModel model;
  CVornFP fp{vp.platform()};
};

TEST_P(InProcess, DetectsTheGenerationAndSellsAReceipt) {
  ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
  // The protocol object counts generations from 0, the model from 1.
  EXPECT_EQ(fp.generation(), GetParam() == 2 ? 1 : 0);
  ASSERT_EQ(fp.Execute('0', Text("1;0   ;0;0;0")), 0);
  // The name is padded to 36 characters: 4 for "Milk" and 32 spaces. The total is 2.40 * 1.000.
  ASSERT_EQ(fp.Execute('1', Text(std::string("Milk") + std::string(32, ' ') + ";2;0000002.40*000001.000")), 0);
  EXPECT_EQ(Readout('3', "0;0"), "2.40");
  // Paying 5.00 against 2.40 leaves nothing due, hence the 0.00 below and a CHANGE line on the
  // paper.
  ASSERT_EQ(fp.Execute('5', Text("0;0;0000005.00;0")), 0);
  EXPECT_EQ(Readout('3', "0;0"), "0.00");
  ASSERT_EQ(fp.Execute('8', Text("")), 0);
  const std::string paper = model.paper().Text();
  EXPECT_NE(paper.find("Milk"), std::string::npos);
  EXPECT_NE(paper.find("CHANGE"), std::string::npos);
  const std::string s = Readout('f');
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ((static_cast<uint8_t>(s[2]) & 0x80) != 0, GetParam() == 2);
}

TEST_P(InProcess, RefusalComesBackAsTheResultByte) {
  ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
  // Closing with no receipt open is refused with 0x02, opening a second one with 0x42.
  EXPECT_EQ(fp.Execute('8', Text("")), 0x02);
  ASSERT_EQ(fp.Execute('0', Text("1;0   ;0;0;0")), 0);
  EXPECT_EQ(fp.Execute('0', Text("1;0   ;0;0;0")), 0x42);
}

TEST_P(InProcess, NegativeAcknowledgementsAreResent) {
  ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
  model.Faults([](FaultPlan& f) { f.nakFrames = 3; });
  const uint64_t start = vp.clock.NowMs();
  EXPECT_EQ(fp.Execute('0', Text("1;0   ;0;0;0")), 0);
  EXPECT_GE(vp.clock.NowMs() - start, 3000u);  // three resends, 1000 ms apart
  // Three refusals are survived because the third resend gets through. A fourth uses up the last
  // attempt and the call ends with 259; command '9' was never accepted, so the receipt opened
  // above stays open.
  model.Faults([](FaultPlan& f) { f.nakFrames = 4; });
  EXPECT_EQ(fp.Execute('9', Text("")), 259);
  EXPECT_EQ(model.State().document.kind, DocumentKind::kFiscal);
}

TEST_P(InProcess, BusyDeviceIsWaitedFor) {
  ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
  model.BusyFor(1500);
  EXPECT_EQ(fp.Execute('0', Text("1;0   ;0;0;0")), 0);
  EXPECT_EQ(model.State().document.kind, DocumentKind::kFiscal);
}

TEST_P(InProcess, PaperOutReachesTheHost) {
  ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
  model.SetPaperOut(true);
  const int32_t r = fp.Execute('0', Text("1;0   ;0;0;0"));
  if (GetParam() == 1) {
    EXPECT_EQ(r, 266);  // the readiness enquiry was answered 0x07
    EXPECT_EQ(fp.serial().seen07(), 1);
  } else {
    EXPECT_EQ(r, 0x10);  // printer state "Paper out"
    uint8_t s[4] = {};
    EXPECT_EQ(fp.ReadStatusBlock(s), 0);
    EXPECT_EQ(s[2] & 0x08, 0x08);
  }
}

TEST_P(InProcess, SilentDeviceIsNotFound) {
  ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
  // Silence starts only after Enquire has settled the generation, and the result code depends on
  // it: 265 for the first, 266 for the second.
  model.Faults([](FaultPlan& f) { f.silent = true; });
  EXPECT_EQ(fp.Execute('0', Text("1;0   ;0;0;0")), GetParam() == 1 ? 265 : 266);
}

INSTANTIATE_TEST_SUITE_P(Generations, InProcess, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "Gen" + std::to_string(info.param); });

}  // namespace
}  // namespace fptr::sim
