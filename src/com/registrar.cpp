/*
 * Turns a registration script into registry changes in three stages. The text is split into
 * tokens, a recursive-descent parser builds a tree of hives and keys from them, and that tree is
 * walked to create or delete. Tokenizing and parsing finish before the first registry call, so a
 * malformed script changes nothing. The walk stops at the first registry failure, and changes made
 * before it stay in place.
 */
#include "com/registrar.h"

#include <cwctype>
#include <vector>

namespace fptr::com {

namespace {

// The quoted flag has to outlive tokenizing: a bare { is structure, while '{' is ordinary text and
// may name a key.
struct Token {
  std::wstring text;
  bool quoted = false;
};

// isNumber selects the member that counts: number for REG_DWORD, text (replacements already made)
// for REG_SZ.
struct Value {
  bool isNumber = false;
  std::wstring text;
  DWORD number = 0;
};

struct Key {
  enum class Mode { kPlain, kNoRemove, kForceRemove } mode = Mode::kPlain;
  std::wstring name;
  // Tells a key without a default value from one whose default is an empty string.
  bool hasDefault = false;
  Value defaultValue;
  std::vector<std::pair<std::wstring, Value>> values;
  std::vector<Key> subkeys;
};

struct Root {
  HKEY hive = nullptr;
  std::vector<Key> keys;
};

// Keywords match in any letter case, but only when bare, so a key called 'NoRemove' or 'val' can
// be written in quotes.
bool SameWord(const Token& t, const wchar_t* word) { return !t.quoted && _wcsicmp(t.text.c_str(), word) == 0; }

// Tokens are separated by white space; 'quoted' text may hold anything ('' is a quote).
bool Tokenize(const std::wstring& script, std::vector<Token>* tokens) {
  size_t i = 0;
  while (i < script.size()) {
    if (std::iswspace(script[i])) {
      ++i;
      continue;
    }
    Token t;
    // A quote opens quoted text only at the start of a token; inside a bare token it is a plain
    // character. Bare tokens end at white space alone, so HKCR{ is one token and not a hive
    // followed by a brace.
    if (script[i] == L'\'') {
      t.quoted = true;
      ++i;
      for (;;) {
        if (i >= script.size()) return false;  // unterminated
        if (script[i] == L'\'') {
          // The doubled quote must be tested before the closing one: 'it''s' yields it's, while ''
          // alone has no further quote and yields an empty token.
          if (i + 1 < script.size() && script[i + 1] == L'\'') {
            t.text += L'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text += script[i++];
      }
    } else {
      while (i < script.size() && !std::iswspace(script[i])) t.text += script[i++];
    }
    tokens->push_back(std::move(t));
  }
  return true;
}

// %NAME% -> its replacement, %% -> %; an unknown name fails.
bool Replace(const std::wstring& text, const ScriptReplacements& replacements, std::wstring* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'%') {
      *out += text[i];
      continue;
    }
    const size_t end = text.find(L'%', i + 1);
    if (end == std::wstring::npos) return false;
    if (end == i + 1) {
      *out += L'%';
    } else {
      // The inserted text is not scanned again, so a % inside a replacement stays as it is.
      auto it = replacements.find(text.substr(i + 1, end - i - 1));
      if (it == replacements.end()) return false;
      *out += it->second;
    }
    // Continues after the closing %: in %AB%x, i goes from 0 to 3 and the loop's increment moves
    // it to x.
    i = end;
  }
  return true;
}

// Reads the tokens once, front to back, with one token of lookahead. It keeps only a reference to
// the replacements, so the map must outlive the parser.
class Parser {
 public:
  Parser(std::vector<Token> tokens, const ScriptReplacements& replacements)
      : tokens_(std::move(tokens)), replacements_(replacements) {}

