// The host's platform on POSIX systems. Each seam is filled in one line; a seam without a
// host implementation yet stays null.
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/iconv_code_page.h"
#include "platform/posix/lock_file_marker.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/port_factory.h"
#include "platform/posix/reg_file_store.h"

namespace fptr {

namespace {

// COMn is the n-th serial port: /dev/ttyS<n-1>. There is no COM0.
std::string PosixComPortPath(unsigned portNumber) {
  return portNumber == 0 ? std::string() : "/dev/ttyS" + std::to_string(portNumber - 1);
}

Platform MakeDefaultPlatform() {
  static PosixClock clock;
  Platform p;
  p.clock = &clock;
  p.makeSerialPort = MakePosixPort;
  p.comPortPath = PosixComPortPath;
  p.namedPortPath = PosixNamedPortPath;
  static IconvCodePage codePage;
  p.codePage = &codePage;
  static RegFileStore config(DefaultRegFilePaths().machine, DefaultRegFilePaths().user);
  p.config = &config;
  static LockFileMarker marker;
  p.marker = &marker;
  // Seams added by their own units (each one line here): codePage, config, prompt,
  // progress, marker. Until then they stay null.
  return p;
}

}  // namespace

Platform& DefaultPlatform() {
  static Platform platform = MakeDefaultPlatform();
  return platform;
}

}  // namespace fptr
