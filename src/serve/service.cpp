/*
 * Runs print tasks on several printers, with one worker thread and one queue for each. Submit
 * checks a request, looks its id up in memory and in the journal, queues it if it is new and waits
 * for its answer; the worker takes it, journals it as running, calls the device and closes it
 * through Finish, which wakes the waiting callers. A worker that loses its printer reconnects and
 * settles tasks left running before it takes new ones. Queues, tasks and worker state are shared
 * under mutex_, while device calls are made without it, so a slow printer does not hold up the
 * other calls.
 */
#include "service.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

#include "settle.h"
#include "task.h"

namespace fptr::serve {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// OPOS results that mean the printer went away: OPOS_E_NOHARDWARE (107), OPOS_E_OFFLINE (108)
// and OPOS_E_TIMEOUT (112), the last being what a line that stopped answering gives.
constexpr int32_t kOposNoHardware = 107;
constexpr int32_t kOposOffline = 108;
constexpr int32_t kOposTimeout = 112;
constexpr int32_t kOposBusy = 113;
constexpr int32_t kOposIllegal = 106;
// Bounds the ids listed in unjournaled_, so refused tasks cannot fill the memory of a long run.
constexpr size_t kUnjournaledKept = 1000;
constexpr int64_t kPurgeEveryMs = 3600 * 1000;

// Used for times that are stored or shown, which must still mean something after a restart.
// Durations and waits use the steady Clock, which does not jump when the system time is set.
int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A kept answer as JSON; a kept text that is not JSON (a journal edited by hand) becomes an
// empty object rather than an exception in a worker.
Json Kept(const std::string& text) {
  Json j = Json::parse(text, nullptr, false);
  return j.is_object() ? j : Json::object();
}

bool PrinterGone(const Result& r) {
  return r.resultCode == kOposNoHardware || r.resultCode == kOposOffline || r.resultCode == kOposTimeout;
}

// Whether a call failed because the printer stayed busy past its busy time-out: OPOS_E_BUSY,
// or the time-out the service object gives then, with its device text saying busy.
bool BusyPast(const Result& r) {
  return !r.ok && (r.resultCode == kOposBusy ||
                   (r.resultCode == kOposTimeout && r.deviceText.find("busy") != std::string::npos));
}

// Whether a failed call means the printer went away: its result says so, or the printer does
// not answer the next, harmless, question either (a line that stops answering surfaces as
// other results too, OPOS_E_FAILURE or OPOS_E_ILLEGAL from a readout).
bool Lost(Device* device, const Result& failed) {
  if (failed.ok) return false;
  // A result that already names the loss is enough; asking again would be one more call on a line
  // that may be dead.
  if (PrinterGone(failed)) return true;
  ReceiptCounter counter;
  return !device->ReadCounter(&counter).ok;
}

std::string TaskAnswerBody(const Result& result, const std::string& taskId) {
  Json body = Json::parse(ResultToJson(result));
  body["taskId"] = taskId;
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The task id goes both into the body, for the client, and into the Answer itself. Without an id
// the body has no taskId member at all.
Answer ServiceError(int status, const std::string& code, const std::string& text, const std::string& taskId = "") {
  Answer a;
  a.status = status;
  Json body = Json::parse(ErrorBody(code, text));
  if (!taskId.empty()) body["taskId"] = taskId;
  a.body = body.dump();
  a.taskId = taskId;
  return a;
}

// The optional fields are left out when the printer did not give them, rather than written as
// null. The online flag is the caller's, since info is kept while a printer is away.
Json InfoJson(const PrinterInfo& info, bool online) {
  Json j = {{"serialNumber", info.serialNumber},
            {"firmwareVersion", info.firmwareVersion},
            {"itemTextMaxLength", info.itemTextMaxLength},
            {"commentTextMaxLength", info.commentTextMaxLength},
            {"operatorPasswordMaxLength", info.operatorPasswordMaxLength},
            {"supportedPaymentTypes", info.supportedPaymentTypes},
            {"uri", info.uri},
            {"online", online}};
  if (info.model) j["model"] = *info.model;
  if (info.fiscalMemorySerialNumber) j["fiscalMemorySerialNumber"] = *info.fiscalMemorySerialNumber;
  if (info.taxIdentificationNumber) j["taxIdentificationNumber"] = *info.taxIdentificationNumber;
  return j;
}

// The answer of a receipt refused before it started; a refused payment type names its field.
std::string RefusalBody(const Result& result, const std::string& taskId, const Receipt& receipt) {
  Json body = Json::parse(TaskAnswerBody(result, taskId));
  for (Json& m : body["messages"]) {
    if (m.value("code", "") != "payment-type") continue;
    const std::string text = m.value("text", "");
    // The type is searched for with its quotes, so card does not match inside "card2". With
    // payments cash and card and a text naming "card", the field becomes /payments/1/paymentType.
    // If two payments have the refused type, the first is named.
    for (size_t i = 0; i < receipt.payments.size(); ++i) {
      if (text.find("\"" + receipt.payments[i].paymentType + "\"") != std::string::npos) {
        m["field"] = "/payments/" + std::to_string(i) + "/paymentType";
        break;
      }
    }
  }
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The journal's answer of a finished task, with its id.
Answer StoredAnswer(const TaskRecord& record) {
  Answer a;
  // A record without a stored status is answered as 200.
  a.status = record.httpStatus == 0 ? 200 : record.httpStatus;
  a.body = record.result;
  a.taskId = record.id;
  return a;
}

// Tells the journal the counter right before the receipt's first command.
class JournalObserver final : public ReceiptObserver {
 public:
  JournalObserver(Journal* journal, TaskRecord record) : journal_(journal), record_(std::move(record)) {}
  bool BeforeFirstCommand(const ReceiptCounter& before) override {
    const auto start = Clock::now();
    // The record was prepared before the printer was asked for its counter, so the counter is
    // filled in here, just before the row is written. SettleLeftovers later compares it with the
    // counter of that moment.
    record_.before = before;
    started_ = journal_->Start(record_, &error_);
    journalSeconds_ = std::chrono::duration<double>(Clock::now() - start).count();
    return started_;
  }
  bool started() const { return started_; }
  // The time the journal took inside the receipt.
  double journalSeconds() const { return journalSeconds_; }
  const std::string& error() const { return error_; }

 private:
  Journal* journal_;
  TaskRecord record_;
  // Still false with an empty error_ after PrintReceipt means the callback was never reached;
  // false with a text means the journal write failed. ExecuteReceipt tells its cases apart by
  // this.
  bool started_ = false;
  std::string error_;
  double journalSeconds_ = 0;
};

}  // namespace

// Doubles from 500 ms up to 30 s: attempts 0, 1, 2 and 3 give 500, 1000, 2000 and 4000 ms, and
// from attempt 6 on the 32000 is cut to 30000. The loop stops once the limit is reached, so a
// large attempt number cannot overflow.
std::chrono::milliseconds ReconnectPause(int attempt) {
  constexpr int64_t kFirstMs = 500, kMostMs = 30000;
  int64_t ms = kFirstMs;
  for (int i = 0; i < attempt && ms < kMostMs; ++i) ms *= 2;
  return std::chrono::milliseconds(std::min(ms, kMostMs));
}

// Two 64-bit numbers as 16 hex digits each make 32 characters, plus the terminator. The generator
// is shared by all callers, hence its own mutex.
std::string NewTaskId() {
  static std::mutex mutex;
  static std::mt19937_64 random{std::random_device{}()};
  std::lock_guard lock(mutex);
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random()),
                static_cast<unsigned long long>(random()));
  return text;
}

