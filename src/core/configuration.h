#pragma once
// The registry readers of the service object: the device's own key and the two readers with
// the rules every configuration value is read by (see docs/configuration.md).
//
//  - ReadRegistryDword counts only a DWORD value; anything else gives the default.
//  - ReadRegistryString reads into a buffer of a given size in bytes, including the
//    terminating null character: a buffer of b bytes holds at most b/2 - 1 characters, and a
//    longer value counts as absent (the text is then empty and the result false).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/config_store.h"

namespace fptr {

// The longest key path the registry readers look at; a longer one is taken as missing
// rather than cut (a cut path could name another device's key).
inline constexpr size_t kMaxDeviceKeyLength = 259;
// The longest device name kept by OpenService; longer names are cut.
inline constexpr size_t kMaxDeviceNameLength = 255;

// The operator password used when OperatorPwd is not configured.
inline constexpr char16_t kDefaultOperatorPwd[] = u"0";

// SOFTWARE\OLEforRetail\ServiceOPOS\FiscalPrinter\<deviceName> (in HKEY_LOCAL_MACHINE).
std::u16string DeviceKey(const std::u16string& deviceName);
// SOFTWARE\Quelta\OPOS\FiscalPrinter\<deviceName> (in HKEY_CURRENT_USER): the per-user
// synchronisation bookkeeping.
std::u16string UserSyncKey(const std::u16string& deviceName);

// valueName of the device key as a number when it is a DWORD, else defaultValue.
int32_t ReadRegistryDword(ConfigStore* store, const std::u16string& deviceName, const std::u16string& valueName,
                          int32_t defaultValue);
// valueName of the device key as text when it is a string value that fits bufferBytes bytes
// with its terminator; otherwise *text is emptied and the result is false. A text holding a
// null character ends there, as it would in the buffer.
bool ReadRegistryString(ConfigStore* store, const std::u16string& deviceName, const std::u16string& valueName,
                        size_t bufferBytes, std::u16string* text);

// A configured number that cannot be used as it stands and is replaced by its default.
struct ReplacedSetting {
  std::u16string name;     // the value's name in the device key
  int32_t configured = 0;  // the number stored there
  int32_t used = 0;        // the default used instead
};

// The status monitor period and the line widths of the device key. A period below 0 (a
// DWORD of 0x80000000 or more) would poll back to back, and a width of 0 or less cannot
// hold a character: such values take their defaults, and each replacement is listed.
struct LineSettings {
  int32_t statusPingPeriod = 0;   // StatusPingPeriod; 0 means no monitor
  int32_t messageLength = 0;      // MessageLength, above 0
  int32_t columns = 0;            // Columns, above 0
  int32_t descriptionWidth = 0;   // W: Columns - 2, or 32 when that is negative or above 32
  int32_t descriptionLength = 0;  // DescriptionLength, above 0 (default W)
  std::vector<ReplacedSetting> replaced;
};

inline constexpr int32_t kDefaultStatusPingPeriod = 3000;
inline constexpr int32_t kDefaultMessageLength = 34;
inline constexpr int32_t kDefaultColumns = 38;

// Reads the four values; heldPingPeriod is the default of StatusPingPeriod (the period the
// service object holds, kDefaultStatusPingPeriod for a new one).
LineSettings ReadLineSettings(ConfigStore* store, const std::u16string& deviceName,
                              int32_t heldPingPeriod = kDefaultStatusPingPeriod);

// The serial speeds OpenService accepts: 9600, 19200, 38400, 57600, 115200, and 128000 or more.
bool AcceptedBaudRate(uint32_t baud);
// PortNumber of a Port text: COMn gives n (the digits from the fourth character on; none
// give 0, a number above 255 gives 1); any other text gives 1.
uint16_t PortNumberOf(const std::u16string& port);

// Case-insensitive comparison of a country code (ASCII letters).
bool SameCountry(const std::u16string& a, const std::u16string& b);

}  // namespace fptr
