// The host's platform on Windows: every seam over the Win32 functions.
#include <memory>

#include "platform/platform.h"
#include "platform/port_by_path.h"
#include "platform/tcp_address.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_code_page.h"
#include "platform/win32/win32_config_store.h"
#include "platform/win32/win32_serial_port.h"
#include "platform/win32/win32_tcp_line.h"
#include "platform/win32/win32_user_interface.h"

namespace fptr {

namespace {

// tcp://HOST:PORT is a TCP line; every other path a COM port.
std::unique_ptr<SerialPort> Win32LineFor(const std::string& path) {
  if (IsTcpPath(path)) return std::make_unique<Win32TcpLine>();
  return std::make_unique<Win32SerialPort>();
}

Platform MakeDefaultPlatform() {
  static Win32Clock clock;
  static Win32CodePage codePage;
  static Win32ConfigStore config;
  static Win32Prompt prompt;
  static Win32ProgressUi progress;
  static Win32MutexMarker marker;
  Platform p;
  p.clock = &clock;
  p.codePage = &codePage;
  p.config = &config;
  p.prompt = &prompt;
  p.progress = &progress;
  p.marker = &marker;
  p.makeSerialPort = [] { return MakePortByPath(Win32LineFor); };
  p.comPortPath = Win32SerialPort::PathOf;
  // A Port text tcp://HOST:PORT names a TCP line; COMn the rest.
  p.namedPortPath = [](const std::string& portText) { return IsTcpPath(portText) ? portText : std::string(); };
  return p;
}

}  // namespace

Platform& DefaultPlatform() {
  static Platform platform = MakeDefaultPlatform();
  return platform;
}

}  // namespace fptr
