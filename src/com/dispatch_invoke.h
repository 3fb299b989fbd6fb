#pragma once
// IDispatch::Invoke of the service object. The type library says which DISPIDs exist and,
// for each parameter, whether the caller passes it in, gets it back, or both, and which
// parameter is the return value; the arguments are converted to the parameter types with
// VariantChangeType, as OLE Automation's own Invoke converts them, and the method is called
// through the interface table of the service object.
//
// The call does not go through ITypeInfo::Invoke: the Wine releases we test on cannot pass
// CY arguments through it (every method with an amount would fail with E_NOTIMPL), and the
// table gives the same call on every platform.
#include "com/windows_headers.h"

#include "platform/control_object.h"

namespace fptr {
class COPOSFiscalPrinter;
}

namespace fptr::com {

// attach turns the IDispatch* argument of OpenService into the ControlObject seam.
using AttachControl = ControlObject* (*)(void* context, IDispatch* dispatch);

HRESULT InvokeThroughTypeInfo(ITypeInfo* info, COPOSFiscalPrinter& so, DISPID id, WORD flags, DISPPARAMS* params,
                              VARIANT* result, UINT* argumentError, AttachControl attach, void* context);

}  // namespace fptr::com
