// DirectIO against the virtual fiscal printer: the command word and request decoding, the
// raw pass-through in its answer forms, the item-database erase, and every extended
// function with its country and enabled rules, results and texts.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "dataservices/data_services.h"
#include "core/configuration.h"
#include "dataservices/hex_text.h"
#include "device/command_codes.h"
#include "device/device_result.h"
#include "device/programming_commands.h"
#include "fiscal/receipt_state.h"
#include "platform/text_format.h"
#include "support/so_fixture.h"

namespace fptr::testing {
namespace {

// Sends DirectIO requests to a service object with a simulated device and checks what a call
// yields: its result code, the number and text it hands back, and the frames that reached the
// device. Call is the common way in; it passes number and text by address, so they serve as input
// and output, and it also compares the result with the ResultCode property. The line, model and
// options objects make the device refuse, fall silent or start in a given state. Fixtures that
// need a country set it in their constructors, before Configure writes it to the configuration.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The text of a device result as DirectIO returns it.
std::u16string TextOf(int32_t code) {
  char text[kResultTextSize];
  DescribeResult(code, text, sizeof text);
  return Wide(text);
}

// The default erase command as hexadecimal request text (command 3).
std::u16string EraseCommandHex() {
  CommandData data;
  BuildItemDatabaseErase(&data);
  // The command code goes first: a raw request takes its first byte as the code and sends the rest
  // as data.
  std::string bytes(1, static_cast<char>(cmd::kProgramItem));
  bytes.append(reinterpret_cast<const char*>(data.bytes()), data.length());
  return Wide(HexEncode(bytes.data(), bytes.size()));
}

struct DirectIOResult {
  // Starts as a value that is not OPOS_SUCCESS, so a call that leaves its result unset cannot pass
  // for a good one.
  int32_t rc = -1;
  int32_t data = 0;
  std::u16string text;
};

class DirectIOTest : public EnabledDeviceTest {
 protected:
  void Configure() override {
    if (!country.empty()) ConfigString(u"Country", country);
  }
  void TearDown() override {
    EnabledDeviceTest::TearDown();
    for (const std::string& path : files_) std::remove(path.c_str());
  }
  // The low bits of the command word choose the form: 1 must be set, 2 marks the request as
  // hexadecimal, 4 asks for a hexadecimal answer, and 8 makes data the number of an extended
  // function. So 7 is a raw command with hexadecimal both ways, and 11 is a function with
  // hexadecimal text.
  DirectIOResult Call(int32_t command, int32_t data, const std::u16string& text) {
    DirectIOResult r;
    r.data = data;
    r.text = text;
    so->DirectIO(command, &r.data, &r.text, &r.rc);
    EXPECT_EQ(r.rc, ResultCode());
    return r;
  }
  // An extended function (command 9).
  DirectIOResult Function(int32_t number, const std::u16string& text = u"") { return Call(9, number, text); }
  // The stream is a temporary and closes at the end of its statement, so the content is written
  // out before the path is returned. The path is remembered for TearDown.
  std::string File(const std::string& stem, const std::string& content) {
    const std::string path = TempPath(stem);
    std::ofstream(path, std::ios::binary) << content;
    files_.push_back(path);
    return path;
  }
  // Reads in binary, so line ends are compared as stored; a file that cannot be opened gives an
  // empty string.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::u16string country;

