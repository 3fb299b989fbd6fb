#pragma once
// RegFileStore: the configuration store on POSIX, kept in two registry text files (.reg).
//
// The machine file holds the HKEY_LOCAL_MACHINE keys and is only read. The user file holds
// the HKEY_CURRENT_USER keys; it is read, and written by replacing it whole (a temporary file
// in the same folder, renamed over the old one), so a crash never leaves half a file. A file
// is read when a value is asked for and parsed again only when its bytes changed (comparing
// bytes rather than modification times, which are too coarse for quick rewrites); within a
// read batch it is read at most once. Lines that break the format are reported once per load
// ("file:line: what; line skipped") and skipped.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/config_store.h"
#include "platform/posix/reg_file_parser.h"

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

  // How often the files were read from disk and parsed since the store was made.
  struct FileCounts {
    uint64_t reads = 0;
    uint64_t parses = 0;
  };
  FileCounts machineCounts();
  FileCounts userCounts();

  const std::string& machinePath() const { return machine_.path; }
  const std::string& userPath() const { return user_.path; }

 private:
  using KeyTable = std::map<std::u16string, std::map<std::u16string, ConfigValue>>;
  struct CachedFile {
    std::string path;
    regfile::Hive hive = regfile::Hive::kUnknown;
    bool loaded = false;
    std::string bytes;  // the file as last parsed
    int lastError = 0;  // errno of the last failed read, so that it is reported once
    bool readInBatch = false;  // already read in the read batch that is open
    FileCounts counts;
    KeyTable keys;
  };

  void Refresh(CachedFile& file);
  void Load(CachedFile& file, std::string bytes);
  void Report(const std::string& line);

  // The user file and what failed, from errno, of a write that failed.
  bool WriteFailed(const char* step);

  mutable std::mutex mutex_;
  std::string lastWriteError_;
  int batchDepth_ = 0;
  CachedFile machine_;
  CachedFile user_;
  ReportSink report_;
};

}  // namespace fptr
