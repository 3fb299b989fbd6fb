// Device text conversion: the platform path, the built-in Cyrillic table used when the
// platform lacks Windows-1251, capacities, unknown code pages, the allocating variant, the
// number texts and the blank trim.
#include "core/text_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/fiscal_printer.h"
#include "platform/posix/iconv_code_page.h"
#include "platform/virtual/masked_code_page.h"
#include "platform/virtual/virtual_platform.h"

namespace fptr {
namespace {

// Runs conversions both ways between UTF-16 texts and device bytes against a code page that can be
// switched off. The fixture puts a masking layer over the iconv code page and registers it for the
// process, so a test can hide Windows-1251 to reach the built-in table and show it again to reach
// the platform. DeviceCodePage is shared by the whole process and is read at each conversion, so
// the fixture saves it and puts it back; tests without the fixture that change it do this by hand.
// The last test holds a conversion open to prove that unregistering waits for it.
class TextEncodingTest : public ::testing::Test {
 protected:
  TextEncodingTest() : saved_(DeviceCodePage.load()) {}
  ~TextEncodingTest() override { DeviceCodePage.store(saved_); }

  // The table serves code page 1251 alone, so selecting that page and hiding it from the platform
  // go together; hiding another page gives empty texts instead.
  void UseFallback() {
    DeviceCodePage.store(1251);
    masked.Hide(1251);
  }
  // Capacity may be at most 64, the size of the local buffer, and counts the terminator.
  std::string Out(const std::u16string& text, size_t capacity = 64) {
    char buffer[64];
    // Filled with a visible character, so that a zero found in the buffer was written by the
    // conversion.
    std::memset(buffer, 'x', sizeof buffer);
    ToDeviceText(text, buffer, capacity);
    return buffer;
  }
  std::u16string In(const std::string& bytes, size_t capacity = 64) {
    char16_t buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    FromDeviceText(bytes.c_str(), buffer, capacity);
    return buffer;
  }

  // The order of these three members matters: each is built on the one before, and destruction
  // runs backwards, so the registration ends before the code pages behind it are gone.
  IconvCodePage system;
  MaskedCodePage masked{system};
  ScopedTextCodePage scope{masked};