 private:
  std::vector<std::string> files_;
};

class BaDirectIOTest : public DirectIOTest {
 protected:
  BaDirectIOTest() { country = u"BA"; }
};

// ---- refusals: command word, request text, function numbers, countries, enabled ----------

struct RefusalCase {
  const char* name;
  const char16_t* country;
  bool enabled;
  int32_t command;
  int32_t data;
  std::u16string text;
  int32_t rc;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class DirectIORefusalTest : public DirectIOTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  DirectIORefusalTest() { country = GetParam().country; }
};

TEST_P(DirectIORefusalTest, IsRefusedBeforeTheDeviceIsTouched) {
  const RefusalCase& c = GetParam();
  if (!c.enabled) Set(PIDX_DeviceEnabled, 0);
  so->Data().documentData.refundReceiptNumber.Set("77");
  Mark();
  const DirectIOResult r = Call(c.command, c.data, c.text);
  EXPECT_EQ(r.rc, c.rc);
  EXPECT_EQ(ResultCodeExtended(), 0);
  EXPECT_EQ(r.data, c.data);
  EXPECT_EQ(r.text, c.text);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(so->Data().documentData.refundReceiptNumber.str(), "77");
}

const std::u16string k511(511, u'A');

// The rows also fix the order of checks: adding a client with an empty text is OPOS_E_ILLEGAL even
// while the device is disabled, so the text is looked at first there. Command 30 is 2+4+8+16 and
// lacks bit 0, which refuses it whatever else is set. The operator number 4294967296 is 2^32, one
// more than 32 bits hold, and a password of five characters is one too long. The same function can
// be refused for one country and known in another, as 271 is for BG and BA.
INSTANTIATE_TEST_SUITE_P(
    Rows, DirectIORefusalTest,
    ::testing::Values(
        RefusalCase{"Bit0ClearExtended", u"BG", true, 8, 1, u"", OPOS_E_ILLEGAL},
        RefusalCase{"Bit0ClearRaw", u"BG", true, 0, 0, u"a", OPOS_E_ILLEGAL},
        RefusalCase{"Bit0ClearEverything", u"BG", true, 30, 19, u"12", OPOS_E_ILLEGAL},
        RefusalCase{"TextOver510", u"BG", true, 9, 19, k511, OPOS_E_ILLEGAL},
        RefusalCase{"EmptyRaw", u"BG", true, 1, 0, u"", OPOS_E_ILLEGAL},
        RefusalCase{"EmptyRawHex", u"BG", true, 7, 0, u"", OPOS_E_ILLEGAL},
        RefusalCase{"OddHex", u"BG", true, 3, 0, u"616", OPOS_E_ILLEGAL},
        RefusalCase{"BadHexDigit", u"BG", true, 3, 0, u"6g", OPOS_E_ILLEGAL},
        RefusalCase{"BadHexExtended", u"BG", true, 11, 19, u"zz", OPOS_E_ILLEGAL},
        RefusalCase{"Function0", u"BG", true, 9, 0, u"", OPOS_E_ILLEGAL},
        RefusalCase{"Function10", u"BG", true, 9, 10, u"", OPOS_E_ILLEGAL},
        RefusalCase{"Function24", u"BG", true, 9, 24, u"", OPOS_E_ILLEGAL},
        RefusalCase{"Function256", u"BG", true, 9, 256, u"", OPOS_E_ILLEGAL},
        RefusalCase{"Function259", u"BA", true, 9, 259, u"", OPOS_E_ILLEGAL},
        RefusalCase{"Function273", u"BA", true, 9, 273, u"", OPOS_E_ILLEGAL},
        RefusalCase{"FunctionNegative", u"BG", true, 9, -1, u"", OPOS_E_ILLEGAL},
        RefusalCase{"RefundNumber257OnBG", u"BG", true, 9, 257, u"12", OPOS_E_ILLEGAL},
        RefusalCase{"ItemSync260OnBG", u"BG", true, 9, 260, u"#1", OPOS_E_ILLEGAL},
        RefusalCase{"ItemSync263OnRO", u"RO", true, 9, 263, u"", OPOS_E_ILLEGAL},
        RefusalCase{"ClientSync264OnME", u"ME", true, 9, 264, u"#1", OPOS_E_ILLEGAL},
        RefusalCase{"ItemList269OnME", u"ME", true, 9, 269, u"", OPOS_E_ILLEGAL},
        RefusalCase{"AddClient271OnBG", u"BG", true, 9, 271, u"a\tb\tc\td\te", OPOS_E_ILLEGAL},
        RefusalCase{"LastItem272OnBG", u"BG", true, 9, 272, u"", OPOS_E_ILLEGAL},
        RefusalCase{"AddClientEmptyBeforeEnabled", u"BA", false, 9, 271, u"", OPOS_E_ILLEGAL},
        RefusalCase{"OperatorLongPassword", u"BG", true, 9, 14, u"3;abcde", OPOS_E_ILLEGAL},
        RefusalCase{"OperatorNotNumber", u"BG", true, 9, 14, u"x;12", OPOS_E_ILLEGAL},
        RefusalCase{"OperatorEmpty", u"BG", true, 9, 14, u"", OPOS_E_ILLEGAL},
        RefusalCase{"OperatorOverflow", u"BG", true, 9, 14, u"4294967296", OPOS_E_ILLEGAL},
        RefusalCase{"BitmapTooShort", u"BG", true, 9, 11, u"1<a", OPOS_E_ILLEGAL},
        RefusalCase{"BitmapNoArrow", u"BG", true, 9, 11, u"12abc", OPOS_E_ILLEGAL},
        RefusalCase{"RawDisabled", u"BG", false, 1, 0, u"a", OPOS_E_DISABLED},
        RefusalCase{"WaitDisabled", u"BG", false, 9, 8, u"", OPOS_E_DISABLED},
        RefusalCase{"BitmapDisabled", u"BG", false, 9, 11, u"1<x.bmp", OPOS_E_DISABLED},
        RefusalCase{"FiscalMemoryDisabled", u"BG", false, 9, 12, u"out.txt", OPOS_E_DISABLED},
        RefusalCase{"ItemSyncDisabled", u"ME", false, 9, 261, u"", OPOS_E_DISABLED},
        RefusalCase{"ClientSyncDisabled", u"BA", false, 9, 265, u"", OPOS_E_DISABLED},
        RefusalCase{"MemoryDownloadDisabled", u"BG", false, 9, 268, u"F>out.bin", OPOS_E_DISABLED},
        RefusalCase{"ItemListDisabled", u"BA", false, 9, 269, u"", OPOS_E_DISABLED},
        RefusalCase{"JournalDisabled", u"BG", false, 9, 270, u">out.txt", OPOS_E_DISABLED},
        RefusalCase{"AddClientDisabled", u"BA", false, 9, 271, u"a\tb\tc\td\te", OPOS_E_DISABLED}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- raw pass-through ------------------------------------------------------------------------

TEST_F(DirectIOTest, RawCommandOfOneCharacterSendsTheCodeWithoutData) {
  const DirectIOResult text = Call(1, 0, u"a");
  ASSERT_EQ(text.rc, OPOS_SUCCESS);
  EXPECT_EQ(text.data, 0);
  ASSERT_EQ(Sent(), (std::vector<SentFrame>{{'a', ""}}));
  EXPECT_NE(text.text.find(u";"), std::u16string::npos) << "the device information answer";

  Mark();
  const DirectIOResult hex = Call(7, 0, u"61");  // the same request, hexadecimal both ways
  ASSERT_EQ(hex.rc, OPOS_SUCCESS);
  ASSERT_EQ(Sent(), (std::vector<SentFrame>{{'a', ""}}));
  const std::string narrow(text.text.begin(), text.text.end());
  EXPECT_EQ(hex.text, Wide(HexEncode(narrow.data(), narrow.size())));
  EXPECT_FALSE(so->Device().ChannelBusy());
}

// The first character is the command code and the remaining ones are its data, unchanged: k00007
// becomes code k with data 00007, which reads the item 7 set up here.
TEST_F(DirectIOTest, RawCommandSendsTheRestOfTheTextAsData) {
  model->EditState([](sim::DeviceState& s) { s.items[7].name = "Tea"; s.items[7].price = 250; });
  const DirectIOResult r = Call(1, 0, u"k00007");
  ASSERT_EQ(r.rc, OPOS_SUCCESS);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'k', "00007"}}));
  EXPECT_NE(r.text.find(u"Tea"), std::u16string::npos);
  // Other bits of the command word change nothing.
  Mark();
  EXPECT_EQ(Call(1 | 0x20 | 0x100, 0, u"k00007").text, r.text);
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{'k', "00007"}}));
}

