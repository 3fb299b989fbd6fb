#pragma once
// The print service's journal: one SQLite file in WAL mode with synchronous=FULL, written by
// one connection. A task's row is written before its first byte goes to the printer (state
// "running", with the receipt counter read just before) and its outcome before its answer goes
// out (state "finished"); so after a crash at any moment a task is either absent (nothing was
// sent), running (settled at the next start) or finished (its answer is kept).
//
// Bodies are stored with their secrets masked; the body hash is the FNV-1a hash of that masked
// text, used to find a task's body quickly; bodies are compared whole.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fptr/printer.h"

namespace fptr::serve {

struct TaskRecord {
  std::string id;
  std::string printer;
  std::string kind;              // receipt, reversalreceipt, deposit, ...
  std::string body;              // the request's JSON, secrets masked
  std::string bodyHash;
  std::string uniqueSaleNumber;  // receipts
  std::string state;             // running, finished
  ReceiptCounter before;
  ReceiptCounter after;
  std::string outcome;           // printed, not-printed, uncertain, done, failed, refused
  int httpStatus = 0;
  std::string result;            // the answer's JSON
  int64_t createdMs = 0;         // wall clock, milliseconds since the epoch
  int64_t finishedMs = 0;
};

std::string BodyHash(const std::string& maskedBody);

class Journal {
 public:
  // Opens or creates the journal (and its folder, mode 0700); null with *error on failure.
  static std::unique_ptr<Journal> Open(const std::string& path, std::string* error);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Writes a task as running; false when its id is already there or the write failed.
  bool Start(const TaskRecord& task, std::string* error = nullptr);
  // Writes the outcome of a running task and makes it finished.
  bool Finish(const std::string& id, const ReceiptCounter& after, const std::string& outcome, int httpStatus,
              const std::string& result, std::string* error = nullptr);
  std::optional<TaskRecord> Find(const std::string& id);
  // The last receipt that printed with this unique sale number on this printer.
  std::optional<TaskRecord> FindPrintedSale(const std::string& printer, const std::string& uniqueSaleNumber);
  // Tasks left running on a printer (by an earlier run of the service).
  std::vector<TaskRecord> Running(const std::string& printer);
  // The newest finished tasks, newest first.
  std::vector<TaskRecord> Last(size_t count);
  // Deletes finished tasks created before the time; the number deleted.
  int Purge(int64_t beforeMs);
  // Transactions committed since the journal was opened (each is one sync of the log).
  uint64_t commits() const;
  // Seconds spent in the journal's writes and reads since it was opened.
  double seconds() const;

 private:
  explicit Journal(sqlite3* db);
  bool Exec(const char* sql, std::string* error);
  std::vector<TaskRecord> Select(const std::string& where, const std::vector<std::string>& args, const char* tail);

  mutable std::mutex mutex_;
  sqlite3* db_;
  uint64_t commits_ = 0;
  double seconds_ = 0;
};

}  // namespace fptr::serve
