#include "dataservices/file_rewrite.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/file_durability.h"

namespace fptr {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kNameAttempts = 100;  // names taken already are passed over

}  // namespace

FileRewrite::~FileRewrite() { Abandon(); }

bool FileRewrite::Begin(const std::string& path) {
  Abandon();
  if (path.empty()) return false;
  std::error_code error;
  fs::path target(path);
  if (fs::is_symlink(target, error)) {
    const fs::path resolved = fs::canonical(target, error);
    if (!error) target = resolved;
  }
  if (fs::is_directory(target, error)) return false;
  const std::string folder = target.parent_path().string();
  const std::string base = target.filename().string();
  RemoveDeadWritersFiles(folder, base);
  for (unsigned attempt = 0; attempt < kNameAttempts && !file_; ++attempt) {
    temporary_ = (target.parent_path() / TemporaryFileName(base)).string();
    file_ = CreateNewFile(temporary_);
    if (!file_ && errno != EEXIST) break;
  }
  if (!file_) {
    temporary_.clear();
    return false;
  }
  target_ = target.string();
  failed_ = false;
  CopyAccessRights(target_, file_);
  return true;
}

bool FileRewrite::Write(std::string_view bytes) {
  if (!file_ || failed_) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool FileRewrite::Commit() {
  if (!file_) return false;
  bool ok = !failed_ && FlushFileToDisk(file_);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  std::error_code error;
  if (ok) fs::rename(temporary_, target_, error);
  if (!ok || error) {
    fs::remove(temporary_, error);
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  FlushFolderToDisk(fs::path(target_).parent_path().string());
  return true;
}

void FileRewrite::Abandon() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  std::error_code error;
  fs::remove(temporary_, error);
  temporary_.clear();
}

bool RewriteFile(const std::string& path, std::string_view content) {
  FileRewrite out;
  return out.Begin(path) && out.Write(content) && out.Commit();
}

}  // namespace fptr
