// The advice for a refused port: a group is named only when it may read and write the port
// (and is not the superuser's); otherwise a udev rule for the port's own name.
#include "port_access.h"

#include <gtest/gtest.h>

namespace fptr::tool {
namespace {

struct AccessCase {
  const char* name;
  gid_t group;
  const char* groupName;
  mode_t mode;
  bool namesTheGroup;
};

class AccessAdviceTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(AccessAdviceTest, NamesAGroupOnlyWhenJoiningItHelps) {
  const AccessCase& c = GetParam();
  const std::string advice = AccessAdvice("ttyUSB0", c.group, c.groupName, c.mode);
  const std::string join = std::string("the group '") + c.groupName + "' of the port (sudo usermod -aG " +
                           c.groupName + " $USER";
  EXPECT_EQ(advice.find(join) != std::string::npos, c.namesTheGroup) << advice;
  EXPECT_EQ(advice.find("usermod -aG root"), std::string::npos) << advice;
  if (!c.namesTheGroup) {
    EXPECT_NE(advice.find("/etc/udev/rules.d/"), std::string::npos) << advice;
    EXPECT_NE(advice.find("KERNEL==\"ttyUSB0\", GROUP=\"dialout\", MODE=\"0660\""), std::string::npos) << advice;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, AccessAdviceTest,
    ::testing::Values(AccessCase{"dialout_rw", 20, "dialout", 020660, true},
                      AccessCase{"uucp_rw", 14, "uucp", 020660, true},
                      AccessCase{"root_group_without_access", 0, "root", 020600, false},
                      AccessCase{"root_group_with_access", 0, "root", 020660, false},
                      AccessCase{"group_reads_only", 20, "dialout", 020640, false},
                      AccessCase{"group_writes_only", 5, "tty", 020620, false}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return info.param.name; });

}  // namespace
}  // namespace fptr::tool
