/*
 * Pushes files and folders through to the disk and copies permission bits from a path to an open
 * file.
 */
#include "platform/file_durability.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fptr {

bool FlushFileToDisk(std::FILE* file) {
  // fsync sees only what the kernel has, so the bytes buffered in the FILE must go out first.
  if (!file || std::fflush(file) != 0) return false;
  return ::fsync(::fileno(file)) == 0;
}

void CopyAccessRights(const std::string& path, std::FILE* file) {
  struct stat st {};
  if (file && ::stat(path.c_str(), &st) == 0) (void)::fchmod(::fileno(file), st.st_mode & 07777);
}

void FlushFolderToDisk(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace fptr
