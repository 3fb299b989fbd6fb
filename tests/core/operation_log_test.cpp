// The operation log: the line format with its time stamp and device name, appending, and
// switching off on a missing folder.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>

#include "core/configuration.h"
#include "core/service_fixture.h"
#include "platform/virtual/function_peer.h"
#include "support/temp_folder.h"

namespace fptr::testing {
namespace {

namespace fs = std::filesystem;

// Each test calls LogOperation on a real service object with the clock held at a fixed local time,
// then compares the file byte for byte, so a missing, doubled or reordered line fails. Nothing is
// opened here: UseLog puts the path straight into the live configuration.
class OperationLogTest : public ServiceTest {
 protected:
  // The base SetUp has to come first because it creates the object that UseLog and Prefix work on.
  // An empty folder path would turn dir / "op.log" into a name relative to the working directory,
  // so it ends the test. The 890 milliseconds never appear in an expected stamp.
  void SetUp() override {
    ServiceTest::SetUp();
    ASSERT_FALSE(temp.path().empty());
    vp.clock.SetLocal({2026, 3, 4, 5, 6, 7, 890});
  }
  void UseLog(const fs::path& path) { so->Config().opLogPath = path.u16string(); }
  // Binary mode keeps "\r\n" as written. A file that cannot be opened gives an empty string, so
  // the comparison fails with the expected text shown.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The prefix every line starts with: time stamp, tab, device name, tab.
  std::string Prefix(const char* stamp) {
    // The name comes from the property, so the expected text holds whatever name an unopened
    // object has. The cast keeps one byte per character and is right for ASCII names.
    std::string name;
    for (char16_t c : so->PropertyString(PIDX_DeviceName)) name += static_cast<char>(c);
    return std::string(stamp) + "\t" + name + "\t";
  }

