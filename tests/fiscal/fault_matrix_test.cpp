// The fault matrix: every command group against every fault the line or the device can show.
// Each row asserts the result the application gets, that the call ends within the time the
// protocol's own limits allow (on the virtual clock), and that ResetPrinter and a new receipt
// work once the fault is gone. docs/reliability.md shows the same matrix.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device/vorn_fp_timing.h"
#include "support/so_fixture.h"

namespace fptr::testing {
namespace {

class FaultMatrixTest;

constexpr uint32_t kPowerLossMs = 60000;

// The longest one command may take under a fault, from the protocol's own limits.
namespace limit {
using namespace fptr::timing;
constexpr uint64_t kResends = 3, kResendDelayMs = 1000;
// Presence enquiry that never gets a reply.
constexpr uint64_t kSilent = kPresenceAttempts * kEnquiryWindowMs;
// Readiness check that is refused at its first reply, or answered only after all attempts.
constexpr uint64_t kReadiness = kReadinessAttempts * kEnquiryWindowMs;
// Every send refused: the resends with their delays, each send waiting for its answer.
constexpr uint64_t kRefused = kResends * kResendDelayMs + (kResends + 1) * kAnswerLimitMs;
// One answer, however it arrives.
constexpr uint64_t kAnswer = kSilent + kReadiness + kAnswerLimitMs;
}  // namespace limit

// A command group: what is on the device before the fault, and the call under the fault.
struct Group {
  const char* name;
  std::function<void(FaultMatrixTest&)> prepare;
  std::function<int32_t(FaultMatrixTest&)> call;
};

// A fault: injected after the group's preparation, gone again before the recovery.
struct Fault {
  const char* name;
  std::function<void(FaultMatrixTest&)> inject;
  std::function<void(sim::ModelOptions&)> configure = {};  // a device of another kind
};

struct Row {
  const char* group;
  const char* fault;
  int32_t rc;        // ResultCode of the call
  int32_t ext;       // ResultCodeExtended when rc is OPOS_E_EXTENDED
  uint64_t limitMs;  // the longest the call may take under this fault
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.group << " / " << r.fault; }

const Group* FindGroup(const char* name);
const Fault* FindFault(const char* name);

class FaultMatrixTest : public EnabledDeviceTest, public ::testing::WithParamInterface<Row> {
 public:
  using EnabledDeviceTest::model;
  using EnabledDeviceTest::so;
  void Configure() override {
    const Fault* fault = FindFault(GetParam().fault);
    if (fault != nullptr && fault->configure) fault->configure(options);
    ConfigDword(u"BusyTimeout", kBusyTimeoutMs);
  }
  static constexpr uint32_t kBusyTimeoutMs = 5000;
  int32_t Call(const std::function<void(int32_t*)>& method) {
    int32_t rc = -1;
    method(&rc);
    return rc;
  }
  int32_t OpenSale() {
    Set(PIDXFptr_FiscalReceiptType, FPTR_RT_SALES);
    return Call([&](int32_t* rc) { so->BeginFiscalReceipt(1, rc); });
  }
  int32_t Item() { return Call([&](int32_t* rc) { so->PrintRecItem(u"Bread", 15000, 1000, 1, 0, u"", rc); }); }
  uint64_t Now() { return vp.clock.NowMs(); }
};

const Group kGroups[] = {
    {"receipt item", [](FaultMatrixTest& t) { ASSERT_EQ(t.OpenSale(), OPOS_SUCCESS); },
     [](FaultMatrixTest& t) { return t.Item(); }},
    {"report", [](FaultMatrixTest&) {},
     [](FaultMatrixTest& t) { return t.Call([&](int32_t* rc) { t.so->PrintXReport(rc); }); }},
    {"readout", [](FaultMatrixTest&) {},
     [](FaultMatrixTest& t) {
       std::u16string date;
       return t.Call([&](int32_t* rc) { t.so->GetDate(&date, rc); });
     }},
    {"setup", [](FaultMatrixTest&) {},
     [](FaultMatrixTest& t) { return t.Call([&](int32_t* rc) { t.so->SetHeaderLine(1, u"Shop", 0, rc); }); }},
};

const Fault kFaults[] = {
    {"NAK storm", [](FaultMatrixTest& t) { t.model->Faults([](sim::FaultPlan& f) { f.nakFrames = 1000; }); }},
    {"0x0E", [](FaultMatrixTest& t) { t.model->Faults([](sim::FaultPlan& f) { f.cannotFrames = 1000; }); }},
    {"silence", [](FaultMatrixTest& t) { t.model->Faults([](sim::FaultPlan& f) { f.silent = true; }); }},
    {"garbage", [](FaultMatrixTest& t) { t.model->Faults([](sim::FaultPlan& f) { f.garbageAnswers = 1000; }); }},
    {"wrong SEQ", [](FaultMatrixTest& t) { t.model->Faults([](sim::FaultPlan& f) { f.wrongSequence = 1000; }); }},
    {"bad checksum", [](FaultMatrixTest& t) { t.model->Faults([](sim::FaultPlan& f) { f.badChecksum = 1000; }); }},
    {"slow bytes", [](FaultMatrixTest&) {}, [](sim::ModelOptions& o) { o.baudRate = 300; }},
    {"power loss", [](FaultMatrixTest& t) { t.model->PowerLoss(kPowerLossMs); }},
    {"paper out", [](FaultMatrixTest& t) { t.model->SetPaperOut(true); }},
    {"cover open", [](FaultMatrixTest& t) { t.model->SetCoverOpen(true); }},
    {"busy for ever", [](FaultMatrixTest& t) { t.model->BusyFor(100000000); }},
};

const Group* FindGroup(const char* name) {
  for (const Group& g : kGroups)
    if (std::string(g.name) == name) return &g;
  return nullptr;
}

const Fault* FindFault(const char* name) {
  for (const Fault& f : kFaults)
    if (std::string(f.name) == name) return &f;
  return nullptr;
}

TEST_P(FaultMatrixTest, ResultTimeAndRecovery) {
  const Row& row = GetParam();
  const Group* group = FindGroup(row.group);
  const Fault* fault = FindFault(row.fault);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(fault, nullptr);

  ASSERT_NO_FATAL_FAILURE(group->prepare(*this));
  fault->inject(*this);
  const uint64_t start = Now();
  const int32_t rc = group->call(*this);
  const uint64_t took = Now() - start;
  EXPECT_EQ(rc, row.rc);
  if (row.rc == OPOS_E_EXTENDED) {
    EXPECT_EQ(ResultCodeExtended(), row.ext);
  }
  EXPECT_LE(took, row.limitMs);

  // The fault goes; ResetPrinter clears whatever the device still has open, and a new
  // receipt goes through.
  model->ClearFaults();
  model->SetPaperOut(false);
  model->SetCoverOpen(false);
  vp.clock.Advance(kPowerLossMs + 1000);
  if (std::string(row.fault) == "power loss") {
    // The first command after the power returns gets the device's "Power down" result.
    EXPECT_EQ(Call([&](int32_t* rc) { so->ResetPrinter(rc); }), OPOS_E_FAILURE);
  }
  EXPECT_EQ(Call([&](int32_t* rc) { so->ResetPrinter(rc); }), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
  ASSERT_EQ(OpenSale(), OPOS_SUCCESS);
  EXPECT_EQ(Item(), OPOS_SUCCESS);
  EXPECT_EQ(Call([&](int32_t* rc) { so->PrintRecTotal(15000, 15000, u"", rc); }), OPOS_SUCCESS);
  EXPECT_EQ(Call([&](int32_t* rc) { so->EndFiscalReceipt(0, rc); }), OPOS_SUCCESS);
  EXPECT_EQ(PrinterState(), FPTR_PS_MONITOR);
}

// The same faults for the four groups; only a readout sees a data answer with another
// sequence number, and GetDate gives 106 for every failure of its readout.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  const char* printing[] = {"receipt item", "report", "setup"};
  for (const char* g : printing) {
    rows.push_back({g, "NAK storm", OPOS_E_FAILURE, 0, limit::kRefused});
    rows.push_back({g, "0x0E", OPOS_E_FAILURE, 0, limit::kRefused});
    rows.push_back({g, "silence", OPOS_E_NOHARDWARE, 0, limit::kSilent});
    rows.push_back({g, "garbage", OPOS_SUCCESS, 0, limit::kAnswer});
    rows.push_back({g, "wrong SEQ", OPOS_SUCCESS, 0, limit::kAnswer});
    rows.push_back({g, "bad checksum", OPOS_E_FAILURE, 0, limit::kAnswer});
    rows.push_back({g, "slow bytes", OPOS_SUCCESS, 0, limit::kAnswer});
    rows.push_back({g, "power loss", OPOS_E_NOHARDWARE, 0, limit::kSilent});
    rows.push_back({g, "paper out", OPOS_E_EXTENDED, OPOS_EFPTR_REC_EMPTY, limit::kReadiness});
    // A polling device whose monitor has not yet seen the cover: the readiness refusal alone.
    rows.push_back({g, "cover open", OPOS_E_TIMEOUT, 0, limit::kReadiness});
    rows.push_back({g, "busy for ever", OPOS_E_TIMEOUT, 0, FaultMatrixTest::kBusyTimeoutMs + limit::kReadiness});
  }
  const char* readout = "readout";
  for (const char* f : {"NAK storm", "0x0E", "silence", "wrong SEQ", "bad checksum", "power loss", "paper out",
                        "cover open", "busy for ever"}) {
    const std::string fault = f;
    const uint64_t bound = fault == "NAK storm" || fault == "0x0E" ? limit::kRefused
                           : fault == "silence" || fault == "power loss" ? limit::kSilent
                           : fault == "busy for ever" ? FaultMatrixTest::kBusyTimeoutMs + limit::kReadiness
                                                      : limit::kAnswer;
    rows.push_back({readout, f, OPOS_E_ILLEGAL, 0, bound});
  }
  rows.push_back({readout, "garbage", OPOS_SUCCESS, 0, limit::kAnswer});
  rows.push_back({readout, "slow bytes", OPOS_SUCCESS, 0, limit::kAnswer});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Matrix, FaultMatrixTest, ::testing::ValuesIn(Rows()), [](const auto& info) {
  std::string name = std::string(info.param.group) + "_" + info.param.fault;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
}  // namespace fptr::testing
