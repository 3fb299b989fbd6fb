#pragma once
// The Windows and OLE headers of the COM server, included before anything else. windows.h
// maps a few names to their ANSI forms (OpenService to OpenServiceA, ResetPrinter to
// ResetPrinterA); two of them are methods of IOPOSFiscalPrinter, so those macros are dropped.
#include <windows.h>
#include <ole2.h>
#include <oaidl.h>
#include <ocidl.h>
#include <olectl.h>

#undef OpenService
#undef ResetPrinter
