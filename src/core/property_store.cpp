// The property store of the service object: construction with the initial property values,
// the four property accessors and the reference count.
#include <iterator>
#include <memory>
#include <utility>

#include "core/fiscal_printer.h"
#include "core/text_encoding.h"
#include "core/configuration.h"
#include "dataservices/data_services.h"
#include "fiscal/receipt_state.h"
#include "dataservices/data_transfers.h"

namespace fptr {

namespace {

// Sets up the service object and routes its property traffic through four accessors that return 0
// in every case, so a refused write shows only in ResultCode or in an unchanged value. Numbers are
// kept in atomic entries and texts in slots; a few indexes are computed on reading or checked on
// writing. PropertyNumber and PropertyString wrap the getters for internal callers. The device
// session reaches the same accessors through callbacks handed over at construction, and the
// reference count decides when the object is destroyed.
struct InitialNumber {
  int32_t pidx;
  int32_t value;
};

// Every property that does not start at 0. Stored through SetPropertyNumber at construction;
// none of these indexes has a side effect or a value restriction.
constexpr InitialNumber kInitialNumbers[] = {
    {PIDX_ServiceObjectVersion, 1012332},  // 1.12.332
    {PIDX_State, OPOS_S_IDLE},
    {PIDX_PowerState, OPOS_PS_UNKNOWN},
    {PIDXFptr_AmountDecimalPlaces, 2},
    {PIDXFptr_CountryCode, 1073742208},  // FPTR_CC_OTHER + FPTR_CC_ROMANIA + FPTR_CC_BULGARIA
    {PIDXFptr_DescriptionLength, 36},
    {PIDXFptr_QuantityDecimalPlaces, 3},
    {PIDXFptr_QuantityLength, 9},
    {PIDXFptr_SlipSelection, 1},
    {PIDXFptr_ActualCurrency, 2},          // FPTR_AC_BGL
    {PIDXFptr_ContractorId, 3},            // FPTR_CID_SINGLE
    {PIDXFptr_DateType, 4},                // FPTR_DT_RTC
    {PIDXFptr_FiscalReceiptStation, 1},    // FPTR_RS_RECEIPT
    {PIDXFptr_TotalizerType, 2},           // FPTR_TT_DAY
    {PIDXFptr_CapAdditionalLines, 1},
    {PIDXFptr_CapAmountAdjustment, 1},
    {PIDXFptr_CapCoverSensor, 1},
    {PIDXFptr_CapDuplicateReceipt, 1},
    {PIDXFptr_CapHasVatTable, 1},
    {PIDXFptr_CapJrnEmptySensor, 1},
    {PIDXFptr_CapJrnNearEndSensor, 1},
    {PIDXFptr_CapJrnPresent, 1},
    {PIDXFptr_CapNonFiscalMode, 1},
    {PIDXFptr_CapOrderAdjustmentFirst, 1},
    {PIDXFptr_CapPercentAdjustment, 1},
    {PIDXFptr_CapPositiveAdjustment, 1},
    {PIDXFptr_CapPredefinedPaymentLines, 1},
    {PIDXFptr_CapRecEmptySensor, 1},
    {PIDXFptr_CapRecNearEndSensor, 1},
    {PIDXFptr_CapRecPresent, 1},
    {PIDXFptr_CapRemainingFiscalMemory, 1},
    {PIDXFptr_CapSetHeader, 1},
    {PIDXFptr_CapSetPOSID, 1},
    {PIDXFptr_CapSetTrailer, 1},
    {PIDXFptr_CapSetVatTable, 1},
    {PIDXFptr_CapSubAmountAdjustment, 1},
    {PIDXFptr_CapSubPercentAdjustment, 1},
    {PIDXFptr_CapSubtotal, 1},
    {PIDXFptr_CapTrainingMode, 1},
    {PIDXFptr_CapXReport, 1},
    {PIDXFptr_CapAdditionalHeader, 1},
    {PIDXFptr_CapEmptyReceiptIsVoidable, 1},
    {PIDXFptr_CapFiscalReceiptType, 1},
    {PIDXFptr_CapPostPreLine, 1},
    {PIDXFptr_CapSetCurrency, 1},
    {PIDXFptr_CapTotalizerType, 1},
    {PIDXFptr_CapPositiveSubtotalAdjustment, 1},
};

}  // namespace

// The object must live on the heap, because Release ends its life with delete.
COPOSFiscalPrinter* COPOSFiscalPrinter::Create(Platform& platform) { return new COPOSFiscalPrinter(platform); }

uint32_t COPOSFiscalPrinter::AddRef() { return refCount_.fetch_add(1) + 1; }

// fetch_sub returns the old count, so a count of 1 gives left = 0 and destroys the object. From
// then on only the local may be used, which is why left is returned and not refCount_.
uint32_t COPOSFiscalPrinter::Release() {
  uint32_t left = refCount_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

// Takes a reference only while the object is still alive. The monitor uses it before firing
// events: a plain AddRef could raise the count from 0 to 1 while the destructor is already
// running.
bool COPOSFiscalPrinter::TryAddRef() {
  uint32_t count = refCount_.load();
  while (count != 0) {
    // A failed exchange reloads count with the current value, so the loop tests for 0 again before
    // each retry.
    if (refCount_.compare_exchange_weak(count, count + 1)) return true;
  }
  return false;
}

// The callbacks capture this without taking a reference, so they are valid only while the object
// exists.
DeviceSessionContext COPOSFiscalPrinter::SessionContext() {
  DeviceSessionContext session;
  session.propertyNumber = [this](int32_t pidx) { return PropertyNumber(pidx); };
  session.setPropertyNumber = [this](int32_t pidx, int32_t value) { SetPropertyNumber(pidx, value); };
  session.writeDeviceStatus = [this](uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3) {
    return WriteDeviceStatus(s0, s1, s2, s3);
  };
  session.refreshPrinterState = [this] { return RefreshPrinterState(); };
  session.fireStatusUpdate = [this](int32_t data) { FireStatusUpdate(data); };
  session.tryAddRef = [this] { return TryAddRef(); };
  // The remaining count must be passed on: FireMonitorEvents reads 0 as "object and session are
  // gone" and then touches neither.
  session.release = [this] { return Release(); };
  session.statusPingPeriod = [this] { return config_.StatusPingPeriod.load(); };
  session.setStatusPingPeriod = [this](int32_t ms) { config_.StatusPingPeriod = ms; };
  return session;
}

COPOSFiscalPrinter::COPOSFiscalPrinter(Platform& platform)
    : session_(*platform.clock, platform.makeSerialPort(), SessionContext()), platform_(platform) {
  for (const InitialNumber& initial : kInitialNumbers) SetPropertyNumber(initial.pidx, initial.value);
  // These callbacks read deviceNameText_ and platform_.config when called, not now, so a device
  // name stored after construction is the one used.
  DataServicesContext data;
  data.isBaDevice = [this] { return IsCountry(u"BA"); };
  data.readDword = [this](const std::u16string& valueName, int32_t defaultValue) {
    return ReadRegistryDword(valueName, defaultValue);
  };
  data.readString = [this](const std::u16string& valueName, size_t bufferBytes, std::u16string* text) {
    return ReadRegistryString(valueName, bufferBytes, text);
  };
  data.configStore = [this] { return platform_.config; };
  data.userSyncKey = [this] { return UserSyncKey(deviceNameText_); };
  data.readDeviceInformation = [this](uint16_t* syncId, int32_t* itemCount, int32_t* clientCount) {
    return Device().ReadDeviceInformation(syncId, itemCount, clientCount);
  };
  dataServices_ = std::make_unique<DataServices>(std::move(data));
  receipts_ = std::make_unique<ReceiptState>();
  transfers_ = MakeTransfers();
  RegisterTextCodePage(platform.codePage);  // device texts convert through this platform
}

// When Release leads here the count is already 0, so a monitor thread that still calls TryAddRef
// gets false and drops its events.
COPOSFiscalPrinter::~COPOSFiscalPrinter() {
  session_.Shutdown();  // no monitor thread runs and the port is closed past this point
  UnregisterTextCodePage(platform_.codePage);  // last: the destruction steps may still convert
}

int32_t COPOSFiscalPrinter::GetPropertyNumber(int32_t PropIndex, int32_t* pNumber) {
  std::atomic<int32_t>* entry = NumberEntry(PropIndex);
  if (!entry || !pNumber) return 0;  // out of range: the caller's variable keeps its value
  // Recomputed on every read, so a value written to this index lasts only until the next read.
  if (PropIndex == PIDXFptr_RemainingFiscalMemory) entry->store(ComputeRemainingFiscalMemory());
  *pNumber = entry->load();
  return 0;
}

int32_t COPOSFiscalPrinter::SetPropertyNumber(int32_t PropIndex, int32_t Number) {
  std::atomic<int32_t>* entry = NumberEntry(PropIndex);
  if (!entry) return 0;
  // The hook runs before the new value is stored below, and again on each nonzero write, even if
  // the device is already enabled. Writing 0 skips it and is simply stored.
  if (PropIndex == PIDX_DeviceEnabled && Number != 0) {
    OnEnableDevice();
  } else if (PropIndex == PIDXFptr_FiscalReceiptType) {
    // A refused type leaves ResultCodeExtended as it was. Writing 0 is refused too, so the type
    // cannot be put back to its initial 0 through this method.
    if (Number < FPTR_RT_CASH_IN || Number > FPTR_RT_REFUND || Number == FPTR_RT_GENERIC ||
        Number == FPTR_RT_SERVICE) {
      NumberEntry(PIDX_ResultCode)->store(OPOS_E_ILLEGAL);
      return 0;
    }
    // PrinterState itself starts at 0, not at FPTR_PS_MONITOR, so even a valid type is refused
    // until something sets the monitor state. RefreshPrinterState relies on this check: it writes
    // the monitor state first, then the type, and the final state last.
    if (NumberEntry(PIDXFptr_PrinterState)->load() != FPTR_PS_MONITOR) {
      NumberEntry(PIDX_ResultCode)->store(OPOS_E_EXTENDED);
      NumberEntry(PIDX_ResultCodeExtended)->store(OPOS_EFPTR_WRONG_STATE);
      return 0;
    }
  }
  entry->store(Number);
  return 0;
}

int32_t COPOSFiscalPrinter::GetPropertyString(int32_t PropIndex, std::u16string* pString) {
  if (!pString) return 0;
  switch (PropIndex) {
    // The name comes from its own member, so text written to this index with SetPropertyString
    // does not show up here.
    case PIDX_DeviceName:
      *pString = deviceNameText_;
      return 0;
    case PIDX_DeviceDescription:
    case PIDX_ServiceObjectDescription:
    case PIDXFptr_PredefinedPaymentLines:
      *pString = ComputedString(PropIndex);
      return 0;
    default:
      break;
  }
  // An index without a slot yields an empty text, whereas GetPropertyNumber leaves the caller's
  // variable untouched.
  const std::u16string* slot = StringSlot(PropIndex);
  *pString = slot ? *slot : std::u16string();
  return 0;
}

// Text for an index without a slot is dropped, and the caller still gets 0.
int32_t COPOSFiscalPrinter::SetPropertyString(int32_t PropIndex, const std::u16string& String) {
  std::u16string* slot = StringSlot(PropIndex);
  if (slot) *slot = String;
  return 0;
}

// Starting from 0 matters: the getter writes nothing for an index outside the tables, which
// therefore reads as 0.
int32_t COPOSFiscalPrinter::PropertyNumber(int32_t PropIndex) {
  int32_t value = 0;
  GetPropertyNumber(PropIndex, &value);
  return value;
}

std::u16string COPOSFiscalPrinter::PropertyString(int32_t PropIndex) {
  std::u16string text;
  GetPropertyString(PropIndex, &text);
  return text;
}

}  // namespace fptr