  bool Parse(std::vector<Root>* roots) {
    while (pos_ < tokens_.size()) {
      Root root;
      const Token& hive = tokens_[pos_++];
      if (SameWord(hive, L"HKCR") || SameWord(hive, L"HKEY_CLASSES_ROOT")) {
        root.hive = HKEY_CLASSES_ROOT;
      } else if (SameWord(hive, L"HKCU") || SameWord(hive, L"HKEY_CURRENT_USER")) {
        root.hive = HKEY_CURRENT_USER;
      } else if (SameWord(hive, L"HKLM") || SameWord(hive, L"HKEY_LOCAL_MACHINE")) {
        root.hive = HKEY_LOCAL_MACHINE;
      } else {
        return false;
      }
      if (!Expect(L"{")) return false;
      // Running out of tokens also ends this loop: Peek is then false and ParseKey fails for want
      // of a name.
      while (!Peek(L"}")) {
        Key key;
        if (!ParseKey(&key)) return false;
        root.keys.push_back(std::move(key));
      }
      ++pos_;
      roots->push_back(std::move(root));
    }
    return true;
  }

 private:
  bool Peek(const wchar_t* word) const { return pos_ < tokens_.size() && SameWord(tokens_[pos_], word); }
  bool Expect(const wchar_t* word) {
    if (!Peek(word)) return false;
    ++pos_;
    return true;
  }
  bool Name(std::wstring* name) {
    if (pos_ >= tokens_.size()) return false;
    const Token& t = tokens_[pos_++];
    // Bare structural tokens are refused as names, so a forgotten name is an error and does not
    // swallow the brace or equals sign.
    if (!t.quoted && (t.text == L"{" || t.text == L"}" || t.text == L"=")) return false;
    return Replace(t.text, replacements_, name);
  }
  bool ParseValue(Value* value) {
    if (pos_ + 1 >= tokens_.size()) return false;
    const Token& type = tokens_[pos_++];
    const Token& data = tokens_[pos_++];
    if (SameWord(type, L"s")) return Replace(data.text, replacements_, &value->text);
    if (!SameWord(type, L"d")) return false;
    wchar_t* end = nullptr;
    // Base 0 lets the prefix choose the radix: 16, 0x10 and 020 all give 16.
    const unsigned long n = std::wcstoul(data.text.c_str(), &end, 0);
    // Empty text needs its own test, because wcstoul then leaves end on the terminator, just as
    // after a complete number.
    if (data.text.empty() || *end != L'\0') return false;
    value->isNumber = true;
    value->number = n;
    return true;
  }
  bool ParseKey(Key* key) {
    if (Peek(L"NoRemove")) {
      key->mode = Key::Mode::kNoRemove;
      ++pos_;
    } else if (Peek(L"ForceRemove")) {
      key->mode = Key::Mode::kForceRemove;
      ++pos_;
    }
    // Name accepts an empty string, which suits a value name, but a key must have one of its own
    // below its parent.
    if (!Name(&key->name) || key->name.empty()) return false;
    if (Expect(L"=")) {
      key->hasDefault = true;
      if (!ParseValue(&key->defaultValue)) return false;
    }
    // The body is optional; without a brace the next token belongs to the enclosing level.
    if (!Expect(L"{")) return true;
    while (!Expect(L"}")) {
      if (pos_ >= tokens_.size()) return false;
      if (Peek(L"val")) {
        ++pos_;
        std::pair<std::wstring, Value> value;
        if (!Name(&value.first) || !Expect(L"=") || !ParseValue(&value.second)) return false;
        key->values.push_back(std::move(value));
      } else {
        Key sub;
        if (!ParseKey(&sub)) return false;
        key->subkeys.push_back(std::move(sub));
      }
    }
    return true;
  }

  std::vector<Token> tokens_;
  const ScriptReplacements& replacements_;
  size_t pos_ = 0;
};

HRESULT FromStatus(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

LSTATUS SetValue(HKEY key, const wchar_t* name, const Value& value) {
  if (value.isNumber) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.number), sizeof(DWORD));
  }
  // The byte count of a REG_SZ includes the terminator: "abc" is stored as (3 + 1) * 2 = 8 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                        static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
}

