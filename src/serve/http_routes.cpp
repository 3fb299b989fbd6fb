/*
 * Maps HTTP requests to calls on a Service and writes its answers back as responses. The
 * pre-routing handler runs before any route: it notes the start time, adds the CORS headers,
 * answers OPTIONS and checks the bearer token, so the routes need no check of their own. A route
 * reads its parameters, calls the service and hands the Answer to Send. The error handler fills
 * error responses whose body is still empty, and the logger ends the request, using the start time
 * kept for the thread. The routes hold the Service by reference, so it must outlive the server.
 */
#include "http_routes.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "openapi.h"
#include "page.h"
#include "task.h"

namespace fptr::serve {
namespace {

using Json = nlohmann::json;

const char kJson[] = "application/json";

// The start of the request the thread serves, for the access log.
thread_local std::chrono::steady_clock::time_point requestStart;

// The token must not be empty, because the index is taken modulo its size; the caller asks only
// when one is set. The modulo keeps the index in range for a longer given text, and then the
// length test may decide alone: for token "ab", the given "abab" agrees at each byte, but diff
// began at 1, so the result is false.
bool TokenMatches(const std::string& given, const std::string& token) {
  // Compares every byte whatever the first difference, so the time says nothing of the token.
  unsigned char diff = given.size() == token.size() ? 0 : 1;
  for (size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i % token.size()]);
  return diff == 0;
}

// The X-Task-Id header set here is also where the logger finds the task id; without it the log
// line shows "-".
void Send(httplib::Response& res, const Answer& a) {
  res.status = a.status;
  if (!a.taskId.empty()) res.set_header("X-Task-Id", a.taskId);
  if (a.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(a.retryAfterSeconds));
  res.set_content(a.body, kJson);
}

// localtime_r fills the caller's own tm, so threads that log at the same moment do not share a
// static buffer.
std::string LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

}  // namespace

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

