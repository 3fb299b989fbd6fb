#include "platform/posix/reg_file_store.h"

#include "platform/file_durability.h"
#include "platform/posix/reg_file_editor.h"
#include "platform/utf8.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <system_error>
#include <vector>

namespace fptr {

namespace {

using regfile::Hive;

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeDirectory() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    // The text lies in buffer, and the returned string copies it before buffer is destroyed.
    return found->pw_dir;
  }
  return "/";
}

// Reads a whole file through an open descriptor.
bool ReadAll(int fd, std::string* bytes) {
  bytes->clear();
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      // A signal interrupted the call before any data came; that is no error. On a real failure
      // errno is left for the caller's message.
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    bytes->append(chunk, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the data, so the next round goes on from there.
    done += static_cast<size_t>(n);
  }
  return true;
}

// "/etc/opos/registry.reg" gives "/etc/opos", "/a" gives "/", and a bare name gives ".".
std::string ParentDirectory(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates a folder and its missing parents, private to the user (as configuration folders are).
bool MakeDirectories(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = ParentDirectory(path);
  // The recursion ends at the first folder that exists. "/" and "." are their own parents, which
  // the comparison with path catches.
  if (parent != path && !MakeDirectories(parent)) return false;
  // EEXIST counts as success because another process may create the folder between stat and mkdir.
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool HasLineBreakOrNul(const std::u16string& text) {
  for (char16_t c : text) {
    if (c == u'\n' || c == u'\r' || c == 0) return true;
  }
  return false;
}

// Closes a descriptor when the scope ends.
struct FdGuard {
  // Set to -1 by code that closes the descriptor itself, so that it is not closed twice.
  int fd = -1;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

RegFilePaths DefaultRegFilePaths() {
  RegFilePaths paths;
  paths.machine = Env("FPTR_REGISTRY");
  if (paths.machine.empty()) paths.machine = "/etc/opos/registry.reg";
  paths.user = Env("FPTR_USER_REGISTRY");
  if (paths.user.empty()) {
    std::string base = Env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask; otherwise the
    // file would depend on the current folder.
    if (base.empty() || base[0] != '/') base = HomeDirectory() + "/.config";
    paths.user = base + "/opos/user.reg";
  }
  return paths;
}

RegFileStore::RegFileStore(std::string machinePath, std::string userPath, ReportSink report)
    : report_(std::move(report)) {
  machine_.path = std::move(machinePath);
  machine_.hive = Hive::kLocalMachine;
  user_.path = std::move(userPath);
  user_.hive = Hive::kCurrentUser;
}

// Runs while Read holds mutex_, so the sink must not call back into this store: the mutex is not
// recursive and the call would deadlock.
void RegFileStore::Report(const std::string& line) {
  if (report_) {
    report_(line);
  } else {
    std::cerr << "fptr: " << line << '\n';
  }
}

// Batches may nest. Until the outermost one ends, reads see one state of each file, apart from
// this store's own writes.
void RegFileStore::BeginReadBatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++batchDepth_;
}

void RegFileStore::EndReadBatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  // An end without a begin is ignored. The marks are cleared only at depth 0, so that the next
  // read goes to the file again.
  if (batchDepth_ > 0 && --batchDepth_ == 0) {
    machine_.readInBatch = false;
    user_.readInBatch = false;
  }
}

RegFileStore::FileCounts RegFileStore::machineCounts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return machine_.counts;
}

RegFileStore::FileCounts RegFileStore::userCounts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return user_.counts;
}

bool RegFileStore::FileState::operator==(const FileState& o) const {
  return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
         modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
         changed.tv_nsec == o.changed.tv_nsec;
}

void RegFileStore::SetRecentChangeWindowNs(int64_t windowNs) {
  std::lock_guard<std::mutex> lock(mutex_);
  recentFineNs_ = windowNs;
  recentWholeSecondsNs_ = windowNs;
}

size_t RegFileStore::machineTableBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return machine_.values.MemoryBytes();
}

bool RegFileStore::Recent(const FileState& state, const timespec& now) const {
  const int64_t age = (static_cast<int64_t>(now.tv_sec) - state.changed.tv_sec) * 1'000'000'000 +
                      (now.tv_nsec - state.changed.tv_nsec);
  // Times without nanoseconds come from a file system that keeps whole seconds (or two).
  const bool wholeSeconds = state.changed.tv_nsec == 0 && state.modified.tv_nsec == 0;
  const int64_t window = wholeSeconds ? recentWholeSecondsNs_ : recentFineNs_;
  return age < window;  // a status-change time ahead of the clock counts as recent
}

