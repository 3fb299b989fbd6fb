#pragma once
// A service object opened, claimed and enabled against the virtual fiscal printer on the
// virtual clock, without a status monitor (so every frame the device receives comes from the
// method under test), and with an operation log in a fresh temporary file.
//
// Use: derive, set `options` or the configuration in Configure(), and the fixture opens,
// claims and enables in SetUp(). Mark() remembers where the frames and the paper stand, so
// that a test reads what one call sent (Sent()) and printed (Printed()).
#include <gtest/gtest.h>

#include "support/temp_path.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/lifecycle_fixture.h"

namespace fptr::testing {

// One request frame as the device received it.
struct SentFrame {
  uint8_t command = 0;
  std::string data;
  bool operator==(const SentFrame&) const = default;
};

inline void PrintTo(const SentFrame& f, std::ostream* os) {
  *os << "'" << static_cast<char>(f.command) << "' (0x" << std::hex << int(f.command) << std::dec << ") \"" << f.data
      << "\"";
}

class EnabledDeviceTest : public DeviceTest {
 protected:
  // Configuration and model options before the service is opened.
  virtual void Configure() {}

  void SetUp() override {
    ConfigDword(u"StatusPingPeriod", 0);
    options.factoryPassword = "0";  // the operator password the configuration gives by default
    logPath_ = TempPath("oplog");
    std::remove(logPath_.c_str());
    ConfigString(u"OpLogFile", std::u16string(logPath_.begin(), logPath_.end()));
    Configure();
    ASSERT_NO_FATAL_FAILURE(OpenAndClaim());
    Set(PIDX_DeviceEnabled, 1);
    ASSERT_EQ(Number(PIDX_DeviceEnabled), 1);
    Mark();
  }

  void TearDown() override {
    DeviceTest::TearDown();
    std::remove(logPath_.c_str());
  }

  // A file path in the temporary folder that belongs to the running test.
  static std::string TempPath(const std::string& stem) { return fptr::testing::TestTempPath(stem); }

  // Opens a sales receipt and marks the frames from there on.
  void OpenSale() {
    Set(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);
    int32_t rc = -1;
    so->BeginFiscalReceipt(1, &rc);
    ASSERT_EQ(rc, OPOS_SUCCESS);
    Mark();
  }
  // Remembers the current end of the frame list, the paper and the operation log.
  void Mark() {
    frameMark_ = FrameCount();
    paperMark_ = model->paper().LineCount();
    logMark_ = LogLines(0).size();
  }
  // Frames received since the last Mark().
  std::vector<SentFrame> Sent() const {
    std::vector<SentFrame> frames;
    const std::vector<sim::ReceivedFrame> all = model->Frames();
    for (size_t i = frameMark_; i < all.size(); ++i) frames.push_back({all[i].command, all[i].data});
    return frames;
  }
  // Command codes received since the last Mark(), as text ("0" "1" "3" ...), one char each.
  std::string SentCodes() const {
    std::string codes;
    for (const SentFrame& f : Sent()) codes.push_back(static_cast<char>(f.command));
    return codes;
  }
  // Paper lines printed since the last Mark().
  std::vector<std::string> Printed() const { return model->paper().LinesFrom(paperMark_); }
  std::string PrintedText() const {
    std::string text;
    for (const std::string& line : Printed()) text += line + "\n";
    return text;
  }
  // Operation-log messages (the part after time and device name) since the last Mark();
  // LogLines(0) gives all of them.
  std::vector<std::string> LogLines(size_t from) const {
    std::vector<std::string> lines;
    std::ifstream in(logPath_);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // "<time>\t<device>\t<message>"
      const size_t first = line.find('\t');
      const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
      lines.push_back(second == std::string::npos ? line : line.substr(second + 1));
    }
    if (from >= lines.size()) return {};
    return std::vector<std::string>(lines.begin() + static_cast<long>(from), lines.end());
  }
  std::vector<std::string> Logged() const { return LogLines(logMark_); }

  std::vector<RecordedCall> Events(const std::u16string& name) { return vp.controlObject.CallsOf(name); }
  int32_t ResultCode() { return Number(PIDX_ResultCode); }
  int32_t ResultCodeExtended() { return Number(PIDX_ResultCodeExtended); }
  int32_t PrinterState() { return Number(PIDXFptr_PrinterState); }

  // The document the device has open.
  sim::Document Document() const { return model->State().document; }

 private:
  std::string logPath_;
  size_t frameMark_ = 0;
  size_t paperMark_ = 0;
  size_t logMark_ = 0;
};

}  // namespace fptr::testing
