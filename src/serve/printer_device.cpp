// The service's Device on a real fptr::Printer.
#include "device.h"

namespace fptr::serve {
namespace {

// Owns one opened printer and passes each call on with its arguments and Result unchanged.
// Deciding what a failed call means is left to the service, which drops the whole object to close
// its hold on the printer.
class PrinterDevice final : public Device {
 public:
  explicit PrinterDevice(std::unique_ptr<Printer> printer) : printer_(std::move(printer)) {}
  Result PrintReceipt(const Receipt& receipt, ReceiptObserver* observer) override {
    return printer_->PrintReceipt(receipt, observer);
  }
  Result XReport() override { return printer_->XReport(); }
  Result ZReport() override { return printer_->ZReport(); }
  Result PrintDuplicate() override { return printer_->PrintDuplicate(); }
  Result CashIn(double amount) override { return printer_->CashIn(amount); }
  Result CashOut(double amount) override { return printer_->CashOut(amount); }
  Result SetDateTime(const std::string& when) override { return printer_->SetDateTime(when); }
  Result RawRequest(const std::string& request, std::string* response) override {
    return printer_->RawRequest(request, response);
  }
  Result ReadInfo(PrinterInfo* info) override { return printer_->ReadInfo(info); }
  Result ReadStatus(PrinterStatus* status) override { return printer_->ReadStatus(status); }
  Result ReadCounter(ReceiptCounter* counter) override { return printer_->ReadCounter(counter); }
  Result CancelOpenReceipt(bool* wasOpen) override { return printer_->CancelOpenReceipt(wasOpen); }

 private:
  std::unique_ptr<Printer> printer_;
};

}  // namespace

DeviceOpener PrinterOpener(const std::string& registryPath, int busyTimeoutMs) {
  // The path and the time-out are captured by copy: workers call the opener again at each
  // reconnect, long after PrinterOpener has returned, when references to its parameters would
  // dangle.
  return [registryPath, busyTimeoutMs](const std::string& id, Result* error) -> std::unique_ptr<Device> {
    OpenOptions options;
    options.defaultBusyTimeoutMs = busyTimeoutMs;
    std::unique_ptr<Printer> printer = Printer::Open(id, registryPath, options, error);
    // Null tells Service::Connect that the open failed. The caller's error pointer went to
    // Printer::Open, and Connect takes its lastError text from there.
    if (!printer) return nullptr;
    return std::make_unique<PrinterDevice>(std::move(printer));
  };
}

}  // namespace fptr::serve
