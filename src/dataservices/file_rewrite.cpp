#include "dataservices/file_rewrite.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/file_durability.h"
#include "platform/file_open.h"

namespace fptr {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kNameAttempts = 100;  // names taken already are passed over

}  // namespace

FileRewrite::~FileRewrite() { Abandon(); }

bool FileRewrite::Begin(const std::string& path, LineEnds lineEnds) {
  Abandon();
  if (path.empty()) return false;
  std::error_code error;
  fs::path target = PathFromUtf8(path);
  if (fs::is_symlink(target, error)) {
    const fs::path resolved = fs::canonical(target, error);
    if (!error) target = resolved;
  }
  if (fs::is_directory(target, error)) return false;
  const std::string folder = Utf8FromPath(target.parent_path());
  const std::string base = Utf8FromPath(target.filename());
  RemoveDeadWritersFiles(folder, base);
  for (unsigned attempt = 0; attempt < kNameAttempts && !file_; ++attempt) {
    temporary_ = Utf8FromPath(target.parent_path() / PathFromUtf8(TemporaryFileName(base)));
    file_ = CreateNewFile(temporary_);
    if (!file_ && errno != EEXIST) break;
  }
  if (!file_) {
    temporary_.clear();
    return false;
  }
  target_ = Utf8FromPath(target);
  failed_ = false;
  crLf_ = lineEnds == LineEnds::kCrLf;
  afterCr_ = false;
  CopyAccessRights(target_, file_);
  return true;
}

bool FileRewrite::Write(std::string_view bytes) {
  if (!file_ || failed_) return false;
  auto put = [this](std::string_view part) {
    if (!part.empty() && std::fwrite(part.data(), 1, part.size(), file_) != part.size()) failed_ = true;
  };
  if (!crLf_) {
    put(bytes);
    return !failed_;
  }
  // Runs up to each line feed go out as they are; a line feed without its carriage return
  // gets one first.
  size_t start = 0;
  for (size_t feed = bytes.find('\n'); feed != std::string_view::npos && !failed_; feed = bytes.find('\n', start)) {
    const bool hasCr = feed > start ? bytes[feed - 1] == '\r' : afterCr_;
    put(bytes.substr(start, feed - start));
    put(hasCr ? "\n" : "\r\n");
    start = feed + 1;
    afterCr_ = false;
  }
  if (start < bytes.size()) {
    put(bytes.substr(start));
    afterCr_ = bytes.back() == '\r';
  }
  return !failed_;
}

bool FileRewrite::Commit() {
  if (!file_) return false;
  bool ok = !failed_ && FlushFileToDisk(file_);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  std::error_code error;
  if (ok) fs::rename(PathFromUtf8(temporary_), PathFromUtf8(target_), error);
  if (!ok || error) {
    fs::remove(PathFromUtf8(temporary_), error);
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  FlushFolderToDisk(Utf8FromPath(PathFromUtf8(target_).parent_path()));
  return true;
}

void FileRewrite::Abandon() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  std::error_code error;
  fs::remove(PathFromUtf8(temporary_), error);
  temporary_.clear();
}

bool RewriteFile(const std::string& path, std::string_view content, LineEnds lineEnds) {
  FileRewrite out;
  return out.Begin(path, lineEnds) && out.Write(content) && out.Commit();
}

}  // namespace fptr