TEST_F(DirectIOTest, AnswerWithZeroBytesIsWholeInHexAndCutInText) {
  // The length 5 is needed because the literal contains a zero. In hexadecimal the five bytes give
  // ten digits; the text form ends at the zero and keeps AB.
  line->AnswerData('a', std::string("AB\0CD", 5));
  const DirectIOResult hex = Call(5, 0, u"a");
  ASSERT_EQ(hex.rc, OPOS_SUCCESS);
  EXPECT_EQ(hex.text, u"4142004344");
  const DirectIOResult text = Call(1, 0, u"a");
  ASSERT_EQ(text.rc, OPOS_SUCCESS);
  EXPECT_EQ(text.text, u"AB");
}

// The first two digits, 4b, are the command code and the other three bytes go out as data, a zero
// among them, so the decoded request has to be handled by length and not as a C string.
TEST_F(DirectIOTest, HexRequestMayCarryAnyByte) {
  EXPECT_EQ(Call(3, 0, u"4b00ff7f").rc, OPOS_E_FAILURE);  // a syntax error for the device
  EXPECT_EQ(Sent(), (std::vector<SentFrame>{{0x4B, std::string("\0\xff\x7f", 3)}}));
}

struct RawFailureCase {
  const char* name;
  std::function<void(CommandOverride&, sim::DeviceModel&)> arrange;
  int32_t code;
  int32_t rc;
};
void PrintTo(const RawFailureCase& c, std::ostream* os) { *os << c.name; }

class RawFailureTest : public DirectIOTest, public ::testing::WithParamInterface<RawFailureCase> {};

TEST_P(RawFailureTest, GivesTheCodeAndItsText) {
  GetParam().arrange(*line, *model);
  const DirectIOResult r = Call(1, 0, u"8");
  EXPECT_EQ(r.data, GetParam().code);
  EXPECT_EQ(r.text, TextOf(GetParam().code));
  EXPECT_EQ(r.rc, GetParam().rc);
  EXPECT_FALSE(so->Device().ChannelBusy());
}

