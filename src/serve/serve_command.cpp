/*
 * Turns the serve subcommand's options into a running HTTP service and takes it down again.
 * AddServeCommand binds the options to a ServeOptions, which RunServe reads after parsing. It
 * settles the devices, address, token and paper rolls first, so a wrong setting ends the run
 * before a journal is opened. Then it opens the journal, blocks the stop signals, starts the
 * service and binds the server. The service uses the journal and the routes use the service, so
 * they are built in that order and destroyed in reverse.
 */
#include "serve_command.h"

#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "device.h"
#include "http_routes.h"
#include "journal.h"
#include "service.h"

namespace fptr::serve {
namespace {

const char kDeviceKeyPrefix[] = "\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\";

// A variable that is set but empty counts as unset.
std::string DefaultRegistry() {
  const char* env = std::getenv("FPTR_REGISTRY");
  return env && *env ? env : "/etc/opos/registry.reg";
}

// Splits at the last colon, so an IPv6 address in brackets keeps its own: "[::1]:8001" gives the
// host "::1" and the port 8001. The host may already be written when the port is refused, so
// callers use the outputs after true alone.
bool SplitListen(const std::string& listen, std::string* host, int* port) {
  const size_t colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  *host = listen.substr(0, colon);
  if (host->size() > 2 && host->front() == '[' && host->back() == ']') *host = host->substr(1, host->size() - 2);
  char* end = nullptr;
  const long value = std::strtol(listen.c_str() + colon + 1, &end, 10);
  // An empty port parses as 0 with nothing left over, so "localhost:" needs the last test;
  // otherwise it would mean port 0, a free one. "localhost:80x" fails because parsing stops at the
  // x.
  if (*end != '\0' || value < 0 || value > 65535 || colon + 1 == listen.size()) return false;
  *port = static_cast<int>(value);
  return true;
}

}  // namespace

// Looks just at the section lines in brackets, not at the values below them. A file that cannot be
// opened gives an empty list, which RunServe reports as no device key.
std::vector<std::string> RegistryDevices(const std::string& registryPath) {
  std::vector<std::string> devices;
  std::ifstream in(registryPath);
  std::string line;
  while (std::getline(in, line)) {
    // Files with CRLF line ends leave a carriage return here, and the test for the closing bracket
    // would then fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') continue;
    const std::string key = line.substr(1, line.size() - 2);
    const size_t at = key.find(kDeviceKeyPrefix);
    if (at == std::string::npos) continue;
    // The prefix may start anywhere in the key, so the root's name does not matter; sizeof counts
    // the terminating zero, hence the minus one. A key ending in FiscalPrinter\Front gives the
    // device Front, while FiscalPrinter\Front\Extra is a subkey of a device and is skipped.
    const std::string name = key.substr(at + sizeof kDeviceKeyPrefix - 1);
    if (name.empty() || name.find('\\') != std::string::npos) continue;
    if (std::find(devices.begin(), devices.end(), name) == devices.end()) devices.push_back(name);
  }
  return devices;
}

// No fptr folder is added under STATE_DIRECTORY, unlike the other two cases, because systemd
// already hands over a directory for the unit. With HOME unset too, the path is relative to the
// working directory.
std::string DefaultJournalPath() {
  if (const char* state = std::getenv("STATE_DIRECTORY"); state && *state) {
    std::string first = state;
    first = first.substr(0, first.find(':'));  // systemd lists several with ':'
    return first + "/journal.sqlite";
  }
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) return std::string(xdg) + "/fptr/journal.sqlite";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/state/fptr/journal.sqlite";
}

bool ReadTokenFile(const std::string& path, std::string* token, std::string* error) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    *error = "cannot read the token file " + path;
    return false;
  }
  // Tests the permission bits of group and others: 0640 leaves 040 and is refused, 0600 leaves 0
  // and passes.
  if ((st.st_mode & 077) != 0) {
    *error = "the token file " + path + " may be read by others; make it mode 0600 (chmod 600)";
    return false;
  }
  std::ifstream in(path);
  std::getline(in, *token);
  while (!token->empty() && (token->back() == '\r' || token->back() == ' ' || token->back() == '\t')) token->pop_back();
  // The length is taken after trailing blanks are stripped, so padding does not count. An empty or
  // unreadable file ends here as well, with an empty token.
  if (token->size() < 16) {
    *error = "the token in " + path + " is shorter than 16 characters";
    return false;
  }
  return true;
}

