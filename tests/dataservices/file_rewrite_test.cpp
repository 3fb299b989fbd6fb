// Rewriting a PC file whole: the new content replaces the old one in one step, a failed or
// abandoned rewrite leaves the old file as it was, and no temporary file stays behind.
#include "dataservices/file_rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace fptr {
namespace {

// Reads in binary mode, so the comparisons see the exact bytes, line ends included. A file that
// can't be opened gives an empty string, just like an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts the direct entries of the folder, so a leftover temporary file shows up as one more than
// expected.
size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(FileRewriteTest, CommitReplacesTheContentAndLeavesNoTemporaryFile) {
  testing::TempFolder folder;
  const std::string path = folder.Write("items.txt", "old\n");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(RewriteFile(path, "new 1\nnew 2\n"));
  EXPECT_EQ(Slurp(path), "new 1\nnew 2\n");
  EXPECT_EQ(FilesIn(folder.path()), 1u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the nine permission bits to compare
  // with the 0640 set above.
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the old file's access rights stay";
}

TEST(FileRewriteTest, CreatesAFileThatDidNotExistForItsOwnerOnly) {
  testing::TempFolder folder;
  const mode_t mask = ::umask(0022);
  const bool written = RewriteFile(folder.File("new.txt"), "");
  ::umask(mask);
  ASSERT_TRUE(written);
  struct stat st {};
  ASSERT_EQ(::stat(folder.File("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The temporary files that writers killed before their rename left behind go at the next
// rewrite of the same file; those of running processes, and other names, stay.
TEST(FileRewriteTest, ARewriteRemovesTheTemporaryFilesOfDeadWriters) {
  testing::TempFolder folder;
  const std::string path = folder.Write("items.txt", "old\n");
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(dead, &status, 0), dead);
  const std::string running = std::to_string(::getppid());
  const std::vector<std::string> gone = {".items.txt.tmp." + std::to_string(dead) + ".0",
                                         ".items.txt.tmp." + std::to_string(dead) + ".17"};
  const std::vector<std::string> kept = {".items.txt.tmp." + running + ".3", ".clients.txt.tmp." + std::to_string(dead) + ".0",
                                         ".items.txt.tmp." + std::to_string(dead) + ".x", "items.txt.tmp.1.0"};
  for (const auto& name : gone) folder.Write(name, "half");
  for (const auto& name : kept) folder.Write(name, "other");
  ASSERT_TRUE(RewriteFile(path, "new\n"));
  for (const auto& name : gone) EXPECT_FALSE(std::filesystem::exists(folder.File(name))) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(folder.File(name))) << name;
  EXPECT_EQ(FilesIn(folder.path()), 1u + kept.size());
}

TEST(FileRewriteTest, AnAbandonedRewriteKeepsTheOldFile) {
  testing::TempFolder folder;
  const std::string path = folder.Write("items.txt", "old\n");
  {
    // The inner block ends the life of out without a commit, so its destructor has to clean up
    // before the checks below run.
    FileRewrite out;
    ASSERT_TRUE(out.Begin(path));
    ASSERT_TRUE(out.Write("half of the new"));
    // The old file and the temporary one sit side by side in the same folder until the rewrite
    // ends.
    EXPECT_EQ(FilesIn(folder.path()), 2u);
  }
  EXPECT_EQ(Slurp(path), "old\n");
  EXPECT_EQ(FilesIn(folder.path()), 1u);
}

TEST(FileRewriteTest, AFolderThatCannotBeWrittenFailsBeforeAnythingChanges) {
  testing::TempFolder folder;
  EXPECT_FALSE(RewriteFile(folder.File("missing/items.txt"), "x"));
  EXPECT_FALSE(RewriteFile(folder.path(), "x")) << "a folder is not replaced";
  EXPECT_FALSE(RewriteFile("", "x"));
}

// Text lines end with CR LF whatever the writer gave, also when a CR and its LF come in two
// writes; the bytes mode writes exactly what it gets.
TEST(FileRewriteTest, TextLinesEndWithCrLf) {
  testing::TempFolder folder;
  const std::string path = folder.File("items.txt");
  {
    FileRewrite out;
    ASSERT_TRUE(out.Begin(path, LineEnds::kCrLf));
    for (const char* part : {"a\n", "\n", "b\r", "\nc\r\nd", "\r", "x\n", "e"}) ASSERT_TRUE(out.Write(part));
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(Slurp(path), "a\r\n\r\nb\r\nc\r\nd\rx\r\ne");
  ASSERT_TRUE(RewriteFile(path, "a\nb\r\n"));
  EXPECT_EQ(Slurp(path), "a\nb\r\n");
  ASSERT_TRUE(RewriteFile(path, "a\nb\r\n", LineEnds::kCrLf));
  EXPECT_EQ(Slurp(path), "a\r\nb\r\n");
}

TEST(FileRewriteTest, ASymbolicLinkStaysALinkToTheRewrittenFile) {
  testing::TempFolder folder;
  const std::string real = folder.Write("real.txt", "old\n");
  const std::string link = folder.File("link.txt");
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(RewriteFile(link, "new\n"));
  // Putting a new file in place of the path itself would turn the link into a regular file and
  // leave real.txt with its old content.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Slurp(real), "new\n");
}

}  // namespace
}  // namespace fptr