bool IsTaskId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    // Plain ranges instead of isalnum keep the answer the same in each locale and for negative
    // char values.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == ':' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A kind added here also needs its branch in Execute, whose last else treats whatever is left as a
// raw request.
bool Service::IsKind(const std::string& kind) {
  static const char* const kKinds[] = {"receipt", "reversalreceipt", "deposit", "withdraw", "xreport",
                                       "zreport", "duplicate",       "datetime", "rawrequest"};
  return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

// The list of workers is filled here and not changed by the methods below, which is why FindWorker
// reads it without mutex_. Each Worker is held by pointer, so its address stays the same while the
// list grows.
Service::Service(std::vector<std::string> printers, Journal* journal, DeviceOpener opener, ServiceSettings settings)
    : printerIds_(std::move(printers)), journal_(journal), opener_(std::move(opener)), settings_(settings) {
  for (const std::string& id : printerIds_) {
    auto worker = std::make_unique<Worker>();
    worker->id = id;
    worker->durationBuckets.assign(kDurationBuckets.size(), 0);
    workers_.push_back(std::move(worker));
  }
}

Service::~Service() { Stop(); }

void Service::Start() {
  Purge();
  for (auto& worker : workers_) {
    Worker* w = worker.get();
    w->thread = std::thread([this, w] { RunWorker(w); });
  }
}

// May be called again, as RunServe and the destructor do: by then the queues are empty and the
// threads are no longer joinable. Setting stopping_ under the mutex means that Submit either
// queued its task before this, and it is answered here, or sees the flag and refuses.
void Service::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Tasks still queued never reached the printer: their callers are answered now, so
    // nobody waits for a printer that may not come back.
    for (auto& w : workers_) {
      for (auto& task : w->queue) {
        task->finished = true;
        task->answer = ServiceError(503, "service-stopping", "the service stopped before the task started", task->id);
      }
      w->queue.clear();
      w->wake.notify_all();
    }
    done_.notify_all();
  }
  // Each worker finishes the task it prints.
  for (auto& w : workers_) {
    // Joined without the mutex, because a worker needs it to finish its task; holding it here
    // would deadlock.
    if (w->thread.joinable()) w->thread.join();
  }
}

