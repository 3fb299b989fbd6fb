/*
 * Replaces a file by way of a temporary one beside it. Begin opens it, Write fills it and Commit
 * renames it over the target. An open file_ marks a rewrite in progress, and failed_ carries a bad
 * write forward to Commit, which then discards the temporary file.
 */
#include "dataservices/file_rewrite.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/file_durability.h"

namespace fptr {

namespace {

namespace fs = std::filesystem;

// A name no other rewrite uses: a random number drawn once per process, this process's
// counter and a time stamp. A name that exists already is passed over.
std::string TemporaryName(const fs::path& target) {
  static const unsigned salt = std::random_device{}();
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  return (target.parent_path() / ("." + target.filename().string() + ".tmp." + std::to_string(salt) + "." +
                                  std::to_string(stamp) + "." + std::to_string(counter.fetch_add(1))))
      .string();
}

}  // namespace

FileRewrite::~FileRewrite() { Abandon(); }

bool FileRewrite::Begin(const std::string& path) {
  Abandon();
  if (path.empty()) return false;
  std::error_code error;
  fs::path target(path);
  // Renaming over a link would replace the link itself, so the file it points to becomes the
  // target.
  if (fs::is_symlink(target, error)) {
    const fs::path resolved = fs::canonical(target, error);
    if (!error) target = resolved;
  }
  if (fs::is_directory(target, error)) return false;
  for (unsigned attempt = 0; attempt < 16 && !file_; ++attempt) {
    temporary_ = TemporaryName(target);
    // Opening with "wb" would empty an existing file, so a taken name is skipped and the next
    // attempt draws another.
    if (!fs::exists(temporary_, error)) file_ = std::fopen(temporary_.c_str(), "wb");
  }
  if (!file_) return false;
  target_ = target.string();
  failed_ = false;
  // The renamed file keeps its own rights, so they are copied from the old one first.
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
  // fclose stands first so that it runs even after a failure; its result counts because buffered
  // bytes may fail only there.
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
  // When a step fails, the destructor removes the temporary file.
  return out.Begin(path) && out.Write(content) && out.Commit();
}

}  // namespace fptr
