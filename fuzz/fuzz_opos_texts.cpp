// Fuzz target: the application's texts that the report, date and setup methods read as
// numbers, dates and device lines. The input is cut into UTF-16 texts (two bytes a unit, a
// zero unit ends a text); they go to SetDate, PrintReport by numbers and by dates,
// PrintPeriodicTotalsReport, SetVatValue, SetPOSID, VerifyItem and SetHeaderLine (double
// width) of a service object claimed on the virtual fiscal printer. Every call must end
// with a result, and nothing may read past a text or a buffer.
#include <cstdint>
#include <string>
#include <vector>

#include "core/fiscal_printer.h"
#include "platform/virtual/virtual_platform.h"
#include "simulator/device_model.h"

namespace {

std::vector<std::u16string> Texts(const uint8_t* data, size_t size) {
  std::vector<std::u16string> texts(1);
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) {
      texts.emplace_back();
    } else {
      texts.back().push_back(unit);
    }
  }
  while (texts.size() < 8) texts.emplace_back();
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fptr;
  const std::vector<std::u16string> t = Texts(data, size);
  VirtualPlatform vp;
  sim::DeviceModel model{sim::ModelOptions{}};
  vp.AddLine("/dev/ttyS0", &model);
  const std::u16string key = u"SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\FUZZ";
  vp.config.SetString(ConfigHive::kLocalMachine, key, u"Port", u"COM1");
  vp.config.SetDword(ConfigHive::kLocalMachine, key, u"StatusPingPeriod", 0);
  COPOSFiscalPrinter* so = COPOSFiscalPrinter::Create(vp.platform());
  int32_t rc = 0;
  so->OpenService(u"FiscalPrinter", u"FUZZ", &vp.controlObject, &rc);
  so->ClaimDevice(1000, &rc);
  if (rc == OPOS_SUCCESS) {
    so->SetPropertyNumber(PIDX_DeviceEnabled, 1);
    so->SetDate(t[0], &rc);
    so->PrintReport(1, t[1], t[2], &rc);
    so->PrintReport(2, t[1], t[2], &rc);
    so->PrintPeriodicTotalsReport(t[2], t[3], &rc);
    so->SetVatValue(1 + static_cast<int32_t>(size % 8), t[4], &rc);
    so->SetPOSID(t[5], t[6], &rc);
    so->VerifyItem(t[7], 2, &rc);
    so->SetHeaderLine(1, t[3], 1, &rc);
    std::u16string date;
    so->GetDate(&date, &rc);
  }
  so->Release();
  COPOSFiscalPrinter::WaitForOutputTasks(10000);
  return 0;
}
