// The host's platform on POSIX systems: clock, serial and TCP lines, iconv code pages, the .reg
// configuration files, the lock-file marker and headless progress windows. The prompt has no
// host implementation here: a host (fptr) sets its own, and without one the interactive health
// check is answered Cancel.
#include <memory>
#include <string>

#include "platform/headless_progress.h"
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
  // The library has no window system: its progress windows are headless and take Stop from
  // the host (HeadlessProgressUi::PressStop).
  static HeadlessProgressUi progress;
  p.progress = &progress;
  // The prompt stays null until a host sets its own.
  return p;
}

}  // namespace

Platform& DefaultPlatform() {
  static Platform platform = MakeDefaultPlatform();
  return platform;
}

}  // namespace fptr
