#pragma once
// Document data: the values an application sets through DirectIO before a document (invoice
// client block, refund references, operator, cash in/out text, ...) and that the receipt
// methods read when they build their device commands. Texts are device text (bytes in the
// device code page); each keeps at most its fixed number of characters, longer text is cut.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fptr {

// A device text of at most Kept characters.
template <size_t Kept>
class KeptText {
 public:
  static constexpr size_t kKept = Kept;
  void Set(std::string_view text) { text_.assign(text.substr(0, Kept)); }
  void Clear() { text_.clear(); }
  bool empty() const { return text_.empty(); }
  size_t size() const { return text_.size(); }
  const std::string& str() const { return text_; }
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
};

struct DocumentData {
  // Invoice client block: the first, second, fourth and fifth client fields, and the client
  // identifier (third field; also the client named in the invoice's operation-log line).
  KeptText<26> clientText1;
  KeptText<16> clientText2;
  KeptText<13> clientText4;
  KeptText<30> clientText5;
  KeptText<13> clientId;
  int32_t clientNumber = 0;           // invoice client number, sixth client field
  KeptText<4> clientNumberReference;  // a client of the device's client database ('#' form)

  // Deferred-print modes, from the DeferredPrint configuration at every OpenService.
  bool deferredPrintOne = false;
  bool deferredPrintTwo = false;

  // Operator, from OperatorId / OperatorPwd at every ClaimDevice.
  uint32_t operatorNumber = 0;
  KeptText<4> operatorPassword;

  KeptText<64> cashText;           // text of the next cash in/out line; cleared after use
  KeptText<24> documentReference;  // receipt, invoice and refund openings

  // Refund references.
  char refundCharacter = '0';
  KeptText<9> refundReceiptNumber;  // its numeric value is the refunded receipt's number
  KeptText<11> refundText20;
  KeptText<19> refundText21;
  KeptText<8> refundText22;

  uint16_t NewItemSubgroup = 1;  // subgroup of items programmed on the fly

  // Forgets what belongs to one document: the client block texts, the document reference,
  // the cash in/out text and the client number reference; the refund character returns to
  // '0'. Refund number and texts, client number, operator, deferred-print modes and the
  // subgroup stay.
  void Clear();
};

}  // namespace fptr
