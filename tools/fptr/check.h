#pragma once
// fptr check DEVICE: why OpenService or ClaimDevice would fail, and what to change. It reads
// the configuration files as the service object does, and reports which files were read,
// whether the device's key is there (else the nearest key names), every known value with its
// type and the value in force (configured or default), unknown value names with the nearest
// known one, mistyped and out-of-range values, and whether the port opens.
#include <ostream>
#include <string>

#include "host_config.h"

namespace fptr::tool {

// Writes the report to out (with problemsOnly, only what needs changing). Returns 0 when
// nothing needs changing, 1 when something does.
int RunCheck(const StoreOptions& stores, const std::string& deviceName, std::ostream& out, bool problemsOnly = false);

}  // namespace fptr::tool
