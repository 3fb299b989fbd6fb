// The property indexes whose reads are computed or whose writes have side effects, called
// from the property accessors on the control object's thread: the enabling steps of
// DeviceEnabled, the RemainingFiscalMemory read, the two description texts and the
// predefined payment lines.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/fiscal_printer.h"
#include "core/text_encoding.h"
#include "device/device_result.h"

namespace fptr {

namespace {

// Registry texts of the computed strings: up to 255 characters (512-byte buffers).
constexpr size_t kTextValueBufferBytes = 512;
constexpr size_t kMaxComputedText = 255;
constexpr size_t kMaxIdentification = 39;

}  // namespace

void COPOSFiscalPrinter::OnEnableDevice() {
  if (Session().AutoStatusDevice.load()) {
    uint8_t status[4] = {};
    if (Device().ReadExtendedStatus(status) == kResultOk) ApplyDeviceStatus(status[0], status[1], status[2], status[3]);
  }
  // Refused (114 / 207 left behind) while a document is open.
  SetPropertyNumber(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);
}

int32_t COPOSFiscalPrinter::ComputeRemainingFiscalMemory() {
  uint32_t value = 0;
  if (PropertyNumber(PIDX_DeviceEnabled) != 0) Device().ReadFreeFiscalMemory(&value);  // a failure leaves 0
  return static_cast<int32_t>(value);
}

std::u16string COPOSFiscalPrinter::FormatDescription(const std::u16string& valueName, const std::u16string& fallback) {
  std::u16string templateText;
  if (!ReadRegistryString(valueName, kTextValueBufferBytes, &templateText) || templateText.empty()) return fallback;

  if (deviceIdentification_.empty() && PropertyNumber(PIDX_DeviceEnabled) != 0) {
    std::string identification;
    if (Device().ReadIdentification(&identification) == kResultOk) {
      if (!identification.empty() && identification.back() == ';') identification.pop_back();
      while (!identification.empty() && identification.back() == ' ') identification.pop_back();
      deviceIdentification_ = FromDeviceText(identification.data(), identification.size());
      if (deviceIdentification_.size() > kMaxIdentification) deviceIdentification_.resize(kMaxIdentification);
    }
  }

  // The first "%s" takes the identification; every other character stands as it is.
  std::u16string text = templateText;
  const size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, deviceIdentification_);
  if (text.size() > kMaxComputedText) text.resize(kMaxComputedText);
  return text;
}

std::u16string COPOSFiscalPrinter::ComputedString(int32_t PropIndex) {
  switch (PropIndex) {
    case PIDX_DeviceDescription:
      return FormatDescription(u"Description", u"Quelta Fiscal Printer");
    case PIDX_ServiceObjectDescription: {
      char fallback[64];
      std::snprintf(fallback, sizeof fallback, "OPOS FiscalPrinter Service 1.12.%u [Quelta Ltd.]", 332u);
      return FormatDescription(u"ServiceObjectDescription", std::u16string(fallback, fallback + std::strlen(fallback)));
    }
    case PIDXFptr_PredefinedPaymentLines:
      if (predefinedPaymentLinesText_.empty()) {
        std::u16string configured;
        if (ReadRegistryString(u"PredefinedPaymentLines", kTextValueBufferBytes, &configured))
          predefinedPaymentLinesText_ = configured;
      }
      return predefinedPaymentLinesText_;
    default: {
      const std::u16string* slot = StringSlot(PropIndex);
      return slot ? *slot : std::u16string();
    }
  }
}

}  // namespace fptr
