#pragma once
// A service object opened on the virtual fiscal printer, for the tests of the claim, the
// status monitors, the health check and the computed properties.
//
// The device model sits behind a CommandOverride: a line peer that passes everything to the
// model except the request frames of the commands a test takes over, which it answers itself
// (a data answer, a short answer, or nothing at all).
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/fiscal_printer.h"
#include "device/frame_codec.h"
#include "platform/virtual/virtual_platform.h"
#include "simulator/device_model.h"
#include "core/service_fixture.h"

namespace fptr::testing {

inline const std::u16string kDeviceKey = u"SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\DEV1";

class CommandOverride : public LinePeer {
 public:
  struct Answer {
    enum class Kind { kSilent, kData, kShort };
    Kind kind = Kind::kSilent;
    std::string data;    // kData
    uint8_t result = 0;  // kShort
  };

  explicit CommandOverride(LinePeer& inner) : inner_(inner) {}

  void Set(uint8_t command, Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[command] = std::move(answer);
  }
  void Silence(uint8_t command) { Set(command, Answer{}); }
  void AnswerData(uint8_t command, std::string data) { Set(command, Answer{Answer::Kind::kData, std::move(data), 0}); }
  void AnswerShort(uint8_t command, uint8_t result) { Set(command, Answer{Answer::Kind::kShort, {}, result}); }
  void Clear(uint8_t command) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.erase(command);
  }
  // Commands answered here, in order.
  std::vector<uint8_t> Taken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return taken_;
  }

  void OnHostBytes(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink) override {
    {
      // Nothing taken over: every byte goes to the model as it is (also raw messages that
      // are not frames, such as a logo upload).
      std::lock_guard<std::mutex> lock(mutex_);
      if (answers_.empty() && frame_.empty()) {
        inner_.OnHostBytes(data, count, nowMs, sink);
        return;
      }
    }
    std::vector<uint8_t> pass;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t b = data[i];
      if (frame_.empty() && b != kStartFrame) {
        pass.push_back(b);
        continue;
      }
      frame_.push_back(b);
      if (b != kEndFrame) continue;
      FrameView view;
      Answer answer;
      bool mine = false;
      if (ParseFrame(frame_.data(), frame_.size(), &view)) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = answers_.find(view.cmd);
        if (it != answers_.end()) {
          mine = true;
          answer = it->second;
          taken_.push_back(view.cmd);
        }
      }
      if (!mine) {
        pass.insert(pass.end(), frame_.begin(), frame_.end());
      } else {
        if (!pass.empty()) inner_.OnHostBytes(pass.data(), pass.size(), nowMs, sink);
        pass.clear();
        Reply(view, answer, nowMs, sink);
      }
      frame_.clear();
    }
    if (!pass.empty()) inner_.OnHostBytes(pass.data(), pass.size(), nowMs, sink);
  }
  uint64_t NextWakeMs() const override { return inner_.NextWakeMs(); }
  void OnTime(uint64_t nowMs, LineSink& sink) override { inner_.OnTime(nowMs, sink); }

 private:
  static void Reply(const FrameView& view, const Answer& answer, uint64_t nowMs, LineSink& sink) {
    std::vector<uint8_t> bytes;
    if (answer.kind == Answer::Kind::kData) bytes = BuildDataAnswer(view.seq, view.cmd, answer.data);
    if (answer.kind == Answer::Kind::kShort) bytes = BuildShortAnswer(answer.result);
    if (!bytes.empty()) sink.Send(bytes.data(), bytes.size(), nowMs + 1);
  }

  LinePeer& inner_;
  mutable std::mutex mutex_;
  std::map<uint8_t, Answer> answers_;
  std::vector<uint8_t> taken_;
  std::vector<uint8_t> frame_;
};

// The service object on COM1 (/dev/ttyS0) with the device model behind it. Tests adjust
// `options` and the configuration, then call Open().
class DeviceTest : public ::testing::Test {
 protected:
  // threaded false: virtual time (the monitors then wait on real time); true: real time for
  // everything, for tests in which the monitor works beside the test.
  explicit DeviceTest(bool threaded = false) : vp(threaded ? &realClock : nullptr), threaded_(threaded) {}

