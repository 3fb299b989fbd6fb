// The exports of the in-process server: class object lookup, unloading, and registration
// through the module's scripts and type library.
#include "com/windows_headers.h"
#include <olectl.h>
#include <oleauto.h>

#include "com/class_factory.h"
#include "com/com_identities.h"
#include "com/module.h"
#include "com/registrar.h"
#include "iopos_fiscal_printer.h"

using namespace fptr::com;

namespace {

ScriptReplacements Replacements() { return {{L"MODULE", ModulePath()}, {L"APPID", kAppIdText}}; }

HRESULT RegisterEmbeddedTypeLibrary() {
  std::wstring path = ModulePath();
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  hr = RegisterTypeLib(library, path.data(), nullptr);
  library->Release();
  return hr;
}

// Whether TypeLib\{LIBID}\1.0 is still registered (in any locale).
bool TypeLibraryVersionRegistered() {
  LPOLESTR libid = nullptr;
  if (FAILED(StringFromCLSID(LIBID_QueltaFiscalPrinterSO1, &libid))) return false;
  const std::wstring key = std::wstring(L"TypeLib\\") + libid + L"\\1.0";
  CoTaskMemFree(libid);
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // This module serves one class; no other class object is registered with it.
  if (!IsEqualCLSID(rclsid, CLSID_OPOSFiscalPrinter)) return CLASS_E_CLASSNOTAVAILABLE;
  return TheClassFactory().QueryInterface(riid, ppv);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  if (!ModuleIsIdle()) return S_FALSE;
  ReleaseTypeInfo();
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  const ScriptReplacements replacements = Replacements();
  // The AppID entries are a convenience of tools; failing them does not fail registration.
  ApplyRegistryResource(ModuleInstance(), kAppIdScript, replacements, true);
  HRESULT hr = ApplyRegistryResource(ModuleInstance(), kClassScript, replacements, true);
  if (FAILED(hr)) return hr;
  hr = RegisterEmbeddedTypeLibrary();
  if (FAILED(hr)) return hr;
  // The type library registered once more under its LIBID, as the module's own record of it.
  if (FAILED(RegisterEmbeddedTypeLibrary())) return SELFREG_E_TYPELIB;
  // The class object above is the module's only one, and its script is applied: there is
  // nothing more to register for it.
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  const ScriptReplacements replacements = Replacements();
  ApplyRegistryResource(ModuleInstance(), kAppIdScript, replacements, false);
  HRESULT hr = ApplyRegistryResource(ModuleInstance(), kClassScript, replacements, false);
  if (FAILED(hr)) return hr;
  hr = UnRegisterTypeLib(LIBID_QueltaFiscalPrinterSO1, kTypeLibMajor, kTypeLibMinor, kTypeLibLocale, SYS_WIN32);
  if (FAILED(hr)) return hr;
  // The module's own record of the LIBID in the neutral locale; usually the call above
  // removed the whole version already, and then there is nothing left to do.
  if (TypeLibraryVersionRegistered() &&
      FAILED(UnRegisterTypeLib(LIBID_QueltaFiscalPrinterSO1, kTypeLibMajor, kTypeLibMinor, 0, SYS_WIN32))) {
    return SELFREG_E_TYPELIB;
  }
  return S_OK;
}
