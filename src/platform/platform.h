#pragma once
// The platform a service object runs on: every seam it needs, in one bundle.
// DefaultPlatform() gives the host's own implementations (POSIX on Linux).
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/config_store.h"
#include "platform/serial_port.h"
#include "platform/user_interface.h"

namespace fptr {

struct Platform {
  Clock* clock = nullptr;
  CodePage* codePage = nullptr;
  ConfigStore* config = nullptr;
  Prompt* prompt = nullptr;
  ProgressUi* progress = nullptr;
  NamedMarker* marker = nullptr;
  // Makes a new, closed serial port.
  std::function<std::unique_ptr<SerialPort>()> makeSerialPort;
  // The device path of COM port n on this platform (POSIX: /dev/ttyS<n-1>).
  std::function<std::string(unsigned portNumber)> comPortPath;
  // The path to open for a configured Port text that names a line of this platform by
  // itself rather than a COM port (POSIX: a device path or tcp://HOST:PORT); empty for any
  // other text. Unset: every Port text names a COM port.
  std::function<std::string(const std::string& portText)> namedPortPath;
};

// The host's platform; created on first use and kept for the life of the process.
Platform& DefaultPlatform();

}  // namespace fptr
