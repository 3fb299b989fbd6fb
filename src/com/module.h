#pragma once
// The DLL itself: its instance handle and path, the lock count that DllCanUnloadNow reports,
// and the type information of IOPOSFiscalPrinter loaded from the embedded type library.
#include "com/windows_headers.h"
#include <oaidl.h>

#include <string>

namespace fptr::com {

HINSTANCE ModuleInstance();
// The full path of the DLL, as the registration scripts and the type library record it.
std::wstring ModulePath();

// Every live object and every LockServer(TRUE) holds one lock.
void LockModule();
void UnlockModule();
// Whether nothing holds the module: no lock and no asynchronous completion still running.
bool ModuleIsIdle();

// The interface type information of the dual interface (loaded once and kept; the caller
// gets no reference of its own). Released again by ReleaseTypeInfo when the module is idle.
HRESULT InterfaceTypeInfo(ITypeInfo** info);
void ReleaseTypeInfo();

}  // namespace fptr::com
