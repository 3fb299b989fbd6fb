#pragma once
// RegFileStore: the configuration store on POSIX, kept in two registry text files (.reg).
//
// The machine file holds the HKEY_LOCAL_MACHINE keys and is only read. The user file holds
// the HKEY_CURRENT_USER keys; it is read, and written by replacing it whole (a temporary file
// in the same folder, renamed over the old one), so a crash never leaves half a file. Lines
// that break the format are reported once per load ("file:line: what; line skipped") and
// skipped.
//
// A file is parsed while it is read, in one pass, into a compact table of its values
// (ValueTable); its text is not kept. Each read of a value looks at the file's state (device,
// inode, size, and the modification and status-change times to the nanosecond) and parses it
// again when any of them changed, so a value read is the file's current value; within a read
// batch the file is looked at once. A file changed a moment ago may change again within the
// same tick of the file system's clock without its times moving: until it is older than that
// tick (50 ms where the times have nanoseconds, 2 s where they keep whole seconds, as on FAT),
// each look also reads its bytes and compares their hash.
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/config_store.h"
#include "platform/posix/reg_file_parser.h"
#include "platform/posix/reg_value_table.h"

namespace fptr {

struct RegFilePaths {
  std::string machine;
  std::string user;
};

// The machine file from FPTR_REGISTRY, else /etc/opos/registry.reg; the user file from
// FPTR_USER_REGISTRY, else ${XDG_CONFIG_HOME:-~/.config}/opos/user.reg.
RegFilePaths DefaultRegFilePaths();

class RegFileStore : public ConfigStore {
 public:
  // Receives one line per problem found in a file; the default writes to standard error.
  using ReportSink = std::function<void(const std::string& line)>;

  RegFileStore(std::string machinePath, std::string userPath, ReportSink report = {});

  bool Read(ConfigHive hive, const std::u16string& keyPath, const std::u16string& valueName,
            ConfigValue* value) override;
  // Refuses key paths and value names with line breaks or NUL characters, which the file
  // format cannot hold.
  bool WriteUserDword(const std::u16string& keyPath, const std::u16string& valueName, uint32_t value) override;
  std::string LastWriteError() const override;
  void BeginReadBatch() override;
  void EndReadBatch() override;

  // How often the files were looked at, parsed, and read only to compare their bytes since
  // the store was made.
  struct FileCounts {
    uint64_t reads = 0;
    uint64_t parses = 0;
    uint64_t compares = 0;
  };
  FileCounts machineCounts();
  FileCounts userCounts();

  // How long after its last change a file's bytes are compared on each look, for both kinds
  // of times (for tests); 0 trusts the file's state alone.
  void SetRecentChangeWindowNs(int64_t windowNs);
  // The memory the parsed machine file takes, in bytes.
  size_t machineTableBytes();

  const std::string& machinePath() const { return machine_.path; }
  const std::string& userPath() const { return user_.path; }

 private:
  // What tells one state of a file from another.
  struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileState& other) const;
  };
  struct CachedFile {
    std::string path;
    regfile::Hive hive = regfile::Hive::kUnknown;
    bool loaded = false;
    FileState state;     // of the file as last parsed
    uint64_t hash = 0;   // of its bytes
    bool recent = false;  // changed within the window when it was parsed: compare its bytes
    int lastError = 0;  // errno of the last failed read, so that it is reported once
    bool readInBatch = false;  // already read in the read batch that is open
    FileCounts counts;
    regfile::ValueTable values;
  };

  void Refresh(CachedFile& file);
  // Parses the open file fd into file.values; false with errno when it cannot be read.
  bool Load(CachedFile& file, int fd);
  // Whether fd's bytes hash to file.hash; false with errno when it cannot be read.
  bool SameBytes(CachedFile& file, int fd, bool* same);
  bool Recent(const FileState& state, const timespec& now) const;
  void Failed(CachedFile& file, int error);
  void Report(const std::string& line);

  // The user file and what failed, from errno, of a write that failed.
  bool WriteFailed(const char* step);

  mutable std::mutex mutex_;
  std::string lastWriteError_;
  int batchDepth_ = 0;
  int64_t recentFineNs_ = 50'000'000;
  int64_t recentWholeSecondsNs_ = 2'000'000'000;
  CachedFile machine_;
  CachedFile user_;
  ReportSink report_;
};

}  // namespace fptr