  TempFolder temp;
  // Members are initialized in the order of declaration, so temp must stay above dir.
  fs::path dir{temp.path()};
};

TEST_F(OperationLogTest, NoPathWritesNothing) {
  so->LogOperation("BeginNonFiscal");
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(OperationLogTest, EachLineIsTimeStampDeviceNameAndMessage) {
  const fs::path log = dir / "op.log";
  UseLog(log);
  so->LogOperation("BeginNonFiscal");
  // 61'000 ms is one minute and one second, which takes 05:06:07 to 05:07:08 and shows that each
  // line gets the time of its own call.
  vp.clock.Advance(61'000);
  so->LogOperation("EndNonFiscal");
  const std::string expected = Prefix("2026-03-04T05:06:07") + "BeginNonFiscal\r\n" +
                               Prefix("2026-03-04T05:07:08") + "EndNonFiscal\r\n";
  EXPECT_EQ(Read(log), expected);
}

TEST_F(OperationLogTest, NewLogIsReadableByItsOwnerOnly) {
  const fs::path log = dir / "op.log";
  UseLog(log);
  so->LogOperation("BeginNonFiscal");
  ASSERT_TRUE(fs::exists(log));
  // The mask drops bits outside the owner, group and other permissions; what remains must be
  // exactly read and write for the owner (0600).
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(OperationLogTest, AppendsToAnExistingFile) {
  // The earlier line goes through a temporary stream that is closed at the end of its statement,
  // so it is on disk before the log appends.
  const fs::path log = dir / "op.log";
  { std::ofstream(log, std::ios::binary) << "earlier line\r\n"; }
  UseLog(log);
  so->LogOperation("PrintZReport");
  EXPECT_EQ(Read(log), "earlier line\r\n" + Prefix("2026-03-04T05:06:07") + "PrintZReport\r\n");
}

TEST_F(OperationLogTest, TimeStampFieldsAreZeroFilled) {
  const fs::path log = dir / "op.log";
  UseLog(log);
  // Every field but the milliseconds is one digit short or more: year 987 must become 0987 and
  // month 1 must become 01.
  vp.clock.SetLocal({987, 1, 2, 3, 4, 5, 0});
  so->LogOperation("ResetPrinter");
  EXPECT_EQ(Read(log), Prefix("0987-01-02T03:04:05") + "ResetPrinter\r\n");
}

struct MessageCase {
  const char* name;
  // A function pointer lets each row pass its own format with its own number and types of values;
  // the lambdas convert to it because they capture nothing.
  void (*write)(COPOSFiscalPrinter* so);
  const char* message;
};
// GoogleTest finds this overload by argument type and prints the row's name instead of its raw
// bytes.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class OperationLogMessageTest : public OperationLogTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(OperationLogMessageTest, WritesTheCallersFormatWithItsValues) {
  const fs::path log = dir / "op.log";
  UseLog(log);
  GetParam().write(so);
  EXPECT_EQ(Read(log), Prefix("2026-03-04T05:06:07") + GetParam().message + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Writers, OperationLogMessageTest,
    ::testing::Values(
        MessageCase{"FreeItem",
                    [](COPOSFiscalPrinter* so) {
                      // The precision comes from the caller's format: 1.0 with %.3lf gives 1.000,
                      // 2.4 with %.2lf gives 2.40, and 2.0 with plain %lf gives six decimals.
                      so->LogOperation("PrintRecItem\tItem %s,%s Qty %.3lf, Price %.2lf, VatInfo %lf", "Milk", "(free)",
                                       1.0, 2.4, 2.0);
                    },
                    "PrintRecItem\tItem Milk,(free) Qty 1.000, Price 2.40, VatInfo 2.000000"},
        MessageCase{"RefundWithoutClient",
                    [](COPOSFiscalPrinter* so) {
                      // The empty second string leaves the comma directly before " Rcpt", and
                      // %.0lf prints 1234 without a decimal point.
                      so->LogOperation("BeginFiscalReceipt\t%s,%s Rcpt %.0lf", "REFUND", "", 1234.0);
                    },
                    "BeginFiscalReceipt\tREFUND, Rcpt 1234"},
        MessageCase{"Total",
                    [](COPOSFiscalPrinter* so) {
                      so->LogOperation("PrintRecTotal\t%s:%s %.2lf", "CASH", "Cash", 12.5);
                    },
                    "PrintRecTotal\tCASH:Cash 12.50"},
        MessageCase{"ProgrammedItem",
                    [](COPOSFiscalPrinter* so) {
                      so->LogOperation("%s", "_ProgItem\tCode=12, Name \"Tea\", Price 1.20, UnitCode kg, Subgroup 1");
                    },
                    "_ProgItem\tCode=12, Name \"Tea\", Price 1.20, UnitCode kg, Subgroup 1"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST_F(OperationLogTest, MissingFolderSwitchesTheLogOff) {
  const fs::path folder = dir / "later";
  const fs::path log = folder / "op.log";
  UseLog(log);
  so->LogOperation("BeginNonFiscal");
  EXPECT_TRUE(so->Config().opLogPath.empty());
  // With the folder in place a write could now succeed, so the file's absence shows that the
  // cleared path, not the folder, stops the second line.
  fs::create_directory(folder);
  so->LogOperation("EndNonFiscal");
  EXPECT_FALSE(fs::exists(log));  // stays off until the configuration is read again
}

TEST_F(OperationLogTest, OtherOpenFailureLosesOnlyThatLine) {
  const fs::path log = dir / "op.log";
  fs::create_directory(log);  // a folder where the file should be: cannot be opened for appending
  UseLog(log);
  so->LogOperation("BeginNonFiscal");
  EXPECT_EQ(so->Config().opLogPath, log.u16string());  // still configured
  // Removing the empty folder frees the name. The second call then creates the file, and the first
  // line is lost rather than kept for later.
  fs::remove(log);
  so->LogOperation("EndNonFiscal");
  EXPECT_EQ(Read(log), Prefix("2026-03-04T05:06:07") + "EndNonFiscal\r\n");
}

// The log as OpenService configures it: the device name of the open and the OpLogFile path.
class ConfiguredOperationLogTest : public OperationLogTest {
 protected:
  void SetUp() override {
    OperationLogTest::SetUp();
    vp.AddLine("/dev/ttyS0", &idle_);
    vp.config.SetString(ConfigHive::kLocalMachine, DeviceKey(u"DEV1"), u"Port", u"COM1");
  }
  // This changes the stored configuration only; the object takes the path over when it is opened,
  // so call it before Open.
  void Configure(const fs::path& log) {
    vp.config.SetString(ConfigHive::kLocalMachine, DeviceKey(u"DEV1"), u"OpLogFile", log.u16string());
  }
  void Open() {
    // Starting from -1 makes an open that never stores its result fail as well.
    int32_t rc = -1;
    so->OpenService(u"FiscalPrinter", u"DEV1", &vp.controlObject, &rc);
    ASSERT_EQ(rc, 0);
  }
  FunctionPeer idle_;
};

TEST_F(ConfiguredOperationLogTest, LinesCarryTheOpenedDeviceName) {
  const fs::path log = dir / "op.log";
  Configure(log);
  Open();
  so->LogOperation("BeginNonFiscal");
  so->LogOperation("EndNonFiscal");
  EXPECT_EQ(Read(log), "2026-03-04T05:06:07\tDEV1\tBeginNonFiscal\r\n2026-03-04T05:06:07\tDEV1\tEndNonFiscal\r\n");
}

TEST_F(ConfiguredOperationLogTest, NotConfiguredCreatesNoFile) {
  Open();
  so->LogOperation("BeginNonFiscal");
  EXPECT_TRUE(so->Config().opLogPath.empty());
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ConfiguredOperationLogTest, SwitchedOffLogReturnsWithTheNextOpen) {
  const fs::path folder = dir / "later";
  const fs::path log = folder / "op.log";
  Configure(log);
  Open();
  so->LogOperation("BeginNonFiscal");
  fs::create_directory(folder);
  so->LogOperation("EndNonFiscal");
  EXPECT_FALSE(fs::exists(log));
  // Switching off cleared the path in the object, while the stored OpLogFile value remained, so
  // this open brings it back. The two earlier lines do not reappear.
  Open();
  so->LogOperation("PrintZReport");
  EXPECT_EQ(Read(log), "2026-03-04T05:06:07\tDEV1\tPrintZReport\r\n");
}

}  // namespace
}  // namespace fptr::testing
