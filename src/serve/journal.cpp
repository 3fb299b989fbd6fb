/*
 * Keeps the tasks of the printers in an SQLite table, so that their state survives the end of the
 * process. Open prepares the file and hands out a Journal only once WAL mode is confirmed. Start
 * inserts a task as running and Finish turns it into a finished one with its outcome; a row still
 * running after a restart is therefore a task whose end was never recorded. The lookups all go
 * through Select. Calls on the table share one connection under one mutex, which also covers the
 * time total and the commit count.
 */
#include "journal.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace fptr::serve {
namespace {

// How long SQLite keeps trying when another connection holds a lock on the database, before the
// call fails as busy.
constexpr int kBusyTimeoutMs = 5000;

// Adds the time of its scope to a total (under the journal's lock).
class Timed {
 public:
  // Create it after the lock_guard: it is then destroyed first, so the total is written while the
  // lock is still held, and the wait for the mutex is not counted.
  explicit Timed(double* total) : total_(total), start_(std::chrono::steady_clock::now()) {}
  ~Timed() { *total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  double* total_;
  std::chrono::steady_clock::time_point start_;
};

// Runs at every Open, which IF NOT EXISTS makes harmless for a file already in use; for the same
// reason a column added here does not reach an existing table. The indexes serve, in order,
// FindPrintedSale, Running and Last.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS tasks ("
    " id TEXT PRIMARY KEY,"
    " printer TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " body TEXT NOT NULL,"
    " body_hash TEXT NOT NULL,"
    " unique_sale_number TEXT NOT NULL DEFAULT '',"
    " state TEXT NOT NULL,"
    " before_known INTEGER NOT NULL DEFAULT 0, before_receipts INTEGER NOT NULL DEFAULT 0,"
    " before_z INTEGER NOT NULL DEFAULT 0,"
    " after_known INTEGER NOT NULL DEFAULT 0, after_receipts INTEGER NOT NULL DEFAULT 0,"
    " after_z INTEGER NOT NULL DEFAULT 0,"
    " outcome TEXT NOT NULL DEFAULT '',"
    " http_status INTEGER NOT NULL DEFAULT 0,"
    " result TEXT NOT NULL DEFAULT '',"
    " created_ms INTEGER NOT NULL,"
    " finished_ms INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS tasks_sale ON tasks (printer, unique_sale_number, outcome);"
    "CREATE INDEX IF NOT EXISTS tasks_state ON tasks (printer, state);"
    "CREATE INDEX IF NOT EXISTS tasks_finished ON tasks (finished_ms);";

// The order is a contract with two places: ReadRow reads these 18 columns by position, 0 to 17,
// and the VALUES list in Start fills them in the same order. Change all three together.
const char kColumns[] =
    "id, printer, kind, body, body_hash, unique_sale_number, state, before_known, before_receipts, before_z,"
    " after_known, after_receipts, after_z, outcome, http_status, result, created_ms, finished_ms";

// A prepared statement for one call, finalised on every path.
class Statement {
 public:
  // A failed prepare leaves stmt_ null, so callers test ok() before they bind or step.
  Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  // Parameters count from 1, columns from 0. SQLITE_TRANSIENT makes SQLite copy the text, so a
  // temporary string may be bound.
  void Text(int i, const std::string& v) { sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
  void Int(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  int Step() { return sqlite3_step(stmt_); }
  std::string ColumnText(int i) {
    const unsigned char* t = sqlite3_column_text(stmt_, i);
    // The byte count is taken after the text was fetched, so it belongs to the UTF-8 form, and a
    // zero byte inside the value does not cut it short. NULL reads as an empty string.
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, i)) : std::string();
  }
  int64_t ColumnInt(int i) { return sqlite3_column_int64(stmt_, i); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

TaskRecord ReadRow(Statement& s) {
  TaskRecord t;
  t.id = s.ColumnText(0);
  t.printer = s.ColumnText(1);
  t.kind = s.ColumnText(2);
  t.body = s.ColumnText(3);
  t.bodyHash = s.ColumnText(4);
  t.uniqueSaleNumber = s.ColumnText(5);
  t.state = s.ColumnText(6);
  t.before = {s.ColumnInt(7) != 0, s.ColumnInt(8), s.ColumnInt(9)};
  t.after = {s.ColumnInt(10) != 0, s.ColumnInt(11), s.ColumnInt(12)};
  t.outcome = s.ColumnText(13);
  t.httpStatus = static_cast<int>(s.ColumnInt(14));
  t.result = s.ColumnText(15);
  t.createdMs = s.ColumnInt(16);
  t.finishedMs = s.ColumnInt(17);
  return t;
}

}  // namespace

// 64-bit FNV-1a: each byte is XORed in, then the product wraps modulo 2^64. The result has 16 hex
// digits with leading zeros; an empty body gives the start value, cbf29ce484222325. It is not a
// cryptographic hash, and another algorithm would no longer agree with the hashes already stored.
std::string BodyHash(const std::string& maskedBody) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : maskedBody) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::unique_ptr<Journal> Journal::Open(const std::string& path, std::string* error) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // Only a folder created here gets mode 0700; one that exists keeps its own. A bare file name has
  // no parent folder, so the step is skipped.
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      if (error) *error = "cannot create " + folder.string() + ": " + ec.message();
      return nullptr;
    }
    ::chmod(folder.c_str(), 0700);
  }
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  // A failed open can still return a handle, which holds the error text and must be closed; it is
  // null only when memory ran out.
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    if (error) *error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  ::chmod(path.c_str(), 0600);
  // From here the Journal owns db, so each early return below closes it.
  std::unique_ptr<Journal> journal(new Journal(db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  std::string why;
  // With synchronous=FULL the WAL is synced at every commit, so a task that Start has stored
  // outlasts a power cut. The setting belongs to the connection, not the file, and has to be made
  // at every Open.
  if (!journal->Exec("PRAGMA journal_mode=WAL", &why) || !journal->Exec("PRAGMA synchronous=FULL", &why) ||
      !journal->Exec(kSchema, &why)) {
    if (error) *error = "cannot use " + path + " as the journal: " + why;
    return nullptr;
  }
  // journal_mode answers the mode it took; a file system without WAL support must not pass
  // for one that has it.
  Statement mode(db, "PRAGMA journal_mode");
  // mode is declared after journal and so is finalised first; sqlite3_close refuses a connection
  // with a live statement.
  if (!mode.ok() || mode.Step() != SQLITE_ROW || mode.ColumnText(0) != "wal") {
    if (error) *error = "cannot put " + path + " in WAL mode";
    return nullptr;
  }
  return journal;
}

Journal::Journal(sqlite3* db) : db_(db) {}

Journal::~Journal() { sqlite3_close(db_); }

bool Journal::Exec(const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error) *error = message ? message : "unknown error";
  // SQLite allocated the message, so it is copied before this frees it; null is accepted.
  sqlite3_free(message);
  return false;
}

