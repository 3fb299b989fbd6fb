#include "dataservices/item_index.h"

#include <algorithm>
#include <cstring>

#include "dataservices/pc_text_file.h"

namespace fptr {

namespace {
constexpr size_t kCodeField = 13;  // the item code field of the file, of which 12 are kept
}  // namespace

ItemIndex::ItemIndex()
    : names_(new std::string[kCapacity]),
      prices_(new double[kCapacity]()),
      vats_(new char[kCapacity]()),
      codes_(new char[kCapacity * kCodeBytes + 1]()) {}

void ItemIndex::Clear() {
  for (int32_t i = 0; i < kCapacity; ++i) names_[i].clear();
  std::fill_n(prices_.get(), kCapacity, 0.0);
  std::fill_n(vats_.get(), kCapacity, '\0');
  std::fill_n(codes_.get(), kCapacity * kCodeBytes + 1, '\0');
  path_.clear();
  barCodes_.Clear();
}

std::string_view ItemIndex::Code(int32_t i) const {
  const char* slot = codes_.get() + static_cast<size_t>(i) * kCodeBytes;
  return std::string_view(slot, strnlen(slot, kCodeBytes));
}

void ItemIndex::IndexLine(int32_t i, const std::string& line) {
  // Item code: the text after the last tab when that is at most 13 characters, else the
  // line's last 13 characters; leading spaces skipped, 12 characters kept.
  size_t lastTab = line.rfind('\t');
  size_t codeStart = lastTab != std::string::npos && line.size() - lastTab - 1 <= kCodeField
                         ? lastTab + 1
                         : line.size() - std::min(line.size(), kCodeField);
  while (codeStart < line.size() && line[codeStart] == ' ') ++codeStart;
  std::string_view code = std::string_view(line).substr(codeStart, kCodeBytes);
  std::memcpy(codes_.get() + static_cast<size_t>(i) * kCodeBytes, code.data(), code.size());

  // Name: between the first tab after the first character and the next tab.
  if (line.size() < 2) return;
  size_t first = line.find('\t', 1);
  if (first == std::string::npos) return;
  size_t second = line.find('\t', first + 1);
  if (second == std::string::npos) return;
  names_[i].assign(line, first + 1, second - first - 1);

  // Price and VAT character: between the second and a third tab, and just after the third.
  size_t third = line.find('\t', second + 1);
  if (third == std::string::npos) return;
  prices_[i] = ParseDecimal(std::string_view(line).substr(second + 1, third - second - 1));
  vats_[i] = third + 1 < line.size() ? line[third + 1] : '\0';
}

int64_t ItemIndex::Build(const std::string& path, int32_t lineNumber) {
  Clear();
  PcTextFileReader reader;
  if (!reader.Open(path)) return -1;
  path_ = path;
  int64_t result = -1;
  std::string line;
  for (int32_t i = 0; i < kCapacity; ++i) {
    if (i + 1 == lineNumber) result = reader.offset();
    if (!reader.ReadLine(&line)) {
      if (i + 1 == lineNumber) result = -1;  // the file ends before that line
      break;
    }
    IndexLine(i, line);
  }
  barCodes_.Build(*this);
  return result;
}

}  // namespace fptr
