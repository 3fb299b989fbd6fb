#pragma once
// A file path in the temporary folder that belongs to the running test alone, so that tests
// running at the same time in other processes never share a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace fptr::testing {

inline std::string TestTempPath(const std::string& stem) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "none";
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return ::testing::TempDir() + "fptr_" + stem + "_" + name + "_" + std::to_string(::getpid());
}

}  // namespace fptr::testing
