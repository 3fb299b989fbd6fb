// The named marker on POSIX: a lock file held with a shared lock while the name is open.
#include "platform/posix/lock_file_marker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fptr {
namespace {

class LockFileMarkerTest : public ::testing::Test {
 protected:
  LockFileMarkerTest() {
    char pattern[] = "/tmp/marker-XXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  ~LockFileMarkerTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Whether someone holds the marker: an exclusive lock of our own cannot be taken then.
  bool Held(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  }

  std::string folder_;
};

TEST_F(LockFileMarkerTest, MarksFromCreateToLastRelease) {
  LockFileMarker marker(folder_);
  const std::string path = marker.PathOf("oposfp_serial");
  EXPECT_EQ(path, folder_ + "/oposfp_serial.lock");
  intptr_t first = marker.Create("oposfp_serial");
  ASSERT_NE(first, 0);
  EXPECT_TRUE(Held(path));
  intptr_t second = marker.Create("oposfp_serial");  // a second instance opens the same name
  ASSERT_NE(second, 0);
  EXPECT_NE(first, second);
  marker.Release(first);
  EXPECT_TRUE(Held(path));
  marker.Release(second);
  EXPECT_FALSE(Held(path));
}

TEST_F(LockFileMarkerTest, RefusesNamesThatAreNotPlainFileNames) {
  LockFileMarker marker(folder_);
  EXPECT_EQ(marker.Create(""), 0);
  EXPECT_EQ(marker.Create(".."), 0);
  EXPECT_EQ(marker.Create("../escape"), 0);
  EXPECT_EQ(marker.Create("a/b"), 0);
  marker.Release(0);  // releasing a failed handle is harmless
}

TEST_F(LockFileMarkerTest, DoesNotFollowAPlantedSymbolicLink) {
  LockFileMarker marker(folder_);
  std::string target = folder_ + "/target";
  ASSERT_EQ(::symlink(target.c_str(), marker.PathOf("m").c_str()), 0);
  EXPECT_EQ(marker.Create("m"), 0);
  EXPECT_NE(::access(target.c_str(), F_OK), 0);
}

TEST_F(LockFileMarkerTest, DefaultFolderIsTheRuntimeFolder) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = old ? old : "";
  ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  LockFileMarker marker;
  intptr_t handle = marker.Create("oposfp_serial");
  EXPECT_NE(handle, 0);
  EXPECT_EQ(::access((folder_ + "/oposfp_serial.lock").c_str(), F_OK), 0);
  marker.Release(handle);
  if (old) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace fptr
