#pragma once
// FileRewrite: replaces a PC file whole without ever leaving half of it. The new content is
// written to a temporary file in the same folder, flushed to the disk and renamed over the
// old file, so a crash at any moment leaves either the old file or the new one. Used for
// every item and client file the data services rewrite.
//
//   FileRewrite out;
//   if (!out.Begin(path)) ...           // the temporary file cannot be created
//   out.Write(bytes); ...
//   if (!out.Commit()) ...               // the old file is still there, untouched
// Destroying an uncommitted rewrite removes the temporary file and leaves the old one. The
// temporary file is created new (never through a name that exists), private to its owner
// until it takes the old file's access rights (a new file stays so), and a rewrite first
// clears away the temporary files that killed writers of the same file left behind.
#include <cstdio>
#include <string>
#include <string_view>

namespace fptr {

// How the lines of the new content end on the disk.
enum class LineEnds {
  kAsWritten,  // the bytes exactly as written
  kCrLf,       // a line feed not already preceded by a carriage return gets one (text files)
};

class FileRewrite {
 public:
  FileRewrite() = default;
  ~FileRewrite();
  FileRewrite(const FileRewrite&) = delete;
  FileRewrite& operator=(const FileRewrite&) = delete;

  // Creates the temporary file beside path (a symbolic link is followed, so the link stays).
  bool Begin(const std::string& path, LineEnds lineEnds = LineEnds::kAsWritten);
  // Appends bytes; false once any write has failed (the rewrite then cannot be committed).
  bool Write(std::string_view bytes);
  // Flushes the temporary file to the disk and renames it over the file; false (and the old
  // file kept) when any step failed.
  bool Commit();
  // Removes the temporary file; the old file stays as it was.
  void Abandon();
  bool active() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temporary_;
  bool failed_ = false;
  bool crLf_ = false;
  bool afterCr_ = false;  // the last byte written was a carriage return
};

// The whole rewrite in one step: true when path now holds exactly content.
bool RewriteFile(const std::string& path, std::string_view content, LineEnds lineEnds = LineEnds::kAsWritten);

}  // namespace fptr