bool Service::HasPrinter(const std::string& id) const { return FindWorker(id) != nullptr; }

Worker* Service::FindWorker(const std::string& id) const {
  for (const auto& w : workers_) {
    if (w->id == id) return w.get();
  }
  return nullptr;
}

// Runs at most once an hour however often it is called. The cast comes before the multiplication
// because 30 days are 2592000000 ms, more than a 32-bit int holds.
void Service::Purge() {
  const int64_t now = WallMs();
  if (now - lastPurgeMs_ < kPurgeEveryMs) return;
  lastPurgeMs_ = now;
  journal_->Purge(now - static_cast<int64_t>(settings_.keepDays) * 24 * 3600 * 1000);
}

// Gives one task for one id: a repeated call joins the task in memory, gets the kept answer from
// the journal, or is refused when printer, kind or body differ. The parts that need no shared
// state, such as reading the body, are done before the lock is taken.
Answer Service::Submit(const std::string& printer, const std::string& kind, const std::string& taskIdIn,
                       const std::string& body, std::optional<int64_t> asyncTimeoutMs) {
  Worker* worker = FindWorker(printer);
  if (worker == nullptr) return ServiceError(404, "unknown-printer", "no printer " + printer);
  if (!IsKind(kind)) return ServiceError(404, "unknown-route", "no task " + kind);
  if (!taskIdIn.empty() && !IsTaskId(taskIdIn)) {
    return ServiceError(400, "bad-task-id", "a task id is 1 to 64 of the characters A-Z a-z 0-9 . _ : -");
  }
  auto task = std::make_shared<Task>();
  std::vector<Problem> problems;
  if (!ReadTaskBody(kind, body, task.get(), &problems)) {
    Answer a;
    a.status = 400;
    Json messages = Json::array();
    for (const Problem& p : problems) {
      messages.push_back({{"type", "error"},
                          {"code", p.pointer.empty() ? "bad-json" : "bad-field"},
                          {"text", (p.pointer.empty() ? "the body: " : p.pointer + ": ") + p.text},
                          {"field", p.pointer}});
    }
    a.body = Json{{"ok", false}, {"messages", messages}}.dump();
    return a;
  }
  task->id = taskIdIn.empty() ? NewTaskId() : taskIdIn;
  task->printer = printer;

  std::shared_ptr<Task> existing;
  {
    // One locked look at memory and the journal, so two calls with one id make one task.
    std::unique_lock lock(mutex_);
    if (stopping_) return ServiceError(503, "service-stopping", "the service is stopping");
    auto it = tasks_.find(task->id);
    if (it != tasks_.end() && it->second->finished) {
      // Finished without reaching the printer (only those stay in memory): it runs again.
      tasks_.erase(it);
      it = tasks_.end();
    }
    if (it != tasks_.end()) {
      existing = it->second;
      // Both sides are the masked text, the form the journal keeps as well, so this test and the
      // one against a journal record agree.
      if (existing->printer != printer || existing->kind != kind || existing->maskedBody != task->maskedBody) {
        return ServiceError(409, "task-conflict", "task " + task->id + " was given with another request", task->id);
      }
    } else if (std::optional<TaskRecord> record = journal_->Find(task->id)) {
      if (record->printer != printer || record->kind != kind || record->body != task->maskedBody) {
        return ServiceError(409, "task-conflict", "task " + task->id + " was given with another request", task->id);
      }
      if (record->state == "finished") return StoredAnswer(*record);
      // Left running by an earlier run: answered once its printer has settled it.
      Answer a = ServiceError(503, "task-settling", "task " + task->id + " is being settled; ask again", task->id);
      a.retryAfterSeconds = 1;
      return a;
    } else {
      // Tested after the lookups, so repeating a known task still works when the queue is full.
      // The task being printed has left the queue and does not count.
      if (worker->queue.size() >= settings_.queueLimit) {
        Answer a = ServiceError(503, "queue-full", "printer " + printer + " has " +
                                                       std::to_string(worker->queue.size()) + " tasks waiting");
        // One second plus one for each ten waiting tasks: 5 waiting give 1, 100 waiting give 11.
        a.retryAfterSeconds = 1 + static_cast<int>(worker->queue.size() / 10);
        return a;
      }
      task->queuedAt = Clock::now();
      tasks_[task->id] = task;
      worker->queue.push_back(task);
      worker->wake.notify_all();
    }
  }
  return Wait(existing ? existing : task, asyncTimeoutMs);
}

