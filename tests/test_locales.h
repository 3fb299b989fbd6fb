#pragma once
// Locales for the tests of code page 0, which follows the language of the process's locale.
// Test machines often have only the C locales, so the tests compile the ones they need with
// localedef into a temporary folder and point LOCPATH at it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

namespace fptr::testing {

// The folder of compiled locales of this test process (LOCPATH), made on first use and
// removed when the process ends.
inline const std::filesystem::path& LocaleFolder() {
  struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fptr-locales-" + std::to_string(getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

// Compiles the locale "language_TERRITORY.UTF-8" (source "language_TERRITORY[@modifier]")
// into LocaleFolder(); false when localedef or its source data is missing.
inline bool CompileLocale(const std::string& source, const std::string& name) {
  const std::filesystem::path target = LocaleFolder() / name;
  if (std::filesystem::exists(target)) return true;
  const std::string command = "localedef -i '" + source + "' -f UTF-8 '" + target.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(target);
}

// The C library leaks the folder list it builds from LOCPATH in newlocale (40 bytes a call),
// which LeakSanitizer reports at the end of a sanitized run; the processes a test starts with
// LOCPATH set are told to ignore that one leak (see LSAN_OPTIONS below). Test binaries that
// look up locales in-process define __lsan_default_suppressions with the same text. The
// pattern matches inside a name, so it holds for the C library builds whose frame is
// __argz_add_sep and for those whose frame is argz_add_sep.
inline constexpr char kLocalePathLeak[] = "leak:argz_add_sep\n";

// Sets the locale variables (and LOCPATH to LocaleFolder()) for one test; restores them
// when it goes out of scope.
class ScopedLocaleEnvironment {
 public:
  explicit ScopedLocaleEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH", "LSAN_OPTIONS"}) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old != nullptr, old ? old : ""});
      unsetenv(name);
    }
    setenv("LOCPATH", LocaleFolder().c_str(), 1);
    const std::filesystem::path suppressions = LocaleFolder() / "lsan.supp";
    std::FILE* file = std::fopen(suppressions.c_str(), "w");
    if (file) {
      std::fputs(kLocalePathLeak, file);
      std::fclose(file);
    }
    std::string lsan = saved_.back().set ? saved_.back().value + ":" : std::string();
    setenv("LSAN_OPTIONS", (lsan + "suppressions=" + suppressions.string()).c_str(), 1);
    for (const auto& [name, value] : values) setenv(name, value, 1);
  }
  ~ScopedLocaleEnvironment() {
    for (const Saved& s : saved_) {
      if (s.set) {
        setenv(s.name.c_str(), s.value.c_str(), 1);
      } else {
        unsetenv(s.name.c_str());
      }
    }
  }
  ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
  ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

 private:
  struct Saved {
    std::string name;
    bool set;
    std::string value;
  };
  std::vector<Saved> saved_;
};

}  // namespace fptr::testing
