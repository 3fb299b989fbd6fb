#pragma once
// Helpers of the report, query and setup tests: an enabled service object on the virtual
// fiscal printer (support/so_fixture.h), calls that return their pRC, and a line tap that
// records the PrinterState the service object had when each request frame reached the device.
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device/frame_codec.h"
#include "support/so_fixture.h"

namespace fptr::testing {

// Passes everything to the inner peer and notes, for every complete request frame, its
// command and the service object's PrinterState at that moment.
class PrinterStateTap : public LinePeer {
 public:
  PrinterStateTap(LinePeer& inner, COPOSFiscalPrinter& so) : inner_(inner), so_(so) {}

  void OnHostBytes(const uint8_t* data, size_t count, uint64_t nowMs, LineSink& sink) override {
    for (size_t i = 0; i < count; ++i) {
      if (frame_.empty() && data[i] != kStartFrame) continue;
      frame_.push_back(data[i]);
      if (data[i] != kEndFrame) continue;
      FrameView view;
      if (ParseFrame(frame_.data(), frame_.size(), &view)) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.emplace_back(view.cmd, so_.PropertyNumber(PIDXFptr_PrinterState));
      }
      frame_.clear();
    }
    inner_.OnHostBytes(data, count, nowMs, sink);
  }
  uint64_t NextWakeMs() const override { return inner_.NextWakeMs(); }
  void OnTime(uint64_t nowMs, LineSink& sink) override { inner_.OnTime(nowMs, sink); }

  // PrinterState when each frame of this command arrived.
  std::vector<int32_t> StatesAt(uint8_t command) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int32_t> states;
    for (const auto& [cmd, state] : seen_)
      if (cmd == command) states.push_back(state);
    return states;
  }

 private:
  LinePeer& inner_;
  COPOSFiscalPrinter& so_;
  mutable std::mutex mutex_;
  std::vector<uint8_t> frame_;
  std::vector<std::pair<uint8_t, int32_t>> seen_;
};

class FiscalDeviceTest : public EnabledDeviceTest {
 protected:
  static int32_t Call(const std::function<int32_t(int32_t*)>& method) {
    int32_t rc = -1;
    method(&rc);
    return rc;
  }

  // Puts the state tap between the service object and the device: the device is released,
  // the tap takes the line, and the device is claimed and enabled again.
  void TapPrinterState() {
    ASSERT_EQ(Release(), OPOS_SUCCESS);
    tap = std::make_unique<PrinterStateTap>(*line, *so);
    vp.AddLine("/dev/ttyS0", tap.get());
    ASSERT_EQ(Claim(), OPOS_SUCCESS);
    Set(PIDX_DeviceEnabled, 1);
    ASSERT_EQ(Number(PIDX_DeviceEnabled), 1);
    Mark();
  }

  // A fiscal receipt open on the device with these amounts (cents) in VAT groups 1, 2, ...
  void OpenDeviceReceipt(std::vector<sim::Cents> groups) {
    model->EditState([&](sim::DeviceState& s) {
      s.document = sim::Document();
      s.document.kind = sim::DocumentKind::kFiscal;
      s.document.number = s.receiptNumber + 1;
      s.document.operatorNumber = 1;
      for (size_t g = 0; g < groups.size() && g < s.document.groups.size(); ++g) s.document.groups[g] = groups[g];
      s.document.lines = static_cast<uint32_t>(groups.size());
    });
  }

  std::unique_ptr<PrinterStateTap> tap;
};

}  // namespace fptr::testing
