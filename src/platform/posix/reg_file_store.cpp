/*
 * Serves configuration values from two registry files, one for the machine and one for the user,
 * and stores DWORD values in the user file. A read takes mutex_, lets Refresh read the file again,
 * and looks the value up in a map that Load rebuilds when the bytes have changed. Inside a read
 * batch a file is read only the first time. A write does not use that map: under a lock on the
 * folder it reads the file, edits it as a Document, and renames a finished temporary file over it.
 * It then marks the cached copy as stale.
 */
#include "platform/posix/reg_file_store.h"

#include "platform/posix/reg_file_editor.h"
#include "platform/utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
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

// The temporary file a writer of process pid uses for base: ".<base>.tmp.<pid>.<n>".
std::string TempPrefix(const std::string& base) { return "." + base + ".tmp."; }

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Removes the temporary files of writers that were killed before they could rename or remove
// them: the name must be exactly the form above, and its process must no longer exist (a
// process of another user, or a pid taken again, keeps its file). The caller holds the folder
// lock, so no writer that still runs is between creating and renaming its file.
void RemoveDeadWritersFiles(const std::string& folder, const std::string& base) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = TempPrefix(base);
  // Names are collected first and removed after the loop, so the folder does not change while
  // readdir walks it.
  std::vector<std::string> dead;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    const size_t dot = rest.find('.');
    // With the base user.reg, ".user.reg.tmp.1234.0" leaves "1234.0" and passes; "1234.0.bak" or
    // "1234." does not, and such files stay.
    if (dot == std::string::npos || !AllDigits(rest.substr(0, dot)) || !AllDigits(rest.substr(dot + 1))) continue;
    if (dot > 9) continue;  // no pid has ten digits
    const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
    if (pid <= 0 || pid == ::getpid()) continue;
    // Signal 0 sends nothing and only checks the process. A process of another user gives EPERM
    // instead of ESRCH, so its file is kept.
    if (::kill(pid, 0) != 0 && errno == ESRCH) dead.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : dead) ::unlink((folder + "/" + name).c_str());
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

// The caller holds mutex_. Outside a batch every call reads the whole file, but an unchanged file
// is not parsed again.
void RegFileStore::Refresh(CachedFile& file) {
  if (file.readInBatch) return;
  // Set before the file is opened, so a failed read is not tried again within the batch either.
  file.readInBatch = batchDepth_ > 0;
  ++file.counts.reads;
  FdGuard guard{::open(file.path.c_str(), O_RDONLY | O_CLOEXEC)};
  std::string bytes;
  int error = 0;
  if (guard.fd < 0 || !ReadAll(guard.fd, &bytes)) error = errno;
  if (error != 0) {
    // A missing user file is the normal state before anything was stored in it.
    bool quiet = error == ENOENT && file.hive == Hive::kCurrentUser;
    // The same error is reported once, not on every read; a successful read resets lastError, so a
    // later failure is reported again.
    if (error != file.lastError && !quiet) Report(file.path + ": cannot read: " + ErrorText(error));
    file.lastError = error;
    file.loaded = false;
    // An unreadable file gives no values at all rather than the old ones.
    file.keys.clear();
    return;
  }
  file.lastError = 0;
  if (file.loaded && bytes == file.bytes) return;
  Load(file, std::move(bytes));
}

void RegFileStore::Load(CachedFile& file, std::string bytes) {
  ++file.counts.parses;
  // Set, like bytes, before decoding. An undecodable file thus counts as loaded with no keys, and
  // its problem is not reported again until its bytes change.
  file.loaded = true;
  file.bytes = std::move(bytes);
  file.keys.clear();
  regfile::ParsedFile parsed;
  {
    regfile::TextLines text;
    std::string error;
    if (!regfile::DecodeText(file.bytes, &text, &error)) {
      Report(file.path + ": " + error + "; file skipped");
      return;
    }
    parsed = regfile::Parse(text);
  }
  for (const regfile::Problem& problem : parsed.problems) {
    Report(file.path + ":" + std::to_string(problem.line) + ": " + problem.message + "; line skipped");
  }
  for (const regfile::Section& section : parsed.sections) {
    if (section.hive != file.hive) {
      Report(file.path + ":" + std::to_string(section.headerLine + 1) + ": a key of " +
             Utf8FromWide(regfile::HiveName(section.hive)) + " does not belong in this file; key skipped");
      continue;
    }
    // Sections whose paths normalize alike share one map, so values under a repeated key are
    // merged.
    auto& values = file.keys[regfile::NormalizeKeyPath(section.keyPath)];
    for (const regfile::Assignment& assignment : section.assignments) {
      values[regfile::FoldCase(assignment.name)] = assignment.value;  // a later line wins
    }
  }
}

