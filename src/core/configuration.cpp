#include "core/configuration.h"

#include <algorithm>

#include "core/leading_number.h"

namespace fptr {

namespace {

std::u16string KeyUnder(const char16_t* root, const std::u16string& deviceName) {
  // "%s\%s\%s" of the root, the device class and the device name.
  return std::u16string(root) + u"\\" + u"FiscalPrinter" + u"\\" + deviceName;
}

bool ReadDeviceValue(ConfigStore* store, const std::u16string& deviceName, const std::u16string& valueName,
                     ConfigValue* value) {
  if (!store) return false;
  std::u16string key = DeviceKey(deviceName);
  // The fixed part of the key takes 48 characters, so a device name of up to 211 passes; a longer
  // one reads as if nothing were configured.
  if (key.size() > kMaxDeviceKeyLength) return false;
  return store->Read(ConfigHive::kLocalMachine, key, valueName, value);
}

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c; }

}  // namespace

std::u16string DeviceKey(const std::u16string& deviceName) {
  return KeyUnder(u"SOFTWARE\\OLEforRetail\\ServiceOPOS", deviceName);
}

std::u16string UserSyncKey(const std::u16string& deviceName) {
  return KeyUnder(u"SOFTWARE\\Quelta\\OPOS", deviceName);
}

int32_t ReadRegistryDword(ConfigStore* store, const std::u16string& deviceName, const std::u16string& valueName,
                          int32_t defaultValue) {
  ConfigValue value;
  if (!ReadDeviceValue(store, deviceName, valueName, &value) || value.type != ConfigType::kDword) return defaultValue;
  // A DWORD of 0x80000000 or more turns negative here, which the lower bounds in ReadLineSettings
  // then catch.
  return static_cast<int32_t>(value.dword);
}

bool ReadRegistryString(ConfigStore* store, const std::u16string& deviceName, const std::u16string& valueName,
                        size_t bufferBytes, std::u16string* text) {
  // Cleared first, so that each failure return below leaves the text empty.
  text->clear();
  ConfigValue value;
  if (!ReadDeviceValue(store, deviceName, valueName, &value) || value.type != ConfigType::kString) return false;
  // The stored size includes the terminator; a store may report less, the text never needs less.
  size_t needed = std::max<size_t>(value.sizeBytes, (value.text.size() + 1) * 2);
  // "abc" needs 8 bytes even if the store reports 6, so a buffer of 7 is refused. Characters after
  // an embedded null count towards the size too.
  if (needed > bufferBytes) return false;
  *text = value.text.substr(0, value.text.find(u'\0'));
  return true;
}

LineSettings ReadLineSettings(ConfigStore* store, const std::u16string& deviceName, int32_t heldPingPeriod) {
  LineSettings settings;
  // A usable value as read, else the default (and the replacement is listed).
  auto read = [&](const char16_t* name, int32_t defaultValue, int32_t lowest) {
    const int32_t value = ReadRegistryDword(store, deviceName, name, defaultValue);
    if (value >= lowest) return value;
    settings.replaced.push_back(ReplacedSetting{name, value, defaultValue});
    return defaultValue;
  };
  settings.statusPingPeriod = read(u"StatusPingPeriod", heldPingPeriod, 0);
  settings.messageLength = read(u"MessageLength", kDefaultMessageLength, 1);
  settings.columns = read(u"Columns", kDefaultColumns, 1);
  const int64_t width = static_cast<int64_t>(settings.columns) - 2;
  // 38 columns give 36 and so 32; 30 columns give 28; 1 column gives -1 and so 32.
  settings.descriptionWidth = width < 0 || width > 32 ? 32 : static_cast<int32_t>(width);
  // Must follow the Columns steps, because its default is the width derived from them.
  settings.descriptionLength = read(u"DescriptionLength", settings.descriptionWidth, 1);
  return settings;
}

bool AcceptedBaudRate(uint32_t baud) {
  return baud == 9600 || baud == 19200 || baud == 38400 || baud == 57600 || baud == 115200 || baud >= 128000;
}

uint16_t PortNumberOf(const std::u16string& port) {
  // The match is case-sensitive: "com3" gives 1.
  if (port.size() < 2 || port[0] != u'C' || port[1] != u'O') return 1;
  // The digits start at the fourth character; "CO" alone has none.
  const int64_t n = port.size() > 3 ? LeadingNumber(std::u16string_view(port).substr(3)) : 0;
  if (n > 255) return 1;
  if (n < 0) return 0;
  // The two checks above keep n within 0 to 255, so the cast loses nothing: "COM12" gives 12,
  // "COM300" has already returned 1.
  return static_cast<uint16_t>(n);
}

bool SameCountry(const std::u16string& a, const std::u16string& b) {
  // Passing both end iterators makes texts of different length unequal and stops the comparison
  // reading past the shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return UpperAscii(x) == UpperAscii(y); });
}

}  // namespace fptr
