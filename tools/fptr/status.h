#pragma once
// fptr status DEVICE: opens, claims and enables the device, shows what state it is in
// (identification, fiscal day, date and time, paper and cover, printer state, an open
// receipt and how to recover it, fiscal memory left) and releases it again.
#include <ostream>
#include <string>

#include "runner.h"

namespace fptr::tool {

// One readable block, or one JSON object, on out; why the device could not be reached on
// err. The host's own output (its events) is not shown. Returns 0, or 1 when open, claim or
// enable failed.
int RunStatus(Host& host, const std::string& deviceName, bool json, std::ostream& out, std::ostream& err);

}  // namespace fptr::tool
