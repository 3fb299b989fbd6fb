// The receipt state machine: fiscal receipts of the five receipt types, non-fiscal receipts,
// free text, and the methods of fixed output and slip documents that this device lacks.
#include <cstdlib>
#include <string>

#include "core/fiscal_printer.h"
#include "fiscal/receipt_state.h"
#include "dataservices/data_services.h"
#include "device/device_result.h"
#include "device/field_encoding.h"
#include "device/receipt_commands.h"
#include "fiscal/fiscal_codes.h"
#include "platform/text_format.h"

namespace fptr {

namespace {

// The numeric value of a receipt-number text, as the log line shows it (0 for no number).
double ReceiptNumberValue(const std::string& text) { return ParseDecimal(text); }

}  // namespace

// Operator number and password come from the document data at each call, so a value set there
// takes effect with the next command that needs it.
uint32_t COPOSFiscalPrinter::ReceiptOperatorNumber() const { return Data().documentData.operatorNumber; }

std::string COPOSFiscalPrinter::ReceiptOperatorPassword() const { return Data().documentData.operatorPassword.str(); }

// Completes an output method with a raw device result. The extended code is passed on only when
// the mapped result is OPOS_E_EXTENDED; with another result it is forced to 0, so no stray
// extended code reaches the application.
void COPOSFiscalPrinter::CompleteDeviceOutput(int32_t* pRC, int32_t result) {
  const OposResult r = MapDeviceResult(result);
  CompleteOutput(pRC, r.rc, r.rc == OPOS_E_EXTENDED ? r.ext : 0);
}

// Called only after a close command has succeeded. It sends the command only when posNumber is
// nonzero and param3 is 0, and its result is not looked at, so it cannot change the outcome of the
// method that ended the receipt.
void COPOSFiscalPrinter::SendEndOfReceiptCommand() {
  if (Session().deviceParameters.posNumber != 0 && Session().deviceParameters.param3 == 0) Device().EndOfReceiptCommand();
}

// The checks come first, then one opening command chosen by FiscalReceiptType, and only then the
// change of PrinterState. Each refusal returns before that change, so the state stays
// FPTR_PS_MONITOR and the application can call again.
int32_t COPOSFiscalPrinter::BeginFiscalReceipt(int32_t PrintHeader, int32_t* pRC) {
  (void)PrintHeader;
  if (PropertyNumber(PIDX_DeviceEnabled) == 0) {
    ReportError(pRC, OPOS_E_DISABLED);
    return 0;
  }
  if (PropertyNumber(PIDXFptr_PrinterState) != FPTR_PS_MONITOR) {
    ReportExtendedError(pRC, OPOS_EFPTR_WRONG_STATE);
    return 0;
  }
  const int32_t type = PropertyNumber(PIDXFptr_FiscalReceiptType);
  // Done before the opening command, so an adjustment left over from an earlier receipt cannot
  // land on the first item of this one. It is gone even when the opening is then refused.
  Receipt().ClearPendingItemAdjustment();
  if (pRC) *pRC = OPOS_SUCCESS;

  const bool detailed = ReadRegistryDword(u"DetailedReceipt", 0) != 0;
  const bool printVat = ReadRegistryDword(u"PrintVAT", 0) != 0;
  // The deferred-print bits follow the current modes at every opening, so that switching a
  // mode off takes effect with the next receipt.
  uint32_t flags = Device().receiptFlags() & ~(kDeferredPrintOne | kDeferredPrintTwo);
  if (Data().documentData.deferredPrintOne) flags |= kDeferredPrintOne;
  if (Data().documentData.deferredPrintTwo) flags |= kDeferredPrintTwo;
  Device().SetReceiptFlags(flags);

  // A reference, not a copy: the Set and Clear calls below change the stored document data itself.
  DocumentData& doc = Data().documentData;
  const uint32_t operatorNumber = ReceiptOperatorNumber();
  const std::string password = ReceiptOperatorPassword();
  const bool ba = IsCountry(u"BA");

  switch (type) {
    case FPTR_RT_CASH_IN:
    case FPTR_RT_CASH_OUT: {
      // In these countries a cash receipt has no opening command and no log line, yet the state
      // still moves on below. EndFiscalReceipt skips the close by the same test, so the two
      // country lists must stay alike.
      if (IsCountry(u"RO") || IsCountry(u"MD")) break;
      const int32_t r = Device().OpenNonFiscalReceipt(operatorNumber, password, true);
      if (r != kResultOk) {
        ReportDeviceResult(pRC, r);
        return 0;
      }
      LogOperation("BeginFiscalReceipt\t%s", type == FPTR_RT_CASH_IN ? "CASH_IN" : "CASH_OUT");
      break;
    }

    case FPTR_RT_SALES: {
      // Only the not-synchronised result stops the opening. With another result of the check the
      // receipt is opened as usual.
      if (ba && Data().CheckItemDatabaseSync() == kResultItemDbNotSynchronised) {
        ReportDeviceResult(pRC, kResultItemDbNotSynchronised);
        return 0;
      }
      SalesReceiptOpening opening;
      opening.operatorNumber = operatorNumber;
      opening.password = password;
      opening.detailed = detailed;
      opening.printVat = printVat;
      opening.kind = 0;
      // With BA the sale opens with an empty client code and no document reference; elsewhere the
      // reference travels as the note.
      if (ba) {
        opening.clientCode = std::string();
      } else {
        opening.note = doc.documentReference.str();
      }
      const int32_t r = Device().OpenFiscalReceipt(opening);
      if (r != kResultOk) {
        ReportDeviceResult(pRC, r);
        return 0;
      }
      LogOperation("BeginFiscalReceipt\t%s", "SALES");
      const std::u16string header = PropertyString(PIDXFptr_AdditionalHeader);
      if (!header.empty()) {
        // The receipt is already open here, so a failed header line is reported without pRC and
        // the method goes on to success. Returning an error would leave an open receipt behind
        // while PrinterState still said FPTR_PS_MONITOR.
        const int32_t printed = PrintTextBlock(header);
        if (printed != kResultOk) ReportDeviceResult(nullptr, printed);
      }
      break;
    }

    case FPTR_RT_SIMPLE_INVOICE: {
      int32_t r = kResultOk;
      if (ba) {
        // The client ID is what makes this opening differ from a sale with BA, so without one the
        // invoice is refused before any command is sent.
        if (doc.clientId.empty()) {
          ReportError(pRC, OPOS_E_ILLEGAL);
          return 0;
        }
        if (Data().CheckItemDatabaseSync() == kResultItemDbNotSynchronised) {
          ReportDeviceResult(pRC, kResultItemDbNotSynchronised);
          return 0;
        }
        SalesReceiptOpening opening;
        opening.operatorNumber = operatorNumber;
        opening.password = password;
        opening.detailed = detailed;
        opening.printVat = printVat;
        opening.kind = 0;
        opening.clientCode = doc.clientId.str();
        r = Device().OpenFiscalReceipt(opening);
      } else {
        // A client reference of at most five characters stands in for a missing client ID: "1234"
        // becomes "#1234". A longer one leaves the ID empty. The result is stored in the document
        // data, so the log line below shows it too.
        if (!doc.clientNumberReference.empty() && doc.clientId.empty() && doc.clientNumberReference.size() < 6)
          doc.clientId.Set("#" + doc.clientNumberReference.str());
        InvoiceReceiptOpening opening;
        opening.operatorNumber = operatorNumber;
        opening.password = password;
        opening.client26 = doc.clientText1.str();
        opening.client16 = doc.clientText2.str();
        opening.client13a = doc.clientId.str();
        opening.client13b = doc.clientText4.str();
        opening.client30 = doc.clientText5.str();
        opening.clientNumber = doc.clientNumber;
        opening.note = doc.documentReference.str();
        r = Device().OpenFiscalReceipt(opening);
      }
      if (r != kResultOk) {
        ReportDeviceResult(pRC, r);
        return 0;
      }
      LogOperation("BeginFiscalReceipt\t%s, Client %s", "INVOICE", doc.clientId.c_str());
      break;
    }

    case FPTR_RT_REFUND: {
      // A refund needs the number of the receipt it refers to, and is offered only with BA and BG.
      if (doc.refundReceiptNumber.empty() || !(ba || IsCountry(u"BG"))) {
        ReportError(pRC, OPOS_E_ILLEGAL);
        return 0;
      }
      // The numeric value serves the log lines only; the device gets the text. It has to be taken
      // here because the stored text is cleared right after the opening command.
      const double receiptNumber = ReceiptNumberValue(doc.refundReceiptNumber.str());
      int32_t r = kResultOk;
      if (ba) {
        if (Data().CheckItemDatabaseSync() == kResultItemDbNotSynchronised) {
          ReportDeviceResult(pRC, kResultItemDbNotSynchronised);
          return 0;
        }
        SalesReceiptOpening opening;
        opening.operatorNumber = operatorNumber;
        opening.password = password;
        opening.detailed = detailed;
        opening.printVat = printVat;
        // Kind 4 sets the refund apart from the sale and the invoice, which open with kind 0
        // through the same structure.
        opening.kind = 4;
        opening.clientCode = doc.clientId.str();
        opening.note = doc.refundReceiptNumber.str();
        r = Device().OpenFiscalReceipt(opening);
        // Cleared before the result is looked at, so a refused opening uses the number up as well.
        // The application must set it again before the next try, or the check at the top of this
        // case refuses the refund.
        doc.refundReceiptNumber.Clear();
        if (r != kResultOk) {
          ReportDeviceResult(pRC, r);
          return 0;
        }
        if (!doc.clientId.empty()) {
          LogOperation("BeginFiscalReceipt\t%s, Client %s, Rcpt %.0lf", "REFUND", doc.clientId.c_str(), receiptNumber);
        } else {
          LogOperation("BeginFiscalReceipt\t%s,%s Rcpt %.0lf", "REFUND", "", receiptNumber);
        }
      } else {
        // With BG the refund carries the client fields of an invoice plus the details of the
        // receipt it refers to in d1 to d5. The client reference goes out as clientCode and is
        // used up together with the receipt number, whatever the device answers.
        DocumentReceiptOpening opening;
        opening.operatorNumber = static_cast<int32_t>(operatorNumber);
        opening.password = password;
        opening.detailed = detailed;
        opening.printVat = printVat;
        opening.client26 = doc.clientText1.str();
        opening.client16 = doc.clientText2.str();
        opening.client13a = doc.clientId.str();
        opening.client13b = doc.clientText4.str();
        opening.client30 = doc.clientText5.str();
        opening.clientNumber = doc.clientNumber;
        opening.note = doc.documentReference.str();
        opening.d1 = doc.refundCharacter;
        opening.d2 = doc.refundReceiptNumber.str();
        opening.d3 = doc.refundText20.str();
        opening.d4 = doc.refundText21.str();
        opening.d5 = doc.refundText22.str();
        opening.clientCode = doc.clientNumberReference.str();
        r = Device().OpenFiscalReceipt(opening);
        doc.refundReceiptNumber.Clear();
        doc.clientNumberReference.Clear();
        if (r != kResultOk) {
          ReportDeviceResult(pRC, r);
          return 0;
        }
        LogOperation("BeginFiscalReceipt\t%s,%s Rcpt %.0lf", "REFUND", "", receiptNumber);
      }
      break;
    }

    default:
      ReportError(pRC, OPOS_E_ILLEGAL);
      return 0;
  }

  // Reached once the device has accepted the opening, or when none was needed. DayOpened is set by
  // all receipt types, cash receipts included, and PrintZReport sets it back to 0.
  SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_FISCAL_RECEIPT);
  SetPropertyNumber(PIDXFptr_DayOpened, 1);
  ReportSuccess(pRC);
  return 0;
}

