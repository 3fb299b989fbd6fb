#include "device/field_encoding.h"

#include "device/command_codes.h"

namespace fptr {

namespace {

// Zero-filled ten-character number with the given decimals, or "%.0lf" above the limit.
std::string EncodeNumber(double value, int decimals, double limit) {
  // The limit is the largest value that fills ten characters: 9999999.99 fits, while 10000000 with
  // two decimals would need eleven and is written "10000000".
  if (value > limit) return FormatText("%.0lf", value);
  return FormatText("%0*.*lf", 10, decimals, value);
}

}  // namespace

std::string EncodeAmount(double value) { return EncodeNumber(value, 2, 9999999.99); }

std::string EncodeQuantity(double value) { return EncodeNumber(value, 3, 999999.999); }

std::string TextFieldContent(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = TextFieldChar(c);
  return out;
}

std::string EncodeText(std::string_view text, size_t width) {
  // Cutting comes first; the resize then only ever adds spaces.
  std::string out = TextFieldContent(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string EncodeLeft(std::string_view text, size_t width) {
  std::string out = TextFieldContent(text);
  if (out.size() < width) out.resize(width, ' ');
  return out;
}

std::string EncodeRight(std::string_view text, size_t width) {
  std::string out = TextFieldContent(text);
  if (out.size() < width) out.insert(0, width - out.size(), ' ');
  return out;
}

std::string EncodePercentAdjustment(double value) { return FormatText(",%06.2f%%", value); }

std::string EncodeAmountAdjustment(double value) { return FormatText(":%010.2f", value); }

namespace {

// The 1-based field of a request's data that holds its secret, 0 for none.
int SecretFieldOf(uint8_t code) {
  switch (code) {
    case cmd::kOpenNonFiscalReceipt:
    case cmd::kOpenFiscalReceipt:
    case cmd::kCashInOut:
    case cmd::kStartMemoryDump:
      return 2;
    case cmd::kProgramOperator:
      return 3;
    case cmd::kProgramVatRates:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

void AppendRequestData(uint8_t code, std::string_view data, CommandData* out) {
  const int secretField = SecretFieldOf(code);
  int field = 1;
  for (char c : data) {
    if (c == ';') {
      ++field;
      out->Append(&c, 1);
    } else {
      out->Append(&c, 1, field == secretField);
    }
  }
}

}  // namespace fptr
