#pragma once
// LockFileMarker: the process-wide named marker of an opened service object on POSIX.
//
// A marker is a lock file named after the marker in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a private folder /tmp/fptr-<uid>), held open with a shared lock
// from Create to Release. Nothing ever waits on it: the lock only shows, to anyone who looks
// (for example with `flock -n -x`), that some service object has the name open.
#include <cstdint>
#include <string>

#include "platform/user_interface.h"

namespace fptr {

class LockFileMarker : public NamedMarker {
 public:
  // folder: where the lock files live; empty = the runtime folder described above.
  explicit LockFileMarker(std::string folder = {});

  // Returns 0 when the name is not a plain file name or the file cannot be opened.
  intptr_t Create(const std::string& name) override;
  void Release(intptr_t handle) override;

  // The lock file of a marker name.
  std::string PathOf(const std::string& name) const;

 private:
  std::string Folder() const;
  std::string folder_;
};

}  // namespace fptr
