// The extended DirectIO functions that set document data, read the service object's own
// state and configuration, wait for the device and upload a bitmap.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>

#include "core/configuration.h"
#include "core/fiscal_printer.h"
#include "fiscal/receipt_state.h"
#include "dataservices/data_services.h"
#include "dataservices/data_transfers.h"
#include "core/leading_number.h"
#include "core/text_encoding.h"
#include "dataservices/direct_io_functions.h"
#include "device/device_result.h"
#include "platform/utf8.h"

namespace fptr {

namespace {

// Stands when function 8 gets no number; an explicit number, even 0, replaces it.
constexpr uint32_t kDefaultReadyTimeoutMs = 10000;

// A plain range test: device text can hold bytes above 0x7F, which are negative where char is
// signed and which std::isdigit must not be given.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The unsigned decimal at the start of text (digits only); false when text does not start
// with a digit. Values beyond 32 bits stay at UINT32_MAX.
bool LeadingUnsigned(std::string_view text, uint32_t* value) {
  uint64_t v = 0;
  size_t i = 0;
  // Clamping at each digit keeps the next multiplication far inside 64 bits. "4294967296" reaches
  // 429496729, then 4294967296, and is held at 4294967295.
  for (; i < text.size() && IsDigit(text[i]); ++i) v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(text[i] - '0'), UINT32_MAX);
  *value = static_cast<uint32_t>(v);
  // "12ab" gives 12 and true. Without a leading digit *value is still set to 0, so a caller with
  // another default must test the return value.
  return i > 0;
}

// The clamp comes before the cast, so 3000000000 becomes 2147483647 instead of wrapping to a
// negative number.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Leaves pString alone: the application finds its own request text there unless the handler has
// already put an answer in it.
void Succeed(DirectIOCall& call) {
  *call.pData = 0;
  call.so.ReportSuccess(call.pRC);
}

// pData and pString carry a device result code and its text; nonzero is OPOS_E_FAILURE.
void ReportCode(DirectIOCall& call, int32_t code) {
  *call.pData = code;
  *call.pString = ResultTextOf(code);
  if (code == kResultOk) {
    call.so.ReportSuccess(call.pRC);
  } else {
    call.so.ReportError(call.pRC, OPOS_E_FAILURE);
  }
}

}  // namespace

std::u16string ResultTextOf(int32_t code) {
  char text[kResultTextSize];
  DescribeResult(code, text, sizeof text);
  return FromDeviceText(text, std::char_traits<char>::length(text));
}

void RefreshStateFunction(DirectIOCall& call) {
  call.so.RefreshPrinterState();  // its device result is not reported
  Succeed(call);
}

void StoreDocumentText(DirectIOCall& call) {
  DocumentData& d = call.so.Data().documentData;
  const std::string_view text = call.request.Argument();
  switch (call.request.function) {
    case 2: d.clientText1.Set(text); break;
    case 3: d.clientText5.Set(text); break;
    case 4: d.clientText2.Set(text); break;
    case 5: d.clientText4.Set(text); break;
    case 6: d.clientId.Set(text); break;
    case 15: d.cashText.Set(text); break;
    case 16: d.documentReference.Set(text); break;
    case 19:
    case 257: d.refundReceiptNumber.Set(text); break;
    case 20: d.refundText20.Set(text); break;
    case 21: d.refundText21.Set(text); break;
    case 22: d.refundText22.Set(text); break;
    case 23: d.clientNumberReference.Set(text); break;
    default: call.so.ReportError(call.pRC, OPOS_E_ILLEGAL); return;
  }
  Succeed(call);
}

void LastDeviceErrorFunction(DirectIOCall& call) { ReportCode(call, call.so.Device().lastDeviceError()); }

void WaitUntilReadyFunction(DirectIOCall& call) {
  uint32_t timeoutMs = kDefaultReadyTimeoutMs;
  uint32_t given = 0;
  if (LeadingUnsigned(call.request.Argument(), &given)) timeoutMs = given;
  const int32_t result = call.so.Device().WaitUntilReady(timeoutMs);
  switch (result) {
    case kResultOk: Succeed(call); return;
    case kResultPaperOut: call.so.ReportExtendedError(call.pRC, OPOS_EFPTR_REC_EMPTY); return;
    case kResultNotFound: call.so.ReportError(call.pRC, OPOS_E_NOHARDWARE); return;
    case kResultBusyTooLong: call.so.ReportError(call.pRC, OPOS_E_TIMEOUT); return;
    default: call.so.ReportError(call.pRC, OPOS_E_FAILURE); return;
  }
}

