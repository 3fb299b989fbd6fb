#pragma once
// Field encodings of the device command data: every command builder formats its fields
// through these helpers, so that an amount, a quantity, a password or a padded text is
// written the same way in every command.
//
// Data is text in the device code page; fields are separated by ';' by the builders.
#include <cstdint>
#include <string>
#include <string_view>

#include "device/command_data.h"
#include "platform/text_format.h"

namespace fptr {

// The parts of the protocol object's state that shape command data.
struct CommandContext {
  int32_t passwordWidth = 4;   // width of the operator password field
  uint32_t receiptFlags = 0;   // bit 0: deferred-print mode 1; bit 5: deferred-print mode 2
  int32_t columns = 38;        // printer line width
  int32_t messageLength = 34;  // width of a free text line
};

constexpr uint32_t kDeferredPrintOne = 0x01;  // receiptFlags bit 0
constexpr uint32_t kDeferredPrintTwo = 0x20;  // receiptFlags bit 5

// An operator number is one digit 1 to 9.
constexpr bool IsOperatorNumber(uint32_t operatorNumber) { return operatorNumber >= 1 && operatorNumber <= 9; }

// Amount: ten characters, zero-filled, two decimals, a leading minus for negative values
// (12.5 -> "0000012.50", -12.5 -> "-000012.50"); above 9999999.99 without decimals ("%.0lf").
std::string EncodeAmount(double value);
// Quantity: the same with three decimals (2.5 -> "000002.500"); above 999999.999 "%.0lf".
std::string EncodeQuantity(double value);
// The content of a text field: every byte below 0x20 becomes a space. Texts come from the
// application, and such a byte inside a frame's data is read by the device as structure
// (0x0A ends a frame, 0x02 starts one); a space keeps the field's width and the positions of
// the fields after it. Every text encoding below applies it.
std::string TextFieldContent(std::string_view text);
constexpr char TextFieldChar(char c) { return static_cast<unsigned char>(c) < 0x20 ? ' ' : c; }
// Text of width N: truncated to N characters, then left-justified and space-padded to N.
std::string EncodeText(std::string_view text, size_t width);
// Text left-justified and space-padded to at least width characters; longer text stays whole
// (the "%-Ns" fields of the wire formats).
std::string EncodeLeft(std::string_view text, size_t width);
// Text right-justified to at least width characters; longer text stays whole ("%Ns").
std::string EncodeRight(std::string_view text, size_t width);
// Flag: the digit 0 or 1.
constexpr char EncodeFlag(bool value) { return value ? '1' : '0'; }
// Tax group: 0 to 9 become the digit, any other value is sent as that character.
constexpr char EncodeTaxGroup(int32_t taxGroup) {
  return (taxGroup >= 0 && taxGroup <= 9) ? static_cast<char>('0' + taxGroup) : static_cast<char>(taxGroup);
}
// A percentage adjustment of an item line: ",%06.2f%%" (5 -> ",005.00%").
std::string EncodePercentAdjustment(double value);
// An amount adjustment of an item line: ":%010.2f".
std::string EncodeAmountAdjustment(double value);

// Appends fields to command data. Password-like fields are marked secret, so the I/O log
// never shows them.
class FieldWriter {
 public:
  explicit FieldWriter(CommandData* data) : data_(data) {}

  FieldWriter& Raw(std::string_view text, bool secret = false) {
    data_->Append(text.data(), text.size(), secret);
    return *this;
  }
  FieldWriter& Char(char c) { return Raw(std::string_view(&c, 1)); }
  // A text field of no fixed width, and a one-character text field (TextFieldContent).
  FieldWriter& FreeText(std::string_view text) { return Raw(TextFieldContent(text)); }
  FieldWriter& TextChar(char c) { return Char(TextFieldChar(c)); }
  FieldWriter& Sep() { return Char(';'); }
  FieldWriter& Amount(double value) { return Raw(EncodeAmount(value)); }
  FieldWriter& Quantity(double value) { return Raw(EncodeQuantity(value)); }
  FieldWriter& Text(std::string_view text, size_t width) { return Raw(EncodeText(text, width)); }
  FieldWriter& Left(std::string_view text, size_t width) { return Raw(EncodeLeft(text, width)); }
  FieldWriter& Right(std::string_view text, size_t width) { return Raw(EncodeRight(text, width)); }
  FieldWriter& Flag(bool value) { return Char(EncodeFlag(value)); }
  FieldWriter& TaxGroup(int32_t taxGroup) { return Char(EncodeTaxGroup(taxGroup)); }
  // Operator password: truncated to width characters and space-padded to width; secret.
  FieldWriter& Password(std::string_view password, int32_t width) {
    return Raw(EncodeText(password, width > 0 ? static_cast<size_t>(width) : 0), true);
  }
  // A secret text of fixed width (access codes, keys).
  FieldWriter& SecretText(std::string_view text, size_t width) { return Raw(EncodeText(text, width), true); }
  FieldWriter& Unsigned(uint64_t value) { return Raw(std::to_string(value)); }
  FieldWriter& Signed(int64_t value) { return Raw(std::to_string(value)); }
  // value as zero-filled decimal of at least digits digits ("%0Nu").
  FieldWriter& Digits(uint64_t value, int digits) { return Raw(FormatText("%0*llu", digits, static_cast<unsigned long long>(value))); }

 private:
  CommandData* data_;
};

// Appends the data of a request that comes whole from outside (a raw DirectIO request) and
// marks the field that carries a password, an access code or a key secret, by command code,
// exactly where the command builders mark it: field 2 of the non-fiscal and fiscal openings,
// of cash in/out and of the memory dump; field 3 of operator programming; field 1 of the VAT
// rate programming. Fields are separated by ';'; a field that is not there marks nothing.
void AppendRequestData(uint8_t code, std::string_view data, CommandData* out);

}  // namespace fptr
