#include "platform/file_durability.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/file_open.h"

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

namespace {

// The temporary files of writers for base: ".<base>.tmp.<pid>.<n>".
std::string TemporaryPrefix(const std::string& base) { return "." + base + ".tmp."; }

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string TemporaryFileName(const std::string& base) {
  static std::atomic<unsigned> counter{0};
  return TemporaryPrefix(base) + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

void RemoveDeadWritersFiles(const std::string& folder, const std::string& base) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const std::string prefix = TemporaryPrefix(base);
  std::vector<std::string> dead;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const size_t dot = rest.find('.');
    if (dot == std::string::npos || !AllDigits(rest.substr(0, dot)) || !AllDigits(rest.substr(dot + 1))) continue;
    if (dot > 9) continue;  // no pid has ten digits
    const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) != 0 && errno == ESRCH) dead.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : dead) ::unlink(((folder.empty() ? std::string(".") : folder) + "/" + name).c_str());
}

std::FILE* CreateNewFile(const std::string& path) {
  FileOpenOptions options;
  options.ownerOnly = true;
  return OpenFile(path, "wbx", options);
}

}  // namespace fptr
