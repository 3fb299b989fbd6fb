// The registration script interpreter on a key of its own under HKEY_CURRENT_USER: what it
// creates, what removal takes and leaves, replacements that cannot change the script, and
// scripts it refuses.
#include <string>

#include "client_support.h"
#include "com/registrar.h"

namespace client {

namespace {

using fptr::com::ApplyRegistryScript;
using fptr::com::ScriptReplacements;

// Runs one script through ApplyRegistryScript in both directions and reads the registry back with
// plain Win32 calls after each step, so the keys themselves are judged as well as the HRESULT. The
// steps in RunRegistrar build on each other: apply over a stale key, apply again, remove while a
// foreign subkey is present, delete that subkey, remove once more. The read helpers turn a missing
// key or value into a marker result instead of failing. The tree under kRoot is deleted first and
// last, and kScript spells the same path in its nested keys, so the two must be changed together.
const wchar_t kRoot[] = L"Software\\FptrRegistrarTest";

// Any failure to open the key for reading counts as absence, not just a missing key.
bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A null name reads the key's default value. The texts in angle brackets differ from every value
// the script writes, so a failed read fails the comparison and shows its cause.
std::wstring StringValue(const std::wstring& path, const wchar_t* name) {
  wchar_t data[512] = {};
  // One character is held back from the buffer: 1024 bytes less 2 leaves 1022. Registry strings
  // may be stored without a terminator, and the zero fill then still ends the text.
  DWORD size = sizeof(data) - sizeof(wchar_t);
  DWORD type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<no key>";
  const LSTATUS s = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (s != ERROR_SUCCESS) return L"<no value>";
  return type == REG_SZ ? std::wstring(data) : L"<not a string>";
}

// 0xFFFFFFFF stands for a missing key, a missing value and a wrong type alike, so a script value
// tested through this helper must be something else, such as the 42 used here.
DWORD DwordValue(const std::wstring& path, const wchar_t* name) {
  DWORD data = 0, size = sizeof(data), type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xFFFFFFFF;
  const LSTATUS s = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(key);
  return s == ERROR_SUCCESS && type == REG_DWORD ? data : 0xFFFFFFFF;
}

// Inside quotes '' stands for one quote and %% for one percent sign, so the last value of Plain is
// named It's and holds 100%. Plain carries no modifier, the two outer keys are NoRemove and Whole
// is ForceRemove, which gives removal three kinds of key to treat differently.
const wchar_t kScript[] =
    L"HKCU\n"
    L"{\n"
    L"  NoRemove Software\n"
    L"  {\n"
    L"    NoRemove FptrRegistrarTest\n"
    L"    {\n"
    L"      Plain = s 'plain default'\n"
    L"      {\n"
    L"        Child = s '%MODULE%'\n"
    L"        val Number = d 42\n"
    L"        val 'It''s' = s '100%%'\n"
    L"      }\n"
    L"      ForceRemove Whole = s 'whole'\n"
    L"      {\n"
    L"        Inner\n"
    L"      }\n"
    L"    }\n"
    L"  }\n"
    L"}\n";

}  // namespace

void RunRegistrar() {
  const std::wstring root = kRoot;
  // The result is ignored because the key is normally absent; the call matters after a run that
  // broke off and left keys behind.
  RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
  // A module path that, pasted into the script text, would end its quote and add a key.
  const std::wstring tricky = L"C:\\odd' } Evil = s 'x\\QueltaFiscalPrinterSO1.dll";
  // The name is given without the percent signs that surround it in the script.
  const ScriptReplacements replacements = {{L"MODULE", tricky}};

  // A stale key where the ForceRemove key goes is replaced whole.
  HKEY stale = nullptr;
  // RegCreateKeyExW also creates the missing parents, so the root and Whole exist before the
  // script is first applied.
  RegCreateKeyExW(HKEY_CURRENT_USER, (root + L"\\Whole\\Stale").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &stale,
                  nullptr);
  if (stale) RegCloseKey(stale);

  // True applies the script; the later calls with false remove what it describes.
  HRESULT hr = ApplyRegistryScript(kScript, replacements, true);
  Check(hr == S_OK, "a script is applied", Hex(hr));
  Check(StringValue(root + L"\\Plain", nullptr) == L"plain default", "a key's default value");
  Check(StringValue(root + L"\\Plain\\Child", nullptr) == tricky,
        "a replacement is one value, whatever it holds", Narrow(StringValue(root + L"\\Plain\\Child", nullptr)));
  // Pasted in as text, the value would close its quote after C:\odd and its brace would close
  // Plain, which puts Evil beside Plain. The place under Plain is checked as well.
  Check(!KeyExists(root + L"\\Plain\\Evil") && !KeyExists(root + L"\\Evil"), "a replacement adds no key");
  Check(DwordValue(root + L"\\Plain", L"Number") == 42, "a DWORD value");
  Check(StringValue(root + L"\\Plain", L"It's") == L"100%", "quoted names with '' and %% in texts");
  Check(KeyExists(root + L"\\Whole\\Inner") && !KeyExists(root + L"\\Whole\\Stale"),
        "a ForceRemove key is made anew: the stale subkey is gone");
  hr = ApplyRegistryScript(kScript, replacements, true);
  Check(hr == S_OK, "applying the script again", Hex(hr));

  // Someone else's subkey under a plain key keeps that key; everything the script made goes.
  HKEY foreign = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, (root + L"\\Plain\\Foreign").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                  &foreign, nullptr);
  if (foreign) RegCloseKey(foreign);
  hr = ApplyRegistryScript(kScript, replacements, false);
  Check(hr == S_OK, "the script is removed", Hex(hr));
  Check(!KeyExists(root + L"\\Whole"), "removed: the ForceRemove key with everything under it");
  // Foreign keeps Plain in existence, so the marker from DwordValue means here that the value
  // Number is gone, not merely its key.
  Check(!KeyExists(root + L"\\Plain\\Child") && DwordValue(root + L"\\Plain", L"Number") == 0xFFFFFFFF,
        "removed: the plain key's subkey and named value");
  Check(KeyExists(root + L"\\Plain\\Foreign"), "kept: a plain key that still has another subkey");
  Check(KeyExists(root), "kept: the NoRemove key");
  // RegDeleteKeyW takes only a key without subkeys, which Foreign is. Plain is then empty, and the
  // next removal can delete it.
  RegDeleteKeyW(HKEY_CURRENT_USER, (root + L"\\Plain\\Foreign").c_str());
  // Child, Number and Whole are already gone from the first removal, so this call also shows that
  // absent entries still give S_OK.
  hr = ApplyRegistryScript(kScript, replacements, false);
  Check(hr == S_OK && !KeyExists(root + L"\\Plain") && KeyExists(root),
        "removing again: the emptied plain key goes, nothing missing is an error", Hex(hr));

  const struct {
    const wchar_t* script;
    const char* what;
  } refused[] = {
      {L"HKCR { Key = s 'unterminated }", "an unterminated quote"},
      {L"HKCR { Key = s '%UNKNOWN%' }", "an unknown replacement"},
      {L"HKCR { Key { Sub }", "a missing closing brace"},
      {L"HKXX { Key }", "an unknown root"},
      {L"HKCR { Key = x 'y' }", "an unknown value type"},
      {L"HKCR { Key = d 12abc }", "a number that is not one"},
  };
  // The number case begins with valid digits: a parser that stopped at the first letter would read
  // 12 and accept it.
  for (const auto& r : refused) {
    hr = ApplyRegistryScript(r.script, replacements, true);
    Check(hr == E_INVALIDARG, std::string("refused: ") + r.what, Hex(hr));
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
}

}  // namespace client
