#pragma once
// The receipts component of the service object: the state the fiscal methods keep between
// calls.
//
// Owns:
//  - the one discount or surcharge stored for the next item line (PendingItemAdjustment),
//    which PrintRecItemAdjustment sets, the next item line uses up, and BeginFiscalReceipt,
//    ClearOutput and Close drop;
//  - the VAT-rate cache of the device's eight VAT groups (VatRateTable, vatRatesLoaded);
//  - the item number the last automatic item programming found or programmed
//    (LastItemNumber), which DirectIO function 272 reads.
//
// Owns the values only; it calls nothing. The fiscal methods (fiscal/*.cpp), Close and
// DirectIO reach it through one accessor of the object (COPOSFiscalPrinter::Receipt()).
#include <cstdint>

namespace fptr {

class ReceiptState {
 public:
  // The one discount or surcharge stored for the next item line (value 0: none; negative a
  // discount, positive a surcharge; isPercentage nonzero: value is a percentage).
  struct ItemAdjustment {
    int32_t isPercentage = 0;
    double value = 0;
  };
  ItemAdjustment PendingItemAdjustment;
  // Drops the stored adjustment (no adjustment for the next item line).
  void ClearPendingItemAdjustment() { PendingItemAdjustment = ItemAdjustment(); }

  // The VAT-rate cache: the rates in percent of VAT groups 1 to 8 as the device reported
  // them (-1: group not in use), read once by EnsureVatRates and again only after a
  // successful SetVatTable; SetVatValue edits it.
  double VatRateTable[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t vatRatesLoaded = 0;

  // The item number the last FindOrProgramItem found or programmed (0: none); DirectIO
  // function 272 reads it.
  int32_t LastItemNumber = 0;
};

}  // namespace fptr
