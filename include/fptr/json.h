#pragma once
// fptr/json.h: the receipt document and the result as JSON text, the form the C API and the
// print service (`fptr serve`) speak.
#include <string>
#include <vector>

#include "fptr/export.h"
#include "fptr/printer.h"

namespace fptr {

// A fault of a document: the JSON pointer of the field ("/items/2/taxGroup") and a text.
struct Problem {
  std::string pointer;
  std::string text;
};

// Reads a receipt document; reversal: a reversal receipt's document (its extra fields are
// required). False, with every problem found, when the text is not a valid document.
FPTR_API bool ParseReceiptJson(const std::string& json, bool reversal, Receipt* receipt,
                               std::vector<Problem>* problems);

// The result as a JSON object: ok, messages, the OPOS result and the receipt's fields.
FPTR_API std::string ResultToJson(const Result& result);

}  // namespace fptr
