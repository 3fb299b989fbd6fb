#pragma once
// The demo's working folder: a private temporary folder with the configuration of the
// device DEV1 (a .reg machine file naming the virtual printer's pseudo-terminal), the user
// file and the logs. Removed again unless kept.
#include <string>

namespace fptr::tool {

// The operator password of the demo's device: written into its configuration and given to
// the virtual printer as its operators' password.
inline constexpr char kDemoOperatorPassword[] = "0";

class DemoFolder {
 public:
  DemoFolder() = default;
  ~DemoFolder();
  DemoFolder(const DemoFolder&) = delete;
  DemoFolder& operator=(const DemoFolder&) = delete;

  // Creates the folder (mode 0700) under $TMPDIR or /tmp; false with *error on failure.
  bool Create(std::string* error);
  // Writes the machine file for the device DEV1 on the serial device at ttyPath.
  bool WriteConfiguration(const std::string& ttyPath, std::string* error);
  // Leave the folder in place when the demo ends.
  void Keep() { keep_ = true; }

  const std::string& path() const { return path_; }
  std::string machineFile() const { return path_ + "/registry.reg"; }
  std::string userFile() const { return path_ + "/user.reg"; }
  std::string ttyLink() const { return path_ + "/tty"; }

 private:
  std::string path_;
  bool keep_ = false;
};

// The machine file's text for the device DEV1 on ttyPath, with the operation and I/O logs
// in folder.
std::string DemoRegistry(const std::string& ttyPath, const std::string& folder);

}  // namespace fptr::tool
