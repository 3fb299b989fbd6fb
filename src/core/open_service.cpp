// OpenService: reads the device's configuration, checks that its serial port exists, marks
// the process as having an opened service object, hands the line widths and the I/O log to
// the protocol object, sets the device code page and builds the PC item and client indexes.
// GetOpenResult tells why the last failed OpenService failed.
#include <algorithm>
#include <memory>

#include "core/configuration.h"
#include "core/fiscal_printer.h"
#include "dataservices/data_services.h"
#include "core/text_encoding.h"
#include "device/programming_commands.h"
#include "device/report_commands.h"
#include "platform/utf8.h"

namespace fptr {

namespace {

constexpr int32_t kOpenNoPort = 401;  // OPOS_ORS_NOPORT
constexpr int32_t kOpenConfig = 403;  // OPOS_ORS_CONFIG
constexpr const char* kPortMarkerName = "oposfp_serial";

// A configured text as device text, sized for any code page.
std::string DeviceText(const std::u16string& text) {
  std::string narrow(text.size() * 4 + 1, '\0');
  ToDeviceText(text, narrow.data(), narrow.size());
  narrow.resize(narrow.find('\0'));
  return narrow;
}

}  // namespace

int32_t COPOSFiscalPrinter::OpenService(const std::u16string& DeviceClass, const std::u16string& DeviceName,
                                        ControlObject* pDispatch, int32_t* pRC) {
  (void)DeviceClass;
  // Every value read below comes from one reading of each configuration file.
  ConfigReadBatch readBatch(platform_.config);
  // The control object's dispatch is borrowed, not referenced; the device name names the key.
  AttachControlObject(pDispatch);
  deviceNameText_ = DeviceName.substr(0, kMaxDeviceNameLength);
  config_.serviceOpen = false;  // until this OpenService has succeeded

  // The line speed; one the service object does not drive refuses the open as a bad configuration.
  auto baud = static_cast<uint32_t>(ReadRegistryDword(u"BaudRate", 9600));
  if (!AcceptedBaudRate(baud)) {
    config_.OpenResult = kOpenConfig;
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  config_.BaudRate = baud;

  // Values the receipt flow, the status monitor and the VAT readouts use later.
  config_.IncludeOperatorReport = ReadRegistryDword(u"IncludeOperatorReport", 0);
  // The monitor period and the line widths, each replaced by its default when unusable.
  const LineSettings lineSettings =
      ReadLineSettings(platform_.config, deviceNameText_, config_.StatusPingPeriod.load());
  config_.replacedSettings = lineSettings.replaced;
  config_.StatusPingPeriod = lineSettings.statusPingPeriod;
  int32_t deferred = ReadRegistryDword(u"DeferredPrint", 0);
  config_.DeferredPrintOne = deferred == 1;
  config_.DeferredPrintTwo = deferred == 2;
  Data().documentData.deferredPrintOne = config_.DeferredPrintOne;  // the modes DirectIO 13 changes later
  Data().documentData.deferredPrintTwo = config_.DeferredPrintTwo;
  SetPropertyNumber(PIDXFptr_NumVatRates, std::clamp(ReadRegistryDword(u"NumVatRates", 4), 0, 8));
  // How long a command waits for a device that keeps answering "wait" (0: no limit, since a
  // printer printing a long report answers "wait" for as long as it prints; a value that
  // reads as negative takes that default too).
  Device().SetBusyTimeoutMs(static_cast<uint32_t>(std::max(ReadRegistryDword(u"BusyTimeout", 0), 0)));

  // The country ("BG" when absent) and the currency, country code and line counts it implies.
  if (!ReadRegistryString(u"Country", 6, &config_.Country) || config_.Country.empty()) config_.Country = u"BG";
  SetCountryLayout();  // "RO" and "MD" answers are read with their layouts from the claim on
  SetPropertyNumber(PIDXFptr_NumHeaderLines, 7);
  SetPropertyNumber(PIDXFptr_NumTrailerLines, 1);
  if (IsCountry(u"BG")) {
    SetPropertyNumber(PIDXFptr_ActualCurrency, 2);   // FPTR_AC_BGL
    SetPropertyNumber(PIDXFptr_CountryCode, 128);    // FPTR_CC_BULGARIA
  } else {
    if (IsCountry(u"BA")) {
      SetPropertyNumber(PIDXFptr_NumHeaderLines, 6);
      SetPropertyNumber(PIDXFptr_NumTrailerLines, 6);
    }
    SetPropertyNumber(PIDXFptr_ActualCurrency, 200);         // FPTR_AC_OTHER
    SetPropertyNumber(PIDXFptr_CountryCode, 1073741824);     // FPTR_CC_OTHER
    if (IsCountry(u"RO") || IsCountry(u"MD")) SetPropertyNumber(PIDXFptr_CountryCode, 256);  // FPTR_CC_ROMANIA
  }

  // Operation log, item code prefix ("##" by default for "BA") and the reserved word.
  ReadRegistryString(u"OpLogFile", 520, &config_.opLogPath);
  if (!ReadRegistryString(u"ItemCodePrefix", 20, &config_.ItemCodePrefix) && IsCountry(u"BA"))
    config_.ItemCodePrefix = u"##";
  std::u16string text;
  if (ReadRegistryString(u"ReservedWord", 512, &text)) {
    SetPropertyNumber(PIDXFptr_CapReservedWord, 1);
    SetPropertyString(PIDXFptr_ReservedWord, text);
  }

  // The protocol layer's I/O log: its name as device text in the code page in force so far
  // (a character the code page lacks reads as it will on the device), opened by the Unicode
  // form of that text, so that a folder such as C:\Users\Иван\ opens on every system.
  if (ReadRegistryString(u"I/O Log", 512, &text)) {
    const std::string deviceName = DeviceText(text);
    Device().SetIoLogPath(Utf8FromWide(FromDeviceText(deviceName.data(), deviceName.size())));
  }
  // Support detail in the I/O log: the control exchanges as well (0, the default, keeps the
  // log to requests and data answers).
  Device().SetIoLogDetail(ReadRegistryDword(u"IOLogDetail", 0) != 0);

  // The port: COMn, or a line the platform names by itself (a device path, a TCP address).
  config_.PortNumber = 1;
  if (!ReadRegistryString(u"Port", 512, &text)) {
    config_.OpenResult = kOpenNoPort;
    ReportError(pRC, OPOS_E_ILLEGAL);
    return 0;
  }
  config_.PortNumber = PortNumberOf(text);
  Device().serial().SetDevicePath(platform_.namedPortPath ? platform_.namedPortPath(Utf8FromWide(text)) : std::string());

  // The port must exist; a busy or unusable port is the claim's business, not the open's.
  if (platform_.makeSerialPort) {
    std::string path = Device().serial().devicePath();
    if (path.empty() && platform_.comPortPath) path = platform_.comPortPath(config_.PortNumber);
    std::unique_ptr<SerialPort> probe = platform_.makeSerialPort();
    SerialPort::OpenError error = SerialPort::OpenError::kNone;
    if (probe && probe->Open(path, 9600, &error)) {
      probe->Close();
    } else if (probe && error == SerialPort::OpenError::kNotFound) {
      config_.OpenResult = kOpenNoPort;
      ReportError(pRC, OPOS_E_ILLEGAL);
      return 0;
    }
  }

  // The named marker, held until Close; nothing waits on it. A marker still held from
  // an earlier OpenService is given back first.
  ReleasePortMarker();
  if (platform_.marker) config_.portMarker = platform_.marker->Create(kPortMarkerName);

  // Line widths: free text, the printer's columns and the item description derived from them.
  SetPropertyNumber(PIDXFptr_MessageLength, lineSettings.messageLength);
  Device().SetMessageLength(lineSettings.messageLength);
  Device().SetColumns(lineSettings.columns);
  SetPropertyNumber(PIDXFptr_DescriptionLength, lineSettings.descriptionLength);
  if (lineSettings.descriptionWidth <= 18) {
    SetPropertyNumber(PIDXFptr_CapJrnNearEndSensor, 0);
    SetPropertyNumber(PIDXFptr_CapRecNearEndSensor, 0);
    SetPropertyNumber(PIDXFptr_CapCoverSensor, 0);
  }

  // Keys the device requires for the memory dump and for programming VAT rates; absent
  // values keep the built-in keys.
  Device().SetMemoryReadKey(ReadRegistryString(u"MemoryReadKey", 512, &text) ? DeviceText(text) : kDefaultMemoryReadKey);
  Device().SetVatAccessCode(ReadRegistryString(u"VatAccessCode", 512, &text) ? DeviceText(text) : kDefaultVatAccessCode);

  // Capabilities the configuration may switch off (or, for some, on).
  if (ReadRegistryDword(u"CapTrainingMode", 1) == 0) SetPropertyNumber(PIDXFptr_CapTrainingMode, 0);
  static const struct {
    const char16_t* name;
    int32_t pidx;
    int32_t byDefault;
  } kCapabilities[] = {
      {u"CapJrnPresent", PIDXFptr_CapJrnPresent, 1},
      {u"CapPostPreLine", PIDXFptr_CapPostPreLine, 1},
      {u"CapAdditionalHeader", PIDXFptr_CapAdditionalHeader, 1},
      {u"CapAdditionalLines", PIDXFptr_CapAdditionalLines, 1},
      {u"CapAdditionalTrailer", PIDXFptr_CapAdditionalTrailer, 0},
      {u"CapPositiveSubtotalAdjustment", PIDXFptr_CapPositiveSubtotalAdjustment, 1},
      {u"CapSubPercentAdjustment", PIDXFptr_CapSubPercentAdjustment, 1},
      {u"CapAmountAdjustment", PIDXFptr_CapAmountAdjustment, 1},
      {u"CapSubAmountAdjustment", PIDXFptr_CapSubAmountAdjustment, 1},
  };
  for (const auto& cap : kCapabilities) SetPropertyNumber(cap.pidx, ReadRegistryDword(cap.name, cap.byDefault));

  // Message type and the device code page, which is one value for the whole process.
  SetPropertyNumber(PIDXFptr_MessageType, 24);
  DeviceCodePage = static_cast<uint32_t>(ReadRegistryDword(u"CodePage", static_cast<int32_t>(DeviceCodePage.load())));

  // The PC item and client indexes, built now so that the receipt methods only look up.
  Data().BuildItemIndex(-1);
  Data().BuildClientIndex();

  // Power notification is on except for "BA" devices, which do not report power.
  SetPropertyNumber(PIDX_PowerNotify, IsCountry(u"BA") ? 0 : 1);  // OPOS_PN_ENABLED
  config_.serviceOpen = true;
  ReportSuccess(pRC);
  return 0;
}

int32_t COPOSFiscalPrinter::GetOpenResult(int32_t* pRC) {
  if (pRC) *pRC = config_.OpenResult;
  return 0;
}

}  // namespace fptr