// Without a time-out the caller waits until the task is finished, by its worker or by Stop. With
// one, a task not finished in time is answered 202 with its id and carries on; a time-out of 0
// returns at once. The shared pointer keeps the task alive after Finish has removed it from
// tasks_.
Answer Service::Wait(const std::shared_ptr<Task>& task, std::optional<int64_t> asyncTimeoutMs) {
  std::unique_lock lock(mutex_);
  auto finished = [&] { return task->finished; };
  if (asyncTimeoutMs) {
    done_.wait_for(lock, std::chrono::milliseconds(*asyncTimeoutMs), finished);
  } else {
    done_.wait(lock, finished);
  }
  if (task->finished) return task->answer;
  Answer a;
  a.status = 202;
  a.body = Json{{"taskId", task->id}}.dump();
  a.taskId = task->id;
  return a;
}

Answer Service::TaskInfo(const std::string& id) {
  Answer a;
  a.taskId = id;
  Json body = {{"taskId", id}};
  {
    // Memory is asked before the journal. Finish removes a task from tasks_ once the journal has
    // it as finished, so a task that ends between the two lookups is still found.
    std::lock_guard lock(mutex_);
    auto it = tasks_.find(id);
    if (it != tasks_.end()) {
      const Task& t = *it->second;
      if (t.finished) {
        body["taskStatus"] = "finished";
        body["result"] = Kept(t.answer.body);
      } else {
        Worker* w = FindWorker(t.printer);
        // The worker takes a task off the queue before it executes it, so an unfinished task that
        // is not in the queue is the one being run.
        const bool queued = w && std::find(w->queue.begin(), w->queue.end(), it->second) != w->queue.end();
        body["taskStatus"] = queued ? "enqueued" : "running";
      }
      a.body = body.dump();
      return a;
    }
  }
  if (std::optional<TaskRecord> record = journal_->Find(id)) {
    if (record->state == "finished") {
      body["taskStatus"] = "finished";
      body["result"] = Kept(record->result);
    } else {
      // In the journal but not in memory: left by an earlier run and not yet settled.
      body["taskStatus"] = "running";
    }
  } else {
    body["taskStatus"] = "unknown";
  }
  a.body = body.dump();
  return a;
}

// The one thread that uses this worker's device. Each round either connects, runs one request or
// one task, or reads the status when idle. Code that finds the printer lost just resets the
// device, and the next round connects again.
void Service::RunWorker(Worker* w) {
  int attempt = 0;
  // Set one period back so that the first idle round reads the status at once.
  auto lastStatus = Clock::now() - settings_.statusPeriod;
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    if (!w->device) {
      // Leftovers are settled before a new task is taken, because a new receipt would move the
      // counter they are judged by. If settling fails, the connection is dropped and both steps
      // are repeated.
      if (Connect(w) && SettleLeftovers(w)) {
        attempt = 0;
        lastStatus = Clock::now() - settings_.statusPeriod;
      } else {
        w->device.reset();
        std::unique_lock lock(mutex_);
        w->online = false;
        // Just stopping_ ends the pause early; a newly queued task wakes the wait, but the
        // predicate sends it back to sleep. The first failure waits 500 ms.
        w->wake.wait_for(lock, ReconnectPause(attempt++), [&] { return stopping_; });
        continue;
      }
    }
    std::shared_ptr<Task> task;
    std::function<void(Device*)> request;
    {
      std::unique_lock lock(mutex_);
      w->wake.wait_until(lock, lastStatus + settings_.statusPeriod,
                         [&] { return stopping_ || !w->queue.empty() || !w->requests.empty(); });
      if (stopping_) break;
      // Status requests go ahead of queued tasks, so their callers wait for the current task at
      // most and not for the whole queue.
      if (!w->requests.empty()) {
        request = std::move(w->requests.front());
        w->requests.pop_front();
      } else if (!w->queue.empty()) {
        task = w->queue.front();
        w->queue.pop_front();
        w->running = true;
      }
    }
    if (request) {
      request(w->device.get());
    } else if (task) {
      Execute(w, task);
      std::lock_guard lock(mutex_);
      w->running = false;
    } else {
      // Idle: read the status, so the page and the metrics show paper and cover.
      PrinterStatus status;
      // Reached when the period ran out with nothing to do, so a printer with a full queue is not
      // held up by status reads.
      Result r = w->device->ReadStatus(&status);
      lastStatus = Clock::now();
      const bool lost = Lost(w->device.get(), r);
      std::lock_guard lock(mutex_);
      if (r.ok) {
        w->status = status;
        w->statusKnown = true;
        w->busySinceMs = 0;
      } else if (BusyPast(r) && w->busySinceMs == 0) {
        w->busySinceMs = WallMs();
      }
      if (lost) {
        w->lastError = r.deviceText.empty() ? r.resultCodeName : r.deviceText;
        w->device.reset();
        w->online = false;
      }
    }
  }
  // The device is closed on the thread that used it, before Stop returns from its join.
  w->device.reset();
  std::lock_guard lock(mutex_);
  w->online = false;
}