// Silence on the one command ends as a timeout, while a device that answers nothing at all ends as
// not found. Of these rows the timeout alone has its own OPOS code; the others become
// OPOS_E_FAILURE.
INSTANTIATE_TEST_SUITE_P(
    Rows, RawFailureTest,
    ::testing::Values(
        RawFailureCase{"Refused", [](CommandOverride& l, sim::DeviceModel&) { l.AnswerShort('8', 0x42); }, 0x42,
                       OPOS_E_FAILURE},
        RawFailureCase{"NoAnswer", [](CommandOverride& l, sim::DeviceModel&) { l.Silence('8'); }, kResultTimeout,
                       OPOS_E_TIMEOUT},
        RawFailureCase{"Nak", [](CommandOverride&, sim::DeviceModel& m) { m.Faults([](auto& f) { f.nakFrames = 9; }); },
                       kResultNak, OPOS_E_FAILURE},
        RawFailureCase{"DeviceGone", [](CommandOverride&, sim::DeviceModel& m) { m.Faults([](auto& f) { f.silent = true; }); },
                       kResultNotFound, OPOS_E_FAILURE}),
    [](const ::testing::TestParamInfo<RawFailureCase>& info) { return std::string(info.param.name); });

// Function 7 reports the code left by the last raw command and sets its own result by it:
// OPOS_E_FAILURE after 0x42, success once a later command went through. Its request text is
// replaced by the description of the code.
TEST_F(DirectIOTest, LastDeviceErrorAfterARefusedCommand) {
  line->AnswerShort('8', 0x42);
  ASSERT_EQ(Call(1, 0, u"8").rc, OPOS_E_FAILURE);
  const DirectIOResult r = Function(7);
  EXPECT_EQ(r.rc, OPOS_E_FAILURE);
  EXPECT_EQ(r.data, 0x42);
  EXPECT_EQ(r.text, TextOf(0x42));

  line->Clear('8');
  ASSERT_EQ(Call(1, 0, u"a").rc, OPOS_SUCCESS);
  const DirectIOResult ok = Function(7, u"ignored");
  EXPECT_EQ(ok.rc, OPOS_SUCCESS);
  EXPECT_EQ(ok.data, 0);
  EXPECT_EQ(ok.text, TextOf(0));
}

// With 301 characters the text is under the limit of 510 and passes the request check. The refusal
// comes later, so it carries a device result code and its text instead of OPOS_E_ILLEGAL.
TEST_F(DirectIOTest, RequestLongerThanAFrameIsRefusedWholeNotCut) {
  // 300 data bytes: a one-byte length would send the first 44 of them as a shorter command.
  const DirectIOResult r = Call(1, 0, u"8" + std::u16string(300, u'x'));
  EXPECT_EQ(r.data, kResultBadInput);
  EXPECT_EQ(r.text, TextOf(kResultBadInput));
  EXPECT_EQ(r.rc, OPOS_E_FAILURE);
  EXPECT_TRUE(Sent().empty());
}

// A raw request reaches the I/O log with its password, access code or key masked where the
// built-in command puts it, in the text and in the hexadecimal column; the log is the
// owner's alone.
struct RawSecretCase {
  const char* name;
  int32_t command;     // 1: text request, 3: hexadecimal request
  const char* request;
  const char* secret;  // must not appear in the log, as text or as hexadecimal
  const char* logged;  // the request's text in the log
};
void PrintTo(const RawSecretCase& c, std::ostream* os) { *os << c.name; }

class RawSecretTest : public DirectIOTest, public ::testing::WithParamInterface<RawSecretCase> {};

