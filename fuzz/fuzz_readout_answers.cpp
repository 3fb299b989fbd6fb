// libFuzzer target: every readout answer parser on arbitrary answers. The parsers must
// return 0 or 262, stay inside the answer and deliver only finite numbers.
//
// CMake builds it (fuzz/ in CMakeLists.txt): with -DFPTR_FUZZ=ON under clang as a libFuzzer
// binary, otherwise with the standalone driver that replays fuzz/corpus/fuzz_readout_answers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/readout_commands.h"
#include "device/receipt_commands.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}
void CheckResult(int32_t r) { Check(r == 0 || r == 262); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fptr;
  if (size > 248) size = 248;  // a data answer holds at most 248 bytes
  const int32_t n = static_cast<int32_t>(size);
  for (bool country : {false, true}) {
    ReceiptRecord receipt;
    CheckResult(ParseCurrentReceipt(data, n, country, &receipt));
    for (double g : receipt.groupAmounts) Check(std::isfinite(g));
    double rates[8] = {};
    CheckResult(ParseVatRates(data, n, country, rates));
    double totals[8] = {};
    CheckResult(ParseDailyTotals(data, n, country, totals));
  }
  DeviceParameters p;
  CheckResult(ParseParameters(data, n, &p));
  Check(p.posNumber <= 9999);
  PaymentNames names;
  CheckResult(ParsePaymentNames(data, n, &names));
  ItemRecord item;
  CheckResult(ParseItem(data, n, true, &item));
  Check(std::isfinite(item.price) && std::isfinite(item.number));
  ClientRecord client;
  CheckResult(ParseClient(data, n, &client));
  DeviceCounters counters;
  CheckResult(ParseCounters(data, n, &counters));
  uint32_t u = 0;
  CheckResult(ParseReceiptNumber(data, n, &u));
  CheckResult(ParseFreeFiscalMemory(data, n, &u));
  LastReport last;
  CheckResult(ParseLastReport(data, n, &last));
  DeviceDateTime when;
  CheckResult(ParseDateTime(data, n, &when));
  std::string text;
  CheckResult(ParseOperatorName(data, n, &text));
  CheckResult(ParsePrinterNumber(data, n, &text));
  ParseDeviceInformationText(data, n);
  uint16_t id = 0;
  int32_t items = 0, clients = 0;
  CheckResult(ParseDeviceInformationNumbers(data, n, &id, &items, &clients));
  ParseIdentification(data, n);
  uint8_t status[4];
  ParseExtendedStatus(data, n, status);
  double subtotal = 0;
  CheckResult(ParseSubtotal(data, n, &subtotal));
  return 0;
}
