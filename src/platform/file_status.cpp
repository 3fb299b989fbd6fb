#include "platform/file_status.h"

#include <filesystem>
#include <system_error>

namespace fptr {

bool RegularFileSize(const std::string& utf8Path, uint64_t* size) {
  if (utf8Path.empty()) return false;
  // From UTF-8 text: on Windows the name becomes the UTF-16 name of the file.
  const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || error) return false;
  const uintmax_t bytes = std::filesystem::file_size(path, error);
  if (error) return false;
  *size = static_cast<uint64_t>(bytes);
  return true;
}

}  // namespace fptr