// value may be null to ask only whether the value exists. A missing key, a missing value and an
// unreadable file all give false.
bool RegFileStore::Read(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
                        ConfigValue* value) {
  std::lock_guard<std::mutex> lock(mutex_);
  CachedFile& file = hive == ConfigHive::kLocalMachine ? machine_ : user_;
  Refresh(file);
  auto key = file.keys.find(regfile::NormalizeKeyPath(keyPath));
  if (key == file.keys.end()) return false;
  auto found = key->second.find(regfile::FoldCase(valueName));
  if (found == key->second.end()) return false;
  if (value) *value = found->second;
  return true;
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
  // A line break in a name would end the line early and turn the rest into a line of its own in
  // the file.
  if (HasLineBreakOrNul(keyPath) || HasLineBreakOrNul(valueName)) {
    lastWriteError_ = "a key or value name with a line break";
    return false;
  }

  // Write through a symbolic link to the file it names, so that the link survives.
  std::string path = user_.path;
  char resolved[PATH_MAX];
  // realpath fails while the file does not exist yet; the path then stays as configured.
  if (::realpath(path.c_str(), resolved)) path = resolved;
  std::string folder = ParentDirectory(path);
  if (!MakeDirectories(folder)) return WriteFailed("cannot create the folder");

  // The folder lock keeps two processes from losing each other's changes.
  FdGuard folderFd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folderFd.fd < 0) return WriteFailed("cannot open the folder");
  // The lock is on the folder because rename puts a new file in place of the old one, and a lock
  // on the old file would not stop a writer that opens the new one. It is taken before reading, so
  // the whole read, change and replace is covered, and is released when folderFd closes.
  while (::flock(folderFd.fd, LOCK_EX) != 0) {
    if (errno != EINTR) return WriteFailed("cannot lock the folder");
  }

  regfile::Document document = regfile::Document::Empty();
  // The mode for a new file; an existing one passes its permission bits on to its replacement.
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

  // Shared by all stores in the process, each with its own mutex_, hence atomic.
  static std::atomic<unsigned> counter{0};
  std::string base = path.substr(path.find_last_of('/') + 1);
  RemoveDeadWritersFiles(folder, base);
  std::string temp;
  FdGuard out;
  for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
    // In the target's own folder, because rename cannot move a file to another file system.
    // Process id and counter make the name distinct.
    temp = folder + "/" + TempPrefix(base) + std::to_string(::getpid()) + "." + std::to_string(counter++);
    out.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL refuses a name that exists, and the next round tries the next number, up to 100
    // times.
    if (out.fd < 0 && errno != EEXIST) return WriteFailed("cannot create a temporary file");
  }
  if (out.fd < 0) return WriteFailed("cannot create a temporary file");
  // fchmod sets the exact mode, which open would reduce by the umask. fsync comes before the
  // rename, so that a crash does not leave the new name on a file whose data never reached the
  // disk.
  bool ok = ::fchmod(out.fd, mode) == 0 && WriteAll(out.fd, document.Encode()) && ::fsync(out.fd) == 0;
  // close stands first so that it runs even after a failure; it can itself report a write error.
  ok = ::close(out.fd) == 0 && ok;
  out.fd = -1;
  // rename replaces the file in one step, so a reader sees either the old content or the complete
  // new one.
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    // Called before unlink, which could overwrite errno.
    WriteFailed(ok ? "cannot replace the file" : "cannot write the file");
    ::unlink(temp.c_str());
    return false;
  }
  ::fsync(folderFd.fd);
  // Makes the next read parse the file again instead of comparing it with the old bytes.
  user_.loaded = false;
  user_.readInBatch = false;  // the next read, in a batch too, sees what was written
  return true;
}

}  // namespace fptr
