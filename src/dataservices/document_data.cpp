#include "dataservices/document_data.h"

namespace fptr {

void DocumentData::Clear() {
  clientText1.Clear();
  clientText2.Clear();
  clientText4.Clear();
  clientText5.Clear();
  clientId.Clear();
  documentReference.Clear();
  cashText.Clear();
  clientNumberReference.Clear();
  // The character '0', not a zero byte.
  refundCharacter = '0';
}

}  // namespace fptr
