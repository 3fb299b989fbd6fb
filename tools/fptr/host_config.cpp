// The host's platform bundle.
#include "host_config.h"

namespace fptr::tool {

HostPlatform::HostPlatform() : platform_(DefaultPlatform()) {}

HostPlatform::~HostPlatform() = default;

bool HostPlatform::Configure(const StoreOptions& stores, std::string* error) {
  if (!stores.machine.empty() || !stores.user.empty()) {
    *error = "configuration files are not supported by this build yet";
    return false;
  }
  return true;
}

}  // namespace fptr::tool
