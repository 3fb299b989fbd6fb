#include "platform/file_open.h"

#include <share.h>
#include <stdio.h>

#include <cerrno>

#include "platform/utf8.h"

namespace fptr {

// A new file inherits the access rights of its folder (the user's profile keeps other users
// out); ownerOnly asks nothing more here.
std::FILE* OpenFile(const std::u16string& path, const char* mode, FileOpenOptions options) {
  std::wstring wideMode;
  for (const char* m = mode; *m; ++m) wideMode += static_cast<wchar_t>(*m);
  const auto* widePath = reinterpret_cast<const wchar_t*>(path.c_str());
  if (options.denyOtherWriters) return _wfsopen(widePath, wideMode.c_str(), _SH_DENYWR);
  return _wfopen(widePath, wideMode.c_str());
}

std::FILE* OpenFile(const std::string& utf8Path, const char* mode, FileOpenOptions options) {
  std::u16string path;
  if (!WideFromUtf8(utf8Path, &path)) {
    errno = EINVAL;
    return nullptr;
  }
  return OpenFile(path, mode, options);
}

}  // namespace fptr
