// A host application in a decimal-comma locale. The test machines carry only the C locales,
// so the parent test generates bg_BG.UTF-8 with localedef into a temporary folder and runs
// this test binary again with LOCPATH and LC_ALL pointing there. The child switches its C
// locale on from the environment, as a host application does, proves that printf now writes
// a comma, and drives a receipt, the queries, the VAT rates and the PC item file through the
// service object and the virtual fiscal printer: every number on the wire, in the texts of
// the queries, in the operation log and in the item file reads with '.'.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dataservices/data_services.h"
#include "device/command_codes.h"
#include "fiscal/fiscal_codes.h"
#include "support/so_fixture.h"
#include "support/temp_folder.h"
#include "test_locales.h"

// See kLocalePathLeak: the child run of this binary looks its locale up with LOCPATH set.
extern "C" const char* __lsan_default_suppressions() { return fptr::testing::kLocalePathLeak; }

extern char** environ;

namespace fptr::testing {
namespace {

constexpr const char* kChildMarker = "FPTR_DECIMAL_COMMA_CHILD";
constexpr const char* kLocale = "bg_BG.UTF-8";

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Runs argv with the extra environment entries; standard output and error go to outPath.
// Returns the exit status, or -1 when the program could not be started or was killed.
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, const std::string& outPath) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStore(extraEnv);
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LOCPATH=", 0) == 0) continue;
    envStore.push_back(entry);
  }
  std::vector<char*> env;
  for (std::string& e : envStore) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// cents as the queries give an amount: "%8.2f", written out digit by digit.
std::u16string AmountText(int64_t cents) {
  const int64_t magnitude = cents < 0 ? -cents : cents;
  std::string text = std::to_string(magnitude / 100) + "." + (magnitude % 100 < 10 ? "0" : "") +
                     std::to_string(magnitude % 100);
  if (cents < 0) text.insert(0, "-");
  if (text.size() < 8) text.insert(0, 8 - text.size(), ' ');
  return std::u16string(text.begin(), text.end());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DecimalCommaLocale, WholeSessionRunsInAGeneratedLocale) {
  const std::string localedef = FindProgram("localedef");
  ASSERT_FALSE(localedef.empty()) << "localedef (libc-bin) is missing";
  ASSERT_EQ(::access("/usr/share/i18n/locales/bg_BG", R_OK), 0)
      << "the locale sources are missing: scripts/setup.sh installs the 'locales' package";
  TempFolder folder;
  const std::string log = folder.File("out.txt");
  ASSERT_EQ(RunProgram({localedef, "-i", "bg_BG", "-f", "UTF-8", folder.File(kLocale)}, {}, log), 0) << ReadFile(log);

  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  const int status = RunProgram({self, "--gtest_filter=DecimalCommaLocaleChild.*"},
                         {"LOCPATH=" + folder.path(), std::string("LC_ALL=") + kLocale, std::string(kChildMarker) + "=1"},
                         log);
  const std::string output = ReadFile(log);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

class DecimalCommaLocaleChild : public EnabledDeviceTest {
 protected:
  void SetUp() override {
    if (std::getenv(kChildMarker) == nullptr) GTEST_SKIP() << "runs in the child of DecimalCommaLocale";
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "the generated locale does not load";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 12.5);
    ASSERT_STREQ(probe, "12,50") << "the locale in force does not write a decimal comma";
    EnabledDeviceTest::SetUp();
  }
  void TearDown() override {
    if (std::getenv(kChildMarker) == nullptr) return;
    EnabledDeviceTest::TearDown();
    std::setlocale(LC_ALL, "C");
  }
  std::string DataOf(uint8_t command) const {
    for (const SentFrame& f : Sent())
      if (f.command == command) return f.data;
    return "(not sent)";
  }
};

TEST_F(DecimalCommaLocaleChild, NumbersKeepTheirPoint) {
  int32_t rc = -1;
  Set(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);
  so->BeginFiscalReceipt(1, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);

  // An item line with a percentage adjustment, one with an amount adjustment.
  Mark();
  so->PrintRecItemAdjustment(kPercentageDiscount, u"", 50000, 0, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  so->PrintRecItem(u"Bread", 125000, 2500, 1, 0, u"", &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_NE(DataOf(cmd::kSellItem).find(";0000005.00*000002.500,-05.00%"), std::string::npos)
      << DataOf(cmd::kSellItem);
  EXPECT_EQ(Logged(), std::vector<std::string>{"PrintRecItem\tItem Bread,(free) Qty 2.500, Price 5.00, VatInfo 1.000000"});

  Mark();
  so->PrintRecItemAdjustment(kAmountDiscount, u"", 2500, 0, &rc);
  so->PrintRecItem(u"Milk", 24000, 1000, 1, 0, u"", &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_NE(DataOf(cmd::kSellItem).find(";0000002.40*000001.000:-000000.25"), std::string::npos)
      << DataOf(cmd::kSellItem);

  // The current total read back from the device and given to the application.
  sim::Cents total = 0;
  for (sim::Cents g : Document().groups) total += g;
  ASSERT_GT(total, 0);
  int32_t optArgs = 0;
  std::u16string data;
  so->GetData(1 /* current total */, &optArgs, &data, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(data, AmountText(total));

  Mark();
  so->PrintRecTotal(total * 100, 200000, u"", &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_NE(DataOf(cmd::kPayment).find("0000020.00"), std::string::npos) << DataOf(cmd::kPayment);
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_NE(Logged()[0].find(" 20.00"), std::string::npos) << Logged()[0];
  so->EndFiscalReceipt(0, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);

  // The day's totals: the sum of the readout and one VAT group's total.
  so->GetData(2 /* daily total */, &optArgs, &data, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(data, AmountText(total));
  Set(PIDXFptr_TotalizerType, FPTR_TT_DAY);
  so->GetTotalizer(0, 17 /* VAT category: the first group */, &data, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(data, AmountText(total));

  // A VAT rate read with the "%le%%" answer layouts.
  int32_t rate = 0;
  so->GetVatEntry(2, 2, &rate, &rc);
  ASSERT_EQ(rc, OPOS_SUCCESS);
  EXPECT_EQ(rate, model->State().vatRates[1]);

  // A price of the PC item file.
  const std::string items = TempPath("items");
  std::ofstream(items) << "00001\tMilk\t2.40\t1\t0\t  \t0.000\t0\t0.000\t0.00\t0.000\t0.00\t\n";
  so->Data().itemIndex.Build(items, -1);
  EXPECT_EQ(so->Data().itemIndex.Price(0), 2.40);
  std::remove(items.c_str());
}

}  // namespace
}  // namespace fptr::testing
