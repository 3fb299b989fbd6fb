#pragma once
// The platform the host runs the service object on: the host's default platform with its
// configuration store taken from the files named on the command line.
#include <memory>
#include <string>

#include "platform/platform.h"

namespace fptr::tool {

struct StoreOptions {
  std::string machine;  // --registry: the machine store
  std::string user;     // --user-registry: the user store
};

class HostPlatform {
 public:
  HostPlatform();
  ~HostPlatform();
  // Points the configuration store at the given files; false with *error when that fails.
  bool Configure(const StoreOptions& stores, std::string* error);
  const Platform& platform() const { return platform_; }

 private:
  Platform platform_;
};

}  // namespace fptr::tool
