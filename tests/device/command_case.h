#pragma once
// Table rows for the command builders: a builder call, the result it must give and the
// exact data bytes it must produce (none when it refuses).
#include <cctype>
#include <functional>
#include <ostream>
#include <string>

#include "device/command_data.h"

namespace fptr::test {

struct BuildCase {
  const char* name;
  std::function<int32_t(CommandData*)> build;
  int32_t result;
  std::string bytes;
};

inline std::string DataText(const CommandData& data) {
  return std::string(reinterpret_cast<const char*>(data.bytes()), data.length());
}

// The positions of the secret bytes as a mask: 's' secret, '.' plain.
inline std::string SecretMask(const CommandData& data) {
  std::string mask;
  for (size_t k = 0; k < data.length(); ++k) mask += data.IsSecret(k) ? 's' : '.';
  return mask;
}

inline std::string CaseName(const char* name) {
  std::string out;
  for (const char* p = name; *p; ++p) out += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
  return out;
}

inline std::ostream& operator<<(std::ostream& os, const BuildCase& c) { return os << c.name; }

}  // namespace fptr::test

// Runs every row of a BuildCase table: the result, the exact bytes, and no bytes on refusal.
#define FPTR_BUILD_CASE_TEST(Suite)                                                         \
  class Suite : public ::testing::TestWithParam<::fptr::test::BuildCase> {};                \
  TEST_P(Suite, BuildsExactData) {                                                          \
    const auto& c = GetParam();                                                             \
    ::fptr::CommandData data;                                                               \
    EXPECT_EQ(c.build(&data), c.result);                                                    \
    EXPECT_EQ(::fptr::test::DataText(data), c.bytes);                                       \
    EXPECT_FALSE(data.overflow());                                                          \
  }
#define FPTR_BUILD_CASES(Suite, table)                                                      \
  INSTANTIATE_TEST_SUITE_P(Table, Suite, ::testing::ValuesIn(table),                        \
                           [](const auto& info) { return ::fptr::test::CaseName(info.param.name); })