// Deletes a key with everything under it; a key that is not there is fine.
LSTATUS DeleteWhole(HKEY parent, const std::wstring& name) {
  LSTATUS status = RegDeleteTreeW(parent, name.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// Works from the parent down, since each subkey is created through its parent's open handle. An
// existing key is opened rather than refused, so installing again overwrites the values named and
// leaves others alone, except under ForceRemove.
HRESULT Install(HKEY parent, const Key& key) {
  if (key.mode == Key::Mode::kForceRemove) {
    HRESULT hr = FromStatus(DeleteWhole(parent, key.name));
    if (FAILED(hr)) return hr;
  }
  HKEY handle = nullptr;
  HRESULT hr = FromStatus(RegCreateKeyExW(parent, key.name.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                          &handle, nullptr));
  if (FAILED(hr)) return hr;
  // A null name addresses the key's default value.
  if (key.hasDefault) hr = FromStatus(SetValue(handle, nullptr, key.defaultValue));
  for (size_t i = 0; SUCCEEDED(hr) && i < key.values.size(); ++i) {
    hr = FromStatus(SetValue(handle, key.values[i].first.c_str(), key.values[i].second));
  }
  for (size_t i = 0; SUCCEEDED(hr) && i < key.subkeys.size(); ++i) hr = Install(handle, key.subkeys[i]);
  RegCloseKey(handle);
  return hr;
}

// Works from the bottom up, the reverse of Install, because RegDeleteKeyW refuses a key that still
// has subkeys. Keys and values already missing count as removed, so a repeated or partial removal
// can still succeed.
HRESULT Remove(HKEY parent, const Key& key) {
  if (key.mode == Key::Mode::kForceRemove) return FromStatus(DeleteWhole(parent, key.name));
  HKEY handle = nullptr;
  LSTATUS status = RegOpenKeyExW(parent, key.name.c_str(), 0, KEY_READ | KEY_WRITE, &handle);
  if (status == ERROR_FILE_NOT_FOUND) return S_OK;  // nothing left to remove
  if (status != ERROR_SUCCESS) return FromStatus(status);
  HRESULT hr = S_OK;
  for (size_t i = 0; SUCCEEDED(hr) && i < key.subkeys.size(); ++i) hr = Remove(handle, key.subkeys[i]);
  for (size_t i = 0; SUCCEEDED(hr) && i < key.values.size(); ++i) {
    status = RegDeleteValueW(handle, key.values[i].first.c_str());
    if (status != ERROR_FILE_NOT_FOUND) hr = FromStatus(status);
  }
  // Counted after the script's own subkeys have been handled, so what is left is either foreign or
  // marked NoRemove somewhere below.
  DWORD subkeys = 0;
  if (SUCCEEDED(hr)) {
    hr = FromStatus(RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr));
  }
  RegCloseKey(handle);
  // A key that still has subkeys of someone else's stays; so does a NoRemove key.
  if (SUCCEEDED(hr) && key.mode == Key::Mode::kPlain && subkeys == 0) {
    status = RegDeleteKeyW(parent, key.name.c_str());
    if (status != ERROR_FILE_NOT_FOUND) hr = FromStatus(status);
  }
  return hr;
}

}  // namespace

HRESULT ApplyRegistryScript(const std::wstring& script, const ScriptReplacements& replacements, bool install) {
  std::vector<Token> tokens;
  if (!Tokenize(script, &tokens)) return E_INVALIDARG;
  std::vector<Root> roots;
  Parser parser(std::move(tokens), replacements);
  if (!parser.Parse(&roots)) return E_INVALIDARG;
  for (const Root& root : roots) {
    for (const Key& key : root.keys) {
      const HRESULT hr = install ? Install(root.hive, key) : Remove(root.hive, key);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT ApplyRegistryResource(HINSTANCE module, int id, const ScriptReplacements& replacements, bool install) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"REGISTRY");
  if (!found) return HRESULT_FROM_WIN32(GetLastError());
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  // The upper bound keeps size within the int that MultiByteToWideChar takes.
  if (!bytes || size == 0 || size > 0x7FFFFFFF) return E_UNEXPECTED;
  // The first call only measures, the second fills the string. The length is passed explicitly
  // because resource data carries no terminator, and invalid UTF-8 makes the count 0.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size), nullptr, 0);
  if (n <= 0) return E_INVALIDARG;
  std::wstring script(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size), script.data(), n);
  return ApplyRegistryScript(script, replacements, install);
}

}  // namespace fptr::com