// The parser keeps references to the members of *o and writes them while parsing, so *o must
// outlive the parse. The defaults shown in the help are the values the members have now.
CLI::App* AddServeCommand(CLI::App& app, ServeOptions* o) {
  CLI::App* serve = app.add_subcommand("serve", "run the print service: HTTP and JSON on the configured printers");
  serve->add_option("--registry", o->registry,
                    "machine configuration store, a .reg file (default: $FPTR_REGISTRY, else /etc/opos/registry.reg)");
  serve->add_option("--listen", o->listen, "HOST:PORT to listen on (port 0: a free one)")->capture_default_str();
  serve->add_option("--journal", o->journal,
                    "the journal file (default: $STATE_DIRECTORY/journal.sqlite, else "
                    "$XDG_STATE_HOME/fptr/journal.sqlite)");
  serve->add_option("--device", o->devices, "a device key to serve (default: every one of the registry)");
  serve->add_option("--token-file", o->tokenFile,
                    "file with the bearer token every request must carry (mode 0600); needed off loopback");
  serve->add_option("--allow-origin", o->allowOrigins, "an origin whose pages may call the service (CORS)");
  serve->add_option("--keep-days", o->keepDays, "days the outcomes are kept")->capture_default_str()->check(
      CLI::Range(1, 3650));
  serve->add_option("--queue-limit", o->queueLimit, "tasks that may wait on one printer")
      ->capture_default_str()
      ->check(CLI::Range(1, 100000));
  serve->add_option("--busy-timeout", o->busyTimeoutMs,
                    "milliseconds a busy printer is waited for when its key sets no BusyTimeout")
      ->capture_default_str()
      ->check(CLI::Range(0, 3600000));
  serve->add_option("--paper-roll", o->paperRolls, "ID=FILE: show the paper roll of a virtual printer on the page");
  serve->footer("Stops on SIGINT or SIGTERM after the tasks that are printing. Exit status 0 then, 1 when it "
                "cannot start.");
  return serve;
}

int RunServe(const ServeOptions& o, std::ostream& err) {
  const std::string registry = o.registry.empty() ? DefaultRegistry() : o.registry;
  std::vector<std::string> devices = o.devices;
  if (devices.empty()) devices = RegistryDevices(registry);
  if (devices.empty()) {
    err << "fptr serve: no fiscal printer device key in " << registry << "\n";
    return 1;
  }
  std::string host;
  int port = 0;
  if (!SplitListen(o.listen, &host, &port)) {
    err << "fptr serve: --listen takes HOST:PORT, not " << o.listen << "\n";
    return 1;
  }
  HttpSettings http;
  http.allowOrigins = o.allowOrigins;
  for (const std::string& o2 : http.allowOrigins) {
    if (o2 == "*" || o2.find('*') != std::string::npos) {
      err << "fptr serve: --allow-origin names one origin; a wildcard is never allowed\n";
      return 1;
    }
  }
  if (!o.tokenFile.empty()) {
    std::string error;
    if (!ReadTokenFile(o.tokenFile, &http.token, &error)) {
      err << "fptr serve: " << error << "\n";
      return 1;
    }
  } else if (!IsLoopback(host)) {
    err << "fptr serve: listening on " << host << " needs --token-file (only loopback goes without a token)\n";
    return 1;
  }
  for (const std::string& roll : o.paperRolls) {
    const size_t eq = roll.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == roll.size()) {
      err << "fptr serve: --paper-roll takes ID=FILE, not " << roll << "\n";
      return 1;
    }
    http.paperRolls[roll.substr(0, eq)] = roll.substr(eq + 1);
  }
  const std::string journalPath = o.journal.empty() ? DefaultJournalPath() : o.journal;
  std::string error;
  std::unique_ptr<Journal> journal = Journal::Open(journalPath, &error);
  if (!journal) {
    err << "fptr serve: " << error << "\n";
    return 1;
  }

  // SIGINT and SIGTERM are taken by a thread of their own, which stops the server.
  sigset_t signals;
  // This must come before service.Start and before the server makes its threads: a new thread
  // inherits the mask, and a worker with SIGTERM unblocked could take the signal, which would end
  // the process instead of waking sigwait.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  ServiceSettings settings;
  settings.queueLimit = static_cast<size_t>(o.queueLimit);
  settings.keepDays = o.keepDays;
  settings.busyTimeoutMs = o.busyTimeoutMs;
  Service service(devices, journal.get(), PrinterOpener(o.registry, o.busyTimeoutMs), settings);
  service.Start();

  httplib::Server server;
  // Calls that wait for their receipt hold a thread each.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  http.accessLog = &err;
  AddRoutes(server, service, http);
  // bind_to_any_port returns the port it got, bind_to_port just success, so both are brought to
  // one form: the port, or -1. Binding apart from listening lets the line below name the real port
  // when 0 was asked for.
  const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound < 0) {
    err << "fptr serve: cannot listen on " << o.listen << "\n";
    service.Stop();
    return 1;
  }
  err << "fptr serve: listening on http://" << (host.find(':') != std::string::npos ? "[" + host + "]" : host) << ":"
      << bound << " for " << devices.size() << " printer(s), journal " << journalPath << std::endl;
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&signals, &signal);
    // The waiting calls get their answers first, so the server's threads can end.
    service.Stop();
    server.stop();
  });
  server.listen_after_bind();
  if (stopper.joinable()) {
    // The server stopped by itself: wake the signal thread.
    ::kill(::getpid(), SIGTERM);
    // The thread refers to locals of this function, so it must have ended before they go.
    stopper.join();
  }
  service.Stop();
  err << "fptr serve: stopped" << std::endl;
  return 0;
}

}  // namespace fptr::serve