TEST_P(RawSecretTest, IsMaskedInTheIoLog) {
  const RawSecretCase& c = GetParam();
  const std::string log = File("io.log", "");
  std::remove(log.c_str());
  so->Device().SetIoLogPath(log);
  const std::string request = c.request;
  Call(c.command, 0, c.command == 3 ? Wide(HexEncode(request.data(), request.size())) : Wide(request));
  const std::string text = Read(log);
  EXPECT_NE(text.find(std::string("\t[ ") + c.logged + " ]\n"), std::string::npos) << text;
  const std::string secret = c.secret;
  std::string secretHex;
  for (unsigned char b : secret) secretHex += FormatText(" %02x", b);
  EXPECT_EQ(text.find(secret), std::string::npos) << text;
  EXPECT_EQ(text.find(secretHex), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RawSecretTest,
    ::testing::Values(RawSecretCase{"MemoryKey", 1, "UA;RDMEM1", "RDMEM1", "UA;******"},
                      RawSecretCase{"MemoryKeyInHex", 3, "UA;RDMEM1", "RDMEM1", "UA;******"},
                      RawSecretCase{"NonFiscalOpening", 1, ".1;4321", "4321", ".1;****"},
                      RawSecretCase{"FiscalOpening", 1, "01;4321;1", "4321", "01;****;1"},
                      RawSecretCase{"CashInOut", 1, ";1;4321;0;0000010.00", "4321", ";1;****;0;0000010.00"},
                      RawSecretCase{"OperatorProgramming", 1, "J1;Anna;4321", "4321", "J1;Anna;****"},
                      RawSecretCase{"VatAccessCode", 1, "BVATKEY;20.00%", "VATKEY", "B******;20.00%"}),
    [](const ::testing::TestParamInfo<RawSecretCase>& info) { return std::string(info.param.name); });

TEST_F(DirectIOTest, RequestWithoutASecretIsLoggedWhole) {
  const std::string log = File("io.log", "");
  so->Device().SetIoLogPath(log);
  Call(1, 0, u"k00007;1");
  EXPECT_NE(Read(log).find("\t6b 30 30 30 30 37 3b 31\t[ k00007;1 ]\n"), std::string::npos) << Read(log);
}

TEST_F(DirectIOTest, TextOfExactly510CharactersIsTaken) {
  const DirectIOResult r = Function(2, std::u16string(510, u'C'));
  EXPECT_EQ(r.rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Data().documentData.clientText1.str(), std::string(26, 'C'));
}

// ---- item-database erase -------------------------------------------------------------------

class EraseTest : public DirectIOTest {
 protected:
  // The item file has to be written and named in the configuration first, since the tests expect
  // the service object's index to be filled from it.
  void Configure() override {
    DirectIOTest::Configure();
    items_ = File("items", "00001\tMilk\t1.20\t1\t1\t01\t0.000\t0\t0\t0\t0\t0\t\n00002\tTea\t2.50\t2\t1\t01\t0\t0\t0\t0\t0\t0\t\n");
    ConfigString(u"SyncItemDB", Wide(items_));
  }
  void SetUp() override {
    DirectIOTest::SetUp();
    model->EditState([](sim::DeviceState& s) {
      s.items[1].name = "Milk";
      s.items[1].price = 120;
      s.itemChangeCounter = 9;
    });
  }
  // False means that no counter is stored, and value is then left alone.
  bool UserCounter(uint32_t* value) {
    ConfigValue v;
    if (!vp.config.Read(ConfigHive::kCurrentUser, UserSyncKey(u"DEV1"), u"SyncItemID", &v)) return false;
    *value = v.dword;
    return true;
  }
  std::string items_;
};

class BaEraseTest : public EraseTest {
 protected:
  BaEraseTest() { country = u"BA"; }
};

TEST_F(BaEraseTest, EmptiesTheItemFileAndStartsTheCounterAgain) {
  ASSERT_EQ(so->Data().itemIndex.Name(0), "Milk");
  so->Data().SyncItemID = 9;
  const DirectIOResult r = Call(3, 0, EraseCommandHex());
  ASSERT_EQ(r.rc, OPOS_SUCCESS);
  EXPECT_EQ(Sent().size(), 1u);
  EXPECT_TRUE(model->State().items.empty());
  EXPECT_EQ(Read(items_), "");
  EXPECT_EQ(so->Data().itemIndex.Name(0), "");
  uint32_t counter = 99;
  ASSERT_TRUE(UserCounter(&counter));
  EXPECT_EQ(counter, 0u);
  EXPECT_EQ(so->Data().SyncItemID, 0);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"_EraseItemDB"}));
}

TEST_F(BaEraseTest, UnknownCounterIsNotStored) {
  so->Data().SyncItemID = -1;
  ASSERT_EQ(Call(3, 0, EraseCommandHex()).rc, OPOS_SUCCESS);
  EXPECT_EQ(Read(items_), "");
  uint32_t counter = 0;
  EXPECT_FALSE(UserCounter(&counter));
}

TEST_F(BaEraseTest, RefusedEraseLeavesTheFile) {
  const std::string before = Read(items_);
  so->Data().SyncItemID = 9;
  line->AnswerShort(0x4B, 0x23);
  const DirectIOResult r = Call(3, 0, EraseCommandHex());
  EXPECT_EQ(r.rc, OPOS_E_FAILURE);
  EXPECT_EQ(r.data, 0x23);
  EXPECT_EQ(Read(items_), before);
  EXPECT_EQ(so->Data().SyncItemID, 9);
  EXPECT_TRUE(Logged().empty());
}

// No country is set here. The device carries out the erase, but file, stored counter and log are
// part of the BA handling and stay untouched.
TEST_F(EraseTest, OnAnotherCountryTheEraseOnlyPassesThrough) {
  const std::string before = Read(items_);
  ASSERT_EQ(Call(3, 0, EraseCommandHex()).rc, OPOS_SUCCESS);
  EXPECT_TRUE(model->State().items.empty());  // the device did erase
  EXPECT_EQ(Read(items_), before);
  uint32_t counter = 0;
  EXPECT_FALSE(UserCounter(&counter));
  EXPECT_TRUE(Logged().empty());
}

