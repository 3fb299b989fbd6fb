#pragma once
// The way in to an OposFiscalPrinter for the library itself and its tests: one made on a
// platform of the caller's choice (the virtual line and clock of the tests), and the service
// object behind a face.
#include <memory>

#include "fptr/opos.h"
#include "platform/platform.h"

namespace fptr {

class COPOSFiscalPrinter;

struct OposFiscalPrinterAccess {
  static std::unique_ptr<OposFiscalPrinter> CreateOn(Platform& platform);
  static COPOSFiscalPrinter& ServiceObject(OposFiscalPrinter& face);
};

}  // namespace fptr
