// The C API of fptr/fptr.h over fptr::Printer: JSON text in and out, and no exception
// leaves a call.
#include "fptr/fptr.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "fptr/json.h"
#include "fptr/printer.h"

// What a C caller holds as an opaque handle. It owns the printer, and keeps the error text here
// because fptr_last_error returns a pointer into it.
struct fptr_printer {
  std::unique_ptr<fptr::Printer> printer;
  std::string lastError;
};

namespace {

using Json = nlohmann::json;

// A failed open leaves no handle to keep its error in, so the text is kept per thread.
// fptr_open_error must be called on the thread that called fptr_open.
thread_local std::string openError;

// The message codes of refusals made before the printer was touched.
bool RefusedBeforeThePrinter(const fptr::Result& result) {
  // A nonzero code means that an OPOS call failed, so the device was already involved and the
  // document is not to blame.
  if (result.resultCode != 0) return false;
  for (const fptr::Message& m : result.messages) {
    if (m.type == "error" && (m.code == "bad-input" || m.code == "payment-type" || m.code == "refund-country"))
      return true;
  }
  return false;
}

// Joins the error texts with "; ", so errors "a" and "b" give "a; b". The fallback "failed" keeps
// a failure from ending with an empty text.
std::string ErrorText(const fptr::Result& result) {
  std::string text;
  for (const fptr::Message& m : result.messages) {
    // Warnings are normally left out, but for an uncertain outcome the warning is what tells the
    // caller not to retry blindly.
    if (m.type != "error" && !(result.uncertain && m.type == "warning")) continue;
    if (!text.empty()) text += "; ";
    text += m.text;
  }
  if (text.empty() && !result.ok) text = "failed";
  return text;
}

// Makes a copy that the C caller owns and gives back through fptr_free; malloc is used to match
// the free there. The added byte is for the terminator, so an empty text takes one byte. Returns
// null when memory runs out.
char* Copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// Writes compact JSON with UTF-8 left as it is. The replace handler puts a substitution character
// where bytes are not valid UTF-8; the default handler would throw.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Ends a call: the result text (with extra fields), the handle's last error and the return value.
int Finish(fptr_printer* p, const fptr::Result& result, char** resultJson, const Json& extra = Json::object()) {
  // A success clears the text, so an earlier failure can't be taken for the latest call's.
  p->lastError = result.ok ? std::string() : ErrorText(result);
  if (resultJson) {
    if (extra.empty()) {
      *resultJson = Copy(fptr::ResultToJson(result));
    } else {
      // The extra fields are merged at the top level, and replace a field of the same name in the
      // result.
      Json out = Json::parse(fptr::ResultToJson(result));
      out.update(extra);
      *resultJson = Copy(Dump(out));
    }
  }
  if (result.ok) return FPTR_OK;
  // A refused document has result code 0, so without this test it would be returned as the general
  // FPTR_FAILED.
  if (RefusedBeforeThePrinter(result)) return FPTR_E_DOCUMENT;
  // An OPOS code passes through: 114 is returned as 114. Zero or a negative code becomes
  // FPTR_FAILED, so a failure can't look like success.
  return result.resultCode > 0 ? result.resultCode : FPTR_FAILED;
}

// Runs a call with no exception leaving it.
template <typename Call>
int Guarded(fptr_printer* p, char** resultJson, Call&& call) {
  // Set before anything can fail, so the caller never finds an old pointer here and can pass the
  // value to fptr_free after any outcome.
  if (resultJson) *resultJson = nullptr;
  if (!p || !p->printer) return FPTR_E_NULL;
  try {
    return call();
  } catch (const std::exception& e) {
    p->lastError = std::string("internal error: ") + e.what();
  } catch (...) {
    p->lastError = "internal error";
  }
  if (resultJson) {
    fptr::Result result;
    result.messages.push_back({"error", "internal", p->lastError});
    // Building the text can throw as well, for example when memory is short; then the result stays
    // null and the return value alone reports the failure.
    try {
      *resultJson = Copy(fptr::ResultToJson(result));
    } catch (...) {
    }
  }
  return FPTR_E_INTERNAL;
}

// Shared by sales and reversals; the flag only changes how the document is parsed. The document is
// checked in full before the printer gets a command.
int Receipt(fptr_printer* p, const char* receiptJson, char** resultJson, bool reversal) {
  return Guarded(p, resultJson, [&] {
    fptr::Result refused;
    if (!receiptJson) {
      p->lastError = "no receipt document";
      return FPTR_E_NULL;
    }
    fptr::Receipt receipt;
    std::vector<fptr::Problem> problems;
    if (!fptr::ParseReceiptJson(receiptJson, reversal, &receipt, &problems)) {
      Json list = Json::array();
      for (const fptr::Problem& problem : problems) {
        // Each problem is reported twice: as a message, which feeds the last error, and as a
        // pointer and text pair in "problems" for programs.
        refused.messages.push_back({"error", "bad-input", problem.pointer + ": " + problem.text});
        list.push_back({{"pointer", problem.pointer}, {"text", problem.text}});
      }
      // Parsing can fail without naming a problem; this keeps the result from having no error
      // message.
      if (refused.messages.empty()) refused.messages.push_back({"error", "bad-input", "not a receipt document"});
      Finish(p, refused, resultJson, Json{{"problems", list}});
      return FPTR_E_DOCUMENT;
    }
    return Finish(p, p->printer->PrintReceipt(receipt), resultJson);
  });
}

}  // namespace