class ConfiguredEraseTest : public BaEraseTest {
 protected:
  void Configure() override {
    BaEraseTest::Configure();
    // Makes the simulated device take this name as its erase; the command built below has to carry
    // the same one.
    options.itemEraseName = "WIPE PLU";
    // The whole request is configured, command code K included. Its last byte, 0x80, is not ASCII,
    // so it travels as hexadecimal text.
    const std::string command = std::string("K00000;") + "WIPE PLU            " + ";0000000.00;$;\x80";
    ConfigString(u"ItemEraseCommand", Wide(HexEncode(command.data(), command.size())));
    erase_ = Wide(HexEncode(command.data(), command.size()));
  }
  std::u16string erase_;
};

// The configured command replaces the built-in one and is not added to it, so the built-in text
// neither erases nor touches the file.
TEST_F(ConfiguredEraseTest, TheConfiguredCommandIsTheErase) {
  // The built-in text is now an ordinary command (the device refuses it).
  EXPECT_EQ(Call(3, 0, EraseCommandHex()).rc, OPOS_E_FAILURE);
  EXPECT_NE(Read(items_), "");
  ASSERT_EQ(Call(3, 0, erase_).rc, OPOS_SUCCESS);
  EXPECT_TRUE(model->State().items.empty());
  EXPECT_EQ(Read(items_), "");
}

// ---- document data -------------------------------------------------------------------------

struct TextCase {
  int32_t function;
  size_t kept;
  std::function<std::string(const DocumentData&)> get;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << "function " << c.function; }

class DocumentTextTest : public BaDirectIOTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DocumentTextTest, StoresItsWidthOfTheText) {
  const std::u16string text = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz0123456789";
  const DirectIOResult r = Function(GetParam().function, text);
  EXPECT_EQ(r.rc, OPOS_SUCCESS);
  EXPECT_EQ(r.data, 0);
  EXPECT_EQ(r.text, text);
  EXPECT_EQ(GetParam().get(so->Data().documentData),
            std::string(text.begin(), text.begin() + static_cast<long>(GetParam().kept)));
  EXPECT_EQ(Function(GetParam().function, u"").rc, OPOS_SUCCESS);
  EXPECT_EQ(GetParam().get(so->Data().documentData), "");
  EXPECT_TRUE(Sent().empty());
}

#define TEXT_FUNCTION(number, field, width) \
  TextCase { number, width, [](const DocumentData& d) { return d.field.str(); } }

// Functions 19 and 257 fill the same field. 257 is refused on BG, so the fixture runs as BA.
INSTANTIATE_TEST_SUITE_P(Functions, DocumentTextTest,
                         ::testing::Values(TEXT_FUNCTION(2, clientText1, 26), TEXT_FUNCTION(3, clientText5, 30),
                                           TEXT_FUNCTION(4, clientText2, 16), TEXT_FUNCTION(5, clientText4, 13),
                                           TEXT_FUNCTION(6, clientId, 13), TEXT_FUNCTION(15, cashText, 64),
                                           TEXT_FUNCTION(16, documentReference, 24),
                                           TEXT_FUNCTION(19, refundReceiptNumber, 9),
                                           TEXT_FUNCTION(20, refundText20, 11), TEXT_FUNCTION(21, refundText21, 19),
                                           TEXT_FUNCTION(22, refundText22, 8),
                                           TEXT_FUNCTION(23, clientNumberReference, 4),
                                           TEXT_FUNCTION(257, refundReceiptNumber, 9)));

TEST_F(DirectIOTest, HexTextSetsDocumentDataToItsBytesUpToAZero) {
  ASSERT_EQ(Call(11, 2, u"414200434400").rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Data().documentData.clientText1.str(), "AB");
}

TEST_F(DirectIOTest, DeferredPrintFlagsByMask) {
  so->Data().documentData.deferredPrintOne = true;
  ASSERT_EQ(Function(13, u"2;1").rc, OPOS_SUCCESS);
  EXPECT_TRUE(so->Data().documentData.deferredPrintOne);
  EXPECT_TRUE(so->Data().documentData.deferredPrintTwo);
  ASSERT_EQ(Function(13, u"1").rc, OPOS_SUCCESS);  // a missing value reads as 0
  EXPECT_FALSE(so->Data().documentData.deferredPrintOne);
  EXPECT_TRUE(so->Data().documentData.deferredPrintTwo);
  ASSERT_EQ(Function(13, u"3;1").rc, OPOS_SUCCESS);
  EXPECT_TRUE(so->Data().documentData.deferredPrintOne && so->Data().documentData.deferredPrintTwo);
  ASSERT_EQ(Function(13, u"3;0").rc, OPOS_SUCCESS);
  EXPECT_FALSE(so->Data().documentData.deferredPrintOne || so->Data().documentData.deferredPrintTwo);
  ASSERT_EQ(Function(13, u"").rc, OPOS_SUCCESS);  // mask 0: nothing changes
}