// The branch follows FiscalReceiptType as it is now, not as it was at the opening, so the
// application must leave that property alone while a receipt is open.
int32_t COPOSFiscalPrinter::EndFiscalReceipt(int32_t PrintHeader, int32_t* pRC) {
  (void)PrintHeader;
  if (pRC) *pRC = OPOS_SUCCESS;
  const int32_t type = PropertyNumber(PIDXFptr_FiscalReceiptType);
  bool closed = false;  // a close command was sent and succeeded
  switch (type) {
    case FPTR_RT_CASH_IN:
    case FPTR_RT_CASH_OUT: {
      if (IsCountry(u"RO") || IsCountry(u"MD")) break;
      const int32_t r = Device().CloseNonFiscalReceipt();
      if (r != kResultOk) {
        ReportDeviceResult(pRC, r);
        return 0;
      }
      closed = true;
      break;
    }
    case FPTR_RT_SALES:
    case FPTR_RT_SIMPLE_INVOICE:
    case FPTR_RT_REFUND: {
      // This runs before the state check, so a call refused with OPOS_EFPTR_WRONG_STATE clears the
      // document data too.
      Data().ClearDocumentData();
      // PrintRecTotal sets this state once nothing is due, and PrintRecVoid after its closing
      // payment.
      if (PropertyNumber(PIDXFptr_PrinterState) != FPTR_PS_FISCAL_RECEIPT_ENDING) {
        ReportExtendedError(pRC, OPOS_EFPTR_WRONG_STATE);
        return 0;
      }
      const std::u16string trailer = PropertyString(PIDXFptr_AdditionalTrailer);
      if (!trailer.empty()) {
        // The trailer belongs to the receipt, so it is printed before the close command. A failure
        // is reported without pRC and does not keep the receipt from being closed.
        const int32_t printed = PrintTextBlock(trailer);
        if (printed != kResultOk) ReportDeviceResult(nullptr, printed);
      }
      const int32_t r = Device().CloseFiscalReceipt();
      if (r != kResultOk) {
        // PrinterState is left at FPTR_PS_FISCAL_RECEIPT_ENDING, so the call can be repeated after
        // a failed close.
        ReportDeviceResult(pRC, r);
        return 0;
      }
      closed = true;
      break;
    }
    default:
      ReportError(pRC, OPOS_E_ILLEGAL);
      return 0;
  }
  // False for the cash receipts that sent no close command, so nothing follows them either.
  if (closed) SendEndOfReceiptCommand();
  LogOperation("EndFiscalReceipt");
  SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  ReportSuccess(pRC);
  return 0;
}

