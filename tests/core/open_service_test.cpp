// OpenService over in-memory configurations: every configuration value, the country rules,
// the port rules and probe, the failure reasons and the named marker.
#include <functional>
#include <vector>

#include "core/configuration.h"
#include "core/service_fixture.h"
#include "core/text_encoding.h"
#include "platform/utf8.h"
#include "platform/posix/reg_file_store.h"
#include "platform/virtual/function_peer.h"
#include "support/temp_folder.h"

namespace fptr {
namespace {

// Device name that Apply and Open use when a test passes none, so the values written and the
// values read meet under one key.
const std::u16string kDevice = u"DEV1";

// One edit to the configuration store, kept as data so that a table row can list several. The kind
// decides which payload counts: dword for kDword, text for kString, neither for the other two.
struct Setting {
  // kOther stores a value that is neither a number nor a string, to exercise the type checks of
  // the readers; kRemove takes a stored value away again, such as the Port that SetUp writes.
  enum Kind { kDword, kString, kOther, kRemove };
  std::u16string name;
  Kind kind;
  uint32_t dword = 0;
  std::u16string text;
};
// These four helpers fill Setting by position, so they depend on the field order name, kind,
// dword, text.
Setting Dword(std::u16string name, uint32_t v) { return {std::move(name), Setting::kDword, v, {}}; }
Setting Text(std::u16string name, std::u16string t) { return {std::move(name), Setting::kString, 0, std::move(t)}; }
Setting Other(std::u16string name) { return {std::move(name), Setting::kOther, 0, {}}; }
Setting Remove(std::u16string name) { return {std::move(name), Setting::kRemove, 0, {}}; }

// Keeps the process-wide device code page of a test from leaking into others.
class CodePageGuard {
 public:
  // Reads the code page when the guard is built and writes it back when it is destroyed. The scope
  // of the guard must therefore enclose each change to DeviceCodePage, including those made by
  // OpenService itself.
  CodePageGuard() : saved_(DeviceCodePage.load()) {}
  ~CodePageGuard() { DeviceCodePage = saved_; }

 private:
  uint32_t saved_;
};

// Fixture for OpenService against in-memory lines and configuration. Tests write values with
// Apply, run Open as often as they need on the same service object, and inspect the state left
// behind; stored values stay between calls until they are overwritten or removed.
class OpenServiceTest : public testing::ServiceTest {
 protected:
  // The base class goes first because vp belongs to it. Three lines exist afterwards: the one
  // behind COM1, a device path and a TCP address. Other ports, COM2 for instance, have no line and
  // fail the probe.
  void SetUp() override {
    ServiceTest::SetUp();
    vp.AddLine("/dev/ttyS0", &idle_);
    vp.AddLine("/dev/pts/7", &idle_);
    vp.AddLine("tcp://192.168.1.20:4001", &idle_);
    // A usable port is the baseline, so a table row with no settings opens successfully and a row
    // about another value need not mention the port.
    Apply(Text(u"Port", u"COM1"));
  }

  // Writes below the machine hive, under the key DeviceKey builds for the given device. It can be
  // called between two Open calls to change what the next one reads.
  void Apply(const Setting& s, const std::u16string& device = kDevice) {
    const std::u16string key = DeviceKey(device);
    switch (s.kind) {
      case Setting::kDword: vp.config.SetDword(ConfigHive::kLocalMachine, key, s.name, s.dword); break;
      case Setting::kString: vp.config.SetString(ConfigHive::kLocalMachine, key, s.name, s.text); break;
      case Setting::kOther: vp.config.SetOther(ConfigHive::kLocalMachine, key, s.name, 8); break;
      case Setting::kRemove: vp.config.Remove(ConfigHive::kLocalMachine, key, s.name); break;
    }
  }

  // Separates the two results of the call: the returned 0 says the call itself went through, rc
  // says how the opening ended. The ResultCode property has to agree with rc on success and
  // failure alike. Starting rc at -1 keeps an unwritten output from passing as success, which is
  // 0.
  int32_t Open(const std::u16string& device = kDevice) {
    int32_t rc = -1;
    EXPECT_EQ(so->OpenService(u"FiscalPrinter", device, &vp.controlObject, &rc), 0);
    EXPECT_EQ(Number(PIDX_ResultCode), rc);
    return rc;
  }
  // Starts from -1 for the same reason as Open: 0 is a real answer, so an output left untouched
  // must look different.
  int32_t OpenResult() {
    int32_t result = -1;
    so->GetOpenResult(&result);
    return result;
  }