bool Service::Connect(Worker* w) {
  Result error;
  std::unique_ptr<Device> device = opener_(w->id, &error);
  // The old info stays in place when an open fails, so Info can still show it with online false.
  if (!device) {
    std::lock_guard lock(mutex_);
    w->lastError = error.messages.empty() ? error.resultCodeName : error.messages.front().text;
    if (BusyPast(error) && w->busySinceMs == 0) w->busySinceMs = WallMs();
    return false;
  }
  PrinterInfo info;
  const Result r = device->ReadInfo(&info);
  std::lock_guard lock(mutex_);
  w->device = std::move(device);
  w->online = true;
  w->lastError.clear();
  // A printer that opened but did not give its info still counts as connected; infoKnown then
  // keeps its earlier value.
  if (r.ok) {
    w->info = info;
    w->infoKnown = true;
  }
  return true;
}

// Decides tasks whose result was never recorded by comparing the counter stored before the task
// with the counter now. Returning false when the printer is lost happens before a record is
// touched, so they stay running and are tried again after the next connect.
bool Service::SettleLeftovers(Worker* w) {
  std::vector<TaskRecord> running = journal_->Running(w->id);
  if (!running.empty()) {
    bool wasOpen = false;
    // The cancel comes before the counter is read, so that the counter is taken with no receipt
    // half open.
    Result cancelled = w->device->CancelOpenReceipt(&wasOpen);
    if (Lost(w->device.get(), cancelled)) return false;
    ReceiptCounter now;
    Result counted = w->device->ReadCounter(&now);
    if (Lost(w->device.get(), counted)) return false;
    // The printer answers but cannot give its counter: Settle is told so, rather than handed a
    // number that may be half filled in.
    if (!counted.ok) now.known = false;
    for (const TaskRecord& record : running) {
      Settled s = Settle(record.kind, record.before, now);
      if (wasOpen) s.result.messages.push_back({"info", "open-receipt-cancelled", "the receipt left open was cancelled"});
      journal_->Finish(record.id, now, s.outcome, 200, TaskAnswerBody(s.result, record.id));
      std::lock_guard lock(mutex_);
      w->outcomes[record.kind + "\n" + s.outcome]++;
    }
  }
  std::lock_guard lock(mutex_);
  w->settled = true;
  return true;
}

