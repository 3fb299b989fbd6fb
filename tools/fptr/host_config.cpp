// The host's platform bundle.
#include "host_config.h"

#include <sys/stat.h>

namespace fptr::tool {

HostPlatform::HostPlatform() : platform_(DefaultPlatform()) {
  if (!platform_.codePage) platform_.codePage = &codePage_;
  if (!platform_.marker) platform_.marker = &marker_;
}

HostPlatform::~HostPlatform() = default;

bool HostPlatform::Configure(const StoreOptions& stores, std::string* error) {
  RegFilePaths paths = DefaultRegFilePaths();
  if (!stores.machine.empty()) {
    // A machine file named on the command line must be there: a mistyped name would
    // otherwise run every call on default settings without a word.
    struct stat info {};
    if (stat(stores.machine.c_str(), &info) != 0) {
      *error = "configuration file " + stores.machine + " not found";
      return false;
    }
    paths.machine = stores.machine;
  }
  if (!stores.user.empty()) paths.user = stores.user;
  store_ = std::make_unique<RegFileStore>(paths.machine, paths.user);
  platform_.config = store_.get();
  return true;
}

}  // namespace fptr::tool
