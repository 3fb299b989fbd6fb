#pragma once
// The transfer rows of bench_wire: megabyte downloads of the fiscal memory, the electronic
// journal and a memory image, and a 1000-item synchronisation in both directions. Each runs
// against an fptr-sim of its own, started with the state and options the transfer needs.
#include <string>
#include <vector>

#include "line_bench.h"

namespace fptr::bench {

// 1 MB at 9600 baud takes about 18 minutes: the downloads run at this rate only.
constexpr uint32_t kDownloadBaud = 115200;

// The download rows (at kDownloadBaud) and the synchronisation rows (at each rate of
// s.bauds); empty with *error when a line cannot be started.
std::vector<Row> RunTransferRows(const Settings& s, std::string* error);

}  // namespace fptr::bench