 private:
  uint32_t saved_;
};

// ---- the built-in table --------------------------------------------------------------------

struct CharCase {
  char16_t wide;
  unsigned char byte;
};

class FallbackOutTest : public TextEncodingTest, public ::testing::WithParamInterface<CharCase> {};

TEST_P(FallbackOutTest, CharacterBecomesByte) {
  UseFallback();
  std::u16string text(1, GetParam().wide);
  EXPECT_EQ(Out(text), std::string(1, static_cast<char>(GetParam().byte))) << std::hex << int(GetParam().wide);
}

// A character the table lacks becomes a question mark, as U+4E2D does. U+007F does too, although
// byte 0x7F decodes to U+007F, so the two directions are not exact inverses.
INSTANTIATE_TEST_SUITE_P(Table, FallbackOutTest,
                         ::testing::Values(CharCase{u'\x0401', 0xA8}, CharCase{u'\x0436', 0xE6},
                                           CharCase{u'?', 0x3F}, CharCase{u'\x20AC', 0x88},
                                           CharCase{u'\x4E2D', '?'}, CharCase{u'\x007F', '?'},
                                           CharCase{u'\x0098', '?'}, CharCase{u'A', 'A'},
                                           CharCase{u' ', ' '}, CharCase{u'\x0410', 0xC0},
                                           CharCase{u'\x044F', 0xFF}, CharCase{u'\x00A0', 0xA0},
                                           CharCase{u'\x0457', 0xBF}, CharCase{u'\x0402', 0x80},
                                           CharCase{u'\x2116', 0xB9}));

class FallbackInTest : public TextEncodingTest, public ::testing::WithParamInterface<CharCase> {};

TEST_P(FallbackInTest, ByteBecomesCharacter) {
  UseFallback();
  std::string bytes(1, static_cast<char>(GetParam().byte));
  EXPECT_EQ(In(bytes), std::u16string(1, GetParam().wide)) << std::hex << int(GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(Table, FallbackInTest,
                         ::testing::Values(CharCase{u' ', 0x98}, CharCase{u'\x20AC', 0x88},
                                           CharCase{u'\x0401', 0xA8}, CharCase{u'\x0436', 0xE6},
                                           CharCase{u'\x007F', 0x7F}, CharCase{u'\x0410', 0xC0},
                                           CharCase{u'\x044F', 0xFF}, CharCase{u'\x0457', 0xBF}));

// Reads each byte with the platform's page shown and again with it hidden, and expects the same
// character, which then goes back through the table. Zero is left out because it ends a text, and
// 0x98 because the platform has no character for it.
TEST_F(TextEncodingTest, FallbackTableIsWindows1251ExceptTheUnassignedByte) {
  DeviceCodePage.store(1251);
  for (int b = 1; b < 256; ++b) {
    if (b == 0x98) continue;
    std::string byte(1, static_cast<char>(b));
    masked.Show(1251);
    std::u16string platform = In(byte);
    masked.Hide(1251);
    EXPECT_EQ(In(byte), platform) << "byte " << std::hex << b;
    if (b != 0x7F) {
      EXPECT_EQ(Out(platform), byte) << "byte " << std::hex << b;
    }
  }
}

// Capacity and result both count the terminator. With room for 3, two characters and the zero are
// written and 3 is returned; with room for 1, just the zero is.
TEST_F(TextEncodingTest, FallbackCutsToCapacity) {
  UseFallback();
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(ToDeviceText(u"Жук", out, 1), 1u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(ToDeviceText(u"Жук", out, 3), 3u);
  EXPECT_EQ(std::string(out), "\xC6\xF3");
  char16_t in[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(FromDeviceText("\xC6\xF3\xEA", in, 1), 1u);
  EXPECT_EQ(in[0], 0);
  EXPECT_EQ(FromDeviceText("\xC6\xF3\xEA", in, 3), 3u);
  EXPECT_EQ(std::u16string(in), u"Жу");
}

TEST_F(TextEncodingTest, ZeroCapacityWritesNothing) {
  char out = 'x';
  char16_t in = u'x';
  for (bool fallback : {false, true}) {
    DeviceCodePage.store(1251);
    if (fallback) masked.Hide(1251);
    EXPECT_EQ(ToDeviceText(u"a", &out, 0), 0u);
    EXPECT_EQ(FromDeviceText("a", &in, 0), 0u);
    EXPECT_EQ(out, 'x');
    EXPECT_EQ(in, u'x');
  }
}

// Byte 0x98 tells the paths apart: the table gives a space, the platform does not. The answer
// changes as soon as the page is hidden or shown, so the choice must not be cached.
TEST_F(TextEncodingTest, ChoiceIsMadeAtEveryCall) {
  DeviceCodePage.store(1251);
  masked.Hide(1251);
  EXPECT_EQ(In("\x98"), u" ");
  masked.Show(1251);
  EXPECT_NE(In("\x98"), u" ");  // the platform's Windows-1251 has no character there
}

// ---- the platform path -----------------------------------------------------------------------

struct PlatformCase {
  uint32_t codePage;
  std::u16string wide;
  std::string bytes;
};

class PlatformPathTest : public TextEncodingTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformPathTest, ConvertsBothWays) {
  DeviceCodePage.store(GetParam().codePage);
  EXPECT_EQ(Out(GetParam().wide), GetParam().bytes);
  EXPECT_EQ(In(GetParam().bytes), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(CodePages, PlatformPathTest,
                         ::testing::Values(PlatformCase{1251, u"Мляко 2.40", "\xCC\xEB\xFF\xEA\xEE 2.40"},
                                           PlatformCase{1252, u"\x20AC 5", "\x80 5"},
                                           // 0: the platform's ANSI code page, Windows-1252 here
                                           PlatformCase{0, u"\x20AC\x00E9", "\x80\xE9"},
                                           PlatformCase{866, u"\x0410\x044F", "\x80\xEF"},
                                           PlatformCase{65001, u"\x0416", "\xD0\x96"}));

// Room for 3 leaves two places before the terminator. In the UTF-8 case the letter a takes one,
// and what follows needs two.
TEST_F(TextEncodingTest, PlatformPathCutsToCapacity) {
  DeviceCodePage.store(1251);
  EXPECT_EQ(Out(u"Жук", 3), "\xC6\xF3");
  EXPECT_EQ(In("\xC6\xF3\xEA", 3), u"Жу");
  DeviceCodePage.store(65001);
  EXPECT_EQ(Out(u"aЖ", 3), "a");  // the two bytes of Ж do not fit: no half character
  EXPECT_EQ(In("a\xF0\x9F\x98\x80", 3), u"a");  // nor half a surrogate pair
}

TEST_F(TextEncodingTest, UnknownCodePageGivesEmptyTexts) {
  for (uint32_t codePage : {12345u, 1200u}) {
    DeviceCodePage.store(codePage);
    EXPECT_EQ(Out(u"abc"), "");
    EXPECT_EQ(In("abc"), u"");
    EXPECT_EQ(FromDeviceText("abc", 3), u"");
  }
  DeviceCodePage.store(1252);
  masked.Hide(1252);  // a code page the platform lacks (other than 1251) has no fallback
  EXPECT_EQ(Out(u"abc"), "");
}

// No fixture: nothing is registered, as in a process without a service object.
TEST(TextEncodingWithoutCodePage, OnlyTheTableWorks) {
  uint32_t saved = DeviceCodePage.load();
  char out[8];
  DeviceCodePage.store(1251);
  EXPECT_EQ(ToDeviceText(u"Ж", out, sizeof out), 2u);
  EXPECT_STREQ(out, "\xC6");
  DeviceCodePage.store(1252);
  // An unusable page returns 0, yet the buffer is still ended: it held 0xC6 before this call and
  // reads as empty after it.
  EXPECT_EQ(ToDeviceText(u"a", out, sizeof out), 0u);
  EXPECT_STREQ(out, "");
  DeviceCodePage.store(saved);
}

// ---- the allocating variant --------------------------------------------------------------------

TEST_F(TextEncodingTest, AllocatingVariantTakesEveryByte) {
  const char data[] = "\xC0\x00\x98z";  // embedded terminator, then more
  for (bool fallback : {false, true}) {
    DeviceCodePage.store(1251);
    if (fallback) masked.Hide(1251);
    std::u16string text = FromDeviceText(data, 2);
    EXPECT_EQ(text, std::u16string(u"\x0410\0", 2));
  }
  // The loop's last pass left 1251 hidden, so this call goes through the table. The expected text
  // needs its explicit length 4, since a plain literal would be cut at its zero.
  EXPECT_EQ(FromDeviceText(data, 4), std::u16string(u"\x0410\0 z", 4));  // fallback: 0x98 is a space
  EXPECT_EQ(FromDeviceText(data, 0), u"");
}

// ---- registration of the platform seam ------------------------------------------------------------

TEST_F(TextEncodingTest, ServiceObjectsShareTheProcessCodePage) {
  // Creating a service object puts its platform's code page in front of the earlier ones, and
  // releasing it brings back the one before. Byte 0x98 shows which is in use: it reads as a space
  // where 1251 is hidden.
  VirtualPlatform first;
  VirtualPlatform second;
  first.codePage.Hide(1251);  // only the first platform lacks Windows-1251

  COPOSFiscalPrinter* a = COPOSFiscalPrinter::Create(first.platform());
  DeviceCodePage.store(1251);
  EXPECT_EQ(In("\x98"), u" ");  // through the first platform: the table
  COPOSFiscalPrinter* b = COPOSFiscalPrinter::Create(second.platform());
  EXPECT_NE(In("\x98"), u" ");  // the newest object's platform
  DeviceCodePage.store(866);    // what an OpenService of either object does
  EXPECT_EQ(Out(u"\x0410"), "\x80");
  DeviceCodePage.store(1251);
  b->Release();
  EXPECT_EQ(In("\x98"), u" ");  // back to the platform of the object still alive
  a->Release();
  EXPECT_NE(In("\x98"), u" ");  // and to the test's own registration
}

// Both threads share the selected code page and the registration, while their buffers are local,
// so a wrong text would point to the conversions disturbing each other.
TEST_F(TextEncodingTest, ConvertsFromSeveralThreads) {
  DeviceCodePage.store(1251);
  auto work = [] {
    for (int i = 0; i < 300; ++i) {
      char out[16];
      char16_t in[16];
      ToDeviceText(u"Жук 12", out, sizeof out);
      FromDeviceText(out, in, 16);
      EXPECT_EQ(std::u16string(in), u"Жук 12");
    }
  };
  std::thread other(work);
  work();
  other.join();
}

// ---- number texts and trim ------------------------------------------------------------------------

TEST(NumberText, FixedWidthFormats) {
  // The defaults are width 8 with two decimals for floats and width 5 for integers, filled with
  // blanks on the left. Width is a minimum: 1e300 has 301 digits, a point and two decimals, which
  // makes 304 characters.
  EXPECT_EQ(FloatText(2.4), u"    2.40");
  EXPECT_EQ(FloatText(-1.5), u"   -1.50");
  EXPECT_EQ(FloatText(123456789.5), u"123456789.50");
  EXPECT_EQ(FloatText(1e300).size(), 304u);  // never cut
  EXPECT_EQ(IntegerText(42), u"   42");
  EXPECT_EQ(IntegerText(-123456), u"-123456");
  EXPECT_EQ(FloatText(3.14159, 6, 3), u" 3.142");
  EXPECT_EQ(IntegerText(7, 3), u"  7");
}

struct TrimCase {
  const char* text;
  const char* trimmed;
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

// The trim edits the text in place and returns its new length, so it works on a copy in a writable
// buffer.
TEST_P(TrimTest, RemovesTrailingSpacesAndTabs) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s", GetParam().text);
  EXPECT_EQ(TrimTrailingBlanks(buffer), std::strlen(GetParam().trimmed));
  EXPECT_STREQ(buffer, GetParam().trimmed);
}

// Trimming stops at the first character from the end that is neither space nor tab, so a final
// newline also keeps the tab before it.
INSTANTIATE_TEST_SUITE_P(Cases, TrimTest,
                         ::testing::Values(TrimCase{"Milk \t ", "Milk"}, TrimCase{"a b", "a b"},
                                           TrimCase{" \t", ""}, TrimCase{"", ""}, TrimCase{" lead", " lead"},
                                           TrimCase{"x\t\n", "x\t\n"}));

// A code page whose conversion waits until the test lets it finish, recording the order of
// its end and of its owner's unregistration.
class HeldCodePage : public CodePage {
 public:
  bool IsInstalled(uint32_t) override { return true; }
  // Signals that the conversion has begun, then sleeps until released. The wait gives up the mutex
  // while it sleeps, so the test can take it to set the flag.
  bool FromWide(uint32_t, const char16_t* text, size_t count, std::string* out) override {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [this] { return released; });
    out->assign(text, text + count);
    events.push_back("converted");
    return true;
  }
  bool ToWide(uint32_t, const char* text, size_t count, std::u16string* out) override {
    out->assign(text, text + count);
    return true;
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
  std::vector<std::string> events;
};

TEST(TextCodePageLifetimeTest, ACodePageIsNotUnregisteredWhileAConversionUsesIt) {
  const uint32_t saved = DeviceCodePage.load();
  DeviceCodePage.store(1252);
  HeldCodePage page;
  RegisterTextCodePage(&page);
  std::thread converting([] {
    char out[8];
    ToDeviceText(u"abc", out, sizeof out);
  });
  {
    // Waits until the conversion is inside the page; otherwise the unregistering thread might run
    // first and find nothing to wait for.
    std::unique_lock<std::mutex> lock(page.mutex);
    page.changed.wait(lock, [&page] { return page.entered; });
  }
  std::thread unregistering([&page] {
    // Called without holding the page's mutex: the held conversion needs that mutex to wake up,
    // and unregistering waits for the conversion, so holding it here would block both for good.
    UnregisterTextCodePage(&page);
    std::lock_guard<std::mutex> lock(page.mutex);
    page.events.push_back("unregistered");  // from here on its owner may destroy it
  });
  // Give the unregistering thread the chance to run ahead; it must wait for the conversion.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    std::lock_guard<std::mutex> lock(page.mutex);
    page.released = true;
  }
  page.changed.notify_all();
  // Both threads are joined before the events are read, so the comparison needs no lock.
  converting.join();
  unregistering.join();
  EXPECT_EQ(page.events, (std::vector<std::string>{"converted", "unregistered"}));
  DeviceCodePage.store(saved);
}

}  // namespace
}  // namespace fptr