void AddRoutes(httplib::Server& server, Service& service, const HttpSettings& settings) {
  server.set_payload_max_length(kMaxBody);

  // The handlers copy settings, so the caller's object may go after AddRoutes, but the stream
  // behind accessLog must stay for as long as the server runs.
  server.set_pre_routing_handler([settings](const httplib::Request& req, httplib::Response& res) {
    requestStart = std::chrono::steady_clock::now();
    const std::string origin = req.get_header_value("Origin");
    bool allowed = false;
    // An origin must equal an entry exactly, scheme and port included. The test for empty keeps a
    // request without an Origin header from matching an empty entry.
    for (const std::string& o : settings.allowOrigins) allowed = allowed || (!origin.empty() && o == origin);
    // This comes before the token check so that a page of a named origin can read the 401 answer
    // too.
    if (allowed) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
    }
    if (req.method == "OPTIONS") {
      // A browser's preflight carries no credentials; it learns only what it may send.
      if (allowed) {
        res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, Idempotency-Key");
        res.set_header("Access-Control-Max-Age", "600");
      }
      res.status = 204;
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!settings.token.empty()) {
      const std::string auth = req.get_header_value("Authorization");
      const std::string prefix = "Bearer ";
      if (auth.rfind(prefix, 0) != 0 || !TokenMatches(auth.substr(prefix.size()), settings.token)) {
        res.status = 401;
        res.set_header("WWW-Authenticate", "Bearer");
        res.set_content(ErrorBody("unauthorized", "this service needs Authorization: Bearer <token>"), kJson);
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // A body that is already there stays, so the specific error code a route or the token check
    // gave is not replaced by a general one.
    if (!res.body.empty()) return;
    if (res.status == 413) {
      res.set_content(ErrorBody("body-too-large", "a request body takes at most 1 MiB"), kJson);
    } else if (res.status == 404) {
      res.set_content(ErrorBody("unknown-route", "no such route"), kJson);
    } else {
      res.set_content(ErrorBody("http-error", "HTTP " + std::to_string(res.status)), kJson);
    }
  });

  server.set_logger([settings](const httplib::Request& req, const httplib::Response& res) {
    if (settings.accessLog == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    // A start of zero means the pre-routing handler has not run on this thread since the last log
    // line, so 0 ms is logged. Clearing the start below keeps a later request from being timed
    // from this one.
    const long long ms = requestStart.time_since_epoch().count() == 0
                             ? 0
                             : std::chrono::duration_cast<std::chrono::milliseconds>(now - requestStart).count();
    requestStart = {};
    const std::string taskId = res.get_header_value("X-Task-Id");
    char line[600];
    // The path is cut at 300 characters to leave room in the buffer for the status, task id and
    // time behind it.
    std::snprintf(line, sizeof line, "%s %s %.300s %d %s %lldms\n", LocalTimeNow().c_str(), req.method.c_str(),
                  req.path.c_str(), res.status, taskId.empty() ? "-" : taskId.c_str(), ms);
    *settings.accessLog << line << std::flush;
  });

  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(PageHtml(), "text/html; charset=utf-8");
    res.set_header("Content-Security-Policy", "default-src 'self'; style-src 'unsafe-inline'; script-src 'unsafe-inline'");
  });
  server.Get("/openapi.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(OpenApiJson(), kJson);
  });
  server.Get("/metrics", [&service](const httplib::Request&, httplib::Response& res) {
    res.set_content(service.Metrics(), "text/plain; version=0.0.4");
  });
  server.Get("/overview", [&service](const httplib::Request& req, httplib::Response& res) {
    size_t last = 20;
    // At most 200 are asked for: last=500 gives 200, and a text that is no number gives 0.
    if (req.has_param("last")) last = std::min<size_t>(200, std::strtoul(req.get_param_value("last").c_str(), nullptr, 10));
    Send(res, service.Overview(last));
  });
  server.Get("/printers", [&service](const httplib::Request&, httplib::Response& res) { Send(res, service.Printers()); });
  // Must be registered before the /printers/([^/]+) route: the first matching route wins, and that
  // pattern would take "taskinfo" as a printer id.
  server.Get("/printers/taskinfo", [&service](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.get_param_value("id");
    if (!IsTaskId(id)) {
      Answer a;
      a.status = 400;
      a.body = ErrorBody("bad-task-id", "give ?id= with a task id of 1 to 64 of A-Z a-z 0-9 . _ : -");
      Send(res, a);
      return;
    }
    Send(res, service.TaskInfo(id));
  });
  server.Get(R"(/printers/([^/]+))", [&service](const httplib::Request& req, httplib::Response& res) {
    Send(res, service.Info(req.matches[1]));
  });
  server.Get(R"(/printers/([^/]+)/status)", [&service](const httplib::Request& req, httplib::Response& res) {
    Send(res, service.Status(req.matches[1]));
  });
  server.Get(R"(/printers/([^/]+)/paper)", [&service, settings](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    // The id from the URL is only a key here; the file's path comes from the settings.
    auto it = settings.paperRolls.find(id);
    if (!service.HasPrinter(id) || it == settings.paperRolls.end()) {
      Answer a;
      a.status = 404;
      a.body = ErrorBody("no-paper-roll", "no paper roll is shown for printer " + id);
      Send(res, a);
      return;
    }
    // The tail of the roll: the page shows the last receipts.
    constexpr std::streamoff kTail = 64 * 1024;
    std::ifstream in(it->second, std::ios::binary);
    // The size is the position at the end of the file. For a file of 102400 bytes reading starts
    // at 36864 and gives the last 65536, so the text may begin in the middle of a line; a shorter
    // file is read from 0.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    in.seekg(size > kTail ? size - kTail : 0);
    std::ostringstream text;
    text << in.rdbuf();
    res.set_content(text.str(), "text/plain; charset=utf-8");
  });
  server.Post(R"(/printers/([^/]+)/([a-z]+))", [&service](const httplib::Request& req, httplib::Response& res) {
    // The taskId parameter goes before the Idempotency-Key header; with neither, Submit gets an
    // empty id.
    std::string taskId = req.has_param("taskId") ? req.get_param_value("taskId") : "";
    if (taskId.empty()) taskId = req.get_header_value("Idempotency-Key");
    std::optional<int64_t> asyncTimeout;
    if (req.has_param("asyncTimeout")) {
      const std::string text = req.get_param_value("asyncTimeout");
      char* end = nullptr;
      const long long ms = std::strtoll(text.c_str(), &end, 10);
      // The end pointer must reach the closing zero, so "12x" is refused as well as an empty text.
      // A number too large for long long comes back as its maximum and fails the upper limit.
      if (text.empty() || *end != '\0' || ms < 0 || ms > 24LL * 3600 * 1000) {
        Answer a;
        a.status = 400;
        a.body = ErrorBody("bad-async-timeout", "asyncTimeout is milliseconds, 0 to 86400000");
        Send(res, a);
        return;
      }
      // An asyncTimeout of 0 still sets the optional, so Submit can tell it from a parameter that
      // was not given.
      asyncTimeout = ms;
    }
    Send(res, service.Submit(req.matches[1], req.matches[2], taskId, req.body, asyncTimeout));
  });
}

}  // namespace fptr::serve
