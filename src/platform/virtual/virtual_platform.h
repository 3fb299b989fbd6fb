#pragma once
// VirtualPlatform: every seam of a Platform as a test double, bundled. Serial lines are
// registered by device path (COM port n is /dev/ttyS<n-1>, as on POSIX); the clock is a
// VirtualClock unless the test passes another clock (tests with several working threads
// pass the real clock).
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/iconv_code_page.h"
#include "platform/virtual/masked_code_page.h"
#include "platform/virtual/memory_config_store.h"
#include "platform/virtual/recording_control_object.h"
#include "platform/virtual/user_interface_fakes.h"
#include "platform/virtual/virtual_clock.h"
#include "platform/virtual/virtual_serial_port.h"

namespace fptr {

class VirtualPlatform {
 public:
  explicit VirtualPlatform(Clock* clockOverride = nullptr);

  Platform& platform() { return platform_; }
  Clock& activeClock() { return *platform_.clock; }
  void AddLine(const std::string& path, LinePeer* peer) { lines.AddLine(path, peer); }

  VirtualClock clock;
  VirtualLines lines;
  MemoryConfigStore config;
  RecordingControlObject controlObject;
  ScriptedPrompt prompt;
  RecordingProgressUi progress;
  CountingMarker marker;
  // The host's code pages; tests can hide some (codePage.Hide(1251)).
  IconvCodePage systemCodePage;
  MaskedCodePage codePage{systemCodePage};

 private:
  Platform platform_;
};

}  // namespace fptr
