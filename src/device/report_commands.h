#pragma once
// Report, journal and service commands: data builders (0 with the data, or 257) and the
// logo message. The transactions are CVornFP operations.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/command_data.h"

namespace fptr {

// The built-in six-character keyword of the memory dump request; the service object
// replaces it with the configuration value "MemoryReadKey".
inline constexpr const char* kDefaultMemoryReadKey = "RDMEM1";

int32_t BuildDailyReport(bool zeroing, CommandData* out);
int32_t BuildOperatorReport(CommandData* out);
int32_t BuildReportByBlocks(uint32_t first, uint32_t last, CommandData* out);
// The command code of a report by dates: periodic or plain.
uint8_t ReportByDatesCode(bool periodic);
int32_t BuildReportByDates(uint32_t day1, uint32_t month1, uint32_t year1, uint32_t day2, uint32_t month2,
                           uint32_t year2, CommandData* out);
int32_t BuildJournalTransfer(std::string_view parameters, CommandData* out);
// memoryLetter "A", "F", "O" or "P"; key: the six-character keyword (marked secret).
int32_t BuildMemoryDump(char memoryLetter, std::string_view key, CommandData* out);

// The largest logo file taken (1 MiB): far above the device's largest image, small enough
// to hold in memory; a larger file is refused with 264 before it is read.
inline constexpr uint64_t kMaxLogoFileBytes = 1u << 20;

// Reads the logo file (path in UTF-8) and builds the raw logo message (not a frame): 0x02,
// "9", "7", "M", the index digit and the whole file. 257 for a missing path, an index outside
// 0 to 9, or a name that is not a regular file (a folder, a FIFO, a device such as /dev/zero)
// or cannot be read; 264 when the file is not a bitmap of the size it states, or is larger
// than kMaxLogoFileBytes. The header ("BM" and the stated size) is checked against the
// file's size before the rest is read, and nothing beyond that size is ever read.
int32_t BuildLogoMessage(const std::string& path, int32_t index, std::vector<uint8_t>* message);

}  // namespace fptr
