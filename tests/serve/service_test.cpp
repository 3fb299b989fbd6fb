// The service's task rules against a fake printer: one receipt per task id and per sale,
// the answers kept in the journal, leftovers settled at start, a full queue, a printer that
// comes back.
#include "serve/service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "serve/settle.h"
#include "support/temp_folder.h"

namespace fptr::serve {
namespace {

using Json = nlohmann::json;

// A printer that keeps its receipt counter and the sales it printed. Receipts wait while
// hold is set, so a test can see a task queued or running.
struct FakePrinter {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::string> printed;  // unique sale numbers
  int64_t receipts = 0;
  // CancelOpenReceipt clears this flag and leaves the receipts counter alone, so a cancelled
  // receipt never looks like a printed one.
  bool receiptOpen = false;
  bool hold = false;
  int failCancels = 0;  // CancelOpenReceipt fails that many times
  std::atomic<int> opens{0};
  std::atomic<int> failOpens{0};
};

// Holds no printer state of its own: each device the factory makes points at the same FakePrinter,
// so the counter and the printed sales survive a reopened device or a restarted service. The
// pointer is not owned, and the printer must outlive the device.
class FakeDevice final : public Device {
 public:
  explicit FakeDevice(FakePrinter* p) : p_(p) {}
  Result PrintReceipt(const Receipt& receipt, ReceiptObserver* observer) override {
    Result r;
    // Counter() locks the mutex itself, so it has to run before the lock below; std::mutex is not
    // recursive, and calling it while holding the lock would deadlock.
    ReceiptCounter before{true, Counter(), 1};
    // The observer hears of the receipt before the hold wait, so a held task has already passed
    // this step. When it returns false, nothing is printed and the counter stays.
    if (observer && !observer->BeforeFirstCommand(before)) return r;
    std::unique_lock lock(p_->mutex);
    // The wait gives up the mutex while it sleeps, which lets Hold() take it to change the flag.
    // The predicate also covers spurious wake-ups.
    p_->cv.wait(lock, [&] { return !p_->hold; });
    p_->printed.push_back(receipt.uniqueSaleNumber);
    ++p_->receipts;
    r.ok = true;
    r.receiptNumber = std::to_string(p_->receipts);
    r.counterBefore = before;
    // On a fresh printer the first receipt goes from {true, 0, 1} to {true, 1, 1} and is numbered
    // "1". The last number stays 1 because nothing in this fake changes it.
    r.counterAfter = {true, p_->receipts, 1};
    return r;
  }
  Result XReport() override { return Ok(); }
  Result ZReport() override { return Ok(); }
  Result PrintDuplicate() override { return Ok(); }
  Result CashIn(double) override { return Ok(); }
  Result CashOut(double) override { return Ok(); }
  Result SetDateTime(const std::string&) override { return Ok(); }
  Result RawRequest(const std::string&, std::string* response) override {
    *response = "ok";
    return Ok();
  }
  Result ReadInfo(PrinterInfo* info) override {
    info->serialNumber = "FK000001";
    return Ok();
  }
  Result ReadStatus(PrinterStatus* status) override {
    status->paper = "ok";
    return Ok();
  }
  Result ReadCounter(ReceiptCounter* counter) override {
    *counter = {true, Counter(), 1};
    return Ok();
  }
  Result CancelOpenReceipt(bool* wasOpen) override {
    std::lock_guard lock(p_->mutex);
    // A failing cancel returns before wasOpen is written and before receiptOpen is cleared, so the
    // receipt is still open for the next try.
    if (p_->failCancels > 0) {
      p_->failCancels--;
      Result failed;
      failed.resultCode = 111;
      return failed;
    }
    *wasOpen = p_->receiptOpen;
    p_->receiptOpen = false;
    return Ok();
  }

