#pragma once
// The OPOS standard's names of result codes, extended fiscal printer codes and status
// update values, for the host tool's readable output.
#include <cstdint>
#include <string_view>

namespace fptr::tool {

// "OPOS_SUCCESS", "OPOS_E_ILLEGAL", ...; empty for an unknown code.
std::string_view ResultCodeName(int32_t code);
// "OPOS_EFPTR_BAD_PRICE", ...; empty for an unknown code.
std::string_view ExtendedResultName(int32_t code);
// "FPTR_SUE_REC_EMPTY", "OPOS_SUE_POWER_ONLINE", ...; empty for an unknown value.
std::string_view StatusUpdateName(int32_t data);
// "OPOS_S_IDLE", ...; empty for an unknown state.
std::string_view StateName(int32_t state);
// "FPTR_PS_MONITOR", "FPTR_PS_FISCAL_RECEIPT", ...; empty for an unknown printer state.
std::string_view PrinterStateName(int32_t state);

}  // namespace fptr::tool
