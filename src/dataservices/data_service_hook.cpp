// Where the service object hands its data transfers (dataservices/data_transfers.h) the
// services they use: the context of the DataTransfers component the object holds, filled
// from the object's own parts. The transfers themselves know nothing of the object.
#include "core/fiscal_printer.h"
#include "dataservices/data_services.h"
#include "dataservices/data_transfers.h"

namespace fptr {

namespace {

// The object's transfer scope, held for the run of one transfer.
class ScopeHold final : public TransferHold {
 public:
  explicit ScopeHold(COPOSFiscalPrinter& so) : scope_(so) {}

 private:
  COPOSFiscalPrinter::TransferScope scope_;
};

}  // namespace

std::unique_ptr<DataTransfers> COPOSFiscalPrinter::MakeTransfers() {
  TransferContext context;
  context.device = [this]() -> CVornFP& { return Device(); };
  context.data = [this]() -> DataServices& { return Data(); };
  context.readDword = [this](const std::u16string& valueName, int32_t defaultValue) {
    return ReadRegistryDword(valueName, defaultValue);
  };
  context.readString = [this](const std::u16string& valueName, size_t bufferBytes, std::u16string* text) {
    return ReadRegistryString(valueName, bufferBytes, text);
  };
  context.isCountry = [this](const std::u16string& code) { return IsCountry(code); };
  context.reportSuccess = [this](int32_t* pRC) { ReportSuccess(pRC); };
  context.reportError = [this](int32_t* pRC, int32_t code) { ReportError(pRC, code); };
  context.reportDeviceResult = [this](int32_t* pRC, int32_t result) { ReportDeviceResult(pRC, result); };
  context.fireDirectIO = [this](int32_t eventNumber, int32_t* pData, std::u16string* pString) {
    FireDirectIO(eventNumber, pData, pString);
  };
  context.progressUi = [this] { return platform_.progress; };
  context.enterTransfer = [this]() -> std::unique_ptr<TransferHold> { return std::make_unique<ScopeHold>(*this); };
  context.stopRequested = [this] { return TransferStopRequested(); };
  context.resetPrinter = [this] {
    int32_t rc = 0;
    ResetPrinter(&rc);
  };
  context.receiptOperatorNumber = [this] { return ReceiptOperatorNumber(); };
  context.receiptOperatorPassword = [this] { return ReceiptOperatorPassword(); };
  context.messageLength = [this] { return PropertyNumber(PIDXFptr_MessageLength); };
  context.printTextBlock = [this](const std::u16string& text) { return PrintTextBlock(text); };
  return std::make_unique<DataTransfers>(std::move(context));
}

}  // namespace fptr