 private:
  static Result Ok() {
    Result r;
    r.ok = true;
    return r;
  }
  int64_t Counter() {
    std::lock_guard lock(p_->mutex);
    return p_->receipts;
  }
  FakePrinter* p_;
};

// The same usn with another text gives the same sale in a different body, which is how a test
// provokes a task conflict. The password is there so that a test can look for it in the journal.
std::string Sale(const std::string& usn, const std::string& text = "Milk") {
  return Json{{"uniqueSaleNumber", usn},
              {"operatorPassword", "s3cret"},
              {"items", {{{"text", text}, {"unitPrice", 1.5}, {"taxGroup", 2}}}}}
      .dump();
}

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal_ = Journal::Open(folder_.File("journal.sqlite"), nullptr);
    ASSERT_TRUE(journal_);
  }
  // The new Service is built before the assignment destroys an old one. A test that restarts calls
  // service_.reset() first, otherwise two services would briefly share the journal and the
  // printer.
  void StartService(ServiceSettings settings = {}) {
    service_ = std::make_unique<Service>(
        std::vector<std::string>{"P1"}, journal_.get(),
        [this](const std::string&, Result* error) -> std::unique_ptr<Device> {
          printer_.opens++;
          if (printer_.failOpens > 0) {
            printer_.failOpens--;
            error->messages.push_back({"error", "offline", "no answer"});
            return nullptr;
          }
          return std::make_unique<FakeDevice>(&printer_);
        },
        settings);
    service_->Start();
  }
  void Hold(bool hold) {
    // The flag changes under the mutex, so a PrintReceipt between its check of hold and its sleep
    // cannot miss the notification.
    std::lock_guard lock(printer_.mutex);
    printer_.hold = hold;
    printer_.cv.notify_all();
  }
  // Returns the whole parsed answer, not just the status: callers pick "taskStatus" or "result"
  // from it.
  Json TaskStatus(const std::string& id) { return Json::parse(service_->TaskInfo(id).body); }

  // Members are destroyed in reverse order, so service_ goes first, while the journal and the
  // printer it points to still exist. Keep it declared last.
  fptr::testing::TempFolder folder_;
  std::unique_ptr<Journal> journal_;
  FakePrinter printer_;
  std::unique_ptr<Service> service_;
};

TEST_F(ServiceTest, OneTaskIdPrintsOnceAndKeepsItsAnswer) {
  StartService();
  // With nullopt as the last argument the call waits for the task's result; the tests that pass 0
  // get 202 at once and the task goes on without them.
  Answer first = service_->Submit("P1", "receipt", "t1", Sale("S1"), std::nullopt);
  ASSERT_EQ(first.status, 200) << first.body;
  Json body = Json::parse(first.body);
  EXPECT_EQ(body["ok"], true);
  EXPECT_EQ(body["taskId"], "t1");
  EXPECT_EQ(body["receiptNumber"], "1");
  Answer again = service_->Submit("P1", "receipt", "t1", Sale("S1"), std::nullopt);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, first.body);
  // Same task id, but "Bread" instead of "Milk": the stored answer belongs to another request, so
  // it is refused rather than replayed.
  Answer other = service_->Submit("P1", "receipt", "t1", Sale("S1", "Bread"), std::nullopt);
  EXPECT_EQ(other.status, 409);
  EXPECT_EQ(Json::parse(other.body)["messages"][0]["code"], "task-conflict");
  // A new task id does not make a new sale. S1 is already on paper, so the refusal carries the
  // result of receipt 1 and names t1 as the task that printed it.
  Answer sameSale = service_->Submit("P1", "receipt", "t2", Sale("S1"), std::nullopt);
  EXPECT_EQ(sameSale.status, 409);
  Json dup = Json::parse(sameSale.body);
  EXPECT_EQ(dup["receiptNumber"], "1") << "the printed receipt's result";
  EXPECT_EQ(dup["printedByTaskId"], "t1");
  EXPECT_EQ(printer_.printed, std::vector<std::string>{"S1"});
  // The journal keeps no password.
  auto record = journal_->Find("t1");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->body.find("s3cret"), std::string::npos);
  EXPECT_NE(record->body.find("uniqueSaleNumber"), std::string::npos);
  // After a restart the answer comes from the journal.
  service_.reset();
  StartService();
  EXPECT_EQ(service_->Submit("P1", "receipt", "t1", Sale("S1"), std::nullopt).body, first.body);
  EXPECT_EQ(TaskStatus("t1")["taskStatus"], "finished");
  EXPECT_EQ(printer_.printed.size(), 1u);
}

TEST_F(ServiceTest, RacingCallsOfOneTaskMakeOneReceipt) {
  StartService();
  std::vector<std::thread> clients;
  std::vector<Answer> answers(8);
  for (size_t i = 0; i < answers.size(); ++i) {
    // The vector has its full size before the threads start and each thread writes only its own
    // element, so the answers need no lock. The index is captured by value because the loop goes
    // on changing it.
    clients.emplace_back([&, i] { answers[i] = service_->Submit("P1", "receipt", "race", Sale("R1"), std::nullopt); });
  }
  for (auto& c : clients) c.join();
  for (const Answer& a : answers) {
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, answers[0].body);
  }
  EXPECT_EQ(printer_.printed, std::vector<std::string>{"R1"});
}