void RegFileStore::Failed(CachedFile& file, int error) {
  // A missing user file is the normal state before anything was stored in it.
  bool quiet = error == ENOENT && file.hive == Hive::kCurrentUser;
  if (error != file.lastError && !quiet) Report(file.path + ": cannot read: " + ErrorText(error));
  file.lastError = error;
  file.loaded = false;
  file.values.Clear();
}

void RegFileStore::Refresh(CachedFile& file) {
  if (file.readInBatch) return;
  file.readInBatch = batchDepth_ > 0;
  ++file.counts.reads;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);  // before the look, so that a change after it counts as recent
  FdGuard guard{::open(file.path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st{};
  if (guard.fd < 0 || ::fstat(guard.fd, &st) != 0) return Failed(file, errno);
  const FileState state{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  if (file.loaded && state == file.state) {
    if (!file.recent) return;
    bool same = false;
    if (!SameBytes(file, guard.fd, &same)) return Failed(file, errno);
    ++file.counts.compares;
    if (same) {
      file.recent = Recent(state, now);
      return;
    }
    if (::lseek(guard.fd, 0, SEEK_SET) != 0) return Failed(file, errno);
  }
  file.state = state;
  if (!Load(file, guard.fd)) return Failed(file, errno);
  file.lastError = 0;
  file.recent = Recent(state, now);
}

namespace {

// Reads a file in blocks, each filled whole but the last, and hashes them in pieces of
// kHashPiece bytes, so that the hash does not depend on how many bytes each read returns.
class BlockReader {
 public:
  static constexpr size_t kHashPiece = 4096;

  // The buffer is sized by the file: a small file does not take the largest buffer.
  BlockReader(int fd, off_t size) : fd_(fd) {
    size_t bytes = kHashPiece;
    while (bytes < 65536 && static_cast<off_t>(bytes) <= size) bytes *= 2;
    buffer_.resize(bytes);
  }

  // The next block; empty at the end. False with errno when the read failed.
  bool Next(std::string_view* block) {
    size_t filled = 0;
    while (filled < buffer_.size()) {
      const ssize_t n = ::read(fd_, buffer_.data() + filled, buffer_.size() - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      filled += static_cast<size_t>(n);
    }
    *block = std::string_view(buffer_.data(), filled);
    for (size_t at = 0; at < filled; at += kHashPiece) {
      const uint64_t piece = std::hash<std::string_view>{}(block->substr(at, kHashPiece));
      hash_ = (hash_ ^ piece) * 0x100000001B3ull;
    }
    return true;
  }

  uint64_t hash() const { return hash_; }

 private:
  int fd_;
  std::vector<char> buffer_;
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

// What the parser finds, into the file's value table, and its problems reported as they come.
class TableSink final : public regfile::ParseSink {
 public:
  TableSink(Hive hive, regfile::ValueTable* table, std::function<void(size_t, const std::string&)> report)
      : hive_(hive), table_(table), report_(std::move(report)) {}

  void BeginSection(regfile::Section&& section) override {
    inKey_ = section.hive == hive_;
    if (!inKey_) {
      report_(section.headerLine + 1, "a key of " + Utf8FromWide(regfile::HiveName(section.hive)) +
                                          " does not belong in this file; key skipped");
      return;
    }
    key_ = table_->Key(regfile::NormalizeKeyPath(section.keyPath));
  }
  void SectionEnd(size_t) override { inKey_ = false; }
  void Value(regfile::Assignment&& assignment) override {
    if (!inKey_ || full_) return;
    regfile::FoldInPlace(&assignment.name);
    if (table_->Add(key_, assignment.name, assignment.value)) return;
    full_ = true;
    report_(assignment.firstLine + 1, "more values than the store can hold; the rest of the file skipped");
  }
  void Report(regfile::Problem&& problem) override { report_(problem.line, problem.message + "; line skipped"); }

 private:
  Hive hive_;
  regfile::ValueTable* table_;
  std::function<void(size_t, const std::string&)> report_;
  bool inKey_ = false;
  bool full_ = false;
  uint32_t key_ = 0;
};

// Cuts blocks of file bytes into lines for the parser: UTF-8 (with or without its byte-order
// mark) or UTF-16LE after its mark. A line's end (LF, or CR LF) is not part of it; the text
// after the last line end is a line when it is not empty.
class LineCutter {
 public:
  explicit LineCutter(regfile::LineParser* parser) : parser_(parser) {}

  // False (with *error) for an encoding that is not supported.
  bool Take(std::string_view block, std::string* error) {
    if (first_) {
      first_ = false;
      if (block.size() >= 2 && static_cast<uint8_t>(block[0]) == 0xFE && static_cast<uint8_t>(block[1]) == 0xFF) {
        *error = "UTF-16 big endian is not supported (use UTF-8 or UTF-16LE)";
        return false;
      }
      if (block.size() >= 2 && static_cast<uint8_t>(block[0]) == 0xFF && static_cast<uint8_t>(block[1]) == 0xFE) {
        utf16_ = true;
        block.remove_prefix(2);
      } else if (block.substr(0, 3) == "\xEF\xBB\xBF") {
        block.remove_prefix(3);
      }
    }
    if (utf16_) {
      TakeUtf16(block);
    } else {
      TakeUtf8(block);
    }
    return true;
  }

  void Finish() {
    if (utf16_) {
      if (!units_.empty()) Utf16Line(units_);
    } else if (!carry_.empty()) {
      Utf8Line(carry_);
    }
    parser_->Finish();
  }

 private:
  void TakeUtf8(std::string_view block) {
    for (;;) {
      const size_t lf = block.find('\n');
      if (lf == std::string_view::npos) {
        carry_.append(block);
        return;
      }
      if (carry_.empty()) {
        Utf8Line(block.substr(0, lf));
      } else {
        carry_.append(block.substr(0, lf));
        Utf8Line(carry_);
        carry_.clear();
      }
      block.remove_prefix(lf + 1);
    }
  }

  void Utf8Line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line = line.substr(0, line.size() - 1);
    // A line of ASCII (nearly every line) widens byte by byte; any other is decoded.
    text_.resize(line.size());
    size_t i = 0;
    for (; i < line.size() && static_cast<uint8_t>(line[i]) - 1u < 0x7Fu; ++i) text_[i] = static_cast<char16_t>(line[i]);
    if (i == line.size()) return parser_->Line(text_, true);
    bytes_.assign(line);
    const bool valid = WideFromUtf8(bytes_, &text_) && bytes_.find('\0') == std::string::npos;
    parser_->Line(text_, valid);
  }

  void TakeUtf16(std::string_view block) {
    for (char c : block) {
      if (!oddByte_) {
        low_ = static_cast<uint8_t>(c);
        oddByte_ = true;
        continue;
      }
      oddByte_ = false;
      const auto unit = static_cast<char16_t>(low_ | (static_cast<uint8_t>(c) << 8));
      if (unit != u'\n') {
        units_.push_back(unit);
        continue;
      }
      Utf16Line(units_);
      units_.clear();
    }
  }

  void Utf16Line(std::u16string_view line) {
    if (!line.empty() && line.back() == u'\r') line = line.substr(0, line.size() - 1);
    parser_->Line(line, true, "bad text");
  }

  regfile::LineParser* parser_;
  bool first_ = true;
  bool utf16_ = false;
  std::string carry_;     // UTF-8: the start of a line that goes on in the next block
  std::string bytes_;     // the line being decoded
  std::u16string text_;
  std::u16string units_;  // UTF-16: the line so far
  bool oddByte_ = false;
  uint8_t low_ = 0;
};

}  // namespace

bool RegFileStore::SameBytes(CachedFile& file, int fd, bool* same) {
  BlockReader reader(fd, file.state.size);
  std::string_view block;
  do {
    if (!reader.Next(&block)) return false;
  } while (!block.empty());
  *same = reader.hash() == file.hash;
  return true;
}

bool RegFileStore::Load(CachedFile& file, int fd) {
  ++file.counts.parses;
  file.loaded = false;
  file.values.Clear(static_cast<size_t>(file.state.size));
  const std::string& path = file.path;
  TableSink sink(file.hive, &file.values, [this, &path](size_t line, const std::string& message) {
    Report(path + ":" + std::to_string(line) + ": " + message);
  });
  regfile::LineParser parser(&sink);
  LineCutter cutter(&parser);
  BlockReader reader(fd, file.state.size);
  std::string_view block;
  std::string error;
  bool decodable = true;
  for (;;) {
    if (!reader.Next(&block)) {
      const int e = errno;
      file.values.Clear();
      errno = e;
      return false;
    }
    if (block.empty()) break;
    if (decodable && !cutter.Take(block, &error)) {
      // The hash still takes in the whole file, so that it is not parsed again unchanged.
      decodable = false;
      file.values.Clear();
      Report(file.path + ": " + error + "; file skipped");
    }
  }
  if (decodable) cutter.Finish();
  file.values.Index();
  file.hash = reader.hash();
  file.loaded = true;
  return true;
}

bool RegFileStore::Read(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
                        ConfigValue* value) {
  std::lock_guard<std::mutex> lock(mutex_);
  CachedFile& file = hive == ConfigHive::kLocalMachine ? machine_ : user_;
  Refresh(file);
  if (!file.loaded) return false;
  return file.values.Find(regfile::NormalizeKeyPath(keyPath), regfile::FoldCase(valueName), value);
}

// Uses errno, so it must be called before anything else can change it. The caller holds mutex_. It
// returns false so that a failing step can return its result directly.
bool RegFileStore::WriteFailed(const char* step) {
  lastWriteError_ = user_.path + ": " + step + ": " + std::strerror(errno);
  return false;
}

std::string RegFileStore::LastWriteError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastWriteError_;
}

bool RegFileStore::WriteUserDword(const std::u16string& keyPath, const std::u16string& valueName, uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  lastWriteError_.clear();
  if (HasLineBreakOrNul(keyPath) || HasLineBreakOrNul(valueName)) {
    lastWriteError_ = "a key or value name with a line break";
    return false;
  }

  // Write through a symbolic link to the file it names, so that the link survives.
  std::string path = user_.path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) path = resolved;
  std::string folder = ParentDirectory(path);
  if (!MakeDirectories(folder)) return WriteFailed("cannot create the folder");

  // The folder lock keeps two processes from losing each other's changes.
  FdGuard folderFd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folderFd.fd < 0) return WriteFailed("cannot open the folder");
  while (::flock(folderFd.fd, LOCK_EX) != 0) {
    if (errno != EINTR) return WriteFailed("cannot lock the folder");
  }

  regfile::Document document = regfile::Document::Empty();
  mode_t mode = 0600;
  {
    FdGuard in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd >= 0) {
      struct stat st{};
      std::string bytes;
      std::string error;
      if (::fstat(in.fd, &st) != 0 || !ReadAll(in.fd, &bytes)) return WriteFailed("cannot read the file");
      mode = st.st_mode & 07777;
      // A file this store cannot decode is left alone rather than replaced.
      if (!regfile::Document::Decode(bytes, &document, &error)) {
        lastWriteError_ = user_.path + ": " + error;
        return false;
      }
    } else if (errno != ENOENT) {
      return WriteFailed("cannot read the file");
    }
  }

  regfile::SetDword(&document, Hive::kCurrentUser, keyPath, valueName, value);

  std::string base = path.substr(path.find_last_of('/') + 1);
  // The folder lock is held, so no writer that still runs is between creating and renaming
  // its file.
  RemoveDeadWritersFiles(folder, base);
  std::string temp;
  FdGuard out;
  for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
    temp = folder + "/" + TemporaryFileName(base);
    out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out.fd < 0 && errno != EEXIST) return WriteFailed("cannot create a temporary file");
  }
  if (out.fd < 0) return WriteFailed("cannot create a temporary file");
  bool ok = ::fchmod(out.fd, mode) == 0 && WriteAll(out.fd, document.Encode()) && ::fsync(out.fd) == 0;
  ok = ::close(out.fd) == 0 && ok;
  out.fd = -1;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    WriteFailed(ok ? "cannot replace the file" : "cannot write the file");
    ::unlink(temp.c_str());
    return false;
  }
  ::fsync(folderFd.fd);
  user_.loaded = false;
  user_.readInBatch = false;  // the next read, in a batch too, sees what was written
  return true;
}

}  // namespace fptr