  void TearDown() override {
    if (so) so->Release();
    so = nullptr;
    EXPECT_TRUE(COPOSFiscalPrinter::WaitForOutputTasks(10000));
    // A monitor inside an event holds the last reference a moment longer.
    EXPECT_TRUE(COPOSFiscalPrinter::WaitForObjectsGone(10000));
  }

  void ConfigString(const std::u16string& name, const std::u16string& value) {
    vp.config.SetString(ConfigHive::kLocalMachine, kDeviceKey, name, value);
  }
  void ConfigDword(const std::u16string& name, uint32_t value) {
    vp.config.SetDword(ConfigHive::kLocalMachine, kDeviceKey, name, value);
  }

  // Creates the device model and the service object and opens the service.
  void Open() {
    model = std::make_unique<sim::DeviceModel>(options);
    line = std::make_unique<CommandOverride>(*model);
    vp.AddLine("/dev/ttyS0", line.get());
    ConfigValue port;
    if (!vp.config.Read(ConfigHive::kLocalMachine, kDeviceKey, u"Port", &port)) ConfigString(u"Port", u"COM1");
    so = COPOSFiscalPrinter::Create(vp.platform());
    if (!threaded_) so->Session().monitorClock = &realClock;
    int32_t rc = -1;
    so->OpenService(u"FiscalPrinter", u"DEV1", &vp.controlObject, &rc);
    ASSERT_EQ(rc, OPOS_SUCCESS);
  }
  void OpenAndClaim() {
    Open();
    ASSERT_EQ(Claim(), OPOS_SUCCESS);
  }
  int32_t Claim(int32_t timeout = 1000) {
    int32_t rc = -1;
    so->ClaimDevice(timeout, &rc);
    return rc;
  }
  int32_t Release() {
    int32_t rc = -1;
    so->ReleaseDevice(&rc);
    return rc;
  }

  // Command codes of the frames the device received, in order (from index `from`).
  std::vector<uint8_t> Commands(size_t from = 0) const {
    std::vector<uint8_t> codes;
    const std::vector<sim::ReceivedFrame> frames = model->Frames();
    for (size_t i = from; i < frames.size(); ++i) codes.push_back(frames[i].command);
    return codes;
  }
  size_t FrameCount() const { return model->Frames().size(); }
  // Whether the service object holds COM1 open.
  bool PortOpen() const {
    VirtualLines::Line state;
    return vp.lines.Inspect("/dev/ttyS0", &state) && state.open;
  }

  // Ends the monitor of a claimed device (period 0) and waits until its thread is gone.
  void StopMonitor() {
    so->Config().StatusPingPeriod = 0;
    for (int i = 0; i < 500 && so->Session().StatusMonitorRunning(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(so->Session().StatusMonitorRunning());
  }

  int32_t Number(int32_t pidx) { return so->PropertyNumber(pidx); }
  std::u16string Text(int32_t pidx) { return so->PropertyString(pidx); }
  void Set(int32_t pidx, int32_t value) { so->SetPropertyNumber(pidx, value); }
  std::vector<int32_t> StatusEvents() {
    std::vector<int32_t> values;
    for (const RecordedCall& call : vp.controlObject.CallsOf(u"SOStatusUpdate")) values.push_back(call.numbers.at(0));
    return values;
  }
  // Waits (real time, at most timeoutMs) until a StatusUpdate with this value has come.
  bool WaitForStatus(int32_t value, uint32_t timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      for (int32_t v : StatusEvents())
        if (v == value) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      vp.controlObject.WaitForCalls(vp.controlObject.Calls().size() + 1, static_cast<uint32_t>(left));
    }
  }

  RealClock realClock;
  VirtualPlatform vp;
  sim::ModelOptions options;
  std::unique_ptr<sim::DeviceModel> model;
  std::unique_ptr<CommandOverride> line;
  COPOSFiscalPrinter* so = nullptr;

 private:
  bool threaded_ = false;
};

}  // namespace fptr::testing
