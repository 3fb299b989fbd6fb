#pragma once
// Programming commands: data builders of the clock, header and footer lines, operators,
// items, VAT rates, device parameters and clients. Each returns 0 with the data, or 257
// (incorrect input data) with nothing to send. The transactions are CVornFP operations.
#include <cstdint>
#include <string_view>

#include "device/command_data.h"
#include "device/device_parameters.h"

namespace fptr {

// The built-in six-character access code of the VAT-rate programming; the service object
// replaces it with the configuration value "VatAccessCode".
inline constexpr const char* kDefaultVatAccessCode = "VATSET";

// Tax-group characters of the two special item records.
constexpr int32_t kItemQuantityRecord = '#';
constexpr int32_t kItemExtraRecord = '&';
// extra value that sends no extra field in ProgramItem.
constexpr uint32_t kItemNoExtra = 255;

// The device's fixed name of the item record that erases its whole item database: item
// number 00000 with this name, price 0 and VAT character '$'.
inline constexpr const char* kItemDatabaseEraseName = "ERASE ALL ITEMS";
constexpr int32_t kItemEraseRecord = '$';

// year: two digits (0 to 99).
int32_t BuildSetDateTime(uint32_t day, uint32_t month, uint32_t year, uint32_t hour, uint32_t minute,
                         CommandData* out);
int32_t BuildProgramLine(uint32_t lineIndex, std::string_view text, CommandData* out);
int32_t BuildProgramOperator(uint32_t operatorNumber, std::string_view name, std::string_view password,
                             CommandData* out);
// taxGroup: 0 to 9, or kItemQuantityRecord / kItemExtraRecord for the special records;
// unitCode: up to two characters, empty for none.
int32_t BuildProgramItem(uint32_t itemNumber, std::string_view name, int32_t taxGroup, uint32_t subgroup,
                         std::string_view unitCode, uint32_t extra, double price, CommandData* out);
// The data of the item-database erase record (sent with the program-item command code).
int32_t BuildItemDatabaseErase(CommandData* out);
int32_t BuildProgramVatRates(std::string_view accessCode, const double rates[8], CommandData* out);
int32_t BuildProgramParameters(const DeviceParameters& record, CommandData* out);
int32_t BuildProgramClient(uint32_t clientNumber, std::string_view text13, std::string_view text18a,
                           std::string_view text18b, std::string_view text18c, std::string_view text18d,
                           CommandData* out);

}  // namespace fptr
