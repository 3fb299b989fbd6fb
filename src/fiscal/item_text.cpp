// What an item line is made of before it is sold: its VAT group, its printed text with the
// unit, and the item number its description may carry behind the item-code prefix.
#include <algorithm>
#include <climits>
#include <string>

#include "core/fiscal_printer.h"
#include "dataservices/data_services.h"
#include "core/leading_number.h"
#include "core/text_encoding.h"
#include "fiscal/fiscal_codes.h"
#include "fiscal/opos_text.h"

namespace fptr {

int32_t COPOSFiscalPrinter::MapVatInfo(int32_t VatInfo) const {
  int32_t group = VatInfo & 0x0F;
  if (IsCountry(u"BG")) {
    // VAT IDs count from 1 here: an ID whose low four bits are 0 names no group.
    if (VatInfo != 0 && group == 0) return -1;
    group -= 1;
  }
  if (VatInfo == 0 || group > 8) return 1;
  return group;
}

std::string COPOSFiscalPrinter::BuildItemText(const std::u16string& Description, const std::u16string& UnitName) {
  const std::string unit = DeviceTextOf(UnitName, 255);
  std::string suffix = unit.empty() ? std::string() : "/" + unit;
  const std::string description = DeviceTextOf(Description, 255);
  const size_t limit = static_cast<size_t>(std::max<int32_t>(0, PropertyNumber(PIDXFptr_DescriptionLength)));
  // A unit longer than the whole text can hold is cut; the description then has no room.
  if (suffix.size() > limit) suffix.resize(limit);
  const size_t n = std::min(limit, description.size() + suffix.size());
  return description.substr(0, n - suffix.size()) + suffix;
}

int32_t COPOSFiscalPrinter::ItemCodeLookup(const std::u16string& Description) {
  const std::u16string& prefix = config_.ItemCodePrefix;
  if (prefix.empty()) return 0;
  if (Description.compare(0, prefix.size(), prefix) != 0 || Description.size() < prefix.size()) return -1;
  std::u16string rest = Description.substr(prefix.size());
  if (rest.empty()) return -1;
  if (rest.size() < 7 || rest.size() > 13) {
    return static_cast<int32_t>(std::clamp<int64_t>(LeadingNumber(rest), INT32_MIN, INT32_MAX));
  }

  // A bar code: without its check digit when it has one (EAN-8, EAN-13).
  if (rest.size() == 8 || rest.size() == 13) rest.pop_back();
  return Data().itemIndex.FindCode(rest);
}

}  // namespace fptr