// pString is the value's name on entry and its content on return, so a caller must set it again
// before each query.
void RegistryValueFunction(DirectIOCall& call) {
  COPOSFiscalPrinter& so = call.so;
  ConfigStore* store = so.platform().config;
  const std::u16string key = DeviceKey(so.PropertyString(PIDX_DeviceName));
  if (store == nullptr || key.size() > kMaxDeviceKeyLength) {
    so.ReportError(call.pRC, OPOS_E_ILLEGAL);
    return;
  }
  // The value name is pString itself, not its device text.
  ConfigValue value;
  if (!store->Read(ConfigHive::kLocalMachine, key, *call.pString, &value)) {
    *call.pString = u"No Registry key.";
    so.ReportError(call.pRC, OPOS_E_NOEXIST);
    return;
  }
  switch (value.type) {
    // Text ends at its first zero character; with none, find returns npos and substr takes the
    // whole text.
    case ConfigType::kString:
      *call.pString = value.text.substr(0, value.text.find(u'\0'));
      *call.pData = 0;
      break;
    // pString shows the number unsigned while pData holds the same 32 bits signed: 4294967295
    // reads as "4294967295" in one and -1 in the other.
    case ConfigType::kDword: {
      const std::string number = std::to_string(value.dword);
      *call.pData = static_cast<int32_t>(value.dword);
      *call.pString = std::u16string(number.begin(), number.end());
      break;
    }
    default: so.ReportError(call.pRC, OPOS_E_ILLEGAL); return;
  }
  // Not Succeed, which would overwrite the number in pData with 0.
  so.ReportSuccess(call.pRC);
}

void BitmapUploadFunction(DirectIOCall& call) {
  // "d<path": the image slot digit, '<', the bitmap file.
  const std::string_view text = call.request.Argument();
  if (text.size() < 4 || text[1] != '<') {
    call.so.ReportError(call.pRC, OPOS_E_ILLEGAL);
    return;
  }
  if (!IsDigit(text[0])) {
    ReportCode(call, kResultBadInput);
    return;
  }
  const std::string_view path = text.substr(2);
  const std::string file = Utf8FromWide(FromDeviceText(path.data(), path.size()));
  ReportCode(call, call.so.Device().LoadLogo(file, text[0] - '0'));
}

void DeferredPrintFunction(DirectIOCall& call) {
  // "mask;value": mask bit 0 selects the first deferred-print flag, bit 1 the second; both
  // take bit 0 of value. A missing number reads as 0.
  const std::string_view text = call.request.Argument();
  const size_t semicolon = text.find(';');
  uint32_t mask = 0;
  uint32_t value = 0;
  LeadingUnsigned(text.substr(0, semicolon), &mask);
  if (semicolon != std::string_view::npos) LeadingUnsigned(text.substr(semicolon + 1), &value);
  DocumentData& d = call.so.Data().documentData;
  if (mask & 1u) d.deferredPrintOne = (value & 1u) != 0;
  if (mask & 2u) d.deferredPrintTwo = (value & 1u) != 0;
  Succeed(call);
}

void OperatorFunction(DirectIOCall& call) {
  // "number" or "number;password" (at most four characters).
  const std::string_view text = call.request.Argument();
  const size_t semicolon = text.find(';');
  const std::string_view number = text.substr(0, semicolon);
  uint64_t op = 0;
  bool valid = !number.empty() && number.size() <= 10;
  for (char c : number) {
    valid = valid && IsDigit(c);
    if (valid) op = op * 10 + static_cast<uint64_t>(c - '0');
  }
  valid = valid && op <= UINT32_MAX;
  const std::string_view password =
      semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
  if (!valid || password.size() > decltype(DocumentData::operatorPassword)::kKept) {
    call.so.ReportError(call.pRC, OPOS_E_ILLEGAL);
    return;
  }
  DocumentData& d = call.so.Data().documentData;
  d.operatorNumber = static_cast<uint32_t>(op);
  if (semicolon != std::string_view::npos) d.operatorPassword.Set(password);
  Succeed(call);
}

void ClientNumberFunction(DirectIOCall& call) {
  call.so.Data().documentData.clientNumber = Clamp32(LeadingNumber(call.request.Argument()));
  Succeed(call);
}

void RefundCharacterFunction(DirectIOCall& call) {
  const std::string_view text = call.request.Argument();
  call.so.Data().documentData.refundCharacter = text.empty() ? '\0' : text[0];
  Succeed(call);
}

void NewItemSubgroupFunction(DirectIOCall& call) {
  call.so.Data().documentData.NewItemSubgroup = static_cast<uint16_t>(LeadingNumber(call.request.Argument()) & 0xFFFF);
  Succeed(call);
}

void LastItemNumberFunction(DirectIOCall& call) {
  const std::string number = std::to_string(call.so.Receipt().LastItemNumber);
  *call.pString = std::u16string(number.begin(), number.end());
  Succeed(call);
}

void DataServiceFunction(DirectIOCall& call) {
  call.so.Transfers().Run(call.request, call.pData, call.pString, call.pRC);
}

}  // namespace fptr
