// The demo's configuration is a machine file the .reg store reads back as written.
#include "demo_config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/reg_file_store.h"

namespace fptr::tool {
namespace {

// The inner scope matters: the folder's destructor has to run before the last check, which looks
// at the copied path because the object itself is gone by then.
TEST(DemoFolder, WritesAConfigurationTheStoreReadsAndRemovesItself) {
  std::string path;
  {
    DemoFolder folder;
    std::string error;
    ASSERT_TRUE(folder.Create(&error)) << error;
    path = folder.path();
    // A path with the characters a .reg string must escape.
    const std::string tty = folder.path() + "/a \"quoted\" \\ name";
    ASSERT_TRUE(folder.WriteConfiguration(tty, &error)) << error;
    std::vector<std::string> problems;
    // The callback holds problems by reference, so the vector is declared before the store and
    // outlives it.
    RegFileStore store(folder.machineFile(), folder.userFile(),
                       [&](const std::string& line) { problems.push_back(line); });
    const std::u16string key = u"SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\DEV1";
    ConfigValue port;
    ASSERT_TRUE(store.Read(ConfigHive::kLocalMachine, key, u"Port", &port));
    EXPECT_EQ(port.type, ConfigType::kString);
    // The comparison widens the path char by char, one code unit for each byte, which gives the
    // right text only while the temporary path is ASCII.
    EXPECT_EQ(port.text, std::u16string(tty.begin(), tty.end()));
    ConfigValue baud;
    ASSERT_TRUE(store.Read(ConfigHive::kLocalMachine, key, u"BaudRate", &baud));
    EXPECT_EQ(baud.type, ConfigType::kDword);
    EXPECT_EQ(baud.dword, 9600u);
    ConfigValue ioLog;
    EXPECT_TRUE(store.Read(ConfigHive::kLocalMachine, key, u"I/O Log", &ioLog));
    // The message is built only when the expectation fails, so front() is not reached on an empty
    // vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace fptr::tool
