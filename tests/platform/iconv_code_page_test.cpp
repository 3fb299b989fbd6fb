// The POSIX code page seam over iconv, and the masking test double.
#include "platform/posix/iconv_code_page.h"

#include <gtest/gtest.h>

#include "platform/virtual/masked_code_page.h"
#include "test_locales.h"

namespace fptr {
namespace {

// Checks the iconv-backed code page converter by Windows number, from wide text to bytes and back,
// and then a wrapper that hides single code pages. Rows such as this one feed the parameterized
// cases, and each case builds its own converter. Both directions share one contract: text the
// target cannot hold becomes a replacement character and the call still succeeds, while an unknown
// code page makes the call fail and empties the output.
struct InstalledCase {
  uint32_t codePage;
  bool installed;
};

class IconvInstalledTest : public ::testing::TestWithParam<InstalledCase> {};

TEST_P(IconvInstalledTest, KnowsTheWindowsNumbers) {
  IconvCodePage codePage;
  EXPECT_EQ(codePage.IsInstalled(GetParam().codePage), GetParam().installed);
  EXPECT_EQ(codePage.IsInstalled(GetParam().codePage), GetParam().installed);  // cached answer
  // The old content shows that FromWide replaces the output instead of appending, and that a
  // refused code page clears it.
  std::string out = "old";
  EXPECT_EQ(codePage.FromWide(GetParam().codePage, u"a", 1, &out), GetParam().installed);
  EXPECT_EQ(out, GetParam().installed ? "a" : "");
}

// Number 0 stands for the system's ANSI code page and has to work. 1200 is UTF-16LE in the Windows
// numbering, yet it must be refused just like numbers that mean nothing.
INSTANTIATE_TEST_SUITE_P(CodePages, IconvInstalledTest,
                         ::testing::Values(InstalledCase{0, true}, InstalledCase{1250, true},
                                           InstalledCase{1251, true}, InstalledCase{1252, true},
                                           InstalledCase{866, true}, InstalledCase{65001, true},
                                           InstalledCase{20866, true}, InstalledCase{1200, false},
                                           InstalledCase{12345, false}, InstalledCase{1, false}));

TEST(IconvCodePage, NamesFollowTheWindowsNumbers) {
  // The answer for code page 0 depends on the locale, so the environment is pinned here; otherwise
  // the CP1252 expectation would depend on the machine running the test.
  testing::ScopedLocaleEnvironment cLocale({{"LC_ALL", "C"}});
  EXPECT_STREQ(IconvCodePage::EncodingName(1251), "CP1251");
  EXPECT_STREQ(IconvCodePage::EncodingName(866), "CP866");
  EXPECT_STREQ(IconvCodePage::EncodingName(65001), "UTF-8");
  EXPECT_STREQ(IconvCodePage::EncodingName(0), "CP1252");  // the ANSI code page of the C locale
  EXPECT_EQ(IconvCodePage::EncodingName(4242), nullptr);
}

struct FromWideCase {
  uint32_t codePage;
  std::u16string wide;
  std::string bytes;
};

class IconvFromWideTest : public ::testing::TestWithParam<FromWideCase> {};

TEST_P(IconvFromWideTest, ReplacesWhatTheCodePageLacks) {
  IconvCodePage codePage;
  std::string out;
  ASSERT_TRUE(codePage.FromWide(GetParam().codePage, GetParam().wide.data(), GetParam().wide.size(), &out));
  EXPECT_EQ(out, GetParam().bytes);
}

// In code page 1251 Ж is C6 and я is FF, while U+4E2D has no place there and becomes '?'. The row
// with a NUL gives its length of 3 explicitly, because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconvFromWideTest,
    ::testing::Values(FromWideCase{1251, u"Ж\x4E2Dя", "\xC6?\xFF"},
                      FromWideCase{1252, u"a\xD83D\xDE00z", "a?z"},  // a surrogate pair is one '?'
                      FromWideCase{1252, u"a\xD83Dz", "a?z"},        // a lone surrogate as well
                      FromWideCase{1252, u"end\xD83D", "end?"},      // also at the end
                      FromWideCase{65001, u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
                      FromWideCase{1251, std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
                      FromWideCase{1251, u"", ""}));

TEST(IconvCodePage, ToWideReplacesInvalidBytes) {
  IconvCodePage codePage;
  std::u16string out;
  // The literal is split because "\xFFb" would be read as one hex escape. FF can never occur in
  // UTF-8, and D0 starts a two-byte sequence that the input cuts off; each gives one U+FFFD
  // instead of being dropped.
  ASSERT_TRUE(codePage.ToWide(65001, "a\xFF" "b\xD0", 4, &out));
  EXPECT_EQ(out, u"a\xFFFD" u"b\xFFFD");
  // Byte 98 is the one unassigned position in code page 1251.
  ASSERT_TRUE(codePage.ToWide(1251, "\xC6\x98\xFF", 3, &out));
  EXPECT_EQ(out, u"Ж\xFFFDя");
  EXPECT_FALSE(codePage.ToWide(12345, "a", 1, &out));
  EXPECT_EQ(out, u"");
}

TEST(IconvCodePage, LongTextsConvertWhole) {
  IconvCodePage codePage;
  // Each Ж takes two bytes in UTF-8, so 5000 units become 10000 bytes. A conversion that stopped
  // after one filled buffer would fail the size check or the round trip.
  std::u16string wide(5000, u'Ж');
  std::string bytes;
  ASSERT_TRUE(codePage.FromWide(65001, wide.data(), wide.size(), &bytes));
  EXPECT_EQ(bytes.size(), 10000u);
  std::u16string back;
  ASSERT_TRUE(codePage.ToWide(65001, bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back, wide);
}

TEST(MaskedCodePage, HidesChosenCodePages) {
  IconvCodePage system;
  MaskedCodePage masked(system);
  std::string out;
  masked.Hide(1251);
  EXPECT_FALSE(masked.IsInstalled(1251));
  // Hiding must block the conversion as well as the query, since a caller may convert without
  // asking IsInstalled first.
  EXPECT_FALSE(masked.FromWide(1251, u"a", 1, &out));
  EXPECT_TRUE(masked.IsInstalled(1252));
  masked.Show(1251);
  EXPECT_TRUE(masked.IsInstalled(1251));
  EXPECT_TRUE(masked.FromWide(1251, u"a", 1, &out));
  EXPECT_EQ(out, "a");
  EXPECT_FALSE(masked.IsInstalled(12345));  // what the inner code page lacks stays missing
}

}  // namespace
}  // namespace fptr
