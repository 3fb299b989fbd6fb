#pragma once
// The steps of SyncDatabase (item and client synchronisation), shared by its units: the
// entry and result (sync_database.cpp), the read direction with the print mode
// (sync_read.cpp) and the programming direction (sync_program.cpp).
#include <cstdint>
#include <string>

#include "platform/user_interface.h"

namespace fptr {

struct TransferContext;

// Records whose slot count reaches this use five-digit numbers in the client file.
inline constexpr int32_t kFiveDigitClientCount = 10000;
// Item and client files this large are not read whole.
inline constexpr int64_t kLargestPcFile = 49999999;

struct SyncRequest {
  bool clients = false;  // the client database; otherwise the item database
  int mode = 0;          // 0 one record, 1 all records, 2 program into free slots, 3 update
  bool print = false;    // read all items and print them (mode 1)
  bool events = false;   // SODirectIO progress instead of the window
  int32_t count = 0;     // slots to read or program
  int32_t record = 0;    // mode 0: the one record
  std::u16string registryPath;  // the file the configuration names (the mirror)
  std::u16string workingPath;   // the file read or written: the mirror or the '+' path
  std::u16string request;       // pString as the application gave it
};

// What a synchronisation ended with: a device result code (0 done) and, when it has one of
// its own, the text the application gets (device text; empty = the code's own text).
struct SyncOutcome {
  int32_t code = 0;
  std::string text;  // ASCII, or UTF-8 where it quotes a path
  // The records were read, but the change counter could not be stored: reported as
  // OPOS_E_FAILURE with the text.
  bool registryFailure = false;
};

SyncOutcome ReadRecords(const TransferContext& context, const SyncRequest& request);
SyncOutcome ProgramRecords(const TransferContext& context, const SyncRequest& request);

// The window's caption: the request text when it is one (not empty, not '+'), else the
// configured title (titleValue, up to 255 characters) or the default.
std::u16string SyncCaption(const TransferContext& context, const SyncRequest& request, const char16_t* titleValue,
                           const char16_t* fallback);
// "%d%%" of (step * 100 + 5) / count.
std::u16string SyncPercent(int32_t step, int32_t count);

// The line of the item file for item r as the read-item readout gave it (with a line feed).
struct ItemRecord;
std::string FormatItemLine(int32_t r, const ItemRecord& item, const std::string& barCode);

}  // namespace fptr
