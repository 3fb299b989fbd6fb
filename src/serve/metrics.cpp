// /metrics: the service in the Prometheus text format.
#include <charconv>
#include <cstdio>
#include <sstream>

#include "service.h"
#include "task.h"

namespace fptr::serve {
namespace {

// A label value with backslash, quote and line feed escaped.
std::string Label(const std::string& value) {
  // A raw line feed would end the sample line early and a raw quote would end the value, so a
  // printer id a"b is written as a\"b.
  std::string out;
  for (char c : value) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Prometheus reads '.' as the decimal point: to_chars writes it whatever the process locale.
std::string Number(double v) {
  // Six significant digits at most and no trailing zeros: 0.25 stays 0.25 and 1234567 becomes
  // 1.23457e+06. to_chars adds no terminator, so the string is built up to its end pointer.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
  return std::string(text, end.ptr);
}

}  // namespace

// The mutex is held for the whole text, so the workers' numbers belong to one moment. The text
// format wants the samples of one metric in one group, hence a separate pass over the workers for
// each metric instead of one pass that writes them all.
std::string Service::Metrics() {
  std::ostringstream out;
  std::lock_guard lock(mutex_);
  out << "# HELP fptr_tasks_total Tasks finished, by printer, kind and outcome.\n"
         "# TYPE fptr_tasks_total counter\n";
  for (const auto& w : workers_) {
    for (const auto& [key, count] : w->outcomes) {
      // Service::Finish and SettleLeftovers build the key as kind, line feed, outcome. For
      // "receipt\nprinted" the cut is at 7, which gives the kind "receipt" and the outcome
      // "printed".
      const size_t cut = key.find('\n');
      out << "fptr_tasks_total{printer=\"" << Label(w->id) << "\",kind=\"" << Label(key.substr(0, cut))
          << "\",outcome=\"" << Label(key.substr(cut + 1)) << "\"} " << count << "\n";
    }
  }
  out << "# HELP fptr_queue_depth Tasks waiting for their printer.\n# TYPE fptr_queue_depth gauge\n";
  for (const auto& w : workers_) out << "fptr_queue_depth{printer=\"" << Label(w->id) << "\"} " << w->queue.size() << "\n";
  out << "# HELP fptr_printer_online Whether the printer is opened and answering (1) or not (0).\n"
         "# TYPE fptr_printer_online gauge\n";
  for (const auto& w : workers_) out << "fptr_printer_online{printer=\"" << Label(w->id) << "\"} " << (w->online ? 1 : 0) << "\n";
  out << "# HELP fptr_paper_near_end Whether the printer's paper is near its end or out (1) or not (0).\n"
         "# TYPE fptr_paper_near_end gauge\n";
  for (const auto& w : workers_) {
    // Until a first status read has succeeded the gauge stays 0, since the paper text means
    // nothing before then.
    const bool low = w->statusKnown && w->status.paper != "ok";
    out << "fptr_paper_near_end{printer=\"" << Label(w->id) << "\"} " << (low ? 1 : 0) << "\n";
  }
  out << "# HELP fptr_device_seconds_total Of the tasks' time, what the printer's calls took.\n"
         "# TYPE fptr_device_seconds_total counter\n";
  for (const auto& w : workers_) out << "fptr_device_seconds_total{printer=\"" << Label(w->id) << "\"} " << Number(w->deviceSeconds) << "\n";
  out << "# HELP fptr_journal_seconds_total Time spent writing and reading the journal.\n"
         "# TYPE fptr_journal_seconds_total counter\n"
      << "fptr_journal_seconds_total " << Number(journal_->seconds()) << "\n";
  out << "# HELP fptr_journal_commits_total Transactions committed to the journal (each one sync of its log).\n"
         "# TYPE fptr_journal_commits_total counter\n"
      << "fptr_journal_commits_total " << journal_->commits() << "\n";
  out << "# HELP fptr_task_duration_seconds Time a task took on its printer.\n"
         "# TYPE fptr_task_duration_seconds histogram\n";
  // A histogram's buckets are cumulative. Service::Execute already adds a task to each bucket
  // whose bound it does not exceed, so the counters go out as they are, without summing here.
  for (const auto& w : workers_) {
    const std::string printer = Label(w->id);
    for (size_t i = 0; i < kDurationBuckets.size(); ++i) {
      out << "fptr_task_duration_seconds_bucket{printer=\"" << printer << "\",le=\"" << Number(kDurationBuckets[i])
          << "\"} " << w->durationBuckets[i] << "\n";
    }
    // The +Inf bucket must equal the count, so both are written from durationCount.
    out << "fptr_task_duration_seconds_bucket{printer=\"" << printer << "\",le=\"+Inf\"} " << w->durationCount << "\n";
    out << "fptr_task_duration_seconds_sum{printer=\"" << printer << "\"} " << Number(w->durationSum) << "\n";
    out << "fptr_task_duration_seconds_count{printer=\"" << printer << "\"} " << w->durationCount << "\n";
  }
  return out.str();
}

}  // namespace fptr::serve
