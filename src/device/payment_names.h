#pragma once
// The payment-names record of the payment-names readout.
#include <string>

namespace fptr {

struct PaymentNames {
  std::string names[7];  // payment names 0 to 6, up to 10 characters each, trimmed
  double number = -1;    // the number after the fifth name in short answers; -1 when absent
};

}  // namespace fptr
