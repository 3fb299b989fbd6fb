#pragma once
// Opens a file by the user's name for it. Names are Unicode text: on Windows the file is
// opened by its UTF-16 name (so that C:\Users\Иван\... opens in every system locale), on
// POSIX by the UTF-8 bytes of the name. Every file the service object opens goes through
// here.
#include <cstdio>
#include <filesystem>
#include <string>

namespace fptr {

struct FileOpenOptions {
  // A file this call creates is readable and writable by its owner only (0600 on POSIX),
  // for files that may hold what other users must not read (the logs). An existing file
  // keeps its access rights.
  bool ownerOnly = false;
  // While the file is open, others cannot open it for writing (where the system offers
  // that), so that lines of two writers never interleave.
  bool denyOtherWriters = false;
};

// std::fopen with a Unicode name; mode is fopen's ("r", "rb", "wb", "a", "ab", "at", ...;
// 't' is dropped on POSIX). nullptr with errno set when the file cannot be opened.
std::FILE* OpenFile(const std::u16string& path, const char* mode, FileOpenOptions options = {});
// The same for a name given as UTF-8 text.
std::FILE* OpenFile(const std::string& utf8Path, const char* mode, FileOpenOptions options = {});

// The std::filesystem path of a name given as UTF-8 text, and the UTF-8 text of a path. On
// Windows a path made from (or turned into) a std::string uses the system code page, which
// would turn C:\Users\Иван\ into another name.
inline std::filesystem::path PathFromUtf8(const std::string& utf8Path) {
  return std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
}
inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace fptr
