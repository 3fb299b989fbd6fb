#pragma once
// The two transaction shapes of the command operations: a built command with a short answer,
// and a readout whose data answer is parsed.
#include <cstdint>

#include "device/command_data.h"
#include "device/device_result.h"
#include "device/frame_codec.h"
#include "device/vorn_fp.h"

namespace fptr {

// Builds the data; when the parameters were accepted, runs the command and returns the
// device's result, otherwise the builder's refusal (nothing is sent).
template <typename Build>
int32_t BuildAndExecute(CVornFP& fp, uint8_t code, Build build) {
  CommandData data;
  int32_t result = build(&data);
  return result == kResultOk ? fp.Execute(code, data) : result;
}

// Runs a readout and parses its data answer; a failed transaction is returned unparsed.
template <typename Parse>
int32_t ReadAndParse(CVornFP& fp, uint8_t code, const CommandData& data, Parse parse) {
  uint8_t answer[kAnswerDataCapacity] = {};
  int32_t length = 0;
  int32_t result = fp.Readout(code, data, answer, &length);
  if (result != kResultOk) return result;
  if (length < 0) length = 0;
  if (length > static_cast<int32_t>(kAnswerDataCapacity)) length = static_cast<int32_t>(kAnswerDataCapacity);
  return parse(answer, length);
}

}  // namespace fptr
