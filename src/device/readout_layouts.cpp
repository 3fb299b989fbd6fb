// The readouts with several table-driven answer layouts: the current receipt and the item.
#include <algorithm>
#include <iterator>

#include "device/answer_scan.h"
#include "device/device_result.h"
#include "device/readout_commands.h"

namespace fptr {

namespace {

// Where a field of a current-receipt layout goes.
enum class To : uint8_t {
  // The order matters: kG0 to kG7 and kF1 to kF7 must stay consecutive, because ApplyReceiptLayout
  // tests them as ranges and gets the index by subtraction.
  kCounter, kG0, kG1, kG2, kG3, kG4, kG5, kG6, kG7, kSkip,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kAmount, kDigit,
};

// fields[k] is the target of the k-th conversion in format, and count is the number of
// conversions. The arrays hold 20 entries and the longest layout uses 19; a longer one needs
// larger arrays here and in ApplyReceiptLayout.
struct ReceiptLayout {
  const char* format;
  To fields[20];
  int count;
};

// The flag targets follow each other in the layouts that hold all seven; the shortest country
// layout has six and lists them itself.
#define FLAGS7 To::kF1, To::kF2, To::kF3, To::kF4, To::kF5, To::kF6, To::kF7

// Tried from top to bottom and the first match ends the search, so longer layouts stand before
// shorter ones. Skipped amounts still need a conversion and a target, or the later fields would
// shift.
constexpr ReceiptLayout kCountryLayouts[] = {
    {"%u;%le;%le;%le;%le;%le;%le;%le;%le;%le;%1c;%1c;%1c;%1c;%1c;%1c;%1c;%le;%1d",
     {To::kCounter, To::kG0, To::kG1, To::kG2, To::kG3, To::kG4, To::kG5, To::kSkip, To::kSkip, To::kSkip, FLAGS7,
      To::kAmount, To::kDigit},
     19},
    {"%u;%le;%le;%le;%le;%le;%1c;%1c;%1c;%1c;%1c;%1c;%1c;%le;%1d;%le",
     {To::kCounter, To::kG0, To::kG1, To::kG2, To::kG3, To::kG4, FLAGS7, To::kAmount, To::kDigit, To::kG5},
     16},
    {"%u;%le;%le;%le;%le;%le;%1c;%1c;%1c;%1c;%1c;%1c",
     {To::kCounter, To::kG0, To::kG1, To::kG2, To::kG3, To::kG4, To::kF1, To::kF2, To::kF3, To::kF4, To::kF5,
      To::kF6},
     12},
};

// The same group can stand in different places: in the 18-field layout groups 3 to 7 follow the
// digit, and in the 15-field layout the two closing amounts go to groups 3 and 7.
constexpr ReceiptLayout kStandardLayouts[] = {
    {"%u;%le;%le;%le;%le;%le;%le;%le;%le;%1c;%1c;%1c;%1c;%1c;%1c;%1c;%le;%1d;%u",
     {To::kCounter, To::kG0, To::kG1, To::kG2, To::kG3, To::kG4, To::kG5, To::kG6, To::kG7, FLAGS7, To::kAmount,
      To::kDigit, To::kSkip},
     19},
    {"%u;%le;%le;%le;%1c;%1c;%1c;%1c;%1c;%1c;%1c;%le;%1d;%le;%le;%le;%le;%le",
     {To::kCounter, To::kG0, To::kG1, To::kG2, FLAGS7, To::kAmount, To::kDigit, To::kG3, To::kG4, To::kG5, To::kG6,
      To::kG7},
     18},
    {"%u;%le;%le;%le;%le;%le;%1c;%1c;%1c;%1c;%1c;%1c;%1c;%le;%1d;%le",
     {To::kCounter, To::kG0, To::kG1, To::kG2, To::kG3, To::kG4, FLAGS7, To::kAmount, To::kDigit, To::kG5},
     16},
    {"%u;%le;%le;%le;%1c;%1c;%1c;%1c;%1c;%1c;%1c;%le;%1d;%le;%le",
     {To::kCounter, To::kG0, To::kG1, To::kG2, FLAGS7, To::kAmount, To::kDigit, To::kG3, To::kG7},
     15},
    {"%u;%le;%le;%le;%1c;%1c;%1c;%1c;%1c;%1c;%1c",
     {To::kCounter, To::kG0, To::kG1, To::kG2, FLAGS7},
     11},
};

#undef FLAGS7

// Applies one layout; false (receipt unchanged) unless every field matched and fits.
bool ApplyReceiptLayout(std::string_view text, const ReceiptLayout& layout, ReceiptRecord* receipt) {
  ScanValue values[20];
  // The count test guards the tables: a format edited without its targets makes the layout fail
  // instead of storing values in wrong fields.
  if (CountConversions(layout.format) != layout.count || !ScanMatches(text, layout.format, values, 20)) return false;
  // Working on a copy keeps a half-applied layout out of the receipt, and it carries over the
  // kReceiptOpen flag set by the caller.
  ReceiptRecord r = *receipt;
  for (int k = 0; k < layout.count; ++k) {
    const ScanValue& v = values[k];
    To to = layout.fields[k];
    bool ok = true;
    if (to == To::kCounter) {
      ok = StoreScanValue(v, &r.counter, true);
    } else if (to >= To::kG0 && to <= To::kG7) {
      // The distance from kG0 is the array index, so kG3 stores into groupAmounts[3].
      ok = StoreScanValue(v, &r.groupAmounts[static_cast<int>(to) - static_cast<int>(To::kG0)], true);
    } else if (to >= To::kF1 && to <= To::kF7) {
      char c = 0;
      ok = StoreScanValue(v, &c, true);
      // '1' sets bit 1 for kF1 up to bit 7 for kF7; kF3 gives 1 << 3 = 8. Another character leaves
      // the bit as it was.
      if (c == '1') r.flags |= 1u << (1 + static_cast<int>(to) - static_cast<int>(To::kF1));
    } else if (to == To::kAmount) {
      ok = StoreScanValue(v, &r.amount, true);
    } else if (to == To::kDigit) {
      ok = StoreScanValue(v, &r.digit, true);
    }
    // A value that cannot be stored refuses the layout, and the caller goes on to the next. kSkip
    // matches no branch above and leaves ok true.
    if (!ok) return false;
  }
  *receipt = r;
  return true;
}

// Fixed places of the item answer.
constexpr size_t kItemNameAt = 6;
constexpr size_t kItemNameWidth = 20;
constexpr size_t kItemUnitCodeAt = 90;
constexpr size_t kItemUnitCodeWidth = 2;
constexpr size_t kItemContinuationAt = 93;
constexpr size_t kItemContinuationWidth = 12;
constexpr size_t kItemContinuationEnd = kItemContinuationAt + kItemContinuationWidth - 1;  // offset 104
constexpr size_t kItemCodeAt = 144;
constexpr size_t kItemCodeWidth = 13;

}  // namespace

int32_t ParseCurrentReceipt(const uint8_t* answer, int32_t length, bool countryLayout, ReceiptRecord* receipt) {
  ReceiptRecord r;
  std::string_view text = AnswerText(answer, length);
  if (text.empty()) {
    if (receipt) *receipt = r;
    return kResultBadAnswer;
  }
  if (text[0] == '0') {
    // No receipt open: only the amount and the digit are read, from one of two places.
    double amount = 0;
    uint8_t digit = 0;
    // The size tests keep both substr starts inside the text, and index 56 is tried before 80.
    // When neither place holds the pair, amount and digit stay at their defaults and the result is
    // still kResultOk.
    if ((text.size() > 56 && ScanLayout(text.substr(56), "%le;%1d", &amount, &digit)) ||
        (text.size() > 82 && ScanLayout(text.substr(80), "%le;%1d", &amount, &digit))) {
      r.amount = amount;
      r.digit = digit;
    }
    if (receipt) *receipt = r;
    return kResultOk;
  }
  // Any first character other than '0' counts as an open receipt. The flag is set before the
  // layouts are applied, which add their bits to it.
  r.flags = kReceiptOpen;
  // The first two characters are skipped, so the layouts start at the counter.
  std::string_view fields = text.size() > 2 ? text.substr(2) : std::string_view();
  bool matched = false;
  if (countryLayout) {
    for (const ReceiptLayout& layout : kCountryLayouts)
      if ((matched = ApplyReceiptLayout(fields, layout, &r))) break;
  } else {
    for (const ReceiptLayout& layout : kStandardLayouts)
      if ((matched = ApplyReceiptLayout(fields, layout, &r))) break;
  }
  if (!matched) {
    // A fresh record is stored and not r, because r already carries kReceiptOpen.
    if (receipt) *receipt = ReceiptRecord();
    return kResultBadAnswer;
  }
  if (receipt) *receipt = r;
  return kResultOk;
}

int32_t ParseItem(const uint8_t* answer, int32_t length, bool withSubgroup, ItemRecord* item) {
  std::string_view text = AnswerText(answer, length);
  if (text.size() <= 27) return kResultBadAnswer;
  std::string_view fields = text.substr(27);
  ItemRecord v;
  char subgroup = 0, unit1 = 0, unit2 = 0;
  if (withSubgroup &&
      ScanLayout(fields, "%le;%c;%le;%le;%u;%u-%u-%u %u:%u;%c;%c%c;%12s;%le;", &v.price, &v.taxGroup, &v.amount,
                 &v.quantity, &v.counter, &v.day, &v.month, &v.year, &v.hour, &v.minute, &subgroup, &unit1, &unit2,
                 &v.text12, &v.number)) {
    v.fields = 15;
    v.unitCode = {unit1, unit2};
  } else if (withSubgroup && ScanLayout(fields, "%le;%c;%le;%le;%u;%u-%u-%u %u:%u;%c", &v.price, &v.taxGroup,
                                        &v.amount, &v.quantity, &v.counter, &v.day, &v.month, &v.year, &v.hour,
                                        &v.minute, &subgroup)) {
    v.fields = 11;
  } else if (ScanLayout(fields, "%le;%c;%le;%le;%u;%u-%u-%u %u:%u", &v.price, &v.taxGroup, &v.amount, &v.quantity,
                        &v.counter, &v.day, &v.month, &v.year, &v.hour, &v.minute)) {
    v.fields = 10;
  } else {
    return kResultBadAnswer;
  }
  v.subgroup = static_cast<uint8_t>(static_cast<uint8_t>(subgroup) & 0x7Fu);
  // The name continuation and the unit code have their fixed places; an answer that holds
  // the whole continuation gives both from there whatever layout matched, because the word
  // read by "%12s" stops at the first space of a name, and the shorter layout that then
  // matches has no unit code.
  std::string name(text.substr(kItemNameAt, kItemNameWidth));
  if (text.size() > kItemContinuationEnd) {
    std::string_view continuation = text.substr(kItemContinuationAt, kItemContinuationWidth);
    if (continuation.find_first_not_of(' ') != std::string_view::npos) name += std::string(continuation);
    v.unitCode = std::string(text.substr(kItemUnitCodeAt, kItemUnitCodeWidth));
  }
  v.name = TrimAnswerText(name);
  double number = 0;
  if (text.size() > 105 && ScanLayout(text.substr(106), "%le", &number)) v.number = number;
  if (text.size() > 140) {
    if (ScanLayout(text.substr(118), "%le", &number)) v.number118 = number;
    if (ScanLayout(text.substr(130), "%le", &number)) v.number130 = number;
  }
  if (text.size() > 142) v.char142 = text[142];
  // The item code: up to 13 characters, as many as the answer holds after its place.
  if (text.size() > 154) v.text144 = std::string(text.substr(kItemCodeAt, kItemCodeWidth));
  if (item) *item = v;
  return kResultOk;
}

}  // namespace fptr
