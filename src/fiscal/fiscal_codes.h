#pragma once
// OPOS values the receipt methods compare against that the shared constants do not carry,
// and the small comparisons they share.
#include <cstdint>
#include <string>

namespace fptr {

inline constexpr int32_t kStationSlip = 4;  // FPTR_S_SLIP

// AdjustmentType of the item and subtotal adjustments.
inline constexpr int32_t kAmountDiscount = 1;      // FPTR_AT_AMOUNT_DISCOUNT
inline constexpr int32_t kAmountSurcharge = 2;     // FPTR_AT_AMOUNT_SURCHARGE
inline constexpr int32_t kPercentageDiscount = 3;  // FPTR_AT_PERCENTAGE_DISCOUNT
inline constexpr int32_t kPercentageSurcharge = 4; // FPTR_AT_PERCENTAGE_SURCHARGE

inline constexpr int32_t kCurrencyEuro = 3;  // FPTR_AC_EUR

// An adjustment of one of the four types: the signed value and whether it is a percentage.
// false for any other type.
inline bool DecodeAdjustment(int32_t type, double amount, double* value, bool* percentage) {
  switch (type) {
    case kAmountDiscount: *value = -amount; *percentage = false; return true;
    case kAmountSurcharge: *value = amount; *percentage = false; return true;
    case kPercentageDiscount: *value = -amount; *percentage = true; return true;
    case kPercentageSurcharge: *value = amount; *percentage = true; return true;
    default: return false;
  }
}

// Two texts (wide or device text) equal when ASCII letters are compared without case.
template <typename Char>
bool EqualIgnoringAsciiCase(const std::basic_string<Char>& a, const std::basic_string<Char>& b) {
  auto fold = [](Char c) { return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

}  // namespace fptr
