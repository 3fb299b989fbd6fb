#pragma once
// The host interface of the service object: what a host (fptr, the COM server, the public
// API's library) may use of core/, fiscal/ and dataservices/. A host reaches the service object
// through these headers only:
//
//   core/fiscal_printer.h   COPOSFiscalPrinter: Create, AddRef, Release; the 81 OPOS methods;
//                           its host section: DeviceExchangeCount, LastDeviceResult and
//                           DevicePaymentName (read-only views that change nothing in the
//                           object), ClearLastDeviceResult (forgets the last exchange's device
//                           result before a call, as a host that reports it per call does),
//                           SetDeviceBusyTimeoutMs (the link's limit for a device that keeps
//                           answering "wait") and DetachControlObject (no event reaches the
//                           control object any more: the COM server's wrapper going away);
//                           RunningOutputTasks, WaitForOutputTasks and WaitForObjectsGone,
//                           for a host that unloads or takes the platform away once no
//                           completion thread and no object is left
//   core/interface_table.h  the methods by name and DISPID, with typed arguments
//   core/pidx.h, core/opos_constants.h   the property indexes and the OPOS numbers
//   this header             the configuration rules: the readers the service object reads its
//                           device key with, so that a host that judges a configuration
//                           (fptr check) reads it exactly as OpenService does
//
// A face that forwards the 81 methods (the public API's OposFiscalPrinter, the COM server's
// object) uses two more: core/interface_methods.h (the method list, generated from the
// interface table) and core/method_guard.h (GuardedCall, which every forwarded method runs
// inside). The COM server uses the class, the interface table and the guard only.
//
// Nothing else of those folders is a host's to include: the layout tests of the build check
// tools/, src/api with src/serve, and src/com (tests/layout/host_includes.cmake).
#include "core/configuration.h"
