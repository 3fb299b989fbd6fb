#pragma once
// A task of the service in memory, and how a request body becomes one.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device.h"
#include "fptr/json.h"
#include "service.h"

namespace fptr::serve {

struct Task {
  std::string id;
  std::string printer;
  std::string kind;
  std::string maskedBody;  // canonical JSON, secrets masked: what the journal keeps and compares
  // The request, read.
  Receipt receipt;
  double amount = 0;
  std::string text;  // datetime: the time; rawrequest: the request
  std::chrono::steady_clock::time_point queuedAt;
  // The outcome, under the service's mutex.
  bool finished = false;
  Answer answer;
};

// Reads a request body of a kind into the task (its typed fields and masked body); false with
// the problems found.
bool ReadTaskBody(const std::string& kind, const std::string& body, Task* task, std::vector<Problem>* problems);

// A JSON error answer: ok false and one error message; field: the JSON pointer it names.
std::string ErrorBody(const std::string& code, const std::string& text, const std::string& field = "",
                      bool withField = false);

// A worker of one printer: its thread, its queue and what it knows of the printer.
struct Worker {
  std::string id;
  std::thread thread;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Task>> queue;
  std::deque<std::function<void(Device*)>> requests;  // status reads, ahead of the queue
  std::unique_ptr<Device> device;                     // used by the worker's thread only
  // What the pages and the metrics show, under the service's mutex.
  bool online = false;
  bool settled = false;
  bool running = false;
  bool infoKnown = false;
  PrinterInfo info;
  bool statusKnown = false;
  PrinterStatus status;
  std::string lastError;
  std::string openReceiptCancelledAt;  // a receipt someone else left open, cancelled before a task
  int64_t busySinceMs = 0;              // a task answered busy (the printer was busy past its time-out)
  std::map<std::string, uint64_t> outcomes;  // "kind\noutcome" -> tasks
  std::vector<uint64_t> durationBuckets;     // task durations, counts per bucket of kDurationBuckets
  double durationSum = 0;
  double deviceSeconds = 0;  // of the tasks' time, what the printer's calls took
  uint64_t durationCount = 0;
};

// The upper bounds in seconds of the task duration histogram.
inline const std::vector<double> kDurationBuckets = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60};

}  // namespace fptr::serve
