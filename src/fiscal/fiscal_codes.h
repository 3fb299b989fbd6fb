#pragma once
// OPOS values the receipt methods compare against that the shared constants do not carry.
#include <cstdint>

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

}  // namespace fptr
