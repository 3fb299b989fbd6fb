// fptr check, status and log, and the run options, against fptr-sim on a pseudo-terminal:
// the messages a configuration mistake gets, a look at the device, a readable trace.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "sim_fixture.h"
#include "subprocess.h"
#include "test_locales.h"

namespace fptr::testing {
namespace {

// The trailing backslash lets a device name follow directly: the prefix plus "SIM" is the full key
// of that device. The mistake table reaches it through %KEY%, while the other tests join it to
// their text themselves.
const char kKeyPrefix[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\";

// Each helper works inside the test's own folder_, so the registry files, scripts and logs of one
// test stay together. Helpers that run the tool go through Fptr and hand back its exit status,
// standard output and standard error. None of them starts the simulator: a test that needs a live
// port calls StartSim first.
class FptrTools : public SimTest {
 protected:
  // A machine file: the header line, then body with %PORT% standing for the simulator's link.
  std::string File(const std::string& body) {
    // The path is the same on each call, so a second File in one test replaces the machine file of
    // the first.
    const std::string path = (folder_ / "check.reg").string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // path reaches a child process that reads the file.
    std::ofstream(path) << "Windows Registry Editor Version 5.00\n\n" << Replaced(body, "%PORT%", Link());
    return path;
  }
  // args is taken by value because the program's path is inserted at its front; callers pass just
  // the subcommand and its options.
  Finished Fptr(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), kBin + "/fptr");
    return RunToEnd(args, input);
  }
  // Both registry files are named explicitly, so the report depends on what the test wrote and not
  // on the settings of the account that runs it.
  Finished Check(const std::string& registry, const std::string& device = "SIM") {
    return Fptr({"check", "--registry", registry, "--user-registry", (folder_ / "user.reg").string(), device});
  }
  // The script goes in as standard input, as no script path is among the arguments. extra follows
  // the registry options and carries switches such as --json.
  Finished RunText(const std::string& script, const std::string& registry, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"run", "--registry", registry, "--user-registry", (folder_ / "user.reg").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Fptr(args, script);
  }
  // Sells one item named item (a receipt paid in full) and returns the paper roll once the
  // item is on it.
  std::string SellAndReadPaper(const std::string& item) {
    // The item sells at 2.4 and the payment is 5, which covers the total, so EndFiscalReceipt can
    // close the receipt. item goes between the script's quotes unescaped and so must not contain a
    // double quote.
    const Finished f = RunText(std::string(kOpenClaimEnable) + "BeginFiscalReceipt 1\nPrintRecItem \"" + item +
                                   "\" 2.4 1000 2 0 \"\"\nPrintRecTotal 2.4 5 \"0\"\nEndFiscalReceipt 0\nReleaseDevice\nClose\n",
                               Registry(), {"--json"});
    EXPECT_EQ(f.status, 0) << f.err;
    std::string paper;
    // The simulator is a separate process, so the paper file may lag behind the end of the run.
    // The loop waits for "TOTAL", which is printed after the item, so once it is found the item is
    // there too. It gives up after 50 reads with 20 ms pauses, about a second, and then returns
    // whatever was read for the caller's expectation to judge.
    for (int attempt = 0; attempt < 50 && paper.find("TOTAL") == std::string::npos; ++attempt) {
      std::ifstream in(folder_ / "paper.txt");
      std::ostringstream text;
      text << in.rdbuf();
      paper = text.str();
      if (paper.find("TOTAL") == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return paper;
  }
};

// ---- fptr check: the configuration mistakes and what each gets ---------------------------

struct Mistake {
  // Serves as the test's name, after the generator below has replaced its spaces, and as the
  // prefix of a failure message. It has to stay unique in the table even after that replacement.
  const char* what;
  // The name given to fptr check. It may differ from the key in body: one row asks for SIM2 while
  // the file describes SIM.
  const char* device;
  const char* body;  // the machine file after its header; %PORT% is the simulator's link
  // Searched as plain substrings, in no particular order. %PORT% is replaced here as well, but
  // %KEY% is not, so expected key paths are written out in full.
  std::vector<const char*> said;  // each appears in the report
};

// Joins the helpers to the table: the test body is written once and GetParam() supplies the row.
class CheckMistakeTest : public FptrTools, public ::testing::WithParamInterface<Mistake> {};

TEST_P(CheckMistakeTest, SaysWhatToChange) {
  StartSim();
  const Mistake& m = GetParam();
  // The placeholders are filled in two steps: %KEY% here, then %PORT% inside File.
  const Finished f = Check(File(Replaced(m.body, "%KEY%", kKeyPrefix)), m.device);
  // Each row expects status 1, so a value that is merely replaced by its default counts as a
  // problem just like one that makes OpenService fail.
  EXPECT_EQ(f.status, 1) << f.out;
  for (const char* said : m.said) {
    EXPECT_NE(f.out.find(Replaced(said, "%PORT%", Link())), std::string::npos) << m.what << ": " << said << "\n" << f.out;
  }
}

// Several rows turn on DWORD values being hexadecimal: 00009600 is 38400, whereas 9600 is
// 00002580; 000012c0 is 4800; the text "40" should have been 00000028. ffffff9c read as a signed
// 32-bit number is -100. When a message or a default in the tool changes, the matching row has to
// change with it.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, CheckMistakeTest,
    ::testing::Values(
        Mistake{"misspelt value name", "SIM", "[%KEY%SIM]\n\"Prot\"=\"%PORT%\"\n",
                {"unknown value \"Prot\": did you mean \"Port\"?",
                 "no \"Port\" value: OpenService fails with 106 (OPOS_E_ILLEGAL) and GetOpenResult 401"}},
        Mistake{"wrong port path", "SIM", "[%KEY%SIM]\n\"Port\"=\"%PORT%x\"\n",
                {"port %PORT%x does not exist: OpenService fails with 106 (OPOS_E_ILLEGAL) and GetOpenResult 401",
                 "fptr-sim --link %PORT%x"}},
        Mistake{"wrong key path", "SIM",
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinters\\SIM]\n\"Port\"=\"%PORT%\"\n",
                {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinters\\SIM] is not the device key "
                 "of SIM: write [HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\SIM]"}},
        Mistake{"abbreviated hive", "SIM",
                "[HKLM\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\SIM]\n\"Port\"=\"%PORT%\"\n",
                {"abbreviates the hive: write the key line as "
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\SIM]"}},
        Mistake{"device without a key", "SIM2", "[%KEY%SIM]\n\"Port\"=\"%PORT%\"\n",
                {"no key [HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\SIM2]",
                 "did you mean the device SIM?", "devices in this file: SIM"}},
        Mistake{"baud rate written in decimal digits", "SIM",
                "[%KEY%SIM]\n\"Port\"=\"%PORT%\"\n\"BaudRate\"=dword:00009600\n",
                {"\"BaudRate\"=dword:00009600 is 38400 baud (DWORD values are hexadecimal); for 9600 baud write "
                 "\"BaudRate\"=dword:00002580"}},
        Mistake{"unsupported baud rate", "SIM", "[%KEY%SIM]\n\"Port\"=\"%PORT%\"\n\"BaudRate\"=dword:000012c0\n",
                {"\"BaudRate\" 4800 is not a supported speed: OpenService fails with 106 (OPOS_E_ILLEGAL) and "
                 "GetOpenResult 403"}},
        Mistake{"number stored as text", "SIM", "[%KEY%SIM]\n\"Port\"=\"%PORT%\"\n\"Columns\"=\"40\"\n",
                {"\"Columns\" is a string; only a DWORD counts, so the default 38 is in force; write "
                 "\"Columns\"=dword:00000028"}},
        Mistake{"negative StatusPingPeriod", "SIM",
                "[%KEY%SIM]\n\"Port\"=\"%PORT%\"\n\"StatusPingPeriod\"=dword:ffffff9c\n",
                {"\"StatusPingPeriod\" -100 is out of range, so the default 3000 is used",
                 "[the configured dword:ffffff9c is out of range]"}},
        Mistake{"zero line widths", "SIM",
                "[%KEY%SIM]\n\"Port\"=\"%PORT%\"\n\"MessageLength\"=dword:0\n\"DescriptionLength\"=dword:0\n"
                "\"Columns\"=dword:0\n",
                {"\"MessageLength\" 0 is out of range, so the default 34 is used",
                 "\"DescriptionLength\" 0 is out of range, so the default 32 is used",
                 "\"Columns\" 0 is out of range, so the default 38 is used"}},
        Mistake{"TCP port without a server", "SIM", "[%KEY%SIM]\n\"Port\"=\"tcp://127.0.0.1:1\"\n",
                {"nothing answers at tcp://127.0.0.1:1: OpenService fails with 106 (OPOS_E_ILLEGAL) and GetOpenResult 401"}},
        Mistake{"text too long", "SIM", "[%KEY%SIM]\n\"Port\"=\"%PORT%\"\n\"Country\"=\"BGR\"\n",
                {"\"Country\" is longer than 2 characters, so it counts as absent: \"BG\" is in force"}}),
    [](const ::testing::TestParamInfo<Mistake>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "wrong
      // port path" becomes wrong_port_path. The cast to unsigned char matters because std::isalnum
      // is undefined for negative char values.
      std::string name;
      for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// Text that would print as '?': a locale that is not installed, or a Cyrillic market's device
// falling back to 1252.
struct EncodingCase {
  // Used as the test name without any conversion, hence the underscores instead of spaces.
  const char* what;
  const char* variable;
  const char* locale;
  // Appended straight after the Port line, so each value line must end with its own newline. Empty
  // means that Port is the only value in the key.
  const char* values;  // lines of the device key after its Port
  std::vector<const char*> shown;
  // Texts that must be absent. They keep a warning from showing up for a setup that prints
  // correctly.
  std::vector<const char*> notShown;
};

class CheckEncoding : public FptrTools, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(CheckEncoding, WarnsWhereTextWouldPrintAsQuestionMarks) {
  const EncodingCase& c = GetParam();
  // Only this row needs a real locale, so it is compiled on demand; the bg_ZZ and xx_YY rows
  // depend on theirs being absent. The std::string makes this a comparison of contents rather than
  // of pointers.
  if (std::string(c.locale) == "bg_BG.UTF-8") {
    ASSERT_TRUE(CompileLocale("bg_BG", "bg_BG.UTF-8")) << "localedef and the locales package are needed";
  }
  // Has to be in place before Check starts fptr, since the child takes its locale from the
  // environment it inherits.
  ScopedLocaleEnvironment environment({{c.variable, c.locale}});
  // This test does not call StartSim, so the exit status is left out of the expectations and only
  // the locale and code page texts are compared.
  const Finished f = Check(File(std::string("[") + kKeyPrefix + "SIM]\n\"Port\"=\"%PORT%\"\n" + c.values));
  for (const char* text : c.shown) EXPECT_NE(f.out.find(text), std::string::npos) << text << "\n" << f.out;
  for (const char* text : c.notShown) EXPECT_EQ(f.out.find(text), std::string::npos) << text << "\n" << f.out;
}

// Shared by the two missing-locale rows. Neither sets "Country", yet the message names "BG",
// because that is the value in force by default.
constexpr const char* kBgFallsBack = "\"Country\" \"BG\" without \"CodePage\" falls back to code page 1252";

// bg_ZZ is not installed, but its language still points to 1251, so the report says what is lost;
// xx_YY points to no code page, so "instead of" must not appear. The remedies are hexadecimal:
// 000004e3 is 1251 and 000004e2 is 1250. An explicit CodePage silences both warnings, even with a
// missing locale, and a Romanian device gets no fallback warning under the C locale.
INSTANTIATE_TEST_SUITE_P(
    Locales, CheckEncoding,
    ::testing::Values(
        EncodingCase{"missing_cyrillic_locale", "LANG", "bg_ZZ.UTF-8", "",
                     {"LANG names the locale bg_ZZ.UTF-8, which is not installed", "instead of 1251", kBgFallsBack,
                      "write \"CodePage\"=dword:000004e3"},
                     {}},
        EncodingCase{"missing_western_locale", "LC_ALL", "xx_YY.UTF-8", "",
                     {"LC_ALL names the locale xx_YY.UTF-8, which is not installed", kBgFallsBack},
                     {"instead of"}},
        EncodingCase{"installed_bulgarian_locale", "LANG", "bg_BG.UTF-8", "", {}, {"not installed", "falls back"}},
        EncodingCase{"c_locale_bosnian_device", "LC_ALL", "C", "\"Country\"=\"BA\"\n",
                     {"\"Country\" \"BA\" without \"CodePage\" falls back to code page 1252",
                      "\"CodePage\"=dword:000004e2 (1250"},
                     {"not installed"}},
        EncodingCase{"own_code_page", "LC_ALL", "xx_YY.UTF-8", "\"CodePage\"=dword:000004e3\n", {},
                     {"not installed", "falls back"}},
        EncodingCase{"c_locale_romanian_device", "LC_ALL", "C", "\"Country\"=\"RO\"\n", {}, {"falls back"}}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return info.param.what; });

TEST_F(FptrTools, CheckOfAGoodConfigurationListsEveryValueAndFindsNothing) {
  // The simulator has to run here, because the report also tries the port and expects it to open.
  StartSim();
  const Finished f = Check(File(std::string("[") + kKeyPrefix + "SIM]\n\"Port\"=\"%PORT%\"\n"
                                "\"BaudRate\"=dword:00002580\n\"OperatorPwd\"=\"1\"\n\"CodePage\"=dword:000004e3\n"));
  EXPECT_EQ(f.status, 0) << f.out;
  EXPECT_NE(f.out.find("No problems found."), std::string::npos) << f.out;
  // The count covers the single device key that File wrote.
  EXPECT_NE(f.out.find("machine " + (folder_ / "check.reg").string() + ": read, 1 key"), std::string::npos) << f.out;
  // The padding is part of the expected text, so a change of the report's column widths breaks
  // this and the lines below. 00002580 is shown as decimal 9600 and marked configured, while the
  // unset NumVatRates is marked default.
  EXPECT_NE(f.out.find("BaudRate                       DWORD         configured 9600"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("NumVatRates                    DWORD         default    4"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("BusyTimeout"), std::string::npos);
  EXPECT_NE(f.out.find(Link() + ": opens"), std::string::npos) << f.out;
  // A password is never shown.
  EXPECT_NE(f.out.find("OperatorPwd                    string (4)    configured (set; not shown)"), std::string::npos)
      << f.out;
}

TEST_F(FptrTools, CheckNamesTheProcessThatHoldsThePort) {
  StartSim();
  const std::string registry = Registry();
  // A claim held by another fptr for a while.
  const std::string script = (folder_ / "hold.fps").string();
  // The sleep keeps the claim for four seconds, so the checks below have time to run into it. The
  // temporary stream closes the script before the holder reads it.
  std::ofstream(script) << kOpenClaimEnable << ".sleep 4000\nReleaseDevice\nClose\n";
  // Child is used instead of RunToEnd so that the test goes on while the script sleeps. The holder
  // gets its own user file, u2.reg, apart from the one Check names.
  Child holder({kBin + "/fptr", "run", "--registry", registry, "--user-registry", (folder_ / "u2.reg").string(), script});
  Finished f;
  // The holder needs a moment to start and claim, and a check made before that finds the port
  // free. Checks are repeated, with up to 100 pauses of 30 ms, until one reports the port in use;
  // f keeps the last report for the expectations.
  for (int attempt = 0; attempt < 100; ++attempt) {
    f = Check(registry);
    if (f.out.find("is in use") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.out.find("port " + Link() + " is in use by another process (process "), std::string::npos) << f.out;
  // Searched apart from the text before it because the process number between the two differs from
  // run to run.
  EXPECT_NE(f.out.find(", fptr): ClaimDevice fails with 112 (OPOS_E_TIMEOUT)"), std::string::npos) << f.out;
}

TEST_F(FptrTools, CheckSaysWhenThePortMayNotBeOpened) {
  // Root passes the permission bits, so mode 0 below would not produce the refusal this test
  // expects.
  if (geteuid() == 0) GTEST_SKIP() << "root opens every file";
  const std::string port = (folder_ / "locked-port").string();
  // An empty regular file is enough: with all permission bits removed it exists but cannot be
  // opened, which sets this case apart from a missing port.
  std::ofstream(port) << "";
  chmod(port.c_str(), 0);
  const Finished f = Check(File(std::string("[") + kKeyPrefix + "SIM]\n\"Port\"=\"" + port + "\"\n"));
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.out.find("port " + port + ": permission denied: ClaimDevice fails"), std::string::npos) << f.out;
}

TEST_F(FptrTools, RunExplainsAFailedOpenServiceOnStandardError) {
  // The misspelt name leaves the device without a Port value, although /dev/null itself exists.
  // The failure therefore comes from the name alone.
  const Finished f = RunText("OpenService FiscalPrinter SIM\n",
                             File(std::string("[") + kKeyPrefix + "SIM]\n\"Prot\"=\"/dev/null\"\n"), {"--json"});
  // A call that returns an error code does not fail the run: the script was carried out, and the
  // 106 stands in its output.
  EXPECT_EQ(f.status, 0);
  EXPECT_NE(f.out.find("\"rc\":106"), std::string::npos) << f.out;
  EXPECT_EQ(f.out.find("Problems"), std::string::npos) << "standard output holds only JSON";
  EXPECT_NE(f.err.find("Problems of the device SIM"), std::string::npos) << f.err;
  EXPECT_NE(f.err.find("unknown value \"Prot\": did you mean \"Port\"?"), std::string::npos) << f.err;
  EXPECT_EQ(f.err.find("CapJrnPresent"), std::string::npos) << "only the problems, not every value";
}

// ---- fptr status -----------------------------------------------------------------------------

TEST_F(FptrTools, StatusShowsTheDeviceAndHowToRecoverAnOpenReceipt) {
  StartSim();
  const std::string registry = Registry();
  // The first look is taken before any receipt is begun, so the state is 1. The spaces in the
  // expected lines are the tool's column layout and must match exactly.
  Finished f = Fptr({"status", "--registry", registry, "--user-registry", (folder_ / "user.reg").string(), "SIM"});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_NE(f.out.find("Device SIM\n"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("  PrinterState            1 FPTR_PS_MONITOR\n"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("  open receipt            no\n"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("  firmware                "), std::string::npos) << f.out;

  // A script that stops inside a receipt leaves it open on the device.
  f = RunText(std::string(kOpenClaimEnable) + "BeginFiscalReceipt 1\nPrintRecItem \"Milk\" 2.4 1000 2 0 \"\"\n", registry);
  // An assertion, because the status call below has nothing to show unless this script really left
  // its receipt open.
  ASSERT_EQ(f.status, 0) << f.err;
  f = Fptr({"status", "--json", "--registry", registry, "--user-registry", (folder_ / "user.reg").string(), "SIM"});
  EXPECT_EQ(f.status, 0) << f.err;
  // With the last argument false, a parse failure gives a discarded value instead of an exception,
  // so the assertion after it can print the output. Text before or after the object would also
  // fail the parse.
  const nlohmann::json status = nlohmann::json::parse(f.out, nullptr, false);
  ASSERT_FALSE(status.is_discarded()) << "one JSON object: " << f.out;
  EXPECT_EQ(status["printerState"], 2);
  EXPECT_EQ(status["printerStateName"], "FPTR_PS_FISCAL_RECEIPT");
  EXPECT_EQ(status["receiptOpen"], true);
  // Both ways out must be named: PrintRecVoid and ResetPrinter. The second is then tried below.
  EXPECT_NE(status.value("recovery", "").find("PrintRecVoid"), std::string::npos) << f.out;
  EXPECT_NE(status.value("recovery", "").find("ResetPrinter"), std::string::npos) << f.out;

  // The recovery it names works.
  f = RunText(std::string(kOpenClaimEnable) + "ResetPrinter\nGetPropertyNumber PIDXFptr_PrinterState\n", registry,
              {"--json"});
  // Number 1 is FPTR_PS_MONITOR, the state seen before the receipt was begun, so ResetPrinter has
  // closed the receipt that was left open.
  EXPECT_NE(f.out.find("\"out\":{\"Number\":1}"), std::string::npos) << f.out;
}

TEST_F(FptrTools, StatusOfADeviceThatCannotBeOpenedSaysWhyWithStatusOne) {
  // The key exists but holds no value, so there is no Port and OpenService fails the same way as
  // in the check tests, with 106 and 401. No simulator is needed.
  const Finished f =
      Fptr({"status", "--registry", File("[" + std::string(kKeyPrefix) + "SIM]\n"), "--user-registry",
            (folder_ / "user.reg").string(), "SIM"});
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.err.find("OpenService failed: 106 OPOS_E_ILLEGAL (GetOpenResult 401); fptr check SIM says why"),
            std::string::npos)
      << f.err;
}

// ---- the I/O log and fptr log ----------------------------------------------------------------

TEST_F(FptrTools, DetailedIoLogAddsTheControlExchangesAndFptrLogNamesEveryCommand) {
  StartSim();
  const std::string plainLog = (folder_ / "plain.log").string();
  const std::string detailLog = (folder_ / "detail.log").string();
  // The script runs twice against one simulator, so it ends its receipt and releases the device;
  // otherwise the second run would meet an open receipt.
  const std::string script = std::string(kOpenClaimEnable) + "BeginFiscalReceipt 1\nPrintRecItem \"Milk\" 2.4 1000 2 0 \"\"\n"
                             "PrintRecTotal 2.4 5 \"0\"\nEndFiscalReceipt 0\nReleaseDevice\nClose\n";
  // The two runs differ only in the log path and IOLogDetail, so a difference in the kind of
  // records comes from that setting.
  ASSERT_EQ(RunText(script, Registry("\"I/O Log\"=\"" + plainLog + "\"\n")).status, 0);
  ASSERT_EQ(RunText(script, Registry("\"I/O Log\"=\"" + detailLog + "\"\n\"IOLogDetail\"=dword:1\n")).status, 0);
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string plain = read(plainLog), detail = read(detailLog);
  // The plain log has requests and data answers only; the detailed one adds the rest in the
  // same layout.
  EXPECT_EQ(plain.find("[ enquiry ]"), std::string::npos);
  EXPECT_EQ(plain.find(": short answer"), std::string::npos);
  // The tabs and the trailing text are the record layout that fptr log reads back further down, so
  // writer and reader have to change together.
  EXPECT_NE(detail.find("\t-->\t03 05\t[ enquiry ]\n"), std::string::npos) << detail;
  EXPECT_NE(detail.find("\t<<<\t06 "), std::string::npos) << detail;
  EXPECT_NE(detail.find(" 0a : short answer\n"), std::string::npos) << detail;

  // The detailed file is used because it also holds the enquiries and short answers, which the
  // plain log leaves out and which are expected below.
  Finished f = Fptr({"log", detailLog});
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_NE(f.out.find("-->  0x30 open fiscal receipt  \"1;"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("-->  0x31 sell item  \"Milk"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("<<<  short answer: result 0x00 Operation completed successfully."), std::string::npos) << f.out;
  // The subtotal bears out how the script's numbers are scaled: quantity 1000 is one unit, so a
  // price of 2.4 gives "2.40".
  EXPECT_NE(f.out.find("<<<  answer to 0x33 subtotal  \"2.40\"  result 0 Operation completed successfully."),
            std::string::npos)
      << f.out;
  EXPECT_NE(f.out.find("-->  enquiry: readiness"), std::string::npos) << f.out;
  // Any "?  " in the output fails the test, so a new kind of log record must also be made known to
  // fptr log.
  EXPECT_EQ(f.out.find("?  "), std::string::npos) << "every line is a record:\n" << f.out;

  // An unreadable log gives status 1 and a message on standard error rather than an empty listing.
  f = Fptr({"log", (folder_ / "missing.log").string()});
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.err.find("fptr log: cannot read"), std::string::npos);
}

// ---- calls through fptr run --------------------------------------------------------------------

TEST_F(FptrTools, GetDataTakesOptArgsInAndOut) {
  StartSim();
  const Finished f = RunText(std::string(kOpenClaimEnable) + "GetData 26 1\nGetData 26 99\n", Registry(), {"--json"});
  // Item 26 reads OptArgs (the payment number) and hands it back.
  EXPECT_NE(f.out.find("\"call\":\"GetData\",\"rc\":0,\"ResultCode\":0,\"ResultCodeExtended\":0,\"State\":2,"
                       "\"out\":{\"OptArgs\":1,\"Data\":\"Cash\"}"),
            std::string::npos)
      << f.out;
  // A payment number without a name still comes back in OptArgs, with an empty string as Data.
  EXPECT_NE(f.out.find("\"out\":{\"OptArgs\":99,\"Data\":\"\"}"), std::string::npos) << f.out;
}

TEST_F(FptrTools, ADeviceTextBelongsOnlyToTheCallThatGotIt) {
  // With the paper out the claim fails on the device, with the device's own text; the next
  // calls send nothing to the device and show none, and the host leaves the last device
  // error alone: DirectIO function 7 still reads it.
  StartSim({"--paper-out"});
  // Runs without --json, because the bracketed device text is looked for in the plain output. The
  // order matters: function 0 with an unknown name is refused in between, and function 7 must
  // still find the error left by the claim.
  const Finished f =
      RunText(std::string(kOpenClaimEnable) + "DirectIO 9 0 \"NoSuchValue\"\nDirectIO 9 7 \"\"\n", Registry());
  std::istringstream lines(f.out);
  std::string claim, direct, lastError;
  for (std::string line; std::getline(lines, line);) {
    // Each output line begins with the call as written in the script, so the prefix picks the
    // line; "DirectIO 9 0" and "DirectIO 9 7" tell the two functions apart.
    if (line.starts_with("ClaimDevice")) claim = line;
    if (line.starts_with("DirectIO 9 0")) direct = line;
    if (line.starts_with("DirectIO 9 7")) lastError = line;
  }
  EXPECT_NE(lastError.find("111 OPOS_E_FAILURE"), std::string::npos) << f.out;
  // A pData of 0 would mean that no device error was kept, that is, that a call after the claim
  // had cleared it.
  EXPECT_EQ(lastError.find("pData 0 "), std::string::npos) << lastError;
  EXPECT_NE(claim.find("  ["), std::string::npos) << f.out;
  // Guards the check for a missing bracket below, which an empty string would pass without proving
  // anything.
  ASSERT_FALSE(direct.empty()) << f.out;
  EXPECT_NE(direct.find("106 OPOS_E_ILLEGAL"), std::string::npos) << direct;
  EXPECT_EQ(direct.find("["), std::string::npos) << direct;
}

TEST_F(FptrTools, VersionNamesTheTool) {
  const Finished f = Fptr({"--version"});
  EXPECT_EQ(f.status, 0);
  // Only the major version is fixed, so a new minor version does not break the test.
  EXPECT_TRUE(f.out.starts_with("fptr 1.")) << f.out;
}

// ---- code page 0 follows the locale ----------------------------------------------------------

TEST_F(FptrTools, CyrillicItemUnderABulgarianLocaleWithoutCodePagePrintsInCyrillic) {
  ASSERT_TRUE(CompileLocale("bg_BG", "bg_BG.UTF-8")) << "localedef and the locales package are needed";
  StartSim();  // decodes its paper as 1251 by default
  // Set after StartSim, so it reaches the fptr processes started from here on, while the simulator
  // already runs with its own code page.
  ScopedLocaleEnvironment bulgarian({{"LANG", "bg_BG.UTF-8"}});
  const std::string paper = SellAndReadPaper("Мляко 1 л");
  EXPECT_NE(paper.find("Мляко 1 л"), std::string::npos) << paper;
  // Characters the code page cannot hold print as '?', so a single one anywhere on the paper shows
  // that the text went through the wrong page.
  EXPECT_EQ(paper.find('?'), std::string::npos) << paper;
}

TEST_F(FptrTools, TheSimulatorDecodesItsPaperWithItsOwnCodePage) {
  // The byte E9 is é in 1252 but й in 1251, so with the simulator's default page the paper would
  // read "Cafй". The C locale below makes fptr fall back to 1252, and both sides then agree.
  StartSim({"--code-page", "1252"});
  ScopedLocaleEnvironment c({{"LC_ALL", "C"}});
  const std::string paper = SellAndReadPaper("Café");
  EXPECT_NE(paper.find("Café"), std::string::npos) << paper;
}

}  // namespace
}  // namespace fptr::testing
