#pragma once
// Readout commands: request builders and answer parsers. A parser takes the data answer
// (bytes and count, as the frame engine delivers them) and returns 0 with the typed values,
// or 262 when the answer does not have the expected fields; a request builder returns 257
// for a parameter out of range. The transactions are CVornFP operations.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/command_data.h"
#include "device/device_result.h"
#include "device/device_parameters.h"
#include "device/item_record.h"
#include "device/payment_names.h"
#include "device/readout_records.h"
#include "device/receipt_record.h"

namespace fptr {

int32_t BuildReadOperator(uint32_t operatorNumber, CommandData* out);
int32_t BuildReadClient(uint32_t clientNumber, CommandData* out);
int32_t BuildReadItem(uint32_t itemNumber, CommandData* out);
int32_t BuildReadCounters(CommandData* out);

// Copies at most capacity answer bytes into bytes (the rest of bytes is zeroed); returns the
// number copied.
size_t ParseStatus(const uint8_t* answer, int32_t length, uint8_t* bytes, size_t capacity);
// S0 to S3: answer bytes 1 to 4 when there are at least 5 bytes and byte 1 has bit 7; else 0.
void ParseExtendedStatus(const uint8_t* answer, int32_t length, uint8_t status[4]);
std::string ParseIdentification(const uint8_t* answer, int32_t length);
int32_t ParsePrinterNumber(const uint8_t* answer, int32_t length, std::string* number);
// Text form: at most 15 characters, ';' removed at both ends.
std::string ParseDeviceInformationText(const uint8_t* answer, int32_t length);
// Numeric form: the item database's change counter and the item and client counts.
int32_t ParseDeviceInformationNumbers(const uint8_t* answer, int32_t length, uint16_t* syncId, int32_t* itemCount,
                                      int32_t* clientCount);
int32_t ParseDateTime(const uint8_t* answer, int32_t length, DeviceDateTime* value);
int32_t ParseOperatorName(const uint8_t* answer, int32_t length, std::string* name);
int32_t ParseClient(const uint8_t* answer, int32_t length, ClientRecord* client);
// withSubgroup false: only the ten-field layout is tried.
int32_t ParseItem(const uint8_t* answer, int32_t length, bool withSubgroup, ItemRecord* item);
int32_t ParseCounters(const uint8_t* answer, int32_t length, DeviceCounters* counters);
int32_t ParseReceiptNumber(const uint8_t* answer, int32_t length, uint32_t* number);
int32_t ParseCurrentReceipt(const uint8_t* answer, int32_t length, bool countryLayout, ReceiptRecord* receipt);
int32_t ParseLastReport(const uint8_t* answer, int32_t length, LastReport* report);
int32_t ParseFreeFiscalMemory(const uint8_t* answer, int32_t length, uint32_t* count);
// rates: in/out; rates the answer does not hold keep their values.
int32_t ParseVatRates(const uint8_t* answer, int32_t length, bool countryLayout, double rates[8]);
int32_t ParseParameters(const uint8_t* answer, int32_t length, DeviceParameters* record);
int32_t ParsePaymentNames(const uint8_t* answer, int32_t length, PaymentNames* names);
// totals the answer does not hold are 0.
int32_t ParseDailyTotals(const uint8_t* answer, int32_t length, bool countryLayout, double totals[8]);

// Trims spaces, CR, LF and TAB (and the characters of extra) at both ends.
std::string TrimAnswerText(std::string_view text, std::string_view extra = {});

}  // namespace fptr
