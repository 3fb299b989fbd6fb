#pragma once
// fptr demo: with no set-up at all, starts the virtual fiscal printer in-process on a real
// pseudo-terminal, writes a temporary configuration for it, runs the bundled sample (open,
// claim, enable, a sales receipt, an X report) and prints each call with its result and then
// the paper roll.
#include <ostream>

namespace fptr::tool {

struct DemoOptions {
  bool json = false;  // the calls and events as JSON lines instead of readable text
  bool keep = false;  // keep the temporary folder (configuration and logs)
};

// Returns 0 when every call of the sample succeeded, 1 otherwise.
int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err);

}  // namespace fptr::tool
