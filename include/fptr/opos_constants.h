/*
 * Gives the numbers that calls, properties and events exchange with the device, grouped by the
 * property or argument they belong to. A failure is told by a pair: a result code from 101 to 114
 * and, with OPOS_E_EXTENDED, a second code from 201 up. Numbers are unique only within their
 * group: 11 is OPOS_ER_RETRY, FPTR_SUE_COVER_OPEN and FPTR_GD_RESTART alike, so a value means
 * nothing without knowing where it came from. Both sides of the interface compare these values, so
 * none can be renumbered.
 */
#pragma once
// fptr/opos_constants.h: the OPOS standard's numbers of the fiscal printer: result codes, extended
// fiscal printer codes, states, power and status-update values, receipt types.
#include <cstdint>

namespace fptr {

// Result codes.
inline constexpr int32_t OPOS_SUCCESS = 0;
// The C API hands a positive result code back as its return value, so 101 to 114 can reach a C
// caller unchanged.
inline constexpr int32_t OPOS_E_CLOSED = 101;
inline constexpr int32_t OPOS_E_CLAIMED = 102;
inline constexpr int32_t OPOS_E_NOTCLAIMED = 103;
inline constexpr int32_t OPOS_E_NOSERVICE = 104;
inline constexpr int32_t OPOS_E_DISABLED = 105;
inline constexpr int32_t OPOS_E_ILLEGAL = 106;
inline constexpr int32_t OPOS_E_NOHARDWARE = 107;
inline constexpr int32_t OPOS_E_OFFLINE = 108;
inline constexpr int32_t OPOS_E_NOEXIST = 109;
inline constexpr int32_t OPOS_E_EXISTS = 110;
inline constexpr int32_t OPOS_E_FAILURE = 111;
inline constexpr int32_t OPOS_E_TIMEOUT = 112;
inline constexpr int32_t OPOS_E_BUSY = 113;
// Says that the reason is in the extended code: 114 with 201 is an open cover, 114 with 203 is
// missing receipt paper. A test of the result code alone can't tell these apart.
inline constexpr int32_t OPOS_E_EXTENDED = 114;

// Extended result codes of the fiscal printer.
inline constexpr int32_t OPOS_EFPTR_COVER_OPEN = 201;
// Missing paper has one number as a failed call and another as an event: the journal is 202 here
// and 21 in FPTR_SUE_JRN_EMPTY, the receipt 203 and 24.
inline constexpr int32_t OPOS_EFPTR_JRN_EMPTY = 202;
inline constexpr int32_t OPOS_EFPTR_REC_EMPTY = 203;
inline constexpr int32_t OPOS_EFPTR_SLP_EMPTY = 204;
inline constexpr int32_t OPOS_EFPTR_SLP_FORM = 205;
inline constexpr int32_t OPOS_EFPTR_MISSING_DEVICES = 206;
// The call isn't allowed in the present FPTR_PS_ state, such as an item sent while no receipt is
// open.
inline constexpr int32_t OPOS_EFPTR_WRONG_STATE = 207;
inline constexpr int32_t OPOS_EFPTR_TECHNICAL_ASSISTANCE = 208;
inline constexpr int32_t OPOS_EFPTR_CLOCK_ERROR = 209;
inline constexpr int32_t OPOS_EFPTR_FISCAL_MEMORY_FULL = 210;
inline constexpr int32_t OPOS_EFPTR_FISCAL_MEMORY_DISCONNECTED = 211;
inline constexpr int32_t OPOS_EFPTR_FISCAL_TOTALS_ERROR = 212;
inline constexpr int32_t OPOS_EFPTR_BAD_ITEM_QUANTITY = 213;
inline constexpr int32_t OPOS_EFPTR_BAD_ITEM_AMOUNT = 214;
inline constexpr int32_t OPOS_EFPTR_BAD_ITEM_DESCRIPTION = 215;
inline constexpr int32_t OPOS_EFPTR_RECEIPT_TOTAL_OVERFLOW = 216;
inline constexpr int32_t OPOS_EFPTR_BAD_VAT = 217;
inline constexpr int32_t OPOS_EFPTR_BAD_PRICE = 218;
inline constexpr int32_t OPOS_EFPTR_BAD_DATE = 219;
inline constexpr int32_t OPOS_EFPTR_NEGATIVE_TOTAL = 220;
inline constexpr int32_t OPOS_EFPTR_WORD_NOT_ALLOWED = 221;
inline constexpr int32_t OPOS_EFPTR_BAD_LENGTH = 222;
inline constexpr int32_t OPOS_EFPTR_MISSING_SET_CURRENCY = 223;
inline constexpr int32_t OPOS_EFPTR_DAY_END_REQUIRED = 224;

// States.
inline constexpr int32_t OPOS_S_CLOSED = 1;
inline constexpr int32_t OPOS_S_IDLE = 2;
inline constexpr int32_t OPOS_S_BUSY = 3;
inline constexpr int32_t OPOS_S_ERROR = 4;

// Open results.
inline constexpr int32_t OPOS_ORS_NOPORT = 401;
// 402 is not defined here, so the open results are not a continuous range.
inline constexpr int32_t OPOS_ORS_CONFIG = 403;

// Power.
inline constexpr int32_t OPOS_PN_DISABLED = 0;
inline constexpr int32_t OPOS_PN_ENABLED = 1;
// OPOS_PS_ is the power state; the similar FPTR_PS_ further down is the printer state.
inline constexpr int32_t OPOS_PS_UNKNOWN = 2000;
inline constexpr int32_t OPOS_PS_ONLINE = 2001;
inline constexpr int32_t OPOS_PS_OFF = 2002;
inline constexpr int32_t OPOS_PS_OFFLINE = 2003;
inline constexpr int32_t OPOS_PS_OFF_OFFLINE = 2004;
// The power updates repeat the numbers of the power states, 2001 to 2004, so a new state can be
// reported under its own value. The unknown state, 2000, has no update.
inline constexpr int32_t OPOS_SUE_POWER_ONLINE = 2001;
inline constexpr int32_t OPOS_SUE_POWER_OFF = 2002;
inline constexpr int32_t OPOS_SUE_POWER_OFFLINE = 2003;
inline constexpr int32_t OPOS_SUE_POWER_OFF_OFFLINE = 2004;

// Health check levels, error locus and response.
inline constexpr int32_t OPOS_CH_INTERNAL = 1;
inline constexpr int32_t OPOS_CH_EXTERNAL = 2;
inline constexpr int32_t OPOS_CH_INTERACTIVE = 3;
inline constexpr int32_t OPOS_EL_OUTPUT = 1;
inline constexpr int32_t OPOS_ER_RETRY = 11;
inline constexpr int32_t OPOS_ER_CLEAR = 12;

// Fiscal printer status updates.
inline constexpr int32_t FPTR_SUE_COVER_OPEN = 11;
inline constexpr int32_t FPTR_SUE_COVER_OK = 12;
inline constexpr int32_t FPTR_SUE_JRN_EMPTY = 21;
inline constexpr int32_t FPTR_SUE_JRN_NEAREMPTY = 22;
// Journal updates run from 21 to 23 and receipt updates from 24 to 26, each in the order empty,
// near empty, paper present.
inline constexpr int32_t FPTR_SUE_JRN_PAPEROK = 23;
inline constexpr int32_t FPTR_SUE_REC_EMPTY = 24;
inline constexpr int32_t FPTR_SUE_REC_NEAREMPTY = 25;
inline constexpr int32_t FPTR_SUE_REC_PAPEROK = 26;

// Printer states.
inline constexpr int32_t FPTR_PS_MONITOR = 1;
// Steps within a document, apart from the OPOS_S_ states of the device as a whole: 2 is an open
// receipt here but idle there.
inline constexpr int32_t FPTR_PS_FISCAL_RECEIPT = 2;
inline constexpr int32_t FPTR_PS_FISCAL_RECEIPT_TOTAL = 3;
inline constexpr int32_t FPTR_PS_FISCAL_RECEIPT_ENDING = 4;
inline constexpr int32_t FPTR_PS_FISCAL_DOCUMENT = 5;
inline constexpr int32_t FPTR_PS_FIXED_OUTPUT = 6;
inline constexpr int32_t FPTR_PS_ITEM_LIST = 7;
inline constexpr int32_t FPTR_PS_LOCKED = 8;
inline constexpr int32_t FPTR_PS_NONFISCAL = 9;
inline constexpr int32_t FPTR_PS_REPORT = 10;

// Receipt types.
inline constexpr int32_t FPTR_RT_CASH_IN = 1;
inline constexpr int32_t FPTR_RT_CASH_OUT = 2;
inline constexpr int32_t FPTR_RT_GENERIC = 3;
inline constexpr int32_t FPTR_RT_SALES = 4;
inline constexpr int32_t FPTR_RT_SERVICE = 5;
inline constexpr int32_t FPTR_RT_SIMPLE_INVOICE = 6;
inline constexpr int32_t FPTR_RT_REFUND = 7;


// GetData's data items.
inline constexpr int32_t FPTR_GD_CURRENT_TOTAL = 1;
inline constexpr int32_t FPTR_GD_DAILY_TOTAL = 2;
inline constexpr int32_t FPTR_GD_RECEIPT_NUMBER = 3;
inline constexpr int32_t FPTR_GD_REFUND = 4;
inline constexpr int32_t FPTR_GD_NOT_PAID = 5;
inline constexpr int32_t FPTR_GD_MID_VOID = 6;
inline constexpr int32_t FPTR_GD_Z_REPORT = 7;
inline constexpr int32_t FPTR_GD_GRAND_TOTAL = 8;
inline constexpr int32_t FPTR_GD_PRINTER_ID = 9;
inline constexpr int32_t FPTR_GD_FIRMWARE = 10;
inline constexpr int32_t FPTR_GD_RESTART = 11;
// The items are not continuous from here on: 16, 26 and 28 follow 11, so a loop over the range
// would ask for undefined items.
inline constexpr int32_t FPTR_GD_NUMB_RESET_BLOCK = 16;
inline constexpr int32_t FPTR_GD_TENDER = 26;
inline constexpr int32_t FPTR_GD_DESCRIPTION_LENGTH = 28;
// Error level, country codes, currencies, date type, totalizer type, receipt station.
inline constexpr int32_t FPTR_EL_NONE = 1;
inline constexpr int32_t FPTR_EL_RECOVERABLE = 2;
inline constexpr int32_t FPTR_EL_FATAL = 3;
// Country codes are single bits: 128 is bit 7, 256 is bit 8, and 1073741824 is bit 30, which still
// fits a positive int32_t.
inline constexpr int32_t FPTR_CC_BULGARIA = 128;
inline constexpr int32_t FPTR_CC_ROMANIA = 256;
inline constexpr int32_t FPTR_CC_OTHER = 1073741824;
inline constexpr int32_t FPTR_AC_BGL = 2;
inline constexpr int32_t FPTR_AC_OTHER = 200;
inline constexpr int32_t FPTR_CID_SINGLE = 3;
inline constexpr int32_t FPTR_DT_RTC = 4;
inline constexpr int32_t FPTR_TT_DAY = 2;
inline constexpr int32_t FPTR_RS_RECEIPT = 1;

}  // namespace fptr
