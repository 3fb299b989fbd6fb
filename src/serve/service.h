#pragma once
// The print service without its HTTP layer: tasks, one worker a printer with its FIFO queue,
// the journal's guarantee, and the answers in JSON.
//
// A task is a POST: it is checked whole first (a bad one is answered 400 and never queued),
// then queued on its printer. The worker writes it to the journal right before the printer's
// first byte (with the receipt counter read then) and its outcome before the answer goes out.
// The same task id again is answered from memory while it runs and from the journal after;
// a printer that goes away is opened again with a growing pause while its tasks wait.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device.h"
#include "journal.h"

namespace fptr::serve {

// An answer: HTTP status, JSON body, and for tasks their id.
struct Answer {
  int status = 200;
  std::string body;
  std::string taskId;
  int retryAfterSeconds = 0;  // with 503
};

struct ServiceSettings {
  size_t queueLimit = 100;
  int keepDays = 30;
  int busyTimeoutMs = 120000;
  // How often an idle worker reads its printer's status (paper, cover) for the metrics and
  // the page.
  std::chrono::milliseconds statusPeriod{5000};
  // How long a status request waits for its worker.
  std::chrono::milliseconds statusWait{10000};
};

// The pause before the n-th attempt (from 0) to open a printer again: 0.5 s doubling to 30 s.
std::chrono::milliseconds ReconnectPause(int attempt);

// A new random task id.
std::string NewTaskId();
// Whether a caller's task id is usable: 1 to 64 of A-Z a-z 0-9 . _ : -
bool IsTaskId(const std::string& id);

struct Task;
struct Worker;

class Service {
 public:
  Service(std::vector<std::string> printers, Journal* journal, DeviceOpener opener, ServiceSettings settings = {});
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Starts one worker a printer; each settles what an earlier run left running before it takes
  // new work.
  void Start();
  // Stops taking tasks, lets each worker finish the task it runs, and closes the printers.
  void Stop();

  const std::vector<std::string>& printers() const { return printerIds_; }
  bool HasPrinter(const std::string& id) const;

  // A POST of kind (receipt, reversalreceipt, deposit, withdraw, xreport, zreport, duplicate,
  // datetime, rawrequest) on a printer. taskId empty: a new one. asyncTimeoutMs: the longest
  // wait before answering 202 with the task id; nullopt: wait for the result.
  Answer Submit(const std::string& printer, const std::string& kind, const std::string& taskId, const std::string& body,
                std::optional<int64_t> asyncTimeoutMs);
  Answer TaskInfo(const std::string& id);
  Answer Printers();
  Answer Info(const std::string& id);
  Answer Status(const std::string& id);
  // The last finished tasks and the printers' state, for the page.
  Answer Overview(size_t lastTasks);
  // The Prometheus text of /metrics.
  std::string Metrics();

  static bool IsKind(const std::string& kind);

 private:
  void RunWorker(Worker* worker);
  bool Connect(Worker* worker);
  bool SettleLeftovers(Worker* worker);
  void Execute(Worker* worker, const std::shared_ptr<Task>& task);
  void ExecuteReceipt(Worker* worker, const std::shared_ptr<Task>& task);
  void Finish(Worker* worker, const std::shared_ptr<Task>& task, Answer answer, const std::string& outcome);
  Answer Wait(const std::shared_ptr<Task>& task, std::optional<int64_t> asyncTimeoutMs);
  Worker* FindWorker(const std::string& id) const;
  void Purge();

  std::vector<std::string> printerIds_;
  Journal* journal_;
  DeviceOpener opener_;
  ServiceSettings settings_;

  mutable std::mutex mutex_;
  std::condition_variable done_;  // a task finished
  bool stopping_ = false;
  std::map<std::string, std::shared_ptr<Task>> tasks_;  // queued or running, and recently finished unjournaled
  std::deque<std::string> unjournaled_;                 // ids of finished tasks kept only in memory
  std::vector<std::unique_ptr<Worker>> workers_;
  int64_t lastPurgeMs_ = 0;
};

}  // namespace fptr::serve
