#pragma once
// ItemIndex: the PC item file in memory, so that item lines find an item by its code or name
// without asking the device. Entry i describes item number i + 1 (line i + 1 of the file).
// The tables have a fixed capacity of 30000 entries and are allocated once; rebuilding
// empties and refills them without reallocating.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dataservices/bar_code_index.h"

namespace fptr {

class ItemIndex {
 public:
  static constexpr int32_t kCapacity = 30000;
  static constexpr size_t kCodeBytes = 12;  // a full code slot has no terminator

  ItemIndex();

  // Empties every name, price, VAT character and item code, and forgets the file.
  void Clear();
  // Rebuilds the index from the item file. Returns the byte offset at which line lineNumber
  // (1-based) starts, or -1 when the file has no such line or cannot be opened; -1 as
  // lineNumber only rebuilds. Lines after the 30000th are not read.
  int64_t Build(const std::string& path, int32_t lineNumber);

  // Entry i (0-based): the name (device text, empty when the line has none), the price
  // (0 for a free slot), the VAT character (0 when none) and the item code (up to 12 bytes).
  const std::string& Name(int32_t i) const { return names_[i]; }
  double Price(int32_t i) const { return prices_[i]; }
  char Vat(int32_t i) const { return vats_[i]; }
  std::string_view Code(int32_t i) const;
  // The item number of the first entry whose code equals code (wide text, ASCII letters
  // without case); -1 when none.
  int32_t FindCode(const std::u16string& code) { return barCodes_.Find(*this, code); }
  // The item file the index was built from (for rewriting a price in place); empty when none.
  const std::string& path() const { return path_; }

 private:
  void IndexLine(int32_t i, const std::string& line);

  std::unique_ptr<std::string[]> names_;
  std::unique_ptr<double[]> prices_;
  std::unique_ptr<char[]> vats_;
  std::unique_ptr<char[]> codes_;  // kCapacity slots of kCodeBytes, plus one terminating byte
  std::string path_;
  BarCodeIndex barCodes_;
};

}  // namespace fptr