TEST_F(DirectIOTest, OperatorNumberAndPassword) {
  so->Data().documentData.operatorPassword.Set("1");
  ASSERT_EQ(Function(14, u"3").rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Data().documentData.operatorNumber, 3u);
  EXPECT_EQ(so->Data().documentData.operatorPassword.str(), "1");
  ASSERT_EQ(Function(14, u"4;abcd").rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Data().documentData.operatorNumber, 4u);
  EXPECT_EQ(so->Data().documentData.operatorPassword.str(), "abcd");
  // A refused operator changes nothing.
  EXPECT_EQ(Function(14, u"5;abcde").rc, OPOS_E_ILLEGAL);
  EXPECT_EQ(Function(14, u"x;12").rc, OPOS_E_ILLEGAL);
  EXPECT_EQ(so->Data().documentData.operatorNumber, 4u);
  EXPECT_EQ(so->Data().documentData.operatorPassword.str(), "abcd");
}

TEST_F(DirectIOTest, NumbersAndTheRefundCharacter) {
  ASSERT_EQ(Function(17, u" -42x").rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Data().documentData.clientNumber, -42);
  ASSERT_EQ(Function(17, u"none").rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Data().documentData.clientNumber, 0);
  ASSERT_EQ(Function(18, u"R12").rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Data().documentData.refundCharacter, 'R');
  ASSERT_EQ(Function(18, u"").rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Data().documentData.refundCharacter, '\0');
  ASSERT_EQ(Function(258, u"7").rc, OPOS_SUCCESS);
  EXPECT_EQ(so->Data().documentData.NewItemSubgroup, 7u);
  ASSERT_EQ(Function(258, u"65543").rc, OPOS_SUCCESS);  // the low 16 bits
  EXPECT_EQ(so->Data().documentData.NewItemSubgroup, 7u);
}

TEST_F(BaDirectIOTest, LastItemNumberAsText) {
  so->Receipt().LastItemNumber = 12;
  const DirectIOResult r = Function(272, u"x");
  EXPECT_EQ(r.rc, OPOS_SUCCESS);
  EXPECT_EQ(r.data, 0);
  EXPECT_EQ(r.text, u"12");
}

// The refresh does talk to the device, but a device that no longer answers does not make the call
// fail.
TEST_F(DirectIOTest, RefreshStateAlwaysSucceeds) {
  const DirectIOResult r = Function(1);
  EXPECT_EQ(r.rc, OPOS_SUCCESS);
  EXPECT_EQ(r.data, 0);
  EXPECT_FALSE(Sent().empty());
  model->Faults([](auto& f) { f.silent = true; });
  EXPECT_EQ(Function(1).rc, OPOS_SUCCESS);
}

// These refusals come out as OPOS_E_FAILURE with a number and a text, unlike the OPOS_E_ILLEGAL of
// the request checks, which leaves both as passed.
TEST_F(DirectIOTest, DownloadsReadTheirOwnRequestText) {
  // Each download checks pString itself: without its '>' (or empty) it is refused with 257
  // before anything is sent.
  for (auto [function, text] : {std::pair{12, u""}, std::pair{268, u"A"}, std::pair{270, u"J"}}) {
    const DirectIOResult r = Function(function, text);
    EXPECT_EQ(r.rc, OPOS_E_FAILURE) << function;
    EXPECT_EQ(r.data, 257) << function;
    EXPECT_EQ(r.text, u"Incorrect input data.") << function;
  }
  EXPECT_TRUE(Sent().empty());
}

// ---- registry values -----------------------------------------------------------------------

TEST_F(DirectIOTest, RegistryValues) {
  ConfigDword(u"Zero", 0);
  ConfigDword(u"Big", 0xFFFFFFFFu);
  ConfigString(u"Text", u"some text");
  vp.config.SetOther(ConfigHive::kLocalMachine, kDeviceKey, u"Binary", 3);
  // Numbers come back in data and as decimal text, strings in the text with data 0. Data goes in
  // as 9, the function number, so a 0 shows that it was written.
  DirectIOResult r = Function(9, u"Zero");
  EXPECT_EQ(r.rc, OPOS_SUCCESS);
  EXPECT_EQ(r.data, 0);
  EXPECT_EQ(r.text, u"0");
  r = Function(9, u"big");  // names compare without regard to case
  EXPECT_EQ(r.rc, OPOS_SUCCESS);
  // The stored value has 32 bits and no sign, so in the signed data 0xFFFFFFFF reads as -1, while
  // the text gives it in full.
  EXPECT_EQ(r.data, -1);
  EXPECT_EQ(r.text, u"4294967295");
  r = Function(9, u"Text");
  EXPECT_EQ(r.rc, OPOS_SUCCESS);
  EXPECT_EQ(r.data, 0);
  EXPECT_EQ(r.text, u"some text");
  r = Function(9, u"Missing");
  EXPECT_EQ(r.rc, OPOS_E_NOEXIST);
  EXPECT_EQ(r.text, u"No Registry key.");
  // A value that is neither number nor string is refused, and the name stays in the text.
  r = Call(9, 9, u"Binary");
  EXPECT_EQ(r.rc, OPOS_E_ILLEGAL);
  EXPECT_EQ(r.text, u"Binary");
  EXPECT_TRUE(Sent().empty());
}

