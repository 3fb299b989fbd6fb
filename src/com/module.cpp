/*
 * Keeps what the whole DLL shares: its instance handle, a lock count and one cached type
 * description. DllMain stores the handle, ModulePath turns it into a file name, and
 * InterfaceTypeInfo loads the type library from that file on first use.
 */
#include "com/module.h"

#include <atomic>
#include <mutex>

#include "core/fiscal_printer.h"
#include "iopos_fiscal_printer.h"

namespace fptr::com {

namespace {

HINSTANCE g_instance = nullptr;
std::atomic<long> g_locks{0};
std::mutex g_typeInfoMutex;
ITypeInfo* g_typeInfo = nullptr;

}  // namespace

HINSTANCE ModuleInstance() { return g_instance; }

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(g_instance, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    // A completely filled buffer means truncation: a 300-character path returns 260 at first, then
    // fits in 520.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // a long path: try again with room for it
  }
}

void LockModule() { ++g_locks; }
void UnlockModule() { --g_locks; }

// Running tasks count too, since a completion can outlast the object that held the lock.
bool ModuleIsIdle() { return g_locks.load() == 0 && COPOSFiscalPrinter::RunningOutputTasks() == 0; }

// Lends the pointer without adding a reference. A failed load is not cached, so the next call
// tries again.
HRESULT InterfaceTypeInfo(ITypeInfo** info) {
  *info = nullptr;
  std::lock_guard<std::mutex> lock(g_typeInfoMutex);
  if (!g_typeInfo) {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    ITypeInfo* found = nullptr;
    hr = library->GetTypeInfoOfGuid(IID_IOPOSFiscalPrinter, &found);
    library->Release();
    if (FAILED(hr)) return hr;
    // A dual interface is described twice; the calls through the function table need the
    // interface half, not the dispatch half.
    TYPEATTR* attr = nullptr;
    hr = found->GetTypeAttr(&attr);
    if (SUCCEEDED(hr)) {
      const bool isDispatch = attr->typekind == TKIND_DISPATCH;
      found->ReleaseTypeAttr(attr);
      HREFTYPE ref = 0;
      ITypeInfo* vtableInfo = nullptr;
      // Index -1 asks the dispatch half of a dual interface for its function-table half.
      if (isDispatch && SUCCEEDED(found->GetRefTypeOfImplType(-1, &ref)) &&
          SUCCEEDED(found->GetRefTypeInfo(ref, &vtableInfo))) {
        found->Release();
        found = vtableInfo;
      }
    }
    if (FAILED(hr)) {
      found->Release();
      return hr;
    }
    g_typeInfo = found;
  }
  *info = g_typeInfo;
  return S_OK;
}

// Pointers lent earlier stay valid only if their holder added a reference.
void ReleaseTypeInfo() {
  std::lock_guard<std::mutex> lock(g_typeInfoMutex);
  if (g_typeInfo) g_typeInfo->Release();
  g_typeInfo = nullptr;
}

}  // namespace fptr::com

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    fptr::com::g_instance = instance;
  }
  return TRUE;
}
