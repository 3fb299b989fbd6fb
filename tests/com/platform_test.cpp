// The Win32 platform seams on their own: the registry store, the code pages, the named
// marker, the serial port (against fptr-sim on the given COM port) and the TCP line (against
// fptr-sim listening on the loopback interface).
#include <cstdio>
#include <memory>
#include <string>

#include "client_support.h"
#include "platform/platform.h"
#include "platform/win32/win32_code_page.h"
#include "platform/win32/win32_config_store.h"
#include "platform/win32/win32_serial_port.h"
#include "platform/win32/win32_user_interface.h"

namespace client {

namespace {

using fptr::ConfigHive;
using fptr::ConfigType;
using fptr::ConfigValue;

// Scratch key under the current user's hive. RunConfigStore deletes it before and after its
// checks, so nothing worth keeping may live below it.
const char16_t kKey[] = u"SOFTWARE\\FptrPlatformTest";

// The values are written with plain registry calls and read back through the store, so the
// expected type, size and content do not depend on the store's own writing.
void RunConfigStore() {
  fptr::Win32ConfigStore store;
  // The cast holds because wchar_t is a 16-bit UTF-16 unit on Windows, the same width as char16_t.
  const std::wstring key(reinterpret_cast<const wchar_t*>(kKey));
  // Clears what an interrupted run may have left; the check of a key made on demand needs
  // New\Deeper to be absent at the start.
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  HKEY h = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
  const wchar_t text[] = L"COM7";
  // sizeof counts the terminator: four letters and a null make 5 units of 2 bytes, the 10 that
  // sizeBytes must report below.
  RegSetValueExW(h, L"Port", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
  const DWORD number = 19200;
  RegSetValueExW(h, L"BaudRate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
  const BYTE binary[3] = {1, 2, 3};
  RegSetValueExW(h, L"Binary", 0, REG_BINARY, binary, sizeof(binary));
  RegCloseKey(h);

  ConfigValue v;
  Check(store.Read(ConfigHive::kCurrentUser, kKey, u"Port", &v) && v.type == ConfigType::kString &&
            v.text == u"COM7" && v.sizeBytes == 10,
        "a string value with its stored size (terminator included)");
  Check(store.Read(ConfigHive::kCurrentUser, kKey, u"baudrate", &v) && v.type == ConfigType::kDword && v.dword == 19200,
        "a DWORD value, the name in any case");
  // Read answers true here, so a caller has to look at the type as well as the result before using
  // text or dword.
  Check(store.Read(ConfigHive::kCurrentUser, kKey, u"Binary", &v) && v.type == ConfigType::kOther,
        "a value of another type is present but neither");
  Check(!store.Read(ConfigHive::kCurrentUser, kKey, u"Missing", &v), "a missing value");
  Check(!store.Read(ConfigHive::kCurrentUser, u"SOFTWARE\\FptrNoSuchKey", u"Port", &v), "a missing key");
  // Neither New nor Deeper exists yet, so the write has to make both levels. The && runs the write
  // before the read.
  Check(store.WriteUserDword(std::u16string(kKey) + u"\\New\\Deeper", u"SyncItemID", 65535) &&
            store.Read(ConfigHive::kCurrentUser, std::u16string(kKey) + u"\\New\\Deeper", u"SyncItemID", &v) &&
            v.type == ConfigType::kDword && v.dword == 65535,
        "a DWORD written into the user hive, its key made");
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  // The machine hive is read through its 32-bit view: the service object's own class key.
  Check(store.Read(ConfigHive::kLocalMachine,
                   u"SOFTWARE\\Classes\\OPOS.FiscalPrinter.QueltaSO\\CurVer", u"", &v) &&
            v.text == u"OPOS.FiscalPrinter.QueltaSO.1",
        "a machine value (the default value of a key)");
}

void RunCodePages() {
  fptr::Win32CodePage pages;
  Check(pages.IsInstalled(1251) && pages.IsInstalled(0) && !pages.IsInstalled(12345),
        "1251 and the ANSI code page are installed, 12345 is not");
  // Five Cyrillic letters, given as escapes so that the source file's encoding cannot alter them.
  // Code page 1251 holds each in one byte, for example U+041C as 0xCC.
  const std::u16string milk = u"\u041c\u043b\u044f\u043a\u043e";
  std::string bytes;
  Check(pages.FromWide(1251, milk.data(), milk.size(), &bytes) && bytes == "\xcc\xeb\xff\xea\xee",
        "UTF-16 to code page 1251");
  std::u16string back;
  Check(pages.ToWide(1251, bytes.data(), bytes.size(), &back) && back == milk, "and back");
  // The conversion still returns true, one question mark for each of the five letters: success
  // does not mean that the text survived.
  Check(pages.FromWide(1252, milk.data(), milk.size(), &bytes) && bytes == "?????",
        "characters a code page lacks become its default character");
  // bytes still holds the question marks from the check before, so finding it empty shows that a
  // failed conversion clears its output.
  Check(!pages.FromWide(12345, milk.data(), milk.size(), &bytes) && bytes.empty(), "an unknown code page fails");
  // back still holds the five letters, so this also shows that an empty input replaces old content
  // and counts as success.
  Check(pages.ToWide(1251, "", 0, &back) && back.empty(), "an empty text");
}

void RunMarker() {
  fptr::Win32MutexMarker marker;
  const intptr_t first = marker.Create("oposfp_serial");
  const intptr_t second = marker.Create("oposfp_serial");
  HANDLE seen = OpenMutexW(SYNCHRONIZE, FALSE, L"oposfp_serial");
  Check(first != 0 && second != 0 && seen, "the named mutex oposfp_serial, created twice (opened the second time)");
  // This handle must go before the releases: Windows keeps a named mutex alive until its last
  // handle is closed, and the test's own would make the final check fail.
  if (seen) CloseHandle(seen);
  marker.Release(first);
  marker.Release(second);
  seen = OpenMutexW(SYNCHRONIZE, FALSE, L"oposfp_serial");
  Check(!seen, "gone once every holder released it");
  if (seen) CloseHandle(seen);
}

}  // namespace

// The host's port factory: a tcp:// path is a TCP line that behaves as the serial port does.
void RunTcpLine(const std::string& tcpPath) {
  using fptr::SerialPort;
  // namedPortPath is tested before it is called because a platform may leave it unset. An empty
  // answer means that the name is not a line of its own.
  fptr::Platform& platform = fptr::DefaultPlatform();
  Check(platform.namedPortPath && platform.namedPortPath(tcpPath) == tcpPath && platform.namedPortPath("COM3").empty(),
        "a tcp:// Port names a line of its own; COM3 does not");
  std::unique_ptr<SerialPort> line = platform.makeSerialPort();
  SerialPort::OpenError error = SerialPort::OpenError::kNone;
  // The same object is opened again below, so a failed Open has to leave it closed and reusable.
  Check(!line->Open("tcp://127.0.0.1:1", 9600, &error) && error == SerialPort::OpenError::kNotFound && !line->IsOpen(),
        "an address nobody listens on: not found");
  if (!Check(line->Open(tcpPath, 9600, &error), "the simulator's TCP port opens", tcpPath)) return;
  const uint8_t enquiry[2] = {0x03, 0x04};
  Check(line->Write(enquiry, sizeof(enquiry)), "a write on the TCP line");
  // The wait has to come before the read: Read returns at once with what has arrived, which could
  // be nothing this soon after the write.
  Check(line->WaitReadable(3000), "the answer is readable within the time-out");
  uint8_t answer[8] = {};
  const size_t got = line->Read(answer, sizeof(answer));
  Check(got == 1 && answer[0] == 0x04, "the device's echo 0x04 over TCP", std::to_string(got));
  Check(line->QueuedBytes() == 0 && line->Read(answer, sizeof(answer)) == 0, "nothing more: a read does not wait");
  Check(!line->WaitReadable(50), "no byte within a short wait");
  line->Close();
  // -1 marks a closed line, while 0 means open with nothing queued; callers must keep the two
  // apart.
  Check(!line->IsOpen() && line->QueuedBytes() == -1 && !line->Write(enquiry, 2), "closed: no queue, no write");
}

// The first three groups need no device. If the simulator's serial port does not open, the
// function returns early and the TCP checks are not run either.
void RunPlatform(unsigned comPort, const std::string& tcpPath) {
  RunConfigStore();
  RunCodePages();
  RunMarker();

  using fptr::SerialPort;
  using fptr::Win32SerialPort;
  Check(Win32SerialPort::PathOf(15) == "\\\\.\\COM15" && Win32SerialPort::PathOf(0).empty(),
        "COM15 is \\\\.\\COM15; there is no COM0");
  Win32SerialPort port;
  SerialPort::OpenError error = SerialPort::OpenError::kNone;
  Check(!port.Open(Win32SerialPort::PathOf(comPort), 14400, &error) && error == SerialPort::OpenError::kInvalidSetting &&
            !port.IsOpen(),
        "14400 baud is refused without opening the port");
  // Assumes the machine has no port 20 above the simulator's: with COM5 this tries COM25.
  Check(!port.Open(Win32SerialPort::PathOf(comPort + 20), 9600, &error) && error == SerialPort::OpenError::kNotFound,
        "a port that does not exist: not found");
  if (!Check(port.Open(Win32SerialPort::PathOf(comPort), 9600, &error), "the simulator's port opens")) return;
  Win32SerialPort other;
  if (other.Open(Win32SerialPort::PathOf(comPort), 9600, &error)) {
    // Windows opens a COM port for one handle only; Wine does not enforce that for devices.
    std::printf("skip a second open of the same port: this system lets it through\n");
    // Closed before the enquiry, leaving port as the only reader of the answer.
    other.Close();
  } else {
    // error held kNotFound from the missing port, so kBusy can only come from the opens since
    // then.
    Check(error == SerialPort::OpenError::kBusy, "a second open of the same port: busy");
  }
  // A byte left in the queue from earlier would upset the check below that exactly one byte comes
  // back.
  port.Purge();
  // The presence enquiry: the first-generation device echoes 0x04.
  const uint8_t enquiry[2] = {0x03, 0x04};
  Check(port.Write(enquiry, sizeof(enquiry)), "a write with the bytes sent");
  Check(port.WaitReadable(3000), "the answer is readable within the time-out");
  uint8_t answer[8] = {};
  const size_t got = port.Read(answer, sizeof(answer));
  Check(got == 1 && answer[0] == 0x04, "the device's echo 0x04", std::to_string(got));
  Check(port.QueuedBytes() == 0 && port.Read(answer, sizeof(answer)) == 0, "nothing more: a read does not wait");
  Check(!port.WaitReadable(50), "no byte within a short wait");
  port.Close();
  Check(!port.IsOpen() && port.QueuedBytes() == -1 && !port.Write(enquiry, 2), "closed: no queue, no write");
  if (!tcpPath.empty()) RunTcpLine(tcpPath);
}

}  // namespace client