// ---- waiting for the device ----------------------------------------------------------------

struct WaitCase {
  const char* name;
  std::u16string text;
  std::function<void(sim::DeviceModel&)> arrange;
  int32_t rc;
  int32_t ext;
  int generation = 1;
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitTest : public DirectIOTest, public ::testing::WithParamInterface<WaitCase> {
 protected:
  void Configure() override { options.generation = GetParam().generation; }
};

TEST_P(WaitTest, MapsTheWaitsResult) {
  GetParam().arrange(*model);
  // The text is the longest wait in milliseconds; an empty one or one without a number means ten
  // seconds.
  const DirectIOResult r = Function(8, GetParam().text);
  EXPECT_EQ(r.rc, GetParam().rc);
  EXPECT_EQ(ResultCodeExtended(), GetParam().ext);
}

// The default is held between two rows: 8000 ms busy still succeeds and 12000 ms does not. Paper
// out is an extended error, so that row alone has a second code.
INSTANTIATE_TEST_SUITE_P(
    Rows, WaitTest,
    ::testing::Values(
        WaitCase{"Ready", u"", [](sim::DeviceModel&) {}, OPOS_SUCCESS, 0},
        WaitCase{"ReadyAfterBusy", u"5000",
                 [](sim::DeviceModel& m) { m.BusyFor(2000); },
                 OPOS_SUCCESS, 0},
        // A device that keeps answering its enquiries with "wait" is waited for; one that
        // reports busy in its poll status is given up at the deadline.
        WaitCase{"BusyTooLong", u"1000", [](sim::DeviceModel& m) { m.BusyFor(60000); }, OPOS_E_TIMEOUT, 0, 2},
        WaitCase{"DefaultIsTenSeconds", u"none", [](sim::DeviceModel& m) { m.BusyFor(8000); }, OPOS_SUCCESS, 0, 2},
        WaitCase{"DefaultEndsAfterTenSeconds", u"", [](sim::DeviceModel& m) { m.BusyFor(12000); }, OPOS_E_TIMEOUT, 0,
                 2},
        WaitCase{"PaperOut", u"", [](sim::DeviceModel& m) { m.SetPaperOut(true); }, OPOS_E_EXTENDED,
                 OPOS_EFPTR_REC_EMPTY},
        WaitCase{"Gone", u"", [](sim::DeviceModel& m) { m.Faults([](auto& f) { f.silent = true; }); },
                 OPOS_E_NOHARDWARE, 0}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// ---- bitmap upload -------------------------------------------------------------------------

std::string Bitmap(uint32_t size, uint32_t stated) {
  // The real length and the one stated in the header are separate, so a file can be made that
  // contradicts itself. The size must be at least 6 to hold the fields set here.
  std::string bytes(size, '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  // Lowest byte first: a stated size of 65 becomes 41 00 00 00 in hexadecimal.
  for (int i = 0; i < 4; ++i) bytes[2 + i] = static_cast<char>((stated >> (8 * i)) & 0xFF);
  return bytes;
}

TEST_F(DirectIOTest, BitmapUpload) {
  const std::string good = File("logo", Bitmap(64, 64));
  const std::string bad = File("badlogo", Bitmap(64, 65));
  DirectIOResult r = Function(11, u"3<" + Wide(good));
  EXPECT_EQ(r.rc, OPOS_SUCCESS);
  EXPECT_EQ(r.data, 0);
  EXPECT_EQ(r.text, TextOf(0));
  EXPECT_EQ(model->State().logoSizes[3], 64u);

  struct Row {
    std::u16string text;
    int32_t code;
  };
  for (const Row& row : {Row{u"x<" + Wide(good), kResultBadInput}, Row{u"4<" + Wide(good) + u".none", kResultBadInput},
                         Row{u"5<" + Wide(bad), kResultBadLogo}, Row{u"1</dev/zero", kResultBadInput}}) {
    r = Function(11, row.text);
    EXPECT_EQ(r.rc, OPOS_E_FAILURE);
    EXPECT_EQ(r.data, row.code);
    EXPECT_EQ(r.text, TextOf(row.code));
  }
  EXPECT_EQ(model->State().logoSizes[5], 0u);
}

}  // namespace
}  // namespace fptr::testing