bool Journal::Start(const TaskRecord& task, std::string* error) {
  std::lock_guard lock(mutex_);
  Timed timed(&seconds_);
  // The state is always written as 'running', whatever task.state holds. No transaction is open,
  // so the one Step below also commits. An id already in the table breaks the primary key: Start
  // returns false and the old row stays as it was.
  Statement s(db_, std::string("INSERT INTO tasks (") + kColumns +
                       ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'running', ?7, ?8, ?9, 0, 0, 0, '', 0, '', ?10, 0)");
  if (!s.ok()) {
    if (error) *error = sqlite3_errmsg(db_);
    return false;
  }
  s.Text(1, task.id);
  s.Text(2, task.printer);
  s.Text(3, task.kind);
  s.Text(4, task.body);
  // A hash the caller supplies wins; otherwise the stored body itself is hashed.
  s.Text(5, task.bodyHash.empty() ? BodyHash(task.body) : task.bodyHash);
  s.Text(6, task.uniqueSaleNumber);
  s.Int(7, task.before.known ? 1 : 0);
  s.Int(8, task.before.receipts);
  s.Int(9, task.before.lastZReport);
  s.Int(10, task.createdMs);
  if (s.Step() != SQLITE_DONE) {
    if (error) *error = sqlite3_errmsg(db_);
    return false;
  }
  ++commits_;
  return true;
}

