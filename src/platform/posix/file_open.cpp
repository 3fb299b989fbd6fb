#include "platform/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/utf8.h"

namespace fptr {

namespace {

// The open(2) flags of an fopen mode; false for a mode fopen would refuse.
bool FlagsOfMode(const std::string& mode, int* flags) {
  if (mode.empty()) return false;
  const bool update = mode.find('+') != std::string::npos;
  switch (mode[0]) {
    case 'r': *flags = update ? O_RDWR : O_RDONLY; break;
    case 'w': *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return false;
  }
  if (mode.find('x') != std::string::npos) *flags |= O_EXCL;
  *flags |= O_CLOEXEC;
  return true;
}

}  // namespace

std::FILE* OpenFile(const std::string& utf8Path, const char* mode, FileOpenOptions options) {
  std::string posixMode;
  for (const char* m = mode; *m; ++m)
    if (*m != 't') posixMode += *m;
  if (!options.ownerOnly) return std::fopen(utf8Path.c_str(), posixMode.c_str());
  int flags = 0;
  if (!FlagsOfMode(posixMode, &flags)) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = ::open(utf8Path.c_str(), flags, S_IRUSR | S_IWUSR);
  if (fd < 0) return nullptr;
  std::string fdMode = posixMode;
  if (const size_t x = fdMode.find('x'); x != std::string::npos) fdMode.erase(x, 1);
  std::FILE* file = ::fdopen(fd, fdMode.c_str());
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

std::FILE* OpenFile(const std::u16string& path, const char* mode, FileOpenOptions options) {
  return OpenFile(Utf8FromWide(path), mode, options);
}

}  // namespace fptr
