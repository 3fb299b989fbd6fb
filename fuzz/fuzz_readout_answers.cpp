// Fuzz target: every readout answer parser over arbitrary answer bytes. The first byte picks
// the layout flags; the rest is the answer as the frame engine delivers it (at most 248 bytes,
// zero-terminated).
#include <cstdint>
#include <cstring>
#include <string>

#include "device/readout_commands.h"
#include "device/receipt_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool countryLayout = data[0] & 1;
  const bool withSubgroup = data[0] & 2;
  uint8_t answer[249] = {};
  const size_t n = std::min<size_t>(size - 1, 248);
  std::memcpy(answer, data + 1, n);
  const auto length = static_cast<int32_t>(n);

  using namespace fptr;
  uint8_t status[8];
  ParseStatus(answer, length, status, sizeof status);
  uint8_t extended[4];
  ParseExtendedStatus(answer, length, extended);
  ParseIdentification(answer, length);
  std::string text;
  ParsePrinterNumber(answer, length, &text);
  ParseDeviceInformationText(answer, length);
  uint16_t syncId;
  int32_t items, clients;
  ParseDeviceInformationNumbers(answer, length, &syncId, &items, &clients);
  DeviceDateTime dateTime;
  ParseDateTime(answer, length, &dateTime);
  ParseOperatorName(answer, length, &text);
  ClientRecord client;
  ParseClient(answer, length, &client);
  ItemRecord item;
  ParseItem(answer, length, withSubgroup, &item);
  DeviceCounters counters;
  ParseCounters(answer, length, &counters);
  uint32_t number;
  ParseReceiptNumber(answer, length, &number);
  ReceiptRecord receipt;
  ParseCurrentReceipt(answer, length, countryLayout, &receipt);
  LastReport report;
  ParseLastReport(answer, length, &report);
  ParseFreeFiscalMemory(answer, length, &number);
  double values[8] = {};
  ParseVatRates(answer, length, countryLayout, values);
  DeviceParameters parameters;
  ParseParameters(answer, length, &parameters);
  PaymentNames names;
  ParsePaymentNames(answer, length, &names);
  ParseDailyTotals(answer, length, countryLayout, values);
  double subtotal;
  ParseSubtotal(answer, length, &subtotal);
  return 0;
}