bool Journal::Finish(const std::string& id, const ReceiptCounter& after, const std::string& outcome, int httpStatus,
                     const std::string& result, std::string* error) {
  std::lock_guard lock(mutex_);
  Timed timed(&seconds_);
  // finished_ms comes from SQLite's clock: julianday counts days, 2440587.5 is the start of 1970
  // in UTC, and a day has 86400000 ms. A julianday of 2440588.5 thus gives 86400000.
  Statement s(db_,
              "UPDATE tasks SET state = 'finished', after_known = ?2, after_receipts = ?3, after_z = ?4,"
              " outcome = ?5, http_status = ?6, result = ?7,"
              " finished_ms = CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER) WHERE id = ?1");
  if (!s.ok()) {
    if (error) *error = sqlite3_errmsg(db_);
    return false;
  }
  s.Text(1, id);
  s.Int(2, after.known ? 1 : 0);
  s.Int(3, after.receipts);
  s.Int(4, after.lastZReport);
  s.Text(5, outcome);
  s.Int(6, httpStatus);
  s.Text(7, result);
  // An UPDATE that matches no row still ends with SQLITE_DONE, so the count of changed rows is
  // what reveals an unknown id.
  if (s.Step() != SQLITE_DONE || sqlite3_changes(db_) != 1) {
    if (error) *error = sqlite3_changes(db_) != 1 ? "no running task " + id : sqlite3_errmsg(db_);
    return false;
  }
  ++commits_;
  return true;
}

// where and tail become part of the SQL, so they must be text built by this class; values from
// outside belong in args, where args[0] is ?1. Select takes the lock itself, so its callers do
// not.
std::vector<TaskRecord> Journal::Select(const std::string& where, const std::vector<std::string>& args,
                                        const char* tail) {
  std::lock_guard lock(mutex_);
  Timed timed(&seconds_);
  std::vector<TaskRecord> rows;
  Statement s(db_, std::string("SELECT ") + kColumns + " FROM tasks WHERE " + where + " " + tail);
  if (!s.ok()) return rows;
  for (size_t i = 0; i < args.size(); ++i) s.Text(static_cast<int>(i + 1), args[i]);
  while (s.Step() == SQLITE_ROW) rows.push_back(ReadRow(s));
  return rows;
}

std::optional<TaskRecord> Journal::Find(const std::string& id) {
  auto rows = Select("id = ?1", {id}, "");
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

// Only tasks with the outcome 'printed' count, and of several the one created last is returned.
std::optional<TaskRecord> Journal::FindPrintedSale(const std::string& printer, const std::string& uniqueSaleNumber) {
  auto rows = Select("printer = ?1 AND unique_sale_number = ?2 AND outcome = 'printed'", {printer, uniqueSaleNumber},
                     "ORDER BY created_ms DESC LIMIT 1");
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::vector<TaskRecord> Journal::Running(const std::string& printer) {
  return Select("printer = ?1 AND state = 'running'", {printer}, "ORDER BY created_ms");
}

std::vector<TaskRecord> Journal::Last(size_t count) {
  // rowid settles the order of tasks that finished in the same millisecond. The temporary string
  // lives until Select has returned.
  return Select("state = 'finished'", {}, ("ORDER BY finished_ms DESC, rowid DESC LIMIT " + std::to_string(count)).c_str());
}

int Journal::Purge(int64_t beforeMs) {
  std::lock_guard lock(mutex_);
  Timed timed(&seconds_);
  // Age is measured from creation, not from the finish, and running tasks stay however old they
  // are.
  Statement s(db_, "DELETE FROM tasks WHERE state = 'finished' AND created_ms < ?1");
  if (!s.ok()) return 0;
  s.Int(1, beforeMs);
  if (s.Step() != SQLITE_DONE) return 0;
  ++commits_;
  return sqlite3_changes(db_);
}

// Locked because Timed writes the total from other calls.
double Journal::seconds() const {
  std::lock_guard lock(mutex_);
  return seconds_;
}

uint64_t Journal::commits() const {
  std::lock_guard lock(mutex_);
  return commits_;
}

}  // namespace fptr::serve
