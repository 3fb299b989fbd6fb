#pragma once
// Replacing a data file whole: the new bytes go to a temporary file in the same folder,
// which is flushed to the disk and then renamed over the old file. A crash at any moment
// leaves either the old file or the new one, whole, never a mix; the temporary file of an
// interrupted replacement is the only thing that may be left behind.
//
// The bytes are written exactly as given (no line-end translation). The new file keeps the
// permissions of the file it replaces (new files get the usual ones). A path that is a
// symbolic link replaces the file it names, so the link stays.
#include <cstddef>
#include <string>
#include <string_view>

namespace fptr {

class FileReplacement {
 public:
  FileReplacement() = default;
  // A replacement that was not committed removes its temporary file; the old file stays.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the temporary file beside path (path is UTF-8). False when it cannot be made.
  bool Begin(const std::string& path);
  // Appends bytes to the new content; false once any write failed.
  bool Write(const void* bytes, size_t count);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Flushes the new content to the disk and renames it over the old file. False (the old
  // file left as it was) when anything failed since Begin.
  bool Commit();
  // Drops the new content; the old file stays.
  void Abandon();

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::string target_;
  std::string temp_;
  unsigned mode_ = 0;
};

// The whole new content of path in one call (a FileReplacement begun, written, committed).
bool ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace fptr
