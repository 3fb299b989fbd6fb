// Benchmarks of the hot paths of one device exchange: building a frame, converting device
// text, and a whole command transaction against the virtual fiscal printer on the virtual line.
#include <benchmark/benchmark.h>

#include <string>

#include "core/text_encoding.h"
#include "device/frame_codec.h"
#include "device/vorn_fp.h"
#include "platform/virtual/virtual_platform.h"
#include "simulator/device_model.h"

namespace fptr {
namespace {

void BM_BuildFrame(benchmark::State& state) {
  const std::string text = "MILK 3.5%\tB2.40*1.000";
  CommandData data;
  data.Append(text.data(), text.size());
  uint8_t frame[255];
  for (auto _ : state) {
    size_t n = BuildFrame(0x21, 0x31, data.bytes(), data.length(), frame);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_BuildFrame);

void BM_ToDeviceTextFallback(benchmark::State& state) {
  VirtualPlatform vp;
  ScopedTextCodePage scope(vp.codePage);
  vp.codePage.Hide(1251);
  DeviceCodePage.store(1251);
  const std::u16string text = u"Хляб бял 500 г, нарязан";
  char out[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(ToDeviceText(text.c_str(), out, sizeof out));
  }
}
BENCHMARK(BM_ToDeviceTextFallback);

// One short-answer command, preamble included, against the device model (virtual time).
void BM_CommandTransaction(benchmark::State& state) {
  VirtualPlatform vp;
  sim::ModelOptions options;
  options.generation = static_cast<int>(state.range(0));
  sim::DeviceModel model(options);
  vp.AddLine("/dev/ttyS0", &model);
  CVornFP fp(vp.platform());
  if (!fp.serial().Open(9600, 1)) {
    state.SkipWithError("open failed");
    return;
  }
  CommandData data;
  data.Append("Benchmark line");
  for (auto _ : state) {
    int32_t r = fp.Execute(0x37, data);  // print a text line
    if (r != 0) {
      state.SkipWithError("command failed");
      break;
    }
    model.ClearFrames();
  }
}
BENCHMARK(BM_CommandTransaction)->Arg(1)->Arg(2);

}  // namespace
}  // namespace fptr