// Runs one task on the worker's thread and measures it. Receipts have their own path, because
// their journal row is written inside the print call; other kinds are journaled here before the
// device is called. The duration therefore includes the journal's time, unlike deviceSeconds.
void Service::Execute(Worker* w, const std::shared_ptr<Task>& task) {
  const auto started = Clock::now();
  Purge();
  if (task->kind == "receipt" || task->kind == "reversalreceipt") {
    ExecuteReceipt(w, task);
    // ExecuteReceipt has finished the task.
  } else {
    TaskRecord record;
    record.id = task->id;
    record.printer = task->printer;
    record.kind = task->kind;
    record.body = task->maskedBody;
    record.createdMs = WallMs();
    std::string error;
    // The row must exist before the printer is touched. If it cannot be written, nothing is sent,
    // and the empty outcome keeps the task out of the outcome counts.
    if (!journal_->Start(record, &error)) {
      Finish(w, task, ServiceError(500, "journal-failed", "the journal could not be written: " + error, task->id), "");
    } else {
      Result r;
      Json extra = Json::object();
      Device* d = w->device.get();
      const auto callStart = Clock::now();
      if (task->kind == "deposit") {
        r = d->CashIn(task->amount);
      } else if (task->kind == "withdraw") {
        r = d->CashOut(task->amount);
      } else if (task->kind == "xreport") {
        r = d->XReport();
      } else if (task->kind == "zreport") {
        r = d->ZReport();
      } else if (task->kind == "duplicate") {
        r = d->PrintDuplicate();
      } else if (task->kind == "datetime") {
        r = d->SetDateTime(task->text);
      } else {
        std::string response;
        r = d->RawRequest(task->text, &response);
        // The response comes straight from the printer and may not be valid UTF-8; the replace
        // handler in the dump below writes a substitute character where dump would otherwise
        // throw.
        extra["rawResponse"] = response;
      }
      {
        std::lock_guard lock(mutex_);
        w->deviceSeconds += std::chrono::duration<double>(Clock::now() - callStart).count();
      }
      Json body = Json::parse(TaskAnswerBody(r, task->id));
      body.update(extra);
      Answer a;
      a.taskId = task->id;
      a.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
      const std::string outcome = r.ok ? "done" : "failed";
      // These kinds read no receipt counter, so an empty one is stored. If this write fails the
      // printer has still done its work; the row stays running, and Finish keeps the answer in
      // memory.
      if (!journal_->Finish(task->id, {}, outcome, 200, a.body, &error)) {
        a = ServiceError(500, "journal-failed", "the outcome could not be written to the journal: " + error, task->id);
      }
      {
        std::lock_guard lock(mutex_);
        // A busy result keeps the time the spell began, and another result ends it.
        w->busySinceMs = BusyPast(r) ? (w->busySinceMs ? w->busySinceMs : WallMs()) : 0;
      }
      if (Lost(d, r)) w->device.reset();
      Finish(w, task, a, outcome);
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < kDurationBuckets.size(); ++i) {
    // Counts the task in each bucket whose bound it fits, as Metrics expects: with bounds of 1 and
    // 5 seconds, a task of 3 seconds adds to the second alone.
    if (seconds <= kDurationBuckets[i]) w->durationBuckets[i]++;
  }
  w->durationSum += seconds;
  w->durationCount++;
  // The device may have been reset in one of the branches above; this is the one place that turns
  // that into offline, and RunWorker reconnects in its next round.
  if (!w->device) w->online = false;
}

void Service::ExecuteReceipt(Worker* w, const std::shared_ptr<Task>& self) {
  Task* task = self.get();
  // One sale prints once on a printer, whatever task id it comes with.
  if (std::optional<TaskRecord> printed = journal_->FindPrintedSale(task->printer, task->receipt.uniqueSaleNumber)) {
    // Starts from the first print's answer, so the caller still gets its details, such as a
    // receipt number. A kept text that was not an object leaves no messages, hence the array made
    // below.
    Json body = Kept(printed->result);
    body["ok"] = false;
    body["taskId"] = task->id;
    if (!body["messages"].is_array()) body["messages"] = Json::array();
    body["messages"].push_back({{"type", "error"},
                                {"code", "duplicate-sale"},
                                {"text", "sale " + task->receipt.uniqueSaleNumber + " was printed by task " +
                                             printed->id}});
    body["printedByTaskId"] = printed->id;
    Answer a;
    a.status = 409;
    a.taskId = task->id;
    a.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    Finish(w, self, a, "refused");
    return;
  }
  Device* d = w->device.get();
  // A receipt someone else left open is never merged into this sale.
  bool wasOpen = false;
  Result cancelled = d->CancelOpenReceipt(&wasOpen);
  // Without knowing whether a receipt is open, printing could add to someone else's. Nothing has
  // been journaled yet, so the same task id can be sent again.
  if (!cancelled.ok) {
    const bool lost = Lost(d, cancelled);
    if (lost) w->device.reset();
    Answer a;
    a.taskId = task->id;
    a.status = lost ? 503 : 200;
    cancelled.messages.push_back({"error", "not-started", "the receipt was not started: the printer's open receipt "
                                                          "could not be checked"});
    a.body = TaskAnswerBody(cancelled, task->id);
    Finish(w, self, a, "not-printed");
    return;
  }
  if (wasOpen) {
    std::lock_guard lock(mutex_);
    w->openReceiptCancelledAt = std::to_string(WallMs());
  }
  TaskRecord record;
  record.id = task->id;
  record.printer = task->printer;
  record.kind = task->kind;
  record.body = task->maskedBody;
  record.uniqueSaleNumber = task->receipt.uniqueSaleNumber;
  record.createdMs = WallMs();
  JournalObserver observer(journal_, record);
  const auto printStart = Clock::now();
  // The observer writes the running row from inside this call, after the printer's own checks and
  // right before the first command, so a receipt refused earlier leaves no row.
  Result r = d->PrintReceipt(task->receipt, &observer);
  const double printSeconds = std::chrono::duration<double>(Clock::now() - printStart).count();
  {
    std::lock_guard lock(mutex_);
    // The journal's write happened within the measured call: 2.0 s with 0.1 s of journal count as
    // 1.9 s of device time.
    w->deviceSeconds += printSeconds - observer.journalSeconds();
  }
  if (wasOpen) {
    r.messages.push_back({"warning", "open-receipt-cancelled",
                          "a receipt left open on the printer was cancelled before this one"});
  }
  Answer a;
  a.taskId = task->id;
  if (!observer.started()) {
    // Nothing reached the printer: not kept, so the same task id can be tried again.
    if (!observer.error().empty()) {
      a = ServiceError(500, "journal-failed", "the journal could not be written: " + observer.error(), task->id);
    } else {
      // Refused before the first command: by the printer as illegal, or by the API itself
      // (no OPOS result), which is a fault of the request; or the printer is gone.
      {
        std::lock_guard lock(mutex_);
        w->busySinceMs = BusyPast(r) ? (w->busySinceMs ? w->busySinceMs : WallMs()) : 0;
      }
      const bool lost = Lost(d, r);
      const bool refused = !r.ok && (r.resultCode == kOposIllegal || r.resultCode == 0);
      // A lost printer wins over a refusal, because its result code may be misleading. A failure
      // that is neither is answered 200, with the reason in the body.
      a.status = lost ? 503 : (refused ? 400 : 200);
      a.body = RefusalBody(r, task->id, task->receipt);
      if (lost) w->device.reset();
    }
    Finish(w, self, a, "not-printed");
    return;
  }
  const std::string outcome = ReceiptOutcome(r);
  // The request is blamed with 400 just when the printer found it illegal, nothing was printed and
  // no started receipt had to be cancelled.
  a.status = outcome == "not-printed" && r.resultCode == kOposIllegal && !r.receiptCancelled ? 400 : 200;
  a.body = TaskAnswerBody(r, task->id);
  std::string error;
  // The receipt may already be on paper, so a failed write adds a warning and keeps the real
  // outcome and status, where Execute answers 500 instead.
  if (!journal_->Finish(task->id, r.counterAfter, outcome, a.status, a.body, &error)) {
    Json body = Json::parse(a.body);
    body["messages"].push_back({{"type", "warning"},
                                {"code", "journal-failed"},
                                {"text", "the outcome could not be written to the journal: " + error}});
    a.body = body.dump();
  }
  {
    std::lock_guard lock(mutex_);
    w->busySinceMs = BusyPast(r) ? (w->busySinceMs ? w->busySinceMs : WallMs()) : 0;
  }
  if (Lost(d, r)) w->device.reset();
  Finish(w, self, a, outcome);
}

// Closes a task: stores its answer, counts its outcome, decides where the answer is kept and wakes
// the callers. The journal's own Finish must have run before, since the lookup below decides by
// the state it finds there.
void Service::Finish(Worker* w, const std::shared_ptr<Task>& task, Answer answer, const std::string& outcome) {
  std::lock_guard lock(mutex_);
  task->answer = std::move(answer);
  task->finished = true;
  if (!outcome.empty()) w->outcomes[task->kind + "\n" + outcome]++;
  // A journaled task is answered from the journal from now on; one that never reached the
  // printer stays in memory for a while, so taskinfo still has its answer.
  std::optional<TaskRecord> kept = journal_->Find(task->id);
  if (kept && kept->state == "finished") {
    tasks_.erase(task->id);
  } else {
    unjournaled_.push_back(task->id);
    while (unjournaled_.size() > kUnjournaledKept) {
      auto it = tasks_.find(unjournaled_.front());
      // The id may be back in tasks_ as a new, unfinished try, and that one must stay; just its
      // old place in the list is dropped.
      if (it != tasks_.end() && it->second->finished) tasks_.erase(it);
      unjournaled_.pop_front();
    }
  }
  // Waiters for different tasks and status replies share done_, so all are woken and each checks
  // its own condition.
  done_.notify_all();
}

Answer Service::Printers() {
  Json body = Json::object();
  std::lock_guard lock(mutex_);
  for (const auto& w : workers_) {
    body[w->id] = w->infoKnown ? InfoJson(w->info, w->online) : Json{{"online", w->online}};
  }
  Answer a;
  a.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}

Answer Service::Info(const std::string& id) {
  Worker* w = FindWorker(id);
  if (w == nullptr) return ServiceError(404, "unknown-printer", "no printer " + id);
  std::lock_guard lock(mutex_);
  // Info that was read once is served while the printer is offline too, with online telling the
  // difference.
  if (!w->infoKnown) {
    return ServiceError(503, "printer-offline", "printer " + id + " has not answered yet" +
                                                    (w->lastError.empty() ? "" : ": " + w->lastError));
  }
  Answer a;
  a.body = InfoJson(w->info, w->online).dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}

Answer Service::Status(const std::string& id) {
  Worker* w = FindWorker(id);
  if (w == nullptr) return ServiceError(404, "unknown-printer", "no printer " + id);
  struct Reply {
    bool done = false;
    Result result;
    PrinterStatus status;
  };
  // Shared with the queued request, because the caller may give up first; the worker then still
  // writes into a live object.
  auto reply = std::make_shared<Reply>();
  std::unique_lock lock(mutex_);
  // Tested before plain offline, so that a printer held by another program is reported as busy and
  // not as gone.
  if (!w->online && w->busySinceMs != 0) {
    return ServiceError(503, "printer-busy", "printer " + id + " stayed busy past its busy time-out" +
                                                 (w->lastError.empty() ? "" : ": " + w->lastError));
  }
  if (!w->online) {
    return ServiceError(503, "printer-offline",
                        "printer " + id + " is offline" + (w->lastError.empty() ? "" : ": " + w->lastError));
  }
  // RunWorker calls this without mutex_, so it can be locked here. The status is written before
  // done is set under the mutex, and the waiting caller reads it after seeing done.
  w->requests.push_back([this, reply](Device* device) {
    Result r = device->ReadStatus(&reply->status);
    std::lock_guard inner(mutex_);
    reply->result = r;
    reply->done = true;
    done_.notify_all();
  });
  w->wake.notify_all();
  // The wait also ends when the service stops; without a reply that counts as no answer, like
  // running out of time.
  if (!done_.wait_for(lock, settings_.statusWait, [&] { return reply->done || stopping_; }) || !reply->done) {
    return ServiceError(503, "printer-busy", "printer " + id + " did not answer in time");
  }
  Json body = Json::parse(ResultToJson(reply->result));
  if (reply->result.ok) {
    const PrinterStatus& s = reply->status;
    // The wait has taken the mutex again, so the page and the metrics get this fresh status too.
    w->status = s;
    w->statusKnown = true;
    body["deviceDateTime"] = s.deviceDateTime;
    body["paper"] = s.paper;
    body["coverOpen"] = s.coverOpen;
    body["printerState"] = s.printerState;
    body["receiptOpen"] = s.receiptOpen;
    if (s.fiscalMemoryLeft) body["fiscalMemoryLeft"] = *s.fiscalMemoryLeft;
  }
  body["online"] = w->online;
  body["queueDepth"] = w->queue.size();
  if (w->busySinceMs != 0) {
    body["busy"] = true;
    body["messages"].push_back({{"type", "warning"},
                                {"code", "printer-busy"},
                                {"text", "the printer stayed busy past its busy time-out"}});
  }
  if (!w->openReceiptCancelledAt.empty()) {
    body["messages"].push_back({{"type", "warning"},
                                {"code", "open-receipt-cancelled"},
                                {"text", "a receipt left open on the printer by someone else was cancelled"}});
  }
  Answer a;
  a.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}

Answer Service::Overview(size_t lastTasks) {
  Json printers = Json::object();
  {
    std::lock_guard lock(mutex_);
    for (const auto& w : workers_) {
      Json p = {{"online", w->online}, {"queueDepth", w->queue.size()}, {"running", w->running}};
      if (w->infoKnown) p["info"] = InfoJson(w->info, w->online);
      if (w->statusKnown) {
        p["paper"] = w->status.paper;
        p["coverOpen"] = w->status.coverOpen;
        p["printerState"] = w->status.printerState;
      }
      if (!w->lastError.empty()) p["lastError"] = w->lastError;
      printers[w->id] = p;
    }
  }
  // The journal is read after the mutex is released, so the workers are not held up; a task that
  // finishes in between may appear here while the part above still shows it as running.
  Json tasks = Json::array();
  for (const TaskRecord& t : journal_->Last(lastTasks)) {
    Json result = Json::parse(t.result, nullptr, false);
    Json entry = {{"taskId", t.id}, {"printer", t.printer}, {"kind", t.kind}, {"outcome", t.outcome},
                  {"finishedMs", t.finishedMs}};
    if (!t.uniqueSaleNumber.empty()) entry["uniqueSaleNumber"] = t.uniqueSaleNumber;
    // Kept answers differ by kind, and a damaged one parses to a discarded value, so the number is
    // copied just when it is there.
    if (result.is_object() && result.contains("receiptNumber")) entry["receiptNumber"] = result["receiptNumber"];
    tasks.push_back(entry);
  }
  Answer a;
  a.body = Json{{"printers", printers}, {"tasks", tasks}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}

}  // namespace fptr::serve
