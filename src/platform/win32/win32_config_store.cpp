/*
 * Reads registry values into typed ConfigValues and writes DWORDs for the current user. Read picks
 * a helper by hive; both helpers return the raw type and bytes, which Read alone decodes. A failed
 * lookup of whatever cause is reported as false.
 */
#include "platform/win32/win32_config_store.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstring>
#include <vector>

namespace fptr {

namespace {

// The pointer is valid only while the string lives unchanged; the cast fits because wchar_t has 16
// bits on Windows.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// A value of the 32-bit view of HKEY_LOCAL_MACHINE: type and data.
bool ReadMachineValue(const std::u16string& keyPath, const std::u16string& valueName, DWORD* type,
                      std::vector<BYTE>* data) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(keyPath), 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return false;
  }
  // This start value lets the first attempt run. If the size query says 10 bytes and the value
  // then grows to 20, the read gives ERROR_MORE_DATA and the next attempt asks for the size again;
  // after three such rounds the read fails.
  LSTATUS status = ERROR_MORE_DATA;
  // A value that grows between the size query and the read is asked for again.
  for (int attempt = 0; attempt < 3 && status == ERROR_MORE_DATA; ++attempt) {
    DWORD size = 0;
    status = RegQueryValueExW(key, Wide(valueName), nullptr, type, nullptr, &size);
    if (status != ERROR_SUCCESS) break;
    data->assign(size, 0);
    status = RegQueryValueExW(key, Wide(valueName), nullptr, type, data->data(), &size);
    // The call has set size to the bytes really read, which may be fewer than the query announced.
    if (status == ERROR_SUCCESS) data->resize(size);
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// A value of HKEY_CURRENT_USER.
bool ReadUserValue(const std::u16string& keyPath, const std::u16string& valueName, DWORD* type,
                   std::vector<BYTE>* data) {
  LSTATUS status = ERROR_MORE_DATA;
  for (int attempt = 0; attempt < 3 && status == ERROR_MORE_DATA; ++attempt) {
    DWORD size = 0;
    // SHGetValueW opens and closes the key itself, so no handle needs releasing on any path.
    status = SHGetValueW(HKEY_CURRENT_USER, Wide(keyPath), Wide(valueName), type, nullptr, &size);
    if (status != ERROR_SUCCESS) break;
    data->assign(size, 0);
    status = SHGetValueW(HKEY_CURRENT_USER, Wide(keyPath), Wide(valueName), type, data->data(), &size);
    if (status == ERROR_SUCCESS) data->resize(size);
  }
  return status == ERROR_SUCCESS;
}

}  // namespace

bool Win32ConfigStore::Read(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
                            ConfigValue* value) {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  const bool found = hive == ConfigHive::kLocalMachine ? ReadMachineValue(keyPath, valueName, &type, &data)
                                                       : ReadUserValue(keyPath, valueName, &type, &data);
  if (!found) return false;
  *value = ConfigValue();
  // Counts the raw stored bytes, a string's terminator included.
  value->sizeBytes = static_cast<uint32_t>(data.size());
  // A REG_DWORD with fewer than four bytes falls through to kOther.
  if (type == REG_DWORD && data.size() >= sizeof(DWORD)) {
    value->type = ConfigType::kDword;
    std::memcpy(&value->dword, data.data(), sizeof(DWORD));
  } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
    value->type = ConfigType::kString;
    // Halving drops an odd last byte. For "abc" stored with its terminator, 8 bytes give 4 units,
    // cut to 3 below, while sizeBytes stays 8.
    value->text.assign(data.size() / 2, u'\0');
    std::memcpy(value->text.data(), data.data(), value->text.size() * 2);
    // The stored text usually ends with its terminator; the text itself does not.
    const size_t end = value->text.find(u'\0');
    if (end != std::u16string::npos) value->text.resize(end);
  } else {
    value->type = ConfigType::kOther;
  }
  return true;
}

bool Win32ConfigStore::WriteUserDword(const std::u16string& keyPath, const std::u16string& valueName,
                                      uint32_t value) {
  const DWORD data = value;
  return SHSetValueW(HKEY_CURRENT_USER, Wide(keyPath), Wide(valueName), REG_DWORD, &data, sizeof(data)) ==
         ERROR_SUCCESS;
}

}  // namespace fptr
