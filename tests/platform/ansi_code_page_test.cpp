// Code page 0 on POSIX: the ANSI code page of the process locale's language.
#include "platform/posix/ansi_code_page.h"

#include <gtest/gtest.h>

#include "platform/posix/iconv_code_page.h"
#include "test_locales.h"

// See kLocalePathLeak: this binary looks locales up with LOCPATH set.
extern "C" const char* __lsan_default_suppressions() { return fptr::testing::kLocalePathLeak; }

namespace fptr {
namespace {

using testing::CompileLocale;
using testing::ScopedLocaleEnvironment;

// Checks how the ANSI code page is chosen on POSIX, in three steps. A table covers the plain
// mapping from a locale name to a code page. The next tests set the locale variables and check
// which one ProcessAnsiCodePage follows, and the last converts text through code page 0 in both
// directions. Those that expect a Bulgarian or Polish result compile that locale first, since a
// locale the system lacks counts as C.
struct LocaleCase {
  const char* locale;
  uint32_t codePage;
};

class AnsiCodePageOfLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(AnsiCodePageOfLocaleTest, FollowsTheLanguageAndScript) {
  EXPECT_EQ(AnsiCodePageOfLocale(GetParam().locale), GetParam().codePage) << GetParam().locale;
}

// The language decides and the encoding suffix does not, but a script modifier can overrule the
// language: sr_RS gives 1251 and sr_RS@latin 1250, while bs_BA is the reverse with @cyrillic.
// Upper and lower case do not matter, and names outside the listed languages get 1252.
INSTANTIATE_TEST_SUITE_P(
    Languages, AnsiCodePageOfLocaleTest,
    ::testing::Values(LocaleCase{"bg_BG.UTF-8", 1251}, LocaleCase{"ru_RU.utf8", 1251}, LocaleCase{"uk_UA", 1251},
                      LocaleCase{"mk_MK.UTF-8", 1251}, LocaleCase{"be_BY.UTF-8", 1251},
                      LocaleCase{"sr_RS.UTF-8", 1251}, LocaleCase{"sr_RS@latin", 1250},
                      LocaleCase{"sr_ME.UTF-8@latin", 1250}, LocaleCase{"bs_BA.UTF-8", 1250},
                      LocaleCase{"bs_BA@cyrillic", 1251}, LocaleCase{"ro_RO.UTF-8", 1250},
                      LocaleCase{"pl_PL", 1250}, LocaleCase{"cs_CZ.UTF-8", 1250}, LocaleCase{"sk_SK", 1250},
                      LocaleCase{"hu_HU.UTF-8", 1250}, LocaleCase{"hr_HR.UTF-8", 1250},
                      LocaleCase{"sl_SI.UTF-8", 1250}, LocaleCase{"BG_bg.UTF-8", 1251}, LocaleCase{"C", 1252},
                      LocaleCase{"C.UTF-8", 1252}, LocaleCase{"POSIX", 1252}, LocaleCase{"en_US.UTF-8", 1252},
                      LocaleCase{"de_DE.UTF-8", 1252}, LocaleCase{"", 1252}));

TEST(ProcessAnsiCodePage, TakesLcAllThenLcCtypeThenLang) {
  ASSERT_TRUE(CompileLocale("bg_BG", "bg_BG.UTF-8")) << "localedef and the locales package are needed";
  ASSERT_TRUE(CompileLocale("pl_PL", "pl_PL.UTF-8"));
  {
    ScopedLocaleEnvironment env({{"LANG", "bg_BG.UTF-8"}});
    EXPECT_EQ(ProcessAnsiCodePage(), 1251u);
  }
  {
    // Bulgarian and Polish map to different code pages, so the number shows which variable won.
    ScopedLocaleEnvironment env({{"LANG", "bg_BG.UTF-8"}, {"LC_CTYPE", "pl_PL.UTF-8"}});
    EXPECT_EQ(ProcessAnsiCodePage(), 1250u);
  }
  {
    // Both weaker variables name Polish here, so 1251 can come only from LC_ALL.
    ScopedLocaleEnvironment env({{"LANG", "pl_PL.UTF-8"}, {"LC_CTYPE", "pl_PL.UTF-8"}, {"LC_ALL", "bg_BG.UTF-8"}});
    EXPECT_EQ(ProcessAnsiCodePage(), 1251u);
  }
  {
    // An empty variable counts as unset.
    ScopedLocaleEnvironment env({{"LC_ALL", ""}, {"LANG", "bg_BG.UTF-8"}});
    EXPECT_EQ(ProcessAnsiCodePage(), 1251u);
  }
  {
    ScopedLocaleEnvironment env({});
    EXPECT_EQ(ProcessCtypeLocale(), "C");
    EXPECT_EQ(ProcessAnsiCodePage(), 1252u);
  }
}

TEST(ProcessAnsiCodePage, ALocaleTheSystemLacksLeavesTheCLocale) {
  // The table above gives 1251 for Russian, so 1252 shows that the language in the variable is not
  // used when the locale cannot be loaded.
  ScopedLocaleEnvironment env({{"LANG", "ru_RU.KOI8-NOT-THERE"}});
  EXPECT_EQ(ProcessCtypeLocale(), "C");
  EXPECT_EQ(ProcessAnsiCodePage(), 1252u);
}

TEST(ProcessAnsiCodePage, CodePageZeroConvertsWithTheLocalesCodePage) {
  ASSERT_TRUE(CompileLocale("bg_BG", "bg_BG.UTF-8"));
  ScopedLocaleEnvironment env({{"LANG", "bg_BG.UTF-8"}});
  IconvCodePage codePage;  // converters are opened at first use, under this locale
  std::string bytes;
  // The length counts UTF-16 units, not bytes, and the leading 0 asks for the process's ANSI code
  // page.
  ASSERT_TRUE(codePage.FromWide(0, u"Мляко", 5, &bytes));
  // One byte per letter in code page 1251, where the capitals from U+0410 start at 0xC0: the first
  // letter, U+041C, is 12 further on and becomes 0xCC.
  EXPECT_EQ(bytes, "\xCC\xEB\xFF\xEA\xEE");
  std::u16string wide;
  ASSERT_TRUE(codePage.ToWide(0, bytes.data(), bytes.size(), &wide));
  EXPECT_EQ(wide, u"Мляко");
}

}  // namespace
}  // namespace fptr
