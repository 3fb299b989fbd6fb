#pragma once
// What the service needs of a printer: the calls of fptr::Printer, behind an interface so the
// service's logic runs against a fake in its tests. PrinterDevice is the real one.
#include <functional>
#include <memory>
#include <string>

#include "fptr/printer.h"

namespace fptr::serve {

class Device {
 public:
  virtual ~Device() = default;
  virtual Result PrintReceipt(const Receipt& receipt, ReceiptObserver* observer) = 0;
  virtual Result XReport() = 0;
  virtual Result ZReport() = 0;
  virtual Result PrintDuplicate() = 0;
  virtual Result CashIn(double amount) = 0;
  virtual Result CashOut(double amount) = 0;
  virtual Result SetDateTime(const std::string& localDateTime) = 0;
  virtual Result RawRequest(const std::string& request, std::string* response) = 0;
  virtual Result ReadInfo(PrinterInfo* info) = 0;
  virtual Result ReadStatus(PrinterStatus* status) = 0;
  virtual Result ReadCounter(ReceiptCounter* counter) = 0;
  virtual Result CancelOpenReceipt(bool* wasOpen) = 0;
};

// Opens the printer of that id; null with the reason in *error.
using DeviceOpener = std::function<std::unique_ptr<Device>(const std::string& printerId, Result* error)>;

// The opener of real printers: the device keys of the registry file (empty: the default of
// `fptr run`), with the service's busy time-out for keys that set none.
DeviceOpener PrinterOpener(const std::string& registryPath, int busyTimeoutMs);

}  // namespace fptr::serve