  // One peer stands behind all three lines; these tests look at whether a port can be opened, not
  // at what is said over it.
  FunctionPeer idle_;
  // As a member, the guard is built before SetUp and destroyed after TearDown. A new fixture
  // object serves each test, so a code page set in one test body is gone before the next begins.
  CodePageGuard codePageGuard_;
};

// ---- the table -------------------------------------------------------------------------------

struct OpenCase {
  // Becomes the last part of the test name through the lambda at the end of each suite. GoogleTest
  // accepts letters, digits and underscores there, and a label must be unique within its suite.
  const char* label;
  // Applied in order on top of the COM1 port from SetUp, so a row may replace or remove that port.
  std::vector<Setting> settings;
  int32_t rc;
  // Reason reported by GetOpenResult: 0 in the rows that succeed, 403 for a refused speed, 401 for
  // a port that is absent or cannot be reached.
  int32_t openResult;
  // Checked after failed openings too. That is how a row shows how far the reading got: a property
  // still at 0 was not reached.
  std::vector<std::pair<int32_t, int32_t>> properties;  // PIDX -> value after OpenService
  std::function<void(COPOSFiscalPrinter&)> check;        // further state, when given
};

// Joins the fixture with the row type, so that each suite below supplies rows to the single test
// body that follows.
class OpenServiceTable : public OpenServiceTest, public ::testing::WithParamInterface<OpenCase> {};

// Runs one row: store the settings, open once, compare both results, then the properties, then the
// optional check. The expectations do not abort, so one run reports all the mismatches of a row.
TEST_P(OpenServiceTable, ReadsConfiguration) {
  const OpenCase& c = GetParam();
  for (const Setting& s : c.settings) Apply(s);
  EXPECT_EQ(Open(), c.rc);
  EXPECT_EQ(OpenResult(), c.openResult);
  for (auto [pidx, value] : c.properties) EXPECT_EQ(Number(pidx), value) << "PIDX " << pidx;
  if (c.check) c.check(*so);
}

// Builds a check for an OpenCase. The lambda copies the two pointers and runs long after this
// function has returned, so the arguments must be string literals or otherwise outlive the test
// run. The comparison is exact, including letter case.
auto CountryIs(const char16_t* country, const char16_t* prefix) {
  return [=](COPOSFiscalPrinter& so) {
    EXPECT_TRUE(so.Config().Country == country);
    EXPECT_TRUE(so.Config().ItemCodePrefix == prefix);
  };
}
// Checks how the Port text was split: a COM name yields a number and an empty path, a device path
// or address yields the path and leaves the number at 1.
auto PortIs(uint16_t number, const char* path) {
  return [=](COPOSFiscalPrinter& so) {
    EXPECT_EQ(so.Config().PortNumber, number);
    EXPECT_EQ(so.Device().serial().devicePath(), path);
  };
}

constexpr int32_t kOk = 0;
constexpr int32_t kIllegal = OPOS_E_ILLEGAL;

// The baseline for the other suites: a value that is absent must give these results. Changing a
// default in OpenService means changing this row, and often rows below that rely on it, such as
// those expecting 4 VAT rates or a description length of 32.
INSTANTIATE_TEST_SUITE_P(
    Defaults, OpenServiceTable,
    ::testing::Values(OpenCase{
        "nothing_but_the_port",
        {},
        kOk,
        0,
        {{PIDXFptr_NumVatRates, 4},        {PIDXFptr_NumHeaderLines, 7},        {PIDXFptr_NumTrailerLines, 1},
         {PIDXFptr_ActualCurrency, 2},     {PIDXFptr_CountryCode, 128},          {PIDXFptr_MessageLength, 34},
         {PIDXFptr_DescriptionLength, 32}, {PIDXFptr_MessageType, 24},           {PIDX_PowerNotify, 1},
         {PIDXFptr_CapTrainingMode, 1},    {PIDXFptr_CapJrnPresent, 1},          {PIDXFptr_CapPostPreLine, 1},
         {PIDXFptr_CapAdditionalHeader, 1}, {PIDXFptr_CapAdditionalLines, 1},    {PIDXFptr_CapAdditionalTrailer, 0},
         {PIDXFptr_CapPositiveSubtotalAdjustment, 1}, {PIDXFptr_CapSubPercentAdjustment, 1},
         {PIDXFptr_CapAmountAdjustment, 1}, {PIDXFptr_CapSubAmountAdjustment, 1}, {PIDXFptr_CapReservedWord, 0},
         {PIDXFptr_CapCoverSensor, 1},     {PIDXFptr_CapJrnNearEndSensor, 1},    {PIDXFptr_CapRecNearEndSensor, 1}},
        [](COPOSFiscalPrinter& so) {
          // The rest of the defaults, read from the configuration and the device object instead of
          // numbered properties.
          EXPECT_EQ(so.Config().BaudRate, 9600u);
          EXPECT_EQ(so.Config().PortNumber, 1);
          EXPECT_EQ(so.Config().StatusPingPeriod.load(), 3000);
          EXPECT_EQ(so.Config().IncludeOperatorReport, 0);
          EXPECT_FALSE(so.Config().DeferredPrintOne);
          EXPECT_FALSE(so.Config().DeferredPrintTwo);
          EXPECT_TRUE(so.Config().Country == u"BG");
          EXPECT_TRUE(so.Config().ItemCodePrefix.empty());
          EXPECT_TRUE(so.Config().opLogPath.empty());
          // The description length above is 32 at this width of 38, not 36: the rule of width less
          // two, seen in the Widths suite for 20 and 21, does not apply here.
          EXPECT_EQ(so.Device().columns(), 38);
          EXPECT_EQ(so.Device().messageLength(), 34);
          EXPECT_TRUE(so.Device().ioLogPath().empty());
          EXPECT_EQ(so.Device().memoryReadKey(), "RDMEM1");
          EXPECT_EQ(so.Device().vatAccessCode(), "VATSET");
        }}),
    [](const auto& info) { return std::string(info.param.label); });

// Speeds are compared as unsigned numbers: 127999 is refused, while 0xFFFFFFFF passes and is kept
// as 4294967295 although it would be -1 as a signed value. The first row also stores two VAT rates
// and expects the property at 0, which proves that the refusal comes before that value is read. A
// speed stored as text counts as absent, so "4800" gives 9600 and no refusal.
INSTANTIATE_TEST_SUITE_P(
    BaudRate, OpenServiceTable,
    ::testing::Values(
        // A refused speed stops before anything else is read.
        OpenCase{"4800_refused", {Dword(u"BaudRate", 4800), Dword(u"NumVatRates", 2)}, kIllegal, 403,
                 {{PIDXFptr_NumVatRates, 0}, {PIDXFptr_MessageType, 0}, {PIDX_PowerNotify, 0}}, nullptr},
        OpenCase{"0_refused", {Dword(u"BaudRate", 0)}, kIllegal, 403, {}, nullptr},
        OpenCase{"127999_refused", {Dword(u"BaudRate", 127999)}, kIllegal, 403, {}, nullptr},
        OpenCase{"115200", {Dword(u"BaudRate", 115200)}, kOk, 0, {},
                 [](COPOSFiscalPrinter& so) { EXPECT_EQ(so.Config().BaudRate, 115200u); }},
        OpenCase{"128000_and_more_pass", {Dword(u"BaudRate", 0xFFFFFFFF)}, kOk, 0, {},
                 [](COPOSFiscalPrinter& so) { EXPECT_EQ(so.Config().BaudRate, 0xFFFFFFFFu); }},
        OpenCase{"text_is_not_a_number", {Text(u"BaudRate", u"4800")}, kOk, 0, {},
                 [](COPOSFiscalPrinter& so) { EXPECT_EQ(so.Config().BaudRate, 9600u); }}),
    [](const auto& info) { return std::string(info.param.label); });

// The code is matched without regard to case but stored as written, so "ba" gets the BA rules and
// stays "ba". Text that is too long is treated as absent, not cut: "BAX" becomes BG, not BA. The
// item code prefix works alike: nine characters are kept, ten fall back to the default of the
// country, which is "##" for BA and empty for BG. A prefix stored as empty is present, so it
// suppresses the "##".
INSTANTIATE_TEST_SUITE_P(
    Country, OpenServiceTable,
    ::testing::Values(
        OpenCase{"three_letters_count_as_absent", {Text(u"Country", u"BAX")}, kOk, 0,
                 {{PIDXFptr_CountryCode, 128}, {PIDXFptr_ActualCurrency, 2}}, CountryIs(u"BG", u"")},
        OpenCase{"empty_is_bg", {Text(u"Country", u"")}, kOk, 0, {{PIDXFptr_CountryCode, 128}}, CountryIs(u"BG", u"")},
        OpenCase{"dword_is_bg", {Dword(u"Country", 1)}, kOk, 0, {{PIDXFptr_CountryCode, 128}}, CountryIs(u"BG", u"")},
        OpenCase{"lower_case_ba",
                 {Text(u"Country", u"ba")},
                 kOk,
                 0,
                 {{PIDXFptr_NumHeaderLines, 6}, {PIDXFptr_NumTrailerLines, 6}, {PIDX_PowerNotify, 0},
                  {PIDXFptr_ActualCurrency, 200}, {PIDXFptr_CountryCode, 1073741824}},
                 CountryIs(u"ba", u"##")},
        OpenCase{"ba_with_empty_prefix_keeps_it", {Text(u"Country", u"BA"), Text(u"ItemCodePrefix", u"")}, kOk, 0,
                 {}, CountryIs(u"BA", u"")},
        OpenCase{"ba_with_prefix", {Text(u"Country", u"BA"), Text(u"ItemCodePrefix", u"123456789")}, kOk, 0, {},
                 CountryIs(u"BA", u"123456789")},
        OpenCase{"ba_prefix_of_ten_counts_as_absent",
                 {Text(u"Country", u"BA"), Text(u"ItemCodePrefix", u"1234567890")}, kOk, 0, {}, CountryIs(u"BA", u"##")},
        OpenCase{"bg_prefix_of_ten_counts_as_absent", {Text(u"ItemCodePrefix", u"1234567890")}, kOk, 0, {},
                 CountryIs(u"BG", u"")},
        OpenCase{"ro", {Text(u"Country", u"RO")}, kOk, 0,
                 {{PIDXFptr_ActualCurrency, 200}, {PIDXFptr_CountryCode, 256}, {PIDXFptr_NumHeaderLines, 7},
                  {PIDX_PowerNotify, 1}},
                 nullptr},
        OpenCase{"md_lower_case", {Text(u"Country", u"md")}, kOk, 0, {{PIDXFptr_CountryCode, 256}}, nullptr},
        OpenCase{"de", {Text(u"Country", u"DE")}, kOk, 0,
                 {{PIDXFptr_ActualCurrency, 200}, {PIDXFptr_CountryCode, 1073741824}, {PIDXFptr_NumTrailerLines, 1}},
                 nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// Two stages are tested: turning the text into a number or path, and probing the result. "COM300",
// "3" and "com2" all fall back to port 1 and succeed on the line of COM1, whereas "COM2" keeps its
// number 2 and fails because no such line exists. The parsed number and path stay in the
// configuration and device even when the probe fails. MessageType at 0 instead of 24 shows that it
// is set after the port has passed.
INSTANTIATE_TEST_SUITE_P(
    Port, OpenServiceTable,
    ::testing::Values(
        OpenCase{"missing", {Remove(u"Port"), Text(u"Country", u"RO")}, kIllegal, 401,
                 // what was read before the port stays in effect
                 {{PIDXFptr_CountryCode, 256}, {PIDXFptr_MessageType, 0}}, nullptr},
        OpenCase{"not_a_string", {Dword(u"Port", 1)}, kIllegal, 401, {}, nullptr},
        OpenCase{"com_above_255_gives_1", {Text(u"Port", u"COM300")}, kOk, 0, {}, PortIs(1, "")},
        OpenCase{"digit_alone_gives_1", {Text(u"Port", u"3")}, kOk, 0, {}, PortIs(1, "")},
        OpenCase{"lower_case_com_gives_1", {Text(u"Port", u"com2")}, kOk, 0, {}, PortIs(1, "")},
        // COMx is port 0, which names no device.
        OpenCase{"no_digits_gives_0_and_no_device", {Text(u"Port", u"COMx")}, kIllegal, 401, {}, PortIs(0, "")},
        // "CO" alone has no fourth character: port 0 as well (and no fault).
        OpenCase{"co_alone_gives_0", {Text(u"Port", u"CO")}, kIllegal, 401, {}, PortIs(0, "")},
        OpenCase{"com2_not_present", {Text(u"Port", u"COM2")}, kIllegal, 401, {{PIDXFptr_MessageType, 0}},
                 PortIs(2, "")},
        OpenCase{"device_path", {Text(u"Port", u"/dev/pts/7")}, kOk, 0, {}, PortIs(1, "/dev/pts/7")},
        OpenCase{"device_path_not_present", {Text(u"Port", u"/dev/ttyUSB9")}, kIllegal, 401, {},
                 PortIs(1, "/dev/ttyUSB9")},
        // A line the platform names by itself is opened by that name, whatever kind it is.
        OpenCase{"tcp_address", {Text(u"Port", u"tcp://192.168.1.20:4001")}, kOk, 0, {},
                 PortIs(1, "tcp://192.168.1.20:4001")},
        OpenCase{"tcp_address_not_reached", {Text(u"Port", u"tcp://192.168.1.20:4002")}, kIllegal, 401, {},
                 PortIs(1, "tcp://192.168.1.20:4002")}),
    [](const auto& info) { return std::string(info.param.label); });

// The default description length is the width less two for 20 and 21 columns (18 and 19), but 32
// for 1 and 48. A configured length wins over this rule. The sensor capabilities follow the width
// alone: they are 0 at 20 columns and stay 0 there even when the description length is set to 50.
INSTANTIATE_TEST_SUITE_P(
    Widths, OpenServiceTable,
    ::testing::Values(
        OpenCase{"columns_20_is_narrow_paper",
                 {Dword(u"Columns", 20)},
                 kOk,
                 0,
                 {{PIDXFptr_DescriptionLength, 18}, {PIDXFptr_CapCoverSensor, 0}, {PIDXFptr_CapJrnNearEndSensor, 0},
                  {PIDXFptr_CapRecNearEndSensor, 0}},
                 [](COPOSFiscalPrinter& so) { EXPECT_EQ(so.Device().columns(), 20); }},
        OpenCase{"columns_21", {Dword(u"Columns", 21)}, kOk, 0,
                 {{PIDXFptr_DescriptionLength, 19}, {PIDXFptr_CapCoverSensor, 1}}, nullptr},
        OpenCase{"columns_1_gives_32", {Dword(u"Columns", 1)}, kOk, 0,
                 {{PIDXFptr_DescriptionLength, 32}, {PIDXFptr_CapCoverSensor, 1}, {PIDXFptr_CapRecNearEndSensor, 1}},
                 [](COPOSFiscalPrinter& so) { EXPECT_EQ(so.Device().columns(), 1); }},
        OpenCase{"columns_48_gives_32", {Dword(u"Columns", 48)}, kOk, 0, {{PIDXFptr_DescriptionLength, 32}}, nullptr},
        OpenCase{"most_negative_columns", {Dword(u"Columns", 0x80000000)}, kOk, 0, {{PIDXFptr_DescriptionLength, 32}},
                 nullptr},
        OpenCase{"description_length_as_configured", {Dword(u"Columns", 20), Dword(u"DescriptionLength", 50)}, kOk,
                 0, {{PIDXFptr_DescriptionLength, 50}, {PIDXFptr_CapCoverSensor, 0}}, nullptr},
        OpenCase{"message_length", {Dword(u"MessageLength", 40)}, kOk, 0, {{PIDXFptr_MessageLength, 40}},
                 [](COPOSFiscalPrinter& so) { EXPECT_EQ(so.Device().messageLength(), 40); }}),
    [](const auto& info) { return std::string(info.param.label); });

// The settings a value of 0 or less (or, for the period, below 0) cannot serve: each takes its
// default, and OpenService lists what it replaced.
auto Replaced(std::vector<ReplacedSetting> expected, int32_t columns, int32_t messageLength, int32_t period) {
  // The lambda owns copies of the expected list and numbers, since it runs after the arguments of
  // Replaced are gone.
  return [=](COPOSFiscalPrinter& so) {
    // The sizes are asserted, not merely expected: a difference leaves the lambda here, before the
    // loop could index past the end of the shorter list.
    ASSERT_EQ(so.Config().replacedSettings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      // Entries are compared by position, so the expected list must follow the order in which
      // OpenService records them: MessageLength, Columns, DescriptionLength.
      EXPECT_TRUE(so.Config().replacedSettings[i].name == expected[i].name) << i;
      // The stored number is reported as a signed value, so 0xFFFFFFFF appears as -1 and
      // 0x80000000 as INT32_MIN.
      EXPECT_EQ(so.Config().replacedSettings[i].configured, expected[i].configured) << i;
      EXPECT_EQ(so.Config().replacedSettings[i].used, expected[i].used) << i;
    }
    EXPECT_EQ(so.Device().columns(), columns);
    EXPECT_EQ(so.Device().messageLength(), messageLength);
    EXPECT_EQ(so.Config().StatusPingPeriod.load(), period);
  };
}

// Marks the borders: a period of 0 and widths of 1 are usable and leave the list empty, while a
// width of 0 is replaced. The default for DescriptionLength depends on the width already settled.
// With 20 columns a bad length becomes 18, but when Columns is itself replaced by 38 it becomes
// 32.
INSTANTIATE_TEST_SUITE_P(
    UnusableValues, OpenServiceTable,
    ::testing::Values(
        OpenCase{"usable_values_replace_nothing",
                 {Dword(u"StatusPingPeriod", 0), Dword(u"MessageLength", 1), Dword(u"Columns", 1),
                  Dword(u"DescriptionLength", 1)},
                 kOk, 0, {{PIDXFptr_MessageLength, 1}, {PIDXFptr_DescriptionLength, 1}}, Replaced({}, 1, 1, 0)},
        OpenCase{"negative_period_polls_at_the_default",
                 {Dword(u"StatusPingPeriod", 0x80000000)}, kOk, 0, {},
                 Replaced({{u"StatusPingPeriod", INT32_MIN, 3000}}, 38, 34, 3000)},
        OpenCase{"zero_and_negative_widths",
                 {Dword(u"MessageLength", 0), Dword(u"Columns", 0xFFFFFFFF), Dword(u"DescriptionLength", 0)},
                 kOk, 0,
                 {{PIDXFptr_MessageLength, 34}, {PIDXFptr_DescriptionLength, 32}, {PIDXFptr_CapCoverSensor, 1}},
                 Replaced({{u"MessageLength", 0, 34}, {u"Columns", -1, 38}, {u"DescriptionLength", 0, 32}}, 38, 34,
                          3000)},
        OpenCase{"description_length_takes_the_narrow_width",
                 {Dword(u"Columns", 20), Dword(u"DescriptionLength", 0x80000000)}, kOk, 0,
                 {{PIDXFptr_DescriptionLength, 18}, {PIDXFptr_CapCoverSensor, 0}},
                 Replaced({{u"DescriptionLength", INT32_MIN, 18}}, 20, 34, 3000)}),
    [](const auto& info) { return std::string(info.param.label); });

// Values differ in how they treat odd input. NumVatRates is limited to 0 to 8, so 12 gives 8 and
// -3 gives 0, yet a wrong type gives the default 4. CapTrainingMode ignores 2 and stays at 1,
// while CapJrnPresent keeps a 7 as it is. Storing a ReservedWord also switches its capability from
// 0 to 1.
INSTANTIATE_TEST_SUITE_P(
    Values, OpenServiceTable,
    ::testing::Values(
        OpenCase{"vat_rates_12_gives_8", {Dword(u"NumVatRates", 12)}, kOk, 0, {{PIDXFptr_NumVatRates, 8}}, nullptr},
        OpenCase{"vat_rates_minus_3_gives_0", {Dword(u"NumVatRates", static_cast<uint32_t>(-3))}, kOk, 0,
                 {{PIDXFptr_NumVatRates, 0}}, nullptr},
        OpenCase{"vat_rates_of_other_type", {Other(u"NumVatRates")}, kOk, 0, {{PIDXFptr_NumVatRates, 4}}, nullptr},
        OpenCase{"training_mode_2_leaves_1", {Dword(u"CapTrainingMode", 2)}, kOk, 0, {{PIDXFptr_CapTrainingMode, 1}},
                 nullptr},
        OpenCase{"training_mode_0", {Dword(u"CapTrainingMode", 0)}, kOk, 0, {{PIDXFptr_CapTrainingMode, 0}}, nullptr},
        OpenCase{"capabilities_stored_as_read",
                 {Dword(u"CapJrnPresent", 7), Dword(u"CapAdditionalTrailer", 1), Dword(u"CapSubAmountAdjustment", 0),
                  Dword(u"CapPostPreLine", 0)},
                 kOk,
                 0,
                 {{PIDXFptr_CapJrnPresent, 7}, {PIDXFptr_CapAdditionalTrailer, 1}, {PIDXFptr_CapSubAmountAdjustment, 0},
                  {PIDXFptr_CapPostPreLine, 0}},
                 nullptr},
        OpenCase{"reserved_word", {Text(u"ReservedWord", u"TOTAL")}, kOk, 0, {{PIDXFptr_CapReservedWord, 1}},
                 [](COPOSFiscalPrinter& so) { EXPECT_TRUE(so.PropertyString(PIDXFptr_ReservedWord) == u"TOTAL"); }},
        OpenCase{"timing_and_deferred_print",
                 {Dword(u"StatusPingPeriod", 500), Dword(u"DeferredPrint", 2), Dword(u"IncludeOperatorReport", 1)},
                 kOk,
                 0,
                 {},
                 [](COPOSFiscalPrinter& so) {
                   EXPECT_EQ(so.Config().StatusPingPeriod.load(), 500);
                   // DeferredPrint is one number spread over two flags: 2 sets the second and
                   // leaves the first clear, 1 sets the first.
                   EXPECT_TRUE(so.Config().DeferredPrintTwo);
                   EXPECT_FALSE(so.Config().DeferredPrintOne);
                   EXPECT_EQ(so.Config().IncludeOperatorReport, 1);
                 }},
        OpenCase{"deferred_print_1", {Dword(u"DeferredPrint", 1)}, kOk, 0, {},
                 [](COPOSFiscalPrinter& so) { EXPECT_TRUE(so.Config().DeferredPrintOne); }},
        OpenCase{"logs", {Text(u"OpLogFile", u"/var/log/fptr/op.log"), Text(u"I/O Log", u"/var/log/fptr/io.log")},
                 kOk, 0, {},
                 [](COPOSFiscalPrinter& so) {
                   EXPECT_TRUE(so.Config().opLogPath == u"/var/log/fptr/op.log");
                   EXPECT_EQ(so.Device().ioLogPath(), "/var/log/fptr/io.log");
                 }},
        OpenCase{"device_keys", {Text(u"MemoryReadKey", u"KEY123"), Text(u"VatAccessCode", u"")}, kOk, 0, {},
                 [](COPOSFiscalPrinter& so) {
                   EXPECT_EQ(so.Device().memoryReadKey(), "KEY123");
                   EXPECT_EQ(so.Device().vatAccessCode(), "") << "an empty code is kept (the device command refuses it)";
                 }},
        OpenCase{"code_page", {Dword(u"CodePage", 1251)}, kOk, 0, {},
                 [](COPOSFiscalPrinter&) { EXPECT_EQ(DeviceCodePage.load(), 1251u); }}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- sequences and side effects --------------------------------------------------------------

TEST_F(OpenServiceTest, EarlierFailureStaysTheOpenResult) {
  // The failure reason outlives a later success: 4800 leaves 403, and opening at 19200 succeeds
  // without clearing it. A caller must therefore look at the result code first and ask for the
  // reason only after a failure.
  Apply(Dword(u"BaudRate", 4800));
  EXPECT_EQ(Open(), kIllegal);
  Apply(Dword(u"BaudRate", 19200));
  EXPECT_EQ(Open(), kOk);
  EXPECT_EQ(OpenResult(), 403);
  // A new failure does overwrite the old reason, so 403 becomes 401.
  Apply(Remove(u"Port"));
  EXPECT_EQ(Open(), kIllegal);
  EXPECT_EQ(OpenResult(), 401);
}

TEST_F(OpenServiceTest, KeepsDispatchAndDeviceNameCutTo255) {
  // Detached first, so that the control object found after the call can only have been attached by
  // OpenService.
  so->AttachControlObject(nullptr);
  std::u16string longName(300, u'D');
  // The result is ignored because nothing is stored for this device and the opening fails for lack
  // of a port. The control object and the name must be kept all the same.
  Open(longName);
  EXPECT_EQ(so->AttachedControlObject(), &vp.controlObject);
  EXPECT_EQ(so->PropertyString(PIDX_DeviceName), longName.substr(0, 255));
}

// Tests both sides of the limit: a name of 212 characters is refused, one of 211 makes a path of
// exactly 259 and opens.
TEST_F(OpenServiceTest, KeyPathLongerThan259IsNotRead) {
  // 48 characters of prefix plus a name of 212 make 260: not cut to another key, not read.
  std::u16string name(212, u'N');
  // The port is stored under the long key as well, so the failure below comes from the length of
  // the path and not from an absent value.
  Apply(Text(u"Port", u"COM1"), name);
  EXPECT_EQ(Open(name), kIllegal);
  EXPECT_EQ(OpenResult(), 401);
  std::u16string fits(211, u'N');
  Apply(Text(u"Port", u"COM1"), fits);
  EXPECT_EQ(Open(fits), kOk);
}

// A port in use by someone else still exists, so the probe accepts it. Reason 401 is left for
// ports that are not there.
TEST_F(OpenServiceTest, BusyPortPassesTheProbe) {
  vp.lines.SetBusy("/dev/ttyS0", true);
  EXPECT_EQ(Open(), kOk);
}

// The probe must leave the port closed after a single opening. If it stayed open, OpenService
// would occupy the line before anyone had claimed the device.
TEST_F(OpenServiceTest, ProbeOpensAndClosesThePort) {
  EXPECT_EQ(Open(), kOk);
  VirtualLines::Line line;
  ASSERT_TRUE(vp.lines.Inspect("/dev/ttyS0", &line));
  EXPECT_EQ(line.opens, 1u);
  EXPECT_FALSE(line.open);
}

TEST_F(OpenServiceTest, MarkerHeldFromOpenToReleaseAndNeverTwice) {
  // A speed of 1 is refused, which ends the call before the marker is taken.
  Apply(Dword(u"BaudRate", 1));
  Open();
  EXPECT_EQ(vp.marker.Count("oposfp_serial"), 0) << "not marked when OpenService fails early";
  // Without the value the speed falls back to 9600, so this opening succeeds and takes the marker.
  Apply(Remove(u"BaudRate"));
  Open();
  EXPECT_EQ(vp.marker.Count("oposfp_serial"), 1);
  Open();
  EXPECT_EQ(vp.marker.Count("oposfp_serial"), 1) << "a second OpenService keeps one marker";
  // One release is enough after two openings, since the second took no marker of its own. The
  // stored handle must return to 0 along with it.
  so->ReleasePortMarker();
  EXPECT_EQ(vp.marker.Count("oposfp_serial"), 0);
  EXPECT_EQ(so->Config().portMarker, 0);
}

TEST_F(OpenServiceTest, IoLogReplacedOnlyWhenConfigured) {
  Apply(Text(u"I/O Log", u"/tmp/a.log"));
  Open();
  // An absent value means no change here, not a reset to the empty default: the path from the
  // previous opening stays until another is configured.
  Apply(Remove(u"I/O Log"));
  Open();
  EXPECT_EQ(so->Device().ioLogPath(), "/tmp/a.log");
  Apply(Text(u"I/O Log", u"/tmp/b.log"));
  Open();
  EXPECT_EQ(so->Device().ioLogPath(), "/tmp/b.log");
}

TEST_F(OpenServiceTest, IoLogNameIsTheUnicodeFormOfItsDeviceText) {
  // Cyrillic passes the 1251 device text whole; a letter 1251 lacks reads as on the device.
  DeviceCodePage = 1251;
  // No CodePage is stored, so OpenService leaves 1251 in effect and the path goes through it. The
  // Cyrillic letters survive, ü has no place in 1251 and becomes a question mark, and the result
  // is held as UTF-8.
  Apply(Text(u"I/O Log", u"/home/Иван/ü.log"));
  Open();
  EXPECT_EQ(so->Device().ioLogPath(), Utf8FromWide(u"/home/Иван/?.log"));
}

// The code page of an earlier opening stays in force when the value is gone, just like the log
// path.
TEST_F(OpenServiceTest, CodePageKeptWhenNotConfigured) {
  Apply(Dword(u"CodePage", 866));
  Open();
  Apply(Remove(u"CodePage"));
  Open();
  EXPECT_EQ(DeviceCodePage.load(), 866u);
}

// The fallback for the period is the value in effect, not a fixed 3000. After an opening with 750,
// both an absent value and 0xFFFFFFF0, which reads as -16, leave 750. The 3000 in the
// UnusableValues suite appears because that object had no earlier period.
TEST_F(OpenServiceTest, StatusPingPeriodKeptWhenNotConfiguredOrNegative) {
  Apply(Dword(u"StatusPingPeriod", 750));
  Open();
  Apply(Remove(u"StatusPingPeriod"));
  Open();
  EXPECT_EQ(so->Config().StatusPingPeriod.load(), 750);
  Apply(Dword(u"StatusPingPeriod", 0xFFFFFFF0));
  Open();
  EXPECT_EQ(so->Config().StatusPingPeriod.load(), 750);
  ASSERT_EQ(so->Config().replacedSettings.size(), 1u);
  // The list names the value really in use, so it must show 750 here as well.
  EXPECT_EQ(so->Config().replacedSettings[0].used, 750);
}

// ReadLineSettings needs just the configuration and a device name, and applies the same
// replacements as OpenService: a width of 0 becomes 38 and is listed, the absent period is 3000
// and is not.
TEST_F(OpenServiceTest, LineSettingsReadWithoutAServiceObject) {
  Apply(Dword(u"Columns", 0));
  const LineSettings settings = ReadLineSettings(&vp.config, kDevice);
  EXPECT_EQ(settings.columns, 38);
  EXPECT_EQ(settings.statusPingPeriod, 3000);
  ASSERT_EQ(settings.replaced.size(), 1u);
  EXPECT_TRUE(settings.replaced[0].name == u"Columns");
}

// ---- the registry readers --------------------------------------------------------------------

struct StringReadCase {
  const char* label;
  std::u16string stored;
  // Size in bytes, not characters. Each UTF-16 unit takes two and the terminator two more, so "BG"
  // needs (2 + 1) * 2 = 6.
  size_t bufferBytes;
  bool found;
};

// Shares the fixture for its store and Apply; no service is opened here, the reader is called
// directly.
class RegistryStringTest : public OpenServiceTest, public ::testing::WithParamInterface<StringReadCase> {};

TEST_P(RegistryStringTest, ValueMustFitTheBufferWithItsTerminator) {
  const StringReadCase& c = GetParam();
  Apply(Text(u"Value", c.stored));
  // Filled beforehand to show that a refused read empties the output instead of leaving the old
  // text in it.
  std::u16string text = u"previous";
  EXPECT_EQ(ReadRegistryString(&vp.config, kDevice, u"Value", c.bufferBytes, &text), c.found);
  EXPECT_TRUE(text == (c.found ? c.stored : u""));
}

// Most cases come in pairs around a limit. Nine characters need 20 bytes and fit, ten need 22 and
// do not; 255 need exactly 512, 256 need 514. An empty string still needs two bytes for its
// terminator, and an odd size of 5 cannot hold the 6 bytes of "AB".
INSTANTIATE_TEST_SUITE_P(Cases, RegistryStringTest,
                         ::testing::Values(StringReadCase{"two_in_six", u"BG", 6, true},
                                           StringReadCase{"three_in_six", u"BGX", 6, false},
                                           StringReadCase{"empty_in_two", u"", 2, true},
                                           StringReadCase{"anything_in_zero", u"", 0, false},
                                           StringReadCase{"odd_buffer_five", u"AB", 5, false},
                                           StringReadCase{"nine_in_twenty", u"123456789", 20, true},
                                           StringReadCase{"ten_in_twenty", u"1234567890", 20, false},
                                           StringReadCase{"255_in_512", std::u16string(255, u'x'), 512, true},
                                           StringReadCase{"256_in_512", std::u16string(256, u'x'), 512, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(OpenServiceTest, ReadersRespectTypes) {
  Apply(Dword(u"Number", 0xFFFFFFFF));
  Apply(Text(u"Text", u"12"));
  Apply(Other(u"Blob"));
  // The stored 0xFFFFFFFF comes back as the signed -1. The default of 5 differs from every stored
  // number, so it is plain which of the two was returned.
  EXPECT_EQ(ReadRegistryDword(&vp.config, kDevice, u"Number", 5), -1);
  EXPECT_EQ(ReadRegistryDword(&vp.config, kDevice, u"number", 5), -1) << "names compare without case";
  // Text is not converted to a number, even when it consists of digits: "12" gives the default, as
  // do a blob, an unknown name, another device and a null configuration.
  EXPECT_EQ(ReadRegistryDword(&vp.config, kDevice, u"Text", 5), 5);
  EXPECT_EQ(ReadRegistryDword(&vp.config, kDevice, u"Blob", 5), 5);
  EXPECT_EQ(ReadRegistryDword(&vp.config, kDevice, u"Missing", 5), 5);
  EXPECT_EQ(ReadRegistryDword(&vp.config, u"DEV2", u"Number", 5), 5);
  EXPECT_EQ(ReadRegistryDword(nullptr, kDevice, u"Number", 5), 5);
  std::u16string text;
  // The string reader is equally strict in the other direction: a number or a blob is not turned
  // into text.
  EXPECT_FALSE(ReadRegistryString(&vp.config, kDevice, u"Number", 512, &text));
  EXPECT_FALSE(ReadRegistryString(&vp.config, kDevice, u"Blob", 512, &text));
  EXPECT_TRUE(ReadRegistryString(&vp.config, kDevice, u"TEXT", 512, &text));
  EXPECT_TRUE(text == u"12");
}

// Pins both paths letter by letter, because installed settings are found by them. Neither contains
// the name of the hive, which the caller passes separately. The first path without the device name
// has the 48 characters on which the length test above relies.
TEST(DeviceKeyTest, KeysOfTheDeviceAndOfTheUser) {
  EXPECT_TRUE(DeviceKey(u"DEV1") == u"SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\DEV1");
  EXPECT_TRUE(UserSyncKey(u"DEV1") == u"SOFTWARE\\Quelta\\OPOS\\FiscalPrinter\\DEV1");
}

}  // namespace
}  // namespace fptr

namespace fptr {
namespace {

// The whole road on POSIX: values edited in a .reg file reach the service object.
TEST_F(OpenServiceTest, ReadsTheRegistryFile) {
  testing::TempFolder folder;
  // Key and port name are in lower case on purpose, to be found as DEV1 and Port. Numbers in a
  // .reg file are hexadecimal: 0000e100 is 57600 and 14 is 20 columns. In the log path a backslash
  // and a quote are each escaped by a backslash, on top of the C++ escapes.
  std::string machine = folder.Write("registry.reg",
                                     "Windows Registry Editor Version 5.00\r\n\r\n"
                                     "; the fiscal printer at the front desk\r\n"
                                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\dev1]\r\n"
                                     "\"port\"=\"/dev/pts/7\"\r\n"
                                     "\"BaudRate\"=dword:0000e100\r\n"
                                     "\"Country\"=\"BA\"\r\n"
                                     "\"Columns\"=dword:14\r\n"
                                     "\"OpLogFile\"=\"C:\\\\logs\\\\\\\"op\\\".log\"\r\n"
                                     "\"NumVatRates\"=\"6\"\r\n");
  RegFileStore store(machine, folder.File("user.reg"), [](const std::string&) {});
  // Replaces the in-memory configuration, which still holds COM1 from SetUp. Finding /dev/pts/7
  // below thus proves that the values come from the file.
  vp.platform().config = &store;
  EXPECT_EQ(Open(), kOk);
  EXPECT_EQ(so->Config().BaudRate, 57600u);
  EXPECT_EQ(so->Device().serial().devicePath(), "/dev/pts/7");
  EXPECT_TRUE(so->IsCountry(u"BA"));
  // Follows from the 20 columns in the file: 20 - 2 = 18, and the cover sensor goes to 0 at this
  // width.
  EXPECT_EQ(Number(PIDXFptr_DescriptionLength), 18);
  EXPECT_EQ(Number(PIDXFptr_CapCoverSensor), 0);
  EXPECT_TRUE(so->Config().opLogPath == u"C:\\logs\\\"op\".log");
  EXPECT_EQ(Number(PIDXFptr_NumVatRates), 4) << "a number written as text is mistyped";
  // Some forty values, one reading and one parse of the file.
  EXPECT_EQ(store.machineCounts().reads, 1u);
  // Guards against opening and parsing the file once per value, which would also let an edit in
  // mid-call mix old and new settings.
  EXPECT_EQ(store.machineCounts().parses, 1u);
  EXPECT_EQ(Open(), kOk);
  EXPECT_EQ(store.machineCounts().reads, 2u) << "each OpenService reads the file afresh";
  EXPECT_EQ(store.machineCounts().parses, 1u) << "and parses it only when it changed";
  // The store is local to this test while vp lives on through TearDown, so the pointer has to go
  // back before the store is destroyed.
  vp.platform().config = &vp.config;
}

}  // namespace
}  // namespace fptr
