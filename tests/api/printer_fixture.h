/*
 * Runs a Printer against a simulated device and lets a test look at both ends: the frames the
 * device received and the paper it printed. A test first sets the configuration, options and
 * deviceState, then calls Open(), which reads them, builds the chain of line peers and opens the
 * Printer on it. Mark() remembers how many frames and paper lines exist, and the Sent and Printed
 * helpers look only at what came later. At the end the Printer goes first, since it still uses the
 * line and the platform.
 */
#pragma once
// A Printer on the virtual fiscal printer and the virtual clock. The line passes through a
// LossyLine (answers of chosen commands are lost after the device ran them) and a
// CommandOverride (chosen commands are answered without reaching the device).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/printer_impl.h"
#include "core/lifecycle_fixture.h"
#include "device/frame_codec.h"
#include "fptr/printer.h"

namespace fptr::testing {

// Sits between host and device and reassembles frames from the byte stream to learn their command.
// The mutex guards the two fault tables, which a test changes while the line is in use; the
// partial frame is touched only by OnHostBytes.
class LossyLine : public LinePeer {
 public:
  explicit LossyLine(LinePeer& inner) : inner_(inner) {}
  // The device runs these commands, but their answers never reach the host.
  void Lose(std::set<uint8_t> commands) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the whole set, so Lose({}) ends all losses.
    lost_ = std::move(commands);
  }

  // The next frame of this command is refused with this result byte without reaching the
  // device.
  void RefuseOnce(uint8_t command, uint8_t result) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_[command] = result;
  }

  // A call may bring part of a frame or several frames. An unfinished frame stays in frame_ until
  // a later call brings its end byte.
  void OnHostBytes(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink) override {
    std::vector<uint8_t> pass;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t b = data[i];
      if (frame_.empty() && b != kStartFrame) {
        pass.push_back(b);
        continue;
      }
      frame_.push_back(b);
      if (b != kEndFrame) continue;
      // Bytes seen before the frame go on first, which keeps the stream in order: a loose byte, a
      // frame and another loose byte reach the device in just that order.
      if (!pass.empty()) inner_.OnHostBytes(pass.data(), pass.size(), nowMs, sink);
      pass.clear();
      FrameView view;
      bool lose = false;
      std::optional<uint8_t> refusal;
      // A frame that does not parse has no command to look up, so it goes on unchanged with its
      // answer intact.
      if (ParseFrame(frame_.data(), frame_.size(), &view)) {
        std::lock_guard<std::mutex> lock(mutex_);
        lose = lost_.count(view.cmd) != 0;
        if (auto it = refuse_.find(view.cmd); it != refuse_.end()) {
          refusal = it->second;
          refuse_.erase(it);
        }
      }
      // A refusal wins over a loss: its answer goes to the real sink even when the command is in
      // lost_. The entry was erased above, so a repeat of the frame reaches the device.
      if (refusal) {
        const std::vector<uint8_t> answer = BuildShortAnswer(*refusal);
        sink.Send(answer.data(), answer.size(), nowMs + 1);
        frame_.clear();
        continue;
      }
      inner_.OnHostBytes(frame_.data(), frame_.size(), nowMs, lose ? static_cast<LineSink&>(nowhere_) : sink);
      frame_.clear();
    }
    if (!pass.empty()) inner_.OnHostBytes(pass.data(), pass.size(), nowMs, sink);
  }
  uint64_t NextWakeMs() const override { return inner_.NextWakeMs(); }
  void OnTime(uint64_t nowMs, LineSink& sink) override { inner_.OnTime(nowMs, sink); }

 private:
  struct Nowhere : LineSink {
    void Send(const uint8_t*, size_t, uint64_t) override {}
  } nowhere_;
  LinePeer& inner_;
  std::mutex mutex_;
  std::set<uint8_t> lost_;
  std::map<uint8_t, uint8_t> refuse_;
  std::vector<uint8_t> frame_;
};

