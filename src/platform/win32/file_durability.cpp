#include "platform/file_durability.h"

#include <io.h>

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

}  // namespace fptr
