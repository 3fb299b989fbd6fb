// Fuzz target: the frame engine's answer state machine. A second-generation device that is
// always ready answers one readout frame with the fuzz bytes; the engine must end with a
// result and never read past its buffers.
#include <cstdint>
#include <vector>

#include "device/vorn_fp.h"
#include "platform/virtual/function_peer.h"
#include "platform/virtual/virtual_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fptr;
  VirtualPlatform vp;
  const std::vector<uint8_t> answer(data, data + size);
  FunctionPeer peer([&](const uint8_t* bytes, size_t count, uint64_t now, LineSink& sink) {
    if (count == 1 && bytes[0] == 0x09) {
      const uint8_t ready = 0x40;
      sink.Send(&ready, 1, now + 1);
    } else if (count > 0 && bytes[0] == 0x02 && !answer.empty()) {
      sink.Send(answer.data(), answer.size(), now + 5);
    }
  });
  vp.AddLine("/dev/ttyS0", &peer);
  CVornFP fp(vp.platform());
  fp.SetResendDelayMs(1);
  if (!fp.serial().Open(9600, 1)) return 0;
  fp.SetGeneration(1);
  uint8_t buffer[249];
  int32_t length = 0;
  CommandData request;
  fp.Readout(0x72, request, buffer, &length);
  fp.Execute(0x38, request);
  return 0;
}