// Opens with the same device command as a cash receipt but moves to FPTR_PS_NONFISCAL, the one
// state from which EndNonFiscal works.
int32_t COPOSFiscalPrinter::BeginNonFiscal(int32_t* pRC) {
  if (PropertyNumber(PIDXFptr_CapNonFiscalMode) == 0) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  if (PropertyNumber(PIDX_DeviceEnabled) == 0) {
    ReportError(pRC, OPOS_E_DISABLED);
    return 0;
  }
  if (PropertyNumber(PIDXFptr_PrinterState) != FPTR_PS_MONITOR) {
    ReportExtendedError(pRC, OPOS_EFPTR_WRONG_STATE);
    return 0;
  }
  const int32_t r = Device().OpenNonFiscalReceipt(ReceiptOperatorNumber(), ReceiptOperatorPassword(), true);
  if (r != kResultOk) {
    ReportDeviceResult(pRC, r);
    return 0;
  }
  LogOperation("BeginNonFiscal");
  SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_NONFISCAL);
  ReportSuccess(pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::EndNonFiscal(int32_t* pRC) {
  if (PropertyNumber(PIDXFptr_CapNonFiscalMode) == 0) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  if (PropertyNumber(PIDXFptr_PrinterState) != FPTR_PS_NONFISCAL) {
    ReportExtendedError(pRC, OPOS_EFPTR_WRONG_STATE);
    return 0;
  }
  const int32_t r = Device().CloseNonFiscalReceipt();
  // A failed close keeps FPTR_PS_NONFISCAL, so the application can call EndNonFiscal again.
  if (r != kResultOk) {
    ReportDeviceResult(pRC, r);
    return 0;
  }
  LogOperation("EndNonFiscal");
  SendEndOfReceiptCommand();
  SetPropertyNumber(PIDXFptr_PrinterState, FPTR_PS_MONITOR);
  ReportSuccess(pRC);
  return 0;
}

// PrinterState is not checked here; the device decides whether text can be printed now. Inside
// this method the parameter Data hides the accessor Data().
int32_t COPOSFiscalPrinter::PrintNormal(int32_t Station, const std::u16string& Data, int32_t* pRC) {
  if (Station == kStationSlip) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  CompleteDeviceOutput(pRC, PrintTextBlock(Data));
  return 0;
}

// Goes through PrintNormal with station 0, so line cutting and completion are the same for both.
int32_t COPOSFiscalPrinter::PrintRecMessage(const std::u16string& Message, int32_t* pRC) {
  return PrintNormal(0, Message, pRC);
}

// ---- methods of documents this device does not print ---------------------------------------

int32_t COPOSFiscalPrinter::PrintFiscalDocumentLine(const std::u16string& DocumentLine, int32_t* pRC) {
  (void)DocumentLine;
  // The two refused print methods answer through CompleteOutput, like the other output methods;
  // the begin and end methods below answer through ReportError.
  CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::PrintFixedOutput(int32_t DocumentType, int32_t LineNumber, const std::u16string& Data,
                                             int32_t* pRC) {
  (void)DocumentType; (void)LineNumber; (void)Data;
  CompleteOutput(pRC, OPOS_E_ILLEGAL, 0);
  return 0;
}

int32_t COPOSFiscalPrinter::BeginFixedOutput(int32_t Station, int32_t DocumentType, int32_t* pRC) {
  (void)Station; (void)DocumentType;
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

int32_t COPOSFiscalPrinter::EndFiscalDocument(int32_t* pRC) {
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

int32_t COPOSFiscalPrinter::EndFixedOutput(int32_t* pRC) {
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

int32_t COPOSFiscalPrinter::EndInsertion(int32_t* pRC) {
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

int32_t COPOSFiscalPrinter::EndRemoval(int32_t* pRC) {
  ReportError(pRC, OPOS_E_ILLEGAL);
  return 0;
}

int32_t COPOSFiscalPrinter::BeginInsertion(int32_t Timeout, int32_t* pRC) {
  (void)Timeout;
  // Sends nothing to the device and does not wait: the answer depends on the slip capability
  // alone, and Timeout has no effect.
  if (PropertyNumber(PIDXFptr_CapSlpPresent) != 0) {
    ReportSuccess(pRC);
  } else {
    ReportError(pRC, OPOS_E_ILLEGAL);
  }
  return 0;
}

}  // namespace fptr
