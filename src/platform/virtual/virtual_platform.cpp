#include "platform/virtual/virtual_platform.h"

namespace fptr {

VirtualPlatform::VirtualPlatform(Clock* clockOverride) {
  platform_.clock = clockOverride ? clockOverride : &clock;
  platform_.config = &config;
  platform_.codePage = &codePage;
  platform_.prompt = &prompt;
  platform_.progress = &progress;
  platform_.marker = &marker;
  platform_.makeSerialPort = [this]() -> std::unique_ptr<SerialPort> {
    return std::make_unique<VirtualSerialPort>(lines, *platform_.clock);
  };
  platform_.comPortPath = [](unsigned portNumber) {
    // Port 0 names no device, as "\\.\COM0" names none on Windows.
    return portNumber == 0 ? std::string("COM0") : "/dev/ttyS" + std::to_string(portNumber - 1);
  };
  // Virtual lines are named as the host's: device paths and tcp:// addresses.
  platform_.namedPortPath = [](const std::string& portText) {
    const bool named = (!portText.empty() && portText[0] == '/') || portText.rfind("tcp://", 0) == 0;
    return named ? portText : std::string();
  };
}

}  // namespace fptr
