#include "platform/posix/lock_file_marker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace fptr {

namespace {

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// A folder of our own: created private when missing, refused when someone else owns it or
// others may write into it (a shared /tmp must not let another user plant the lock file).
bool IsPrivateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st{};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 022) == 0;
}

}  // namespace

LockFileMarker::LockFileMarker(std::string folder) : folder_(std::move(folder)) {}

std::string LockFileMarker::Folder() const {
  if (!folder_.empty()) return folder_;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return runtime;
  return "/tmp/fptr-" + std::to_string(::getuid());
}

std::string LockFileMarker::PathOf(const std::string& name) const { return Folder() + "/" + name + ".lock"; }

intptr_t LockFileMarker::Create(const std::string& name) {
  if (!IsPlainName(name)) return 0;
  std::string folder = Folder();
  bool sharedTmp = folder_.empty() && folder.rfind("/tmp/fptr-", 0) == 0;
  if (sharedTmp && !IsPrivateFolder(folder)) return 0;
  int fd = ::open(PathOf(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  // Shared and non-blocking: every holder marks, nobody waits.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return 0;
  }
  return static_cast<intptr_t>(fd) + 1;
}

void LockFileMarker::Release(intptr_t handle) {
  if (handle > 0) ::close(static_cast<int>(handle - 1));
}

}  // namespace fptr
