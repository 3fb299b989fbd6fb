// The table of configuration values.
#include "config_values.h"

#include <iterator>

#include "platform/posix/reg_file_parser.h"

namespace fptr::tool {

namespace {

// Sizes count bytes including the terminator, and StringLimit halves them and takes off one: 512 /
// 2 - 1 = 255.
constexpr size_t kText = 512;  // buffers of 512 bytes: texts of up to 255 characters
constexpr size_t kPath = 520;  // paths of up to 259 characters
// Fills the size column of DWORD rows. StringLimit must not be called on such a row: 0 / 2 - 1 in
// the unsigned size_t wraps round to a huge number, so the kind has to be tested first, as
// TypeText does.
constexpr size_t kNone = 0;

// Rows are filled by position, in the field order of KnownValue. The last two fields may be left
// out and then mean kAsRead and not secret, so a secret row has to spell out its rule as well, as
// OperatorPwd does. String rows carry 0 as the number, which has no meaning there. The number and
// the default text are independent: CodePage holds 0 but its text is a phrase, so a changed
// default needs both edited. Small buffers give tight limits: Country with 6 bytes holds 6 / 2 - 1
// = 2 characters, just enough for BG, and OperatorPwd with 10 bytes holds 4.
const KnownValue kValues[] = {
    {"Port", ValueKind::kString, kText, 0, "none: required", "OpenService",
     "the serial port: COMn (/dev/ttyS<n-1>) or a device path beginning with /"},
    {"BaudRate", ValueKind::kDword, kNone, 9600, "9600", "OpenService",
     "serial speed: 9600, 19200, 38400, 57600 or 115200 (hexadecimal in a .reg file: 9600 is dword:00002580)",
     ValueRule::kBaudRate},
    {"Country", ValueKind::kString, 6, 0, "\"BG\"", "OpenService", "the country rules"},
    {"NumVatRates", ValueKind::kDword, kNone, 4, "4", "OpenService", "the NumVatRates property, limited to 0 .. 8",
     ValueRule::kClampVatRates},
    {"MessageLength", ValueKind::kDword, kNone, 34, "34", "OpenService",
     "the MessageLength property and the line width of printed text", ValueRule::kPositive},
    {"Columns", ValueKind::kDword, kNone, 38, "38", "OpenService",
     "paper width in characters; 3 to 20 marks narrow paper", ValueRule::kPositive},
    {"DescriptionLength", ValueKind::kDword, kNone, 32, "W", "OpenService",
     "the DescriptionLength property (default Columns - 2, at most 32)", ValueRule::kPositive},
    {"StatusPingPeriod", ValueKind::kDword, kNone, 3000, "3000", "OpenService",
     "status monitor period in milliseconds; 0 = no monitoring", ValueRule::kNotNegative},
    {"BusyTimeout", ValueKind::kDword, kNone, 0, "0", "OpenService",
     "milliseconds a busy device is waited for; 0 = no limit"},
    {"IncludeOperatorReport", ValueKind::kDword, kNone, 0, "0", "OpenService",
     "nonzero: PrintZReport also prints the operator report"},
    {"DeferredPrint", ValueKind::kDword, kNone, 0, "0", "OpenService", "1 or 2 selects a deferred printing mode"},
    {"OpLogFile", ValueKind::kString, kPath, 0, "empty", "OpenService", "operation log file; empty = no log"},
    {"I/O Log", ValueKind::kString, kText, 0, "absent", "OpenService", "I/O log file of the protocol layer"},
    {"IOLogDetail", ValueKind::kDword, kNone, 0, "0", "OpenService",
     "1: the I/O log also records enquiries, polls, short answers, ACK/NAK and status blocks"},
    {"ItemCodePrefix", ValueKind::kString, 20, 0, "empty", "OpenService",
     "prefix that marks an item code in a description"},
    {"ReservedWord", ValueKind::kString, kText, 0, "absent", "OpenService",
     "CapReservedWord 1 and the ReservedWord property"},
    {"CodePage", ValueKind::kDword, kNone, 0, "the code page in force", "OpenService",
     "code page of the device's texts (1251 Cyrillic); 0 = the locale's ANSI code page"},
    {"CapTrainingMode", ValueKind::kDword, kNone, 1, "1", "OpenService", "0 switches training mode off"},
    {"CapJrnPresent", ValueKind::kDword, kNone, 1, "1", "OpenService", "the capability of the same name"},
    {"CapPostPreLine", ValueKind::kDword, kNone, 1, "1", "OpenService", "the capability of the same name"},
    {"CapAdditionalHeader", ValueKind::kDword, kNone, 1, "1", "OpenService", "the capability of the same name"},
    {"CapAdditionalLines", ValueKind::kDword, kNone, 1, "1", "OpenService", "the capability of the same name"},
    {"CapAdditionalTrailer", ValueKind::kDword, kNone, 0, "0", "OpenService", "the capability of the same name"},
    {"CapPositiveSubtotalAdjustment", ValueKind::kDword, kNone, 1, "1", "OpenService",
     "the capability of the same name"},
    {"CapSubPercentAdjustment", ValueKind::kDword, kNone, 1, "1", "OpenService", "the capability of the same name"},
    {"CapAmountAdjustment", ValueKind::kDword, kNone, 1, "1", "OpenService", "the capability of the same name"},
    {"CapSubAmountAdjustment", ValueKind::kDword, kNone, 1, "1", "OpenService", "the capability of the same name"},
    {"OperatorId", ValueKind::kDword, kNone, 1, "1", "ClaimDevice", "operator number of the receipt commands"},
    {"OperatorPwd", ValueKind::kString, 10, 0, "\"0\"", "ClaimDevice", "operator password of the receipt commands",
     ValueRule::kAsRead, true},
    {"Description", ValueKind::kString, kText, 0, "\"Quelta Fiscal Printer\"", "DeviceDescription",
     "template of the DeviceDescription text"},
    {"ServiceObjectDescription", ValueKind::kString, kText, 0, "the built-in service description",
     "ServiceObjectDescription", "template of the ServiceObjectDescription text"},
    {"PredefinedPaymentLines", ValueKind::kString, kText, 0, "empty", "PredefinedPaymentLines",
     "the PredefinedPaymentLines text until the claim"},
    {"DetailedReceipt", ValueKind::kDword, kNone, 0, "0", "BeginFiscalReceipt", "nonzero: detailed receipt"},
    {"PrintVAT", ValueKind::kDword, kNone, 0, "0", "BeginFiscalReceipt", "nonzero: VAT lines on the receipt"},
    {"ChangeType", ValueKind::kDword, kNone, -1, "−1", "PrintRecTotal", "change type of payments: 0, 1 or 2"},
    {"SyncItemDB", ValueKind::kString, kPath, 0, "absent", "synchronisation", "path of the PC item file"},
    {"SyncClientDB", ValueKind::kString, kPath, 0, "absent", "synchronisation", "path of the PC client file"},
    {"SyncItemCount", ValueKind::kDword, kNone, 0, "0", "synchronisation", "item slots to read or program"},
    {"SyncClientCount", ValueKind::kDword, kNone, 0, "0", "synchronisation", "client slots to read or program"},
    {"TitleReadItems", ValueKind::kString, kText, 0, "\"Reading items from device\"", "synchronisation",
     "progress window caption"},
    {"TitleReadClients", ValueKind::kString, kText, 0, "\"Reading clients from device\"", "synchronisation",
     "progress window caption"},
    {"TitleProgramItems", ValueKind::kString, kText, 0, "\"Programming items into device\"", "synchronisation",
     "progress window caption"},
    {"TitleProgramClients", ValueKind::kString, kText, 0, "\"Programming clients into device\"", "synchronisation",
     "progress window caption"},
    {"ItemEraseCommand", ValueKind::kString, 1022, 0, "the item-programming command", "DirectIO",
     "the raw command that erases the item database of \"BA\" devices"},
    {"MemoryReadKey", ValueKind::kString, kText, 0, "\"RDMEM1\"", "OpenService",
     "keyword the device requires for memory downloads", ValueRule::kAsRead, true},
    {"VatAccessCode", ValueKind::kString, kText, 0, "\"VATSET\"", "OpenService",
     "access code the device requires to program VAT rates", ValueRule::kAsRead, true},
};

}  // namespace

// Hands out the table itself, not a copy: the rows are constant, live as long as the program and
// must not be freed. The count is written without a test, so the pointer passed in must not be
// null.
const KnownValue* KnownValues(size_t* count) {
  *count = std::size(kValues);
  // The array decays to a pointer to its first row here and loses its length, which is why the
  // caller needs the count to know where to stop.
  return kValues;
}

// Searches the rows in order and returns the first match, so two names that differ only in case
// would leave the later row unreachable. The result points into the static table and stays valid
// after the call; callers must be ready for null.
const KnownValue* FindKnownValue(std::u16string_view name) {
  // The wanted name is folded once, ahead of the loop, since it is the same for each row.
  const std::u16string folded = regfile::FoldCase(std::u16string(name));
  for (const KnownValue& v : kValues) {
    // Widens the name one char at a time to UTF-16 units. This is correct only for ASCII, which
    // the present names are; a name with other letters would be split into its separate bytes and
    // would not match.
    std::u16string own(v.name.begin(), v.name.end());
    // Both sides are folded, so baudrate or BAUDRATE finds BaudRate, while spaces and punctuation
    // still have to agree, as in I/O Log. The loop variable must remain a reference: the address
    // of a copy would dangle after the return.
    if (regfile::FoldCase(own) == folded) return &v;
  }
  // Null covers misspelled names too, as no near match is attempted here.
  return nullptr;
}

// The wording has to stay the same as in the documentation's table, because a test compares the
// types of the two.
std::string TypeText(const KnownValue& value) {
  if (value.kind == ValueKind::kDword) return "DWORD";
  // Reached only for strings, so the size is a real one. ItemCodePrefix with 20 bytes gives
  // "string (9)", and a path with 520 bytes gives "string (259)".
  return "string (" + std::to_string(StringLimit(value)) + ")";
}

}  // namespace fptr::tool
