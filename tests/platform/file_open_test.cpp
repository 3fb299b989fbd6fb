// Opening files by their Unicode names: the access rights of a new owner-only file, those of
// an existing file left alone, and a name outside ASCII.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_open.h"
#include "platform/utf8.h"
#include "support/temp_folder.h"

namespace fptr::testing {
namespace {

namespace fs = std::filesystem;
constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

TEST(FileOpenTest, OwnerOnlyCreatesAFileOnlyItsOwnerReads) {
  TempFolder folder;
  const std::string path = folder.File("new.log");
  std::FILE* file = OpenFile(path, "a", FileOpenOptions{true, false});
  ASSERT_NE(file, nullptr);
  std::fputs("x\n", file);
  std::fclose(file);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, kOwnerOnly);

  // An existing file keeps its rights and is appended to.
  fs::permissions(path, kOwnerOnly | fs::perms::group_read);
  file = OpenFile(path, "at", FileOpenOptions{true, true});
  ASSERT_NE(file, nullptr);
  std::fputs("y\n", file);
  std::fclose(file);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, kOwnerOnly | fs::perms::group_read);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "x\ny\n");
}

TEST(FileOpenTest, OpensAWideNameInACyrillicFolder) {
  TempFolder folder;
  const std::u16string folderName = u"Иван";
  const std::string folderPath = folder.path() + "/" + Utf8FromWide(folderName);
  fs::create_directory(folderPath);
  std::u16string wide;
  ASSERT_TRUE(WideFromUtf8(folderPath + "/", &wide));
  std::FILE* file = OpenFile(wide + u"чек.txt", "wb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_TRUE(fs::exists(folderPath + "/" + Utf8FromWide(u"чек.txt")));
  EXPECT_EQ(OpenFile(folder.File("missing/x"), "rb"), nullptr);

  // A filesystem path made from the UTF-8 name names the same file, and gives the name back.
  const fs::path path = PathFromUtf8(folderPath + "/" + Utf8FromWide(u"чек.txt"));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(Utf8FromPath(path.filename()), Utf8FromWide(u"чек.txt"));
}

}  // namespace
}  // namespace fptr::testing