extern "C" {

// Returns a handle to be released with fptr_close, or null with the reason in fptr_open_error. A
// null registry_path is passed on as an empty one, which selects the default search.
fptr_printer* fptr_open(const char* device, const char* registry_path) {
  try {
    openError.clear();
    if (!device || !*device) {
      openError = "no device name";
      return nullptr;
    }
    fptr::Result error;
    auto printer = fptr::Printer::Open(device, registry_path ? registry_path : "", {}, &error);
    if (!printer) {
      openError = ErrorText(error);
      if (openError.empty()) openError = "the device could not be opened";
      return nullptr;
    }
    auto* handle = new fptr_printer;
    handle->printer = std::move(printer);
    return handle;
  } catch (const std::exception& e) {
    openError = std::string("internal error: ") + e.what();
  } catch (...) {
    openError = "internal error";
  }
  return nullptr;
}

// The pointer belongs to the library and must not be freed; the next fptr_open on the same thread
// may change the text behind it.
const char* fptr_open_error(void) { return openError.c_str(); }

// A null handle is accepted, since deleting null does nothing. Pointers from fptr_last_error end
// with the handle.
void fptr_close(fptr_printer* printer) {
  try {
    delete printer;
  } catch (...) {
  }
}

int fptr_print_receipt(fptr_printer* printer, const char* receipt_json, char** result_json) {
  return Receipt(printer, receipt_json, result_json, false);
}

int fptr_print_reversal_receipt(fptr_printer* printer, const char* receipt_json, char** result_json) {
  return Receipt(printer, receipt_json, result_json, true);
}

int fptr_x_report(fptr_printer* printer, char** result_json) {
  return Guarded(printer, result_json, [&] { return Finish(printer, printer->printer->XReport(), result_json); });
}

int fptr_z_report(fptr_printer* printer, char** result_json) {
  return Guarded(printer, result_json, [&] { return Finish(printer, printer->printer->ZReport(), result_json); });
}

int fptr_duplicate(fptr_printer* printer, char** result_json) {
  return Guarded(printer, result_json,
                 [&] { return Finish(printer, printer->printer->PrintDuplicate(), result_json); });
}

int fptr_cash_in(fptr_printer* printer, double amount, char** result_json) {
  return Guarded(printer, result_json, [&] { return Finish(printer, printer->printer->CashIn(amount), result_json); });
}

int fptr_cash_out(fptr_printer* printer, double amount, char** result_json) {
  return Guarded(printer, result_json,
                 [&] { return Finish(printer, printer->printer->CashOut(amount), result_json); });
}

int fptr_set_date_time(fptr_printer* printer, const char* local_date_time, char** result_json) {
  return Guarded(printer, result_json, [&] {
    if (!local_date_time) return FPTR_E_NULL;
    return Finish(printer, printer->printer->SetDateTime(local_date_time), result_json);
  });
}

int fptr_status(fptr_printer* printer, char** result_json) {
  return Guarded(printer, result_json, [&] {
    fptr::PrinterStatus s;
    const fptr::Result result = printer->printer->ReadStatus(&s);
    // Stays empty when the read fails, so default values such as a closed cover are not reported
    // as if the printer had told them.
    Json extra = Json::object();
    if (result.ok) {
      extra = {{"deviceDateTime", s.deviceDateTime}, {"paper", s.paper},
               {"cover", s.coverOpen ? "open" : "closed"}, {"printerState", s.printerState},
               {"receiptOpen", s.receiptOpen}};
      // Left out when the printer gave no value, so a missing field differs from a reported 0.
      if (s.fiscalMemoryLeft) extra["fiscalMemoryLeft"] = *s.fiscalMemoryLeft;
    }
    return Finish(printer, result, result_json, extra);
  });
}

int fptr_info(fptr_printer* printer, char** result_json) {
  return Guarded(printer, result_json, [&] {
    fptr::PrinterInfo i;
    const fptr::Result result = printer->printer->ReadInfo(&i);
    Json extra = Json::object();
    if (result.ok) {
      extra = {{"serialNumber", i.serialNumber},
               {"firmwareVersion", i.firmwareVersion},
               {"itemTextMaxLength", i.itemTextMaxLength},
               {"commentTextMaxLength", i.commentTextMaxLength},
               {"operatorPasswordMaxLength", i.operatorPasswordMaxLength},
               {"supportedPaymentTypes", i.supportedPaymentTypes},
               {"uri", i.uri}};
      if (i.model) extra["model"] = *i.model;
      if (i.fiscalMemorySerialNumber) extra["fiscalMemorySerialNumber"] = *i.fiscalMemorySerialNumber;
      if (i.taxIdentificationNumber) extra["taxIdentificationNumber"] = *i.taxIdentificationNumber;
    }
    return Finish(printer, result, result_json, extra);
  });
}

int fptr_read_counter(fptr_printer* printer, char** result_json) {
  return Guarded(printer, result_json, [&] {
    fptr::ReceiptCounter c;
    const fptr::Result result = printer->printer->ReadCounter(&c);
    Json extra = Json::object();
    if (result.ok) extra["receiptCounter"] = {{"receipts", c.receipts}, {"lastZReport", c.lastZReport}};
    return Finish(printer, result, result_json, extra);
  });
}

int fptr_cancel_open_receipt(fptr_printer* printer, char** result_json) {
  return Guarded(printer, result_json, [&] {
    bool wasOpen = false;
    const fptr::Result result = printer->printer->CancelOpenReceipt(&wasOpen);
    // Unlike the reads above, the extra field is added on failure too, with false unless the call
    // set it.
    return Finish(printer, result, result_json, Json{{"wasOpen", wasOpen}});
  });
}

// For the result texts only, which come from malloc; the error texts belong to the handle or the
// thread.
void fptr_free(char* text) { std::free(text); }

// Points into the handle, so the text should be copied before the next call on it. It is empty
// after a call that succeeded.
const char* fptr_last_error(fptr_printer* printer) {
  if (!printer) return "no printer handle";
  return printer->lastError.c_str();
}

const char* fptr_version(void) { return FPTR_LIBRARY_VERSION; }

}  // extern "C"
