// Fuzz target: DirectIO requests. The input gives the command word (first 4 bytes, little
// endian), the function number (next 2 bytes, folded into 0..300) and the request text
// (the rest, two bytes a UTF-16 unit). The request decoding must refuse or accept it without
// reading past a buffer, an accepted hexadecimal request must be the bytes its text names,
// and the whole DirectIO call on a service object claimed on the virtual fiscal printer must
// end with a result. Functions that open files or run transfers are left out (11, 12,
// 260 .. 271), so the target touches nothing outside memory.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/fiscal_printer.h"
#include "dataservices/direct_io_request.h"
#include "dataservices/hex_text.h"
#include "platform/virtual/virtual_platform.h"
#include "simulator/device_model.h"

namespace {

bool Excluded(int32_t function) { return function == 11 || function == 12 || (function >= 260 && function <= 271); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fptr;
  if (size < 6) return 0;
  const int32_t command = static_cast<int32_t>(data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t{data[3]} << 24));
  int32_t function = static_cast<int32_t>((data[4] | (data[5] << 8)) % 301);
  std::u16string text;
  for (size_t i = 6; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

  VirtualPlatform vp;
  sim::DeviceModel model{sim::ModelOptions{}};
  vp.AddLine("/dev/ttyS0", &model);
  const std::u16string key = u"SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\FUZZ";
  vp.config.SetString(ConfigHive::kLocalMachine, key, u"Port", u"COM1");
  vp.config.SetString(ConfigHive::kLocalMachine, key, u"Country", (data[4] & 1) ? u"BA" : u"BG");
  vp.config.SetDword(ConfigHive::kLocalMachine, key, u"StatusPingPeriod", 0);
  COPOSFiscalPrinter* so = COPOSFiscalPrinter::Create(vp.platform());
  int32_t rc = 0;
  so->OpenService(u"FiscalPrinter", u"FUZZ", &vp.controlObject, &rc);

  DirectIORequest request;
  if (DecodeDirectIORequest(command, function, text, &request)) {
    if (request.text.size() >= kDirectIOTextCapacity) std::abort();
    if ((command & kDirectIOHexRequest) != 0) {
      std::string again;
      const std::string hex = HexEncode(request.text.data(), request.text.size());
      if (!HexDecode(hex, &again) || again != request.text) std::abort();
    }
  }

  so->ClaimDevice(1000, &rc);
  if (rc == OPOS_SUCCESS && !(request.extended() && Excluded(function))) {
    so->SetPropertyNumber(PIDX_DeviceEnabled, 1);
    int32_t pData = function;
    std::u16string pString = text;
    so->DirectIO(command, &pData, &pString, &rc);
    int32_t resultCode = -1;
    so->GetPropertyNumber(PIDX_ResultCode, &resultCode);
    if (rc != resultCode) std::abort();
  }
  so->Release();
  COPOSFiscalPrinter::WaitForOutputTasks(10000);
  return 0;
}
