// The service object's side of the configuration: the readers of its own device key (the
// configuration rules of core/configuration.h on the name OpenService was given) and the
// release of the port marker that the configuration component keeps.
#include "core/fiscal_printer.h"

namespace fptr {

int32_t COPOSFiscalPrinter::ReadRegistryDword(const std::u16string& valueName, int32_t defaultValue) {
  return fptr::ReadRegistryDword(platform_.config, deviceNameText_, valueName, defaultValue);
}

bool COPOSFiscalPrinter::ReadRegistryString(const std::u16string& valueName, size_t bufferBytes,
                                            std::u16string* text) {
  return fptr::ReadRegistryString(platform_.config, deviceNameText_, valueName, bufferBytes, text);
}

void COPOSFiscalPrinter::ReleasePortMarker() {
  if (config_.portMarker != 0 && platform_.marker) platform_.marker->Release(config_.portMarker);
  config_.portMarker = 0;
}

}  // namespace fptr
