#pragma once
// The item record of the read-item readout.
#include <cstdint>
#include <string>

namespace fptr {

struct ItemRecord {
  std::string name;       // 20 characters, plus the 12-character continuation when present; trimmed
  double price = 0;
  char taxGroup = 0;      // the tax-group character as sent
  double amount = 0;      // first number after the tax group
  double quantity = 0;    // second number after the tax group
  uint16_t counter = 0;
  uint32_t day = 0, month = 0, year = 0, hour = 0, minute = 0;
  uint8_t subgroup = 0;   // the subgroup character AND 0x7F (0 with the ten-field layout)
  std::string unitCode;   // the two unit-code characters: from offset 90 when the answer reaches offset 104,
                          // else from the full layout (empty when neither)
  std::string text12;     // the 12-character text of the full layout
  double number = 0;      // the last field, replaced by the number at offset 106 when present
  double number118 = 0;   // the numbers at offsets 118 and 130 (long answers only)
  double number130 = 0;
  char char142 = 0;       // the character at offset 142 (long answers only)
  std::string text144;    // the item code: up to 13 characters from offset 144 (long answers only)
  int fields = 0;         // the layout that matched: 15, 11 or 10 fields
};

}  // namespace fptr
