/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target, so the
 * target's name leads to either the old content or the complete new one. Begin opens the
 * temporary, Write fills it, and Commit flushes and renames it. Abandon closes and deletes
 * whatever is left, and runs from the destructor and at the start of Begin. A failed step sets
 * failed_, which makes later Writes and the Commit fail.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace fptr {

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Begin(const std::string& path) {
  Abandon();
  failed_ = false;
  target_ = path;
  // Replace the file a symbolic link names, so that the link survives.
  char resolved[PATH_MAX];
  // For a target that does not exist yet realpath fails, and the path is used as given.
  if (::realpath(path.c_str(), resolved)) target_ = resolved;
  mode_ = 0666;
  struct stat st{};
  bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists) mode_ = st.st_mode & 07777;

  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(target_);
  // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
  const std::string base = target_.substr(target_.find_last_of('/') + 1);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    // The temporary shares the target's folder because rename cannot cross file systems. For
    // /etc/a.reg, process 70 and counter 2 it is /etc/.a.reg.tmp.70.2.
    temp_ = folder + "/." + base + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    // Only a name already taken is worth another attempt; the counter has moved on by then.
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temp_.clear();
    return false;
  }
  // An existing file's permissions carry over; a new file has the umask's (set by open).
  if (exists && ::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) failed_ = true;
  return true;
}

bool FileReplacement::Write(const void* bytes, size_t count) {
  if (fd_ < 0 || failed_) return false;
  const auto* p = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t n = ::write(fd_, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool FileReplacement::Commit() {
  if (fd_ < 0) return false;
  bool ok = !failed_ && ::fsync(fd_) == 0;
  // close stands to the left of && so that it runs even after a failed flush.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  // The rename itself reaches the disk with the folder.
  const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

void FileReplacement::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool ReplaceFileContent(const std::string& path, std::string_view content) {
  FileReplacement replacement;
  return replacement.Begin(path) && replacement.Write(content) && replacement.Commit();
}

}  // namespace fptr
