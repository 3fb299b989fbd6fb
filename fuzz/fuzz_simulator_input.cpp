// Fuzz target: the virtual fiscal printer fed arbitrary bytes from the host, in chunks whose
// sizes come from the input, with time moving on between chunks.
#include <cstdint>
#include <vector>

#include "platform/virtual/line_peer.h"
#include "simulator/device_model.h"

namespace {
struct NullSink : fptr::LineSink {
  size_t bytes = 0;
  void Send(const uint8_t*, size_t count, uint64_t) override { bytes += count; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fptr::sim::ModelOptions options;
  options.generation = (data[0] & 1) ? 2 : 1;
  options.autoStatus = data[0] & 2;
  options.countryLayout = data[0] & 4;
  fptr::sim::DeviceModel model(options);
  NullSink sink;
  uint64_t now = 1000;
  size_t i = 1;
  while (i < size) {
    const size_t chunk = 1 + data[i] % 32;
    ++i;
    const size_t n = std::min(chunk, size - i);
    model.OnHostBytes(data + i, n, now, sink);
    i += n;
    now += 7;
    for (int guard = 0; guard < 1000 && model.NextWakeMs() <= now; ++guard) model.OnTime(model.NextWakeMs(), sink);
  }
  return 0;
}