class PrinterTest : public ::testing::Test {
 protected:
  // Runs before the test body, so a test can still override these values before Open().
  void SetUp() override {
    ConfigString(u"Port", u"COM1");
    ConfigDword(u"StatusPingPeriod", 0);
  }
  void TearDown() override {
    printer.reset();
    EXPECT_TRUE(COPOSFiscalPrinter::WaitForObjectsGone(10000));
  }

  void ConfigString(const std::u16string& name, const std::u16string& value) {
    vp.config.SetString(ConfigHive::kLocalMachine, kDeviceKey, name, value);
  }
  void ConfigDword(const std::u16string& name, uint32_t value) {
    vp.config.SetDword(ConfigHive::kLocalMachine, kDeviceKey, name, value);
  }

  // Makes the device and opens the Printer DEV1 on it.
  void Open(const OpenOptions& openOptions = {}) {
    // The order matters: the model copies in the options, its state is edited before anyone reads
    // it, and each wrapper refers to the one built before it.
    model = std::make_unique<sim::DeviceModel>(options);
    if (deviceState) model->EditState(deviceState);
    override_ = std::make_unique<CommandOverride>(*model);
    lossy = std::make_unique<LossyLine>(*override_);
    vp.AddLine("/dev/ttyS0", lossy.get());
    Result error;
    printer = OpenPrinterOn(vp.platform(), nullptr, "DEV1", openOptions, &error);
    // A fatal assertion leaves only this helper, so tests wrap Open() in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    ASSERT_TRUE(printer) << (error.messages.empty() ? "" : error.messages[0].text);
    // Leaves the traffic of opening out of what the tests count.
    Mark();
  }
  PrinterCore& core() { return PrinterAccess::Of(*printer); }

  void Mark() {
    frameMark_ = model->Frames().size();
    paperMark_ = model->paper().LineCount();
  }
  // Command codes the device received since Mark().
  std::string SentCodes() const {
    std::string codes;
    const std::vector<sim::ReceivedFrame> frames = model->Frames();
    for (size_t i = frameMark_; i < frames.size(); ++i) codes.push_back(static_cast<char>(frames[i].command));
    return codes;
  }
  // The data of the frames of that command since Mark().
  std::vector<std::string> SentData(uint8_t command) const {
    std::vector<std::string> data;
    const std::vector<sim::ReceivedFrame> frames = model->Frames();
    for (size_t i = frameMark_; i < frames.size(); ++i) {
      if (frames[i].command == command) data.push_back(frames[i].data);
    }
    return data;
  }
  std::string Printed() const {
    std::string text;
    for (const std::string& line : model->paper().LinesFrom(paperMark_)) text += line + "\n";
    return text;
  }

  static Receipt Sale(const std::string& usn, double price = 2.40) {
    Receipt r;
    r.uniqueSaleNumber = usn;
    ReceiptLine line;
    line.text = "Milk";
    line.unitPrice = price;
    line.taxGroup = 2;
    r.items.push_back(line);
    return r;
  }
  static bool HasMessage(const Result& result, const std::string& code) {
    for (const Message& m : result.messages) {
      if (m.code == code) return true;
    }
    return false;
  }
  static std::string Messages(const Result& result) {
    std::string text;
    for (const Message& m : result.messages) text += m.type + " " + m.code + ": " + m.text + "\n";
    return text;
  }

  VirtualPlatform vp;
  // Takes the address of the clock in vp, so vp has to be declared before this member.
  sim::ModelOptions options = [this] {
    sim::ModelOptions o;
    o.clock = &vp.clock;
    return o;
  }();
  // Applied to the device's state before the Printer opens it.
  std::function<void(sim::DeviceState&)> deviceState;
  // Declared from the device outwards. Members are destroyed in reverse, so each wrapper goes
  // before the peer it refers to.
  std::unique_ptr<sim::DeviceModel> model;
  std::unique_ptr<CommandOverride> override_;
  std::unique_ptr<LossyLine> lossy;
  std::unique_ptr<Printer> printer;
  size_t frameMark_ = 0;
  size_t paperMark_ = 0;
};

}  // namespace fptr::testing
