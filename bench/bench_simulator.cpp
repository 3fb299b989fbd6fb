// Benchmarks of the device model alone: the bytes of a whole sale receipt fed to it as the
// host would send them, and a status readout.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "simulator/device_model.h"
#include "simulator/wire.h"

namespace fptr::sim {
namespace {

// Adds up the lengths of the model's answers and drops the bytes, so the timings hold no cost of
// storing or sending them.
struct CountingSink : LineSink {
  size_t bytes = 0;
  void Send(const uint8_t*, size_t count, uint64_t) override { bytes += count; }
};

std::vector<std::vector<uint8_t>> SaleFrames() {
  // The name is padded to 36 characters: the four letters of Milk and 32 spaces.
  const std::string item = std::string("Milk") + std::string(32, ' ');
  const std::vector<std::pair<uint8_t, std::string>> commands{
      {0x30, "1;0   ;0;1;0"},
      {0x31, item + ";1;0000002.40*000001.000"},
      {0x31, item + ";2;0000001.50*000002.000,-10.00%"},
      {0x31, item + ";1;0000000.99*000003.000"},
      {0x33, "0;0"},
      {0x35, "0;0;0000020.00;0"},
      {0x38, ""}};
  std::vector<std::vector<uint8_t>> frames;
  uint8_t sequence = 0x21;
  for (const auto& [code, data] : commands) {
    frames.push_back(RequestFrame(sequence, code, data));
    sequence = static_cast<uint8_t>(((sequence + 1) % 223) + 32);
  }
  return frames;
}

void BM_SaleReceipt(benchmark::State& state) {
  DeviceModel model;
  CountingSink sink;
  const auto frames = SaleFrames();
  uint64_t now = 1000;
  for (auto _ : state) {
    // The time goes up by one before every frame and is not set back between iterations, so the
    // model sees it only move forward.
    for (const auto& f : frames) model.OnHostBytes(f.data(), f.size(), ++now, sink);
    // What the model has gathered is emptied while the clock is stopped; otherwise it could pile
    // up from receipt to receipt, or the clearing would count as work on the frames.
    state.PauseTiming();
    model.ClearFrames();
    model.paper().Clear();
    model.EditState([](DeviceState& s) { s.journal.clear(); });
    state.ResumeTiming();
  }
  // The rate is in frames, not receipts: one iteration counts as seven items.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
}
BENCHMARK(BM_SaleReceipt);

void BM_StatusReadout(benchmark::State& state) {
  DeviceModel model;
  CountingSink sink;
  const std::vector<uint8_t> frame = RequestFrame(0x21, 0x20, "");
  uint64_t now = 1000;
  for (auto _ : state) {
    model.OnHostBytes(frame.data(), frame.size(), ++now, sink);
    if ((state.iterations() & 1023) == 0) model.ClearFrames();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusReadout);

}  // namespace
}  // namespace fptr::sim
