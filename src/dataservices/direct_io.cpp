// DirectIO: the door for everything the fiscal printer interface does not cover. The
// command word selects a raw command (code and data sent to the device, its answer given
// back as text or hexadecimal) or an extended function numbered by pData. Every extended
// function is one row of kExtendedFunctions with its country and enabled rules.
#include <cstdio>
#include <cstring>

#include "core/fiscal_printer.h"
#include "dataservices/data_services.h"
#include "core/text_encoding.h"
#include "dataservices/direct_io_functions.h"
#include "dataservices/hex_text.h"
#include "device/command_codes.h"
#include "device/device_result.h"
#include "device/field_encoding.h"
#include "device/frame_codec.h"
#include "device/programming_commands.h"
#include "platform/file_open.h"
#include "platform/utf8.h"

namespace fptr {

namespace {

enum class Countries { kAny, kBA, kBAOrME };

struct ExtendedFunction {
  int32_t first;  // function numbers first..last
  int32_t last;
  Countries countries;
  bool needsEnabled;  // refused with OPOS_E_DISABLED while DeviceEnabled is 0
  bool needsText;     // an empty argument is refused (before the enabled check)
  DirectIOHandler handler;
};

// The long-running functions (12, 260 .. 271) all go through DataServiceFunction, which hands
// them to the data transfers (DataTransfers::Run) with their rules already checked.
constexpr ExtendedFunction kExtendedFunctions[] = {
    {1, 1, Countries::kAny, false, false, RefreshStateFunction},
    {2, 6, Countries::kAny, false, false, StoreDocumentText},
    {7, 7, Countries::kAny, false, false, LastDeviceErrorFunction},
    {8, 8, Countries::kAny, true, false, WaitUntilReadyFunction},
    {9, 9, Countries::kAny, false, false, RegistryValueFunction},
    {11, 11, Countries::kAny, true, false, BitmapUploadFunction},
    {12, 12, Countries::kAny, true, false, DataServiceFunction},  // fiscal memory download
    {13, 13, Countries::kAny, false, false, DeferredPrintFunction},
    {14, 14, Countries::kAny, false, false, OperatorFunction},
    {15, 16, Countries::kAny, false, false, StoreDocumentText},
    {17, 17, Countries::kAny, false, false, ClientNumberFunction},
    {18, 18, Countries::kAny, false, false, RefundCharacterFunction},
    {19, 23, Countries::kAny, false, false, StoreDocumentText},
    {257, 257, Countries::kBA, false, false, StoreDocumentText},
    {258, 258, Countries::kAny, false, false, NewItemSubgroupFunction},
    {260, 263, Countries::kBAOrME, true, false, DataServiceFunction},  // item synchronisation
    {264, 267, Countries::kBA, true, false, DataServiceFunction},      // client synchronisation
    {268, 268, Countries::kAny, true, false, DataServiceFunction},     // memory download
    {269, 269, Countries::kBA, true, false, DataServiceFunction},      // print the item list
    {270, 270, Countries::kAny, true, false, DataServiceFunction},     // journal download
    {271, 271, Countries::kBA, true, true, DataServiceFunction},       // add or update a client
    {272, 272, Countries::kBA, false, false, LastItemNumberFunction},
};

const ExtendedFunction* FindFunction(int32_t number) {
  for (const ExtendedFunction& f : kExtendedFunctions)
    if (number >= f.first && number <= f.last) return &f;
  return nullptr;
}

bool Offered(const COPOSFiscalPrinter& so, Countries countries) {
  switch (countries) {
    case Countries::kAny: return true;
    case Countries::kBA: return so.IsCountry(u"BA");
    case Countries::kBAOrME: return so.IsCountry(u"BA") || so.IsCountry(u"ME");
  }
  return false;
}

// The raw command that erases the device's item database: the configured "ItemEraseCommand"
// (hexadecimal text of the code and data bytes) or, when that is not set or not valid
// hexadecimal, the item-programming command of item 00000 with the device's erase name,
// price 0 and VAT character '$'.
std::string ItemEraseCommand(COPOSFiscalPrinter& so) {
  std::u16string configured;
  std::string bytes;
  if (so.ReadRegistryString(u"ItemEraseCommand", 2 * (kDirectIOMaxTextChars + 1), &configured)) {
    std::string ascii(configured.begin(), configured.end());  // hexadecimal digits only count
    bool plain = true;
    for (char16_t c : configured) plain = plain && c < 0x80;
    if (plain && HexDecode(ascii, &bytes) && !bytes.empty()) return bytes;
  }
  CommandData data;
  BuildItemDatabaseErase(&data);
  bytes.assign(1, static_cast<char>(cmd::kProgramItem));
  bytes.append(reinterpret_cast<const char*>(data.bytes()), data.length());
  return bytes;
}

// After the device accepted the erase command: the PC item file becomes empty too, the item
// index with it, and a known change counter starts again at 0.
void ForgetErasedItems(COPOSFiscalPrinter& so) {
  so.LogOperation("_EraseItemDB");
  std::u16string path;
  if (!so.ReadRegistryString(u"SyncItemDB", 520, &path)) return;
  // Created anew and empty; a file that cannot be created is left as it is.
  if (std::FILE* file = OpenFile(path, "wb")) std::fclose(file);
  so.Data().BuildItemIndex(-1);
  if (so.Data().SyncItemID != -1) so.Data().StoreSyncItemID(0);
}

// Raw pass-through: the first byte of the working text is the command code, the rest its
// data. The channel lock is held from the sending of the command until its answer is read,
// so no other exchange (the status monitor's) comes between them.
void RawCommand(DirectIOCall& call, bool enabled) {
  COPOSFiscalPrinter& so = call.so;
  if (!enabled) {
    so.ReportError(call.pRC, OPOS_E_DISABLED);
    return;
  }
  const std::string& text = call.request.text;
  CommandData data;
  // The data go whole: a request longer than a frame carries is refused by the frame engine
  // (257), never cut to a shorter command. Its password, access code or key reaches the I/O
  // log masked, as that of the built-in commands does.
  const uint8_t code = static_cast<uint8_t>(text[0]);
  AppendRequestData(code, std::string_view(text).substr(1), &data);
  uint8_t answer[kAnswerDataCapacity + 1] = {};
  int32_t length = 0;
  so.Device().LockChannel();
  int32_t result = so.Device().SendCommand(code, false, data);
  if (result == kResultOk) {
    result = so.Device().ReceiveAnswer(answer, &length);
    so.Device().UnlockChannel();
  }
  *call.pData = result;
  if (result != kResultOk) {
    *call.pString = ResultTextOf(result);
    if (result == kResultTimeout || result == kResultBusy || result == kResultBusyTooLong) {
      so.ReportDeviceResult(call.pRC, result);
    } else {
      so.ReportError(call.pRC, OPOS_E_FAILURE);
    }
    return;
  }
  if (so.IsCountry(u"BA") && text == ItemEraseCommand(so)) ForgetErasedItems(so);
  const char* bytes = reinterpret_cast<const char*>(answer);
  const size_t count = static_cast<size_t>(length);
  if (call.request.hexAnswer()) {
    const std::string hex = HexEncode(answer, count);
    *call.pString = std::u16string(hex.begin(), hex.end());
  } else {
    *call.pString = FromDeviceText(bytes, strnlen(bytes, count));  // text ends at a zero byte
  }
  so.ReportSuccess(call.pRC);
}

}  // namespace

int32_t COPOSFiscalPrinter::DirectIO(int32_t Command, int32_t* pData, std::u16string* pString, int32_t* pRC) {
  if (pRC) *pRC = OPOS_SUCCESS;
  int32_t dataHere = 0;
  std::u16string textHere;
  if (pData == nullptr) pData = &dataHere;
  if (pString == nullptr) pString = &textHere;

  DirectIORequest request;
  if (!DecodeDirectIORequest(Command, *pData, *pString, &request)) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  const bool enabled = PropertyNumber(PIDX_DeviceEnabled) != 0;
  DirectIOCall call{*this, request, pData, pString, pRC};
  if (!request.extended()) {
    RawCommand(call, enabled);
    return 0;
  }
  const ExtendedFunction* f = FindFunction(request.function);
  if (f == nullptr || !Offered(*this, f->countries) || (f->needsText && request.Argument().empty())) {
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  if (f->needsEnabled && !enabled) {
    ReportError(pRC, OPOS_E_DISABLED);
    return 0;
  }
  f->handler(call);
  return 0;
}

}  // namespace fptr