TEST_F(ServiceTest, AsyncTimeoutQueueLimitAndTaskInfo) {
  ServiceSettings settings;
  settings.queueLimit = 1;
  StartService(settings);
  Hold(true);
  Answer running = service_->Submit("P1", "receipt", "a1", Sale("A1"), 0);
  EXPECT_EQ(running.status, 202);
  EXPECT_EQ(Json::parse(running.body)["taskId"], "a1");
  // a1 leaves the queue for the printer; then a2 waits and a third does not fit.
  for (int i = 0; i < 200 && TaskStatus("a1")["taskStatus"] != "running"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(TaskStatus("a1")["taskStatus"], "running");
  EXPECT_EQ(service_->Submit("P1", "receipt", "a2", Sale("A2"), 0).status, 202);
  EXPECT_EQ(TaskStatus("a2")["taskStatus"], "enqueued");
  Answer full = service_->Submit("P1", "receipt", "a3", Sale("A3"), 0);
  EXPECT_EQ(full.status, 503);
  EXPECT_GT(full.retryAfterSeconds, 0);
  // A task refused for lack of room leaves no trace, so its id is still unknown.
  EXPECT_EQ(TaskStatus("a3")["taskStatus"], "unknown");
  Hold(false);
  // Submitting a2 again joins the queued task instead of adding a second one. As a2 prints after
  // a1, its answer also means that a1 has finished.
  Answer done = service_->Submit("P1", "receipt", "a2", Sale("A2"), std::nullopt);
  EXPECT_EQ(Json::parse(done.body)["ok"], true);
  Json info = TaskStatus("a1");
  EXPECT_EQ(info["taskStatus"], "finished");
  EXPECT_EQ(info["result"]["receiptNumber"], "1");
  EXPECT_EQ(printer_.printed, (std::vector<std::string>{"A1", "A2"}));
}

TEST_F(ServiceTest, SettlesWhatAnEarlierRunLeftRunning) {
  TaskRecord left;
  left.printer = "P1";
  left.kind = "receipt";
  left.createdMs = 1;
  // Matches the counter of a fresh FakePrinter, {true, 0, 1}. Since the counter has not moved, the
  // leftover settles as not printed.
  left.before = {true, 0, 1};
  left.id = "open";
  left.body = "{}";
  // The record is written before the service exists, leaving the journal as a run that ended in
  // the middle of the task would.
  ASSERT_TRUE(journal_->Start(left));
  printer_.receiptOpen = true;  // it was cancelled: the counter stays
  StartService();
  for (int i = 0; i < 400 && TaskStatus("open")["taskStatus"] != "finished"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(journal_->Find("open")->state, "finished");
  EXPECT_EQ(journal_->Find("open")->outcome, "not-printed");
  Json info = TaskStatus("open");
  EXPECT_EQ(info["taskStatus"], "finished");
  EXPECT_EQ(info["result"]["ok"], false);
  EXPECT_TRUE(printer_.printed.empty());
}

TEST_F(ServiceTest, ATaskThatNeverReachedThePrinterRunsAgain) {
  // The single failure is used up by the first submit, so the second one reaches the printer.
  printer_.failCancels = 1;
  StartService();
  Answer refused = service_->Submit("P1", "receipt", "n1", Sale("N1"), std::nullopt);
  // Status 200 means only that the task got its answer; whether it printed is told by "ok" in the
  // body.
  EXPECT_EQ(refused.status, 200);
  EXPECT_EQ(Json::parse(refused.body)["ok"], false);
  // The journal has no record, yet the status below is still "finished". With nothing journalled,
  // the same id may run afresh instead of getting the refusal replayed.
  EXPECT_FALSE(journal_->Find("n1"));
  EXPECT_EQ(TaskStatus("n1")["taskStatus"], "finished");
  Answer printed = service_->Submit("P1", "receipt", "n1", Sale("N1"), std::nullopt);
  EXPECT_EQ(Json::parse(printed.body)["ok"], true);
  EXPECT_EQ(printer_.printed, std::vector<std::string>{"N1"});
}

TEST_F(ServiceTest, StoppingAnswersTheQueuedTasksAndFinishesThePrintingOne) {
  StartService();
  Hold(true);
  ASSERT_EQ(service_->Submit("P1", "receipt", "s1", Sale("S1"), 0).status, 202);
  for (int i = 0; i < 200 && TaskStatus("s1")["taskStatus"] != "running"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(service_->Submit("P1", "receipt", "s2", Sale("S2"), 0).status, 202);
  Answer queued;
  // Nothing orders this thread against the stopper, so the expected answer has to hold whichever
  // gets to the service first.
  std::thread waiter([&] { queued = service_->Submit("P1", "receipt", "s2", Sale("S2"), std::nullopt); });
  // Stop() waits for the printing task, which is held until Hold(false) below. Called on the
  // test's own thread it would never return.
  std::thread stopper([&] { service_->Stop(); });
  waiter.join();  // answered while s1 still prints
  EXPECT_EQ(queued.status, 503);
  EXPECT_EQ(Json::parse(queued.body)["messages"][0]["code"], "service-stopping");
  Hold(false);
  stopper.join();
  EXPECT_EQ(journal_->Find("s1")->outcome, "printed");
  EXPECT_EQ(printer_.printed, std::vector<std::string>{"S1"});
}

struct SettleCase {
  const char* name;
  const char* kind;
  ReceiptCounter before, now;
  const char* outcome;
  bool ok;
};

class SettleTable : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettleTable, CounterDecides) {
  const SettleCase& c = GetParam();
  Settled s = Settle(c.kind, c.before, c.now);
  EXPECT_EQ(s.outcome, c.outcome);
  EXPECT_EQ(s.result.ok, c.ok);
  // "uncertain" and "not-printed" both have ok == false; this flag is what tells them apart.
  EXPECT_EQ(s.result.uncertain, std::string(c.outcome) == "uncertain");
  ASSERT_FALSE(s.result.messages.empty());
}

// With the last number unchanged, one step (4 to 5) means printed and no step means not printed.
// Two steps (4 to 6) could include another receipt, and a changed last number (2 to 3) comes with
// a counter back at 0, so neither proves anything. An unknown reading on either side, or a task
// that is no receipt, is uncertain too.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettleTable,
    ::testing::Values(SettleCase{"Moved", "receipt", {true, 4, 2}, {true, 5, 2}, "printed", true},
                      SettleCase{"Stayed", "receipt", {true, 4, 2}, {true, 4, 2}, "not-printed", false},
                      SettleCase{"ReversalMoved", "reversalreceipt", {true, 0, 2}, {true, 1, 2}, "printed", true},
                      SettleCase{"ZReportBetween", "receipt", {true, 4, 2}, {true, 0, 3}, "uncertain", false},
                      SettleCase{"MovedByTwo", "receipt", {true, 4, 2}, {true, 6, 2}, "uncertain", false},
                      SettleCase{"BeforeUnknown", "receipt", {false, 0, 0}, {true, 4, 2}, "uncertain", false},
                      SettleCase{"NowUnknown", "receipt", {true, 4, 2}, {false, 0, 0}, "uncertain", false},
                      SettleCase{"NotAReceipt", "zreport", {}, {}, "uncertain", false}),
    [](const ::testing::TestParamInfo<SettleCase>& info) { return std::string(info.param.name); });

// The pause doubles from 500: attempt 3 gives 500 x 8 = 4000. Attempt 6 would give 32000 and is
// cut to 30000, and attempt 1000 shows that a very long outage stays at the ceiling instead of
// overflowing.
TEST(ReconnectPause, GrowsToItsCeiling) {
  EXPECT_EQ(ReconnectPause(0).count(), 500);
  EXPECT_EQ(ReconnectPause(1).count(), 1000);
  EXPECT_EQ(ReconnectPause(3).count(), 4000);
  EXPECT_EQ(ReconnectPause(6).count(), 30000);
  EXPECT_EQ(ReconnectPause(1000).count(), 30000);
}

TEST(TaskIds, OnlyPlainCharacters) {
  EXPECT_TRUE(IsTaskId("order-17.a_b:c"));
  EXPECT_TRUE(IsTaskId(NewTaskId()));
  EXPECT_NE(NewTaskId(), NewTaskId());
  EXPECT_FALSE(IsTaskId(""));
  // 65 characters are already too many, even when each one is allowed.
  EXPECT_FALSE(IsTaskId(std::string(65, 'a')));
  EXPECT_FALSE(IsTaskId("a b"));
  EXPECT_FALSE(IsTaskId("a/b"));
}

}  // namespace
}  // namespace fptr::serve
