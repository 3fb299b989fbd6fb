#pragma once
// The platform the host runs the service object on: the host's default platform with its
// configuration store taken from the files named on the command line.
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/iconv_code_page.h"
#include "platform/posix/lock_file_marker.h"
#include "platform/posix/reg_file_store.h"

namespace fptr::tool {

struct StoreOptions {
  std::string machine;  // --registry: the machine store; empty for the default
  std::string user;     // --user-registry: the user store; empty for the default
};

class HostPlatform {
 public:
  HostPlatform();
  ~HostPlatform();
  // Points the configuration store at the given files (the defaults of RegFileStore where
  // a path is empty: FPTR_REGISTRY, /etc/opos/registry.reg; FPTR_USER_REGISTRY,
  // ~/.config/opos/user.reg). False with *error when a named machine file does not exist.
  bool Configure(const StoreOptions& stores, std::string* error);
  const Platform& platform() const { return platform_; }

 private:
  Platform platform_;
  std::unique_ptr<RegFileStore> store_;
  // The POSIX seams, for those the default platform leaves empty.
  IconvCodePage codePage_;
  LockFileMarker marker_;
};

}  // namespace fptr::tool
