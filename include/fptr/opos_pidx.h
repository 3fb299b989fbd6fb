/*
 * Numbers each property so that a property can be read or set through one generic call, and maps
 * property names to the same numbers. The number itself tells the kind: below 1000000 the value
 * travels as a 32-bit integer, from 1000000 up as a string. Within each kind, 16000 is added for
 * the properties of the fiscal printer and 500 for capabilities. So 16501 is the first numeric
 * capability of the fiscal printer, and 1016001 is its first string. A constant and its row in
 * kPidxNames belong together: a property without a row can't be found by name.
 */
#pragma once
// fptr/opos_pidx.h: the OPOS property indexes (PIDX) of the fiscal printer, and their names.
#include <cstdint>
#include <string_view>

namespace fptr {

// 1 to 14 are common to OPOS device classes, not special to fiscal printers. Booleans such as this
// one travel as integers, zero for false.
inline constexpr int32_t PIDX_Claimed = 1;
inline constexpr int32_t PIDX_DataEventEnabled = 2;
inline constexpr int32_t PIDX_DeviceEnabled = 3;
inline constexpr int32_t PIDX_FreezeEvents = 4;
// Identifies an asynchronous output request; PIDXFptr_ErrorOutID uses the same identifiers to tell
// which request failed.
inline constexpr int32_t PIDX_OutputID = 5;
// Holds the OPOS_SUCCESS or OPOS_E_ value of the latest call, so it must be read before another
// call replaces it.
inline constexpr int32_t PIDX_ResultCode = 6;
// Has a meaning only while the result code is OPOS_E_EXTENDED; then it holds one of the
// OPOS_EFPTR_ values.
inline constexpr int32_t PIDX_ResultCodeExtended = 7;
inline constexpr int32_t PIDX_ServiceObjectVersion = 8;
// Takes the OPOS_S_ values; the step within a receipt is in PIDXFptr_PrinterState instead.
inline constexpr int32_t PIDX_State = 9;
inline constexpr int32_t PIDX_AutoDisable = 10;
inline constexpr int32_t PIDX_BinaryConversion = 11;
inline constexpr int32_t PIDX_DataCount = 12;
// Takes OPOS_PN_DISABLED or OPOS_PN_ENABLED. OPOS lets it change only while the device is not
// enabled, so it has to be set before PIDX_DeviceEnabled.
inline constexpr int32_t PIDX_PowerNotify = 13;
// Takes the OPOS_PS_ values, and stays at OPOS_PS_UNKNOWN while power notification is off.
inline constexpr int32_t PIDX_PowerState = 14;
// The capabilities common to device classes start at 501, leaving the numbers after 14 unused.
// Capabilities describe the device and are read-only to the application.
inline constexpr int32_t PIDX_CapPowerReporting = 501;
inline constexpr int32_t PIDX_CapStatisticsReporting = 502;
inline constexpr int32_t PIDX_CapUpdateStatistics = 503;
inline constexpr int32_t PIDX_CapCompareFirmwareVersion = 504;
inline constexpr int32_t PIDX_CapUpdateFirmware = 505;
// The numeric properties of the fiscal printer start at 16000 + 1. This one gives the decimal
// digits the printer uses in amounts: with 2, the smallest step is 0.01.
inline constexpr int32_t PIDXFptr_AmountDecimalPlaces = 16001;
// When true, print calls return before the printing is done, and a later failure arrives as an
// error event rather than as the result of the call.
inline constexpr int32_t PIDXFptr_AsyncMode = 16002;
// Can be switched only where PIDXFptr_CapCheckTotal is true; it makes the printer's total be
// compared with the one the application passes.
inline constexpr int32_t PIDXFptr_CheckTotal = 16003;
// Takes the FPTR_CC_ values, which are single bits.
inline constexpr int32_t PIDXFptr_CountryCode = 16004;
inline constexpr int32_t PIDXFptr_CoverOpen = 16005;
// Tells whether the fiscal day has begun; a Z report ends the day and makes this false again.
inline constexpr int32_t PIDXFptr_DayOpened = 16006;
inline constexpr int32_t PIDXFptr_DescriptionLength = 16007;
inline constexpr int32_t PIDXFptr_DuplicateReceipt = 16008;
// Takes the FPTR_EL_ values. With the four properties after it up to PIDXFptr_ErrorStation, and
// PIDXFptr_ErrorString, it describes a failed asynchronous output.
inline constexpr int32_t PIDXFptr_ErrorLevel = 16009;
inline constexpr int32_t PIDXFptr_ErrorOutID = 16010;
// Uses the same FPTR_PS_ values as PIDXFptr_PrinterState, but keeps the state the printer was in
// when the error arose.
inline constexpr int32_t PIDXFptr_ErrorState = 16011;
inline constexpr int32_t PIDXFptr_ErrorStation = 16012;
// Asks for one status update when the output queue runs empty; it is a single request, not a
// lasting mode.
inline constexpr int32_t PIDXFptr_FlagWhenIdle = 16013;
// The paper flags can be relied on only where the matching sensor capability is true: this one
// goes with PIDXFptr_CapJrnEmptySensor. Without a sensor, false doesn't prove that there is paper.
inline constexpr int32_t PIDXFptr_JrnEmpty = 16014;
inline constexpr int32_t PIDXFptr_JrnNearEnd = 16015;
inline constexpr int32_t PIDXFptr_MessageLength = 16016;
inline constexpr int32_t PIDXFptr_NumHeaderLines = 16017;
inline constexpr int32_t PIDXFptr_NumTrailerLines = 16018;
inline constexpr int32_t PIDXFptr_NumVatRates = 16019;
// Takes the FPTR_PS_ values, from FPTR_PS_MONITOR to FPTR_PS_REPORT, and decides which calls are
// allowed next.
inline constexpr int32_t PIDXFptr_PrinterState = 16020;
// Tells how an integer quantity is to be scaled: with 3 decimal places, 1500 stands for 1.500.
inline constexpr int32_t PIDXFptr_QuantityDecimalPlaces = 16021;
inline constexpr int32_t PIDXFptr_QuantityLength = 16022;
// The receipt's counterpart of PIDXFptr_JrnEmpty, backed by PIDXFptr_CapRecEmptySensor.
inline constexpr int32_t PIDXFptr_RecEmpty = 16023;
inline constexpr int32_t PIDXFptr_RecNearEnd = 16024;
inline constexpr int32_t PIDXFptr_RemainingFiscalMemory = 16025;
inline constexpr int32_t PIDXFptr_SlpEmpty = 16026;
inline constexpr int32_t PIDXFptr_SlpNearEnd = 16027;
inline constexpr int32_t PIDXFptr_SlipSelection = 16028;
inline constexpr int32_t PIDXFptr_TrainingModeActive = 16029;
// Takes the FPTR_AC_ values.
inline constexpr int32_t PIDXFptr_ActualCurrency = 16030;
// Takes the FPTR_CID_ values, and matters where PIDXFptr_CapMultiContractor is true.
inline constexpr int32_t PIDXFptr_ContractorId = 16031;
// Takes the FPTR_DT_ values: it chooses which date a date query returns, and FPTR_DT_RTC selects
// the printer's clock.
inline constexpr int32_t PIDXFptr_DateType = 16032;
// Takes the FPTR_RS_ values; a choice of station depends on PIDXFptr_CapFiscalReceiptStation.
inline constexpr int32_t PIDXFptr_FiscalReceiptStation = 16033;
// Takes the FPTR_RT_ values and has to be set before the receipt is begun, since the printer opens
// the receipt as the type held here.
inline constexpr int32_t PIDXFptr_FiscalReceiptType = 16034;
inline constexpr int32_t PIDXFptr_MessageType = 16035;
// Takes the FPTR_TT_ values: it chooses which period's totals a totalizer query returns, the day's
// with FPTR_TT_DAY.
inline constexpr int32_t PIDXFptr_TotalizerType = 16036;
// Capabilities of the fiscal printer start at 16000 + 500 + 1. Where a property has a capability,
// the two don't share an offset: PIDXFptr_CheckTotal is 16003 and PIDXFptr_CapCheckTotal is 16504,
// so one can't be computed from the other.
inline constexpr int32_t PIDXFptr_CapAdditionalLines = 16501;
inline constexpr int32_t PIDXFptr_CapAmountAdjustment = 16502;
inline constexpr int32_t PIDXFptr_CapAmountNotPaid = 16503;
inline constexpr int32_t PIDXFptr_CapCheckTotal = 16504;
inline constexpr int32_t PIDXFptr_CapCoverSensor = 16505;
inline constexpr int32_t PIDXFptr_CapDoubleWidth = 16506;
inline constexpr int32_t PIDXFptr_CapDuplicateReceipt = 16507;
inline constexpr int32_t PIDXFptr_CapFixedOutput = 16508;
inline constexpr int32_t PIDXFptr_CapHasVatTable = 16509;
inline constexpr int32_t PIDXFptr_CapIndependentHeader = 16510;
inline constexpr int32_t PIDXFptr_CapItemList = 16511;
inline constexpr int32_t PIDXFptr_CapJrnEmptySensor = 16512;
inline constexpr int32_t PIDXFptr_CapJrnNearEndSensor = 16513;
// When false there is no journal station, and the two journal sensor capabilities before it have
// nothing to describe. PIDXFptr_CapRecPresent and PIDXFptr_CapSlpPresent do the same for the other
// stations.
inline constexpr int32_t PIDXFptr_CapJrnPresent = 16514;
inline constexpr int32_t PIDXFptr_CapNonFiscalMode = 16515;
// Decides the order of calls for an item: when true the adjustment is sent before the item it
// belongs to, otherwise after it.
inline constexpr int32_t PIDXFptr_CapOrderAdjustmentFirst = 16516;
inline constexpr int32_t PIDXFptr_CapPercentAdjustment = 16517;
inline constexpr int32_t PIDXFptr_CapPositiveAdjustment = 16518;
inline constexpr int32_t PIDXFptr_CapPowerLossReport = 16519;
inline constexpr int32_t PIDXFptr_CapPredefinedPaymentLines = 16520;
inline constexpr int32_t PIDXFptr_CapReceiptNotPaid = 16521;
inline constexpr int32_t PIDXFptr_CapRecEmptySensor = 16522;
inline constexpr int32_t PIDXFptr_CapRecNearEndSensor = 16523;
inline constexpr int32_t PIDXFptr_CapRecPresent = 16524;
inline constexpr int32_t PIDXFptr_CapRemainingFiscalMemory = 16525;
// When true, PIDXFptr_ReservedWord names a word that may not appear in printed text;
// OPOS_EFPTR_WORD_NOT_ALLOWED is the matching refusal.
inline constexpr int32_t PIDXFptr_CapReservedWord = 16526;
inline constexpr int32_t PIDXFptr_CapSetHeader = 16527;
inline constexpr int32_t PIDXFptr_CapSetPOSID = 16528;
inline constexpr int32_t PIDXFptr_CapSetStoreFiscalID = 16529;
inline constexpr int32_t PIDXFptr_CapSetTrailer = 16530;
inline constexpr int32_t PIDXFptr_CapSetVatTable = 16531;
inline constexpr int32_t PIDXFptr_CapSlpEmptySensor = 16532;
inline constexpr int32_t PIDXFptr_CapSlpFiscalDocument = 16533;
inline constexpr int32_t PIDXFptr_CapSlpFullSlip = 16534;
inline constexpr int32_t PIDXFptr_CapSlpNearEndSensor = 16535;
inline constexpr int32_t PIDXFptr_CapSlpPresent = 16536;
inline constexpr int32_t PIDXFptr_CapSlpValidation = 16537;
// The Sub capabilities cover adjustments of the subtotal; PIDXFptr_CapAmountAdjustment and
// PIDXFptr_CapPercentAdjustment cover those of one item.
inline constexpr int32_t PIDXFptr_CapSubAmountAdjustment = 16538;
inline constexpr int32_t PIDXFptr_CapSubPercentAdjustment = 16539;
inline constexpr int32_t PIDXFptr_CapSubtotal = 16540;
inline constexpr int32_t PIDXFptr_CapTrainingMode = 16541;
inline constexpr int32_t PIDXFptr_CapValidateJournal = 16542;
inline constexpr int32_t PIDXFptr_CapXReport = 16543;
inline constexpr int32_t PIDXFptr_CapAdditionalHeader = 16544;
inline constexpr int32_t PIDXFptr_CapAdditionalTrailer = 16545;
inline constexpr int32_t PIDXFptr_CapChangeDue = 16546;
inline constexpr int32_t PIDXFptr_CapEmptyReceiptIsVoidable = 16547;
inline constexpr int32_t PIDXFptr_CapFiscalReceiptStation = 16548;
inline constexpr int32_t PIDXFptr_CapFiscalReceiptType = 16549;
inline constexpr int32_t PIDXFptr_CapMultiContractor = 16550;
inline constexpr int32_t PIDXFptr_CapOnlyVoidLastItem = 16551;
inline constexpr int32_t PIDXFptr_CapPackageAdjustment = 16552;
// One capability for two properties, PIDXFptr_PreLine and PIDXFptr_PostLine.
inline constexpr int32_t PIDXFptr_CapPostPreLine = 16553;
inline constexpr int32_t PIDXFptr_CapSetCurrency = 16554;
inline constexpr int32_t PIDXFptr_CapTotalizerType = 16555;
inline constexpr int32_t PIDXFptr_CapPositiveSubtotalAdjustment = 16556;
// String properties start at 1000000. This one is the text left by the latest health check, whose
// level is one of the OPOS_CH_ values.
inline constexpr int32_t PIDX_CheckHealthText = 1000001;
inline constexpr int32_t PIDX_DeviceDescription = 1000002;
inline constexpr int32_t PIDX_DeviceName = 1000003;
inline constexpr int32_t PIDX_ServiceObjectDescription = 1000004;
// Strings of the fiscal printer add both offsets: 1000000 + 16000 + 1. This is the text that goes
// with PIDXFptr_ErrorLevel.
inline constexpr int32_t PIDXFptr_ErrorString = 1016001;
inline constexpr int32_t PIDXFptr_PredefinedPaymentLines = 1016002;
inline constexpr int32_t PIDXFptr_ReservedWord = 1016003;
inline constexpr int32_t PIDXFptr_AdditionalHeader = 1016004;
inline constexpr int32_t PIDXFptr_AdditionalTrailer = 1016005;
// A string although its capability, PIDXFptr_CapChangeDue at 16546, is numeric: it is the text
// printed beside the change, not the amount.
inline constexpr int32_t PIDXFptr_ChangeDue = 1016006;
inline constexpr int32_t PIDXFptr_PostLine = 1016007;
inline constexpr int32_t PIDXFptr_PreLine = 1016008;

// One row of the name table, tying the spelling of a constant to its value.
struct PidxName {
  // Views a string literal in the table below, so it stays valid for the whole run and needs no
  // owner. The full spelling with its prefix is the key: "PIDX_State", not "State".
  std::string_view name;
  // Rows are in rising order of this number and not in order of name: "PIDX_AutoDisable" comes
  // after "PIDX_State". A binary search by name would therefore miss entries.
  int32_t pidx;
};

// Every PIDX above with its name, for hosts that accept property names.
inline constexpr PidxName kPidxNames[] = {
    {"PIDX_Claimed", PIDX_Claimed},
    {"PIDX_DataEventEnabled", PIDX_DataEventEnabled},
    {"PIDX_DeviceEnabled", PIDX_DeviceEnabled},
    {"PIDX_FreezeEvents", PIDX_FreezeEvents},
    {"PIDX_OutputID", PIDX_OutputID},
    {"PIDX_ResultCode", PIDX_ResultCode},
    {"PIDX_ResultCodeExtended", PIDX_ResultCodeExtended},
    {"PIDX_ServiceObjectVersion", PIDX_ServiceObjectVersion},
    {"PIDX_State", PIDX_State},
    {"PIDX_AutoDisable", PIDX_AutoDisable},
    {"PIDX_BinaryConversion", PIDX_BinaryConversion},
    {"PIDX_DataCount", PIDX_DataCount},
    {"PIDX_PowerNotify", PIDX_PowerNotify},
    {"PIDX_PowerState", PIDX_PowerState},
    {"PIDX_CapPowerReporting", PIDX_CapPowerReporting},
    {"PIDX_CapStatisticsReporting", PIDX_CapStatisticsReporting},
    {"PIDX_CapUpdateStatistics", PIDX_CapUpdateStatistics},
    {"PIDX_CapCompareFirmwareVersion", PIDX_CapCompareFirmwareVersion},
    {"PIDX_CapUpdateFirmware", PIDX_CapUpdateFirmware},
    {"PIDXFptr_AmountDecimalPlaces", PIDXFptr_AmountDecimalPlaces},
    {"PIDXFptr_AsyncMode", PIDXFptr_AsyncMode},
    {"PIDXFptr_CheckTotal", PIDXFptr_CheckTotal},
    {"PIDXFptr_CountryCode", PIDXFptr_CountryCode},
    {"PIDXFptr_CoverOpen", PIDXFptr_CoverOpen},
    {"PIDXFptr_DayOpened", PIDXFptr_DayOpened},
    {"PIDXFptr_DescriptionLength", PIDXFptr_DescriptionLength},
    {"PIDXFptr_DuplicateReceipt", PIDXFptr_DuplicateReceipt},
    {"PIDXFptr_ErrorLevel", PIDXFptr_ErrorLevel},
    {"PIDXFptr_ErrorOutID", PIDXFptr_ErrorOutID},
    {"PIDXFptr_ErrorState", PIDXFptr_ErrorState},
    {"PIDXFptr_ErrorStation", PIDXFptr_ErrorStation},
    {"PIDXFptr_FlagWhenIdle", PIDXFptr_FlagWhenIdle},
    {"PIDXFptr_JrnEmpty", PIDXFptr_JrnEmpty},
    {"PIDXFptr_JrnNearEnd", PIDXFptr_JrnNearEnd},
    {"PIDXFptr_MessageLength", PIDXFptr_MessageLength},
    {"PIDXFptr_NumHeaderLines", PIDXFptr_NumHeaderLines},
    {"PIDXFptr_NumTrailerLines", PIDXFptr_NumTrailerLines},
    {"PIDXFptr_NumVatRates", PIDXFptr_NumVatRates},
    {"PIDXFptr_PrinterState", PIDXFptr_PrinterState},
    {"PIDXFptr_QuantityDecimalPlaces", PIDXFptr_QuantityDecimalPlaces},
    {"PIDXFptr_QuantityLength", PIDXFptr_QuantityLength},
    {"PIDXFptr_RecEmpty", PIDXFptr_RecEmpty},
    {"PIDXFptr_RecNearEnd", PIDXFptr_RecNearEnd},
    {"PIDXFptr_RemainingFiscalMemory", PIDXFptr_RemainingFiscalMemory},
    {"PIDXFptr_SlpEmpty", PIDXFptr_SlpEmpty},
    {"PIDXFptr_SlpNearEnd", PIDXFptr_SlpNearEnd},
    {"PIDXFptr_SlipSelection", PIDXFptr_SlipSelection},
    {"PIDXFptr_TrainingModeActive", PIDXFptr_TrainingModeActive},
    {"PIDXFptr_ActualCurrency", PIDXFptr_ActualCurrency},
    {"PIDXFptr_ContractorId", PIDXFptr_ContractorId},
    {"PIDXFptr_DateType", PIDXFptr_DateType},
    {"PIDXFptr_FiscalReceiptStation", PIDXFptr_FiscalReceiptStation},
    {"PIDXFptr_FiscalReceiptType", PIDXFptr_FiscalReceiptType},
    {"PIDXFptr_MessageType", PIDXFptr_MessageType},
    {"PIDXFptr_TotalizerType", PIDXFptr_TotalizerType},
    {"PIDXFptr_CapAdditionalLines", PIDXFptr_CapAdditionalLines},
    {"PIDXFptr_CapAmountAdjustment", PIDXFptr_CapAmountAdjustment},
    {"PIDXFptr_CapAmountNotPaid", PIDXFptr_CapAmountNotPaid},
    {"PIDXFptr_CapCheckTotal", PIDXFptr_CapCheckTotal},
    {"PIDXFptr_CapCoverSensor", PIDXFptr_CapCoverSensor},
    {"PIDXFptr_CapDoubleWidth", PIDXFptr_CapDoubleWidth},
    {"PIDXFptr_CapDuplicateReceipt", PIDXFptr_CapDuplicateReceipt},
    {"PIDXFptr_CapFixedOutput", PIDXFptr_CapFixedOutput},
    {"PIDXFptr_CapHasVatTable", PIDXFptr_CapHasVatTable},
    {"PIDXFptr_CapIndependentHeader", PIDXFptr_CapIndependentHeader},
    {"PIDXFptr_CapItemList", PIDXFptr_CapItemList},
    {"PIDXFptr_CapJrnEmptySensor", PIDXFptr_CapJrnEmptySensor},
    {"PIDXFptr_CapJrnNearEndSensor", PIDXFptr_CapJrnNearEndSensor},
    {"PIDXFptr_CapJrnPresent", PIDXFptr_CapJrnPresent},
    {"PIDXFptr_CapNonFiscalMode", PIDXFptr_CapNonFiscalMode},
    {"PIDXFptr_CapOrderAdjustmentFirst", PIDXFptr_CapOrderAdjustmentFirst},
    {"PIDXFptr_CapPercentAdjustment", PIDXFptr_CapPercentAdjustment},
    {"PIDXFptr_CapPositiveAdjustment", PIDXFptr_CapPositiveAdjustment},
    {"PIDXFptr_CapPowerLossReport", PIDXFptr_CapPowerLossReport},
    {"PIDXFptr_CapPredefinedPaymentLines", PIDXFptr_CapPredefinedPaymentLines},
    {"PIDXFptr_CapReceiptNotPaid", PIDXFptr_CapReceiptNotPaid},
    {"PIDXFptr_CapRecEmptySensor", PIDXFptr_CapRecEmptySensor},
    {"PIDXFptr_CapRecNearEndSensor", PIDXFptr_CapRecNearEndSensor},
    {"PIDXFptr_CapRecPresent", PIDXFptr_CapRecPresent},
    {"PIDXFptr_CapRemainingFiscalMemory", PIDXFptr_CapRemainingFiscalMemory},
    {"PIDXFptr_CapReservedWord", PIDXFptr_CapReservedWord},
    {"PIDXFptr_CapSetHeader", PIDXFptr_CapSetHeader},
    {"PIDXFptr_CapSetPOSID", PIDXFptr_CapSetPOSID},
    {"PIDXFptr_CapSetStoreFiscalID", PIDXFptr_CapSetStoreFiscalID},
    {"PIDXFptr_CapSetTrailer", PIDXFptr_CapSetTrailer},
    {"PIDXFptr_CapSetVatTable", PIDXFptr_CapSetVatTable},
    {"PIDXFptr_CapSlpEmptySensor", PIDXFptr_CapSlpEmptySensor},
    {"PIDXFptr_CapSlpFiscalDocument", PIDXFptr_CapSlpFiscalDocument},
    {"PIDXFptr_CapSlpFullSlip", PIDXFptr_CapSlpFullSlip},
    {"PIDXFptr_CapSlpNearEndSensor", PIDXFptr_CapSlpNearEndSensor},
    {"PIDXFptr_CapSlpPresent", PIDXFptr_CapSlpPresent},
    {"PIDXFptr_CapSlpValidation", PIDXFptr_CapSlpValidation},
    {"PIDXFptr_CapSubAmountAdjustment", PIDXFptr_CapSubAmountAdjustment},
    {"PIDXFptr_CapSubPercentAdjustment", PIDXFptr_CapSubPercentAdjustment},
    {"PIDXFptr_CapSubtotal", PIDXFptr_CapSubtotal},
    {"PIDXFptr_CapTrainingMode", PIDXFptr_CapTrainingMode},
    {"PIDXFptr_CapValidateJournal", PIDXFptr_CapValidateJournal},
    {"PIDXFptr_CapXReport", PIDXFptr_CapXReport},
    {"PIDXFptr_CapAdditionalHeader", PIDXFptr_CapAdditionalHeader},
    {"PIDXFptr_CapAdditionalTrailer", PIDXFptr_CapAdditionalTrailer},
    {"PIDXFptr_CapChangeDue", PIDXFptr_CapChangeDue},
    {"PIDXFptr_CapEmptyReceiptIsVoidable", PIDXFptr_CapEmptyReceiptIsVoidable},
    {"PIDXFptr_CapFiscalReceiptStation", PIDXFptr_CapFiscalReceiptStation},
    {"PIDXFptr_CapFiscalReceiptType", PIDXFptr_CapFiscalReceiptType},
    {"PIDXFptr_CapMultiContractor", PIDXFptr_CapMultiContractor},
    {"PIDXFptr_CapOnlyVoidLastItem", PIDXFptr_CapOnlyVoidLastItem},
    {"PIDXFptr_CapPackageAdjustment", PIDXFptr_CapPackageAdjustment},
    {"PIDXFptr_CapPostPreLine", PIDXFptr_CapPostPreLine},
    {"PIDXFptr_CapSetCurrency", PIDXFptr_CapSetCurrency},
    {"PIDXFptr_CapTotalizerType", PIDXFptr_CapTotalizerType},
    {"PIDXFptr_CapPositiveSubtotalAdjustment", PIDXFptr_CapPositiveSubtotalAdjustment},
    {"PIDX_CheckHealthText", PIDX_CheckHealthText},
    {"PIDX_DeviceDescription", PIDX_DeviceDescription},
    {"PIDX_DeviceName", PIDX_DeviceName},
    {"PIDX_ServiceObjectDescription", PIDX_ServiceObjectDescription},
    {"PIDXFptr_ErrorString", PIDXFptr_ErrorString},
    {"PIDXFptr_PredefinedPaymentLines", PIDXFptr_PredefinedPaymentLines},
    {"PIDXFptr_ReservedWord", PIDXFptr_ReservedWord},
    {"PIDXFptr_AdditionalHeader", PIDXFptr_AdditionalHeader},
    {"PIDXFptr_AdditionalTrailer", PIDXFptr_AdditionalTrailer},
    {"PIDXFptr_ChangeDue", PIDXFptr_ChangeDue},
    {"PIDXFptr_PostLine", PIDXFptr_PostLine},
    {"PIDXFptr_PreLine", PIDXFptr_PreLine},
};

}  // namespace fptr
