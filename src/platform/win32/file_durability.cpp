#include "platform/file_durability.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/utf8.h"

namespace fptr {

bool FlushFileToDisk(std::FILE* file) {
  if (!file || std::fflush(file) != 0) return false;
  return _commit(_fileno(file)) == 0;
}

// A new file takes the folder's inherited access rights, as the old one did.
void CopyAccessRights(const std::string& path, std::FILE* file) {
  (void)path;
  (void)file;
}

// A committed rename is durable on its own here.
void FlushFolderToDisk(const std::string& folder) { (void)folder; }

namespace {

// The temporary files of writers for base: ".<base>.tmp.<pid>.<n>".
std::string TemporaryPrefix(const std::string& base) { return "." + base + ".tmp."; }

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// True only when the system says that no process pid runs (a process of another user, which
// cannot be asked, counts as running).
bool ProcessIsGone(DWORD pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool gone = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  ::CloseHandle(process);
  return gone;
}

}  // namespace

std::string TemporaryFileName(const std::string& base) {
  static std::atomic<unsigned> counter{0};
  return TemporaryPrefix(base) + std::to_string(::GetCurrentProcessId()) + "." + std::to_string(counter++);
}

void RemoveDeadWritersFiles(const std::string& folder, const std::string& base) {
  std::u16string wideFolder;
  std::u16string widePrefix;
  const std::string prefix = TemporaryPrefix(base);
  if (!WideFromUtf8(folder.empty() ? std::string(".") : folder, &wideFolder) || !WideFromUtf8(prefix, &widePrefix))
    return;
  const std::u16string pattern = wideFolder + u"\\" + widePrefix + u"*";
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.c_str()), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::u16string> dead;
  do {
    const std::u16string wideName(reinterpret_cast<const char16_t*>(found.cFileName));
    const std::string name = Utf8FromWide(wideName);
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const size_t dot = rest.find('.');
    if (dot == std::string::npos || dot > 9 || !AllDigits(rest.substr(0, dot)) || !AllDigits(rest.substr(dot + 1)))
      continue;
    const DWORD pid = static_cast<DWORD>(std::stoul(rest.substr(0, dot)));
    if (pid != ::GetCurrentProcessId() && ProcessIsGone(pid)) dead.push_back(wideFolder + u"\\" + wideName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  for (const std::u16string& path : dead) ::DeleteFileW(reinterpret_cast<const wchar_t*>(path.c_str()));
}

std::FILE* CreateNewFile(const std::string& path) {
  std::u16string widePath;
  if (!WideFromUtf8(path, &widePath)) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = ::_wopen(reinterpret_cast<const wchar_t*>(widePath.c_str()), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = ::_fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    ::_close(fd);
    errno = error;
  }
  return file;
}

}  // namespace fptr
