#pragma once
// The extended functions of DirectIO, one handler each. DirectIO (direct_io.cpp) has checked
// the function's country and enabled rules before it calls one; each handler ends in one
// result step and sets pData and pString as its function gives them.
#include <cstdint>
#include <string>

#include "dataservices/direct_io_request.h"

namespace fptr {

class COPOSFiscalPrinter;

struct DirectIOCall {
  COPOSFiscalPrinter& so;
  const DirectIORequest& request;
  int32_t* pData;
  std::u16string* pString;
  int32_t* pRC;
};

using DirectIOHandler = void (*)(DirectIOCall& call);

// The text of a device result code (DescribeResult) as the application reads it.
std::u16string ResultTextOf(int32_t code);

void RefreshStateFunction(DirectIOCall& call);       // 1
void StoreDocumentText(DirectIOCall& call);          // 2 .. 6, 15, 16, 19 .. 23, 257
void LastDeviceErrorFunction(DirectIOCall& call);    // 7
void WaitUntilReadyFunction(DirectIOCall& call);     // 8
void RegistryValueFunction(DirectIOCall& call);      // 9
void BitmapUploadFunction(DirectIOCall& call);       // 11
void DeferredPrintFunction(DirectIOCall& call);      // 13
void OperatorFunction(DirectIOCall& call);           // 14
void ClientNumberFunction(DirectIOCall& call);       // 17
void RefundCharacterFunction(DirectIOCall& call);    // 18
void NewItemSubgroupFunction(DirectIOCall& call);    // 258
void LastItemNumberFunction(DirectIOCall& call);     // 272
// 12, 260 .. 271: the long-running data services (downloads, synchronisation).
void DataServiceFunction(DirectIOCall& call);

}  // namespace fptr
