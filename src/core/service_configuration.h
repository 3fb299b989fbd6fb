#pragma once
// The configuration component of the service object: the values OpenService reads from the
// device key and keeps until the next OpenService, and the two that live from OpenService to
// Close (serviceOpen and the port marker, which Close gives back).
//
// Owns the values only; it calls nothing. OpenService fills it through the device key's
// readers (core/configuration.h); Close clears serviceOpen and the marker. The object holds
// it privately and hands it out through one accessor (COPOSFiscalPrinter::Config()); the
// claim, the status monitor, the operation log and the fiscal methods read it there.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/configuration.h"

namespace fptr {

struct ServiceConfiguration {
  // Operation log file (OpLogFile); empty = no log. The log switches itself off by emptying it.
  std::u16string opLogPath;

  // Configuration kept from OpenService.
  int32_t OpenResult = 0;              // last OpenService failure reason (0, 401 or 403)
  // True from a successful OpenService to Close: ClaimDevice refuses a device that is not
  // open rather than open a port nobody configured.
  bool serviceOpen = false;
  // The configured numbers the last OpenService replaced by their defaults (empty when every
  // value was usable as it stood).
  std::vector<ReplacedSetting> replacedSettings;
  uint32_t BaudRate = 0;               // serial speed for ClaimDevice
  uint16_t PortNumber = 0;             // COMn; the device path, when configured, is in Device().serial()
  int32_t IncludeOperatorReport = 0;   // read by PrintZReport
  std::atomic<int32_t> StatusPingPeriod{kDefaultStatusPingPeriod};  // status monitor period in ms; 0 = no monitor
  bool DeferredPrintOne = false;       // DeferredPrint = 1
  bool DeferredPrintTwo = false;       // DeferredPrint = 2
  std::u16string Country = u"BG";      // at most 2 characters; "BG" when not configured
  std::u16string ItemCodePrefix;       // at most 9 characters; "##" for "BA" when not configured
  intptr_t portMarker = 0;             // the named marker "oposfp_serial", OpenService to Close

  // Country compared without regard to case ("BA", "BG", ...).
  bool IsCountry(const std::u16string& code) const { return SameCountry(Country, code); }
};

}  // namespace fptr
