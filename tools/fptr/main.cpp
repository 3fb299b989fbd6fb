// fptr: the host and test tool of the fiscal printer service object.
//   fptr run [--registry FILE] [--user-registry FILE] [--json] [--stop-on-error|--keep-going] [--parse-first] [SCRIPT]
//   fptr shell [--registry FILE] [--user-registry FILE] [--json]
//   fptr check [--registry FILE] [--user-registry FILE] DEVICE
//   fptr status [--registry FILE] [--user-registry FILE] [--json] DEVICE
//   fptr log FILE
//   fptr demo [--json] [--keep]
//   fptr detect [--all] [--port P]... [--reg NAME [--output FILE]]
//   fptr serve [--registry FILE] [--listen HOST:PORT] [--journal FILE] [--device NAME]... (docs/print-service.md)
//   fptr --version
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "check.h"
#include "demo.h"
#include "detect.h"
#include "host_config.h"
#include "io_log_reader.h"
#include "line_editor.h"
#include "status.h"
#include "runner.h"
#include "platform/utf8.h"
#include "serve/serve_command.h"
#include "shell.h"

namespace {

using namespace fptr::tool;

// Binds each subcommand's options to local variables of main, lets CLI11 parse the command line
// into them, and returns the exit status of the one function chosen. The run, shell and status
// commands go through WithHost, which configures the platform, builds an Output and a Host around
// it and lends the Host to a callback. The others are called directly and get no Host from here.
// CLI11 keeps pointers to the bound variables, so they must stay alive and in place until
// app.parse has returned.
struct HostOptions {
  StoreOptions stores;
  bool json = false;
};

// Only binds the two fields: an option that is not given leaves its field as it was. The defaults
// named in the help text are not filled in here, so they have to be resolved by whoever reads
// StoreOptions.
void AddStoreOptions(CLI::App* command, StoreOptions* stores) {
  command->add_option("--registry", stores->machine,
                      "machine configuration store, a .reg file (default: $FPTR_REGISTRY, else "
                      "/etc/opos/registry.reg)");
  command->add_option("--user-registry", stores->user,
                      "user configuration store, a .reg file the service object writes (default: "
                      "$FPTR_USER_REGISTRY, else ~/.config/opos/user.reg)");
}

void AddHostOptions(CLI::App* command, HostOptions* options) {
  AddStoreOptions(command, &options->stores);
  command->add_flag("--json", options->json, "one JSON object per line for every call and event");
}

// Runs body with a host on the configured platform; 1 when the platform cannot be set up.
template <class Body>
int WithHost(const HostOptions& options, Body body, std::ostream& calls = std::cout) {
  // The order of these locals matters, since they are destroyed in reverse. Host's destructor
  // waits for completion tasks whose events still go to Output, so both the platform and Output
  // must outlive it.
  HostPlatform platform;
  std::string error;
  if (!platform.Configure(options.stores, &error)) {
    std::cerr << "fptr: " << error << std::endl;
    return 1;
  }
  Output output(calls, options.json);
  // The last argument says whether standard error is a terminal. Host turns terminal progress off
  // with JSON output even when it is.
  Host host(platform.platform(), output, std::cerr, isatty(STDERR_FILENO) != 0);
  return body(host);
}

// Returns 1 when the script cannot be opened, the platform cannot be set up or the policy stops at
// a result, 2 when a line was rejected, else 0.
int Run(const HostOptions& options, const std::string& script, ErrorPolicy policy, bool parseFirst) {
  std::ifstream file;
  // No SCRIPT leaves the string empty, which counts the same as "-". A named file is opened before
  // WithHost, so a wrong path ends the command before any platform set-up.
  const bool fromStdin = script.empty() || script == "-";
  if (!fromStdin) {
    file.open(script);
    if (!file) {
      std::cerr << "fptr: cannot open " << script << std::endl;
      return 1;
    }
  }
  return WithHost(options, [&](Host& host) {
    // A failed OpenService is explained on standard error, as fptr check would.
    host.OnOpenFailure([&](const std::u16string& device) {
      // Host::Call invokes this after it has written the record of the failed call, so the
      // explanation follows the failure. The status of RunCheck is dropped: the exit status still
      // comes from RunScript.
      RunCheck(options.stores, fptr::Utf8FromWide(device), std::cerr, true);
    });
    // A file is parsed whole before its first call; standard input runs as it comes.
    return RunScript(fromStdin ? std::cin : file, host, std::cerr, policy, parseFirst || !fromStdin);
  });
}

int Shell(const HostOptions& options) {
  // Standard input decides, not standard output: with calls piped in, the shell reads the plain
  // stream and creates no LineEditor.
  const bool interactive = isatty(STDIN_FILENO) != 0;
  if (!interactive) {
    return WithHost(options, [&](Host& host) { return RunShell(std::cin, std::cout, std::cerr, host, false); });
  }
  // On a terminal: line editing, history and Tab completion.
  LineEditor editor(LineEditor::DefaultHistoryFile(), CompleteShellWord);
  // The editor is created before the host and so outlives it, which the asker needs because the
  // host keeps it with a reference to the editor.
  return WithHost(options, [&](Host& host) {
    host.prompt().SetAsker([&](const std::string& text, const std::string& caption) {
      std::string answer;
      // The && makes end of input count as a refusal: when ReadLine returns false, the answer is
      // not looked at and the question is not confirmed.
      return editor.ReadLine(caption + ": " + text + " [ok/Cancel] ", &answer) && IsOkAnswer(answer);
    });
    const int status =
        RunShell([&](std::string* line) { return editor.ReadLine("fptr> ", line); }, std::cout, std::cerr, host, true);
    // Ctrl-D leaves the cursor behind the prompt, so this line end gives whatever the terminal
    // shows next a line of its own.
    std::cout << std::endl;
    return status;
  });
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"fptr: host and test tool of the fiscal printer service object"};
  // Exactly one subcommand is required, so at most one of the parsed() tests below holds and their
  // order does not matter.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("fptr ") + FPTR_VERSION);

  HostOptions runOptions;
  std::string script;
  CLI::App* run = app.add_subcommand("run", "run a script of calls (standard input without SCRIPT or with -)");
  AddHostOptions(run, &runOptions);
  run->add_option("SCRIPT", script, "file of calls, - for standard input");
  bool stopOnError = false, keepGoing = false;
  CLI::Option* stop = run->add_flag("--stop-on-error", stopOnError,
                                    "stop at the first call whose result is not 0 (exit status 1)");
  // Giving both flags is a parse error, which ends with status 2. The choice of policy further
  // down therefore never sees both set.
  run->add_flag("--keep-going", keepGoing,
                "report a line with a syntax error, an unknown method or a wrong argument count, and go on "
                "(exit status 2 at the end)")
      ->excludes(stop);
  // Makes a difference only for standard input: Run passes parseFirst || !fromStdin, which is
  // already true for a file.
  bool parseFirst = false;
  run->add_flag("--parse-first", parseFirst,
                "read and parse standard input whole before the first call, as a SCRIPT file always is");
  run->footer("A SCRIPT file is parsed whole before its first call: a line with a syntax error, an unknown method "
              "or a wrong argument count runs nothing (exit status 2). Standard input runs line by line unless "
              "--parse-first is given. Exit status 0 after the last line whatever the result codes. With --json "
              "every line gets a record (rejected ones with their reason) with its line number. The health "
              "check's OK/Cancel question is answered Cancel unless a .prompt ok line or FPTR_PROMPT=ok says OK.");

  HostOptions shellOptions;
  CLI::App* shell = app.add_subcommand("shell", "type calls interactively (help lists them)");
  shell->footer("The health check's OK/Cancel question is asked on the terminal unless a .prompt line or "
                "FPTR_PROMPT=ok|cancel answers it.");
  AddHostOptions(shell, &shellOptions);

  StoreOptions checkStores;
  std::string checkDevice;
  CLI::App* check = app.add_subcommand("check", "say what in a device's configuration makes it fail, and what to change");
  AddStoreOptions(check, &checkStores);
  check->add_option("DEVICE", checkDevice, "the device name (the key name under ...\\FiscalPrinter)")->required();
  check->footer("Exit status 0 when nothing needs changing, 1 when something does.");

  HostOptions statusOptions;
  std::string statusDevice;
  CLI::App* status = app.add_subcommand("status", "open, claim and enable a device, show its state, then release it");
  AddHostOptions(status, &statusOptions);
  status->add_option("DEVICE", statusDevice, "the device name")->required();
  status->footer("Exit status 0 when the device answered, 1 when it could not be opened, claimed or enabled.");

  std::string logFile;
  CLI::App* log = app.add_subcommand("log", "show an I/O log with each command named and each answer described");
  log->add_option("FILE", logFile, "the I/O log (the \"I/O Log\" value of a device)")->required();

  DemoOptions demoOptions;
  CLI::App* demo = app.add_subcommand(
      "demo", "print a sales receipt and an X report on the virtual fiscal printer, with no set-up");
  demo->add_flag("--json", demoOptions.json, "the calls and events as JSON lines");
  demo->add_flag("--keep", demoOptions.keep, "keep the temporary folder with the configuration and the logs");

  DetectOptions detectOptions;
  CLI::App* detect = AddDetectCommand(app, &detectOptions);

  fptr::serve::ServeOptions serveOptions;
  CLI::App* serve = fptr::serve::AddServeCommand(app, &serveOptions);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also reports --help and --version by throwing; app.exit prints the text and returns 0
    // for them. Its other codes are folded into 2, so a missing DEVICE, which is 106 in CLI11,
    // ends with 2, and status 1 is left to the commands themselves.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  if (run->parsed()) {
    // With neither flag the policy is kStopAtBadLine: a call that gives 106 does not end the
    // script, but a line that does not parse does.
    return Run(runOptions, script,
               stopOnError ? ErrorPolicy::kStopOnError : keepGoing ? ErrorPolicy::kKeepGoing : ErrorPolicy::kStopAtBadLine,
               parseFirst);
  }
  if (check->parsed()) return RunCheck(checkStores, checkDevice, std::cout);
  if (status->parsed()) {
    // The calls and events of the look are not shown, only what it found.
    std::ostringstream calls;
    // Output writes to the string stream, which is then discarded, while RunStatus prints to
    // standard output itself. The stream is declared outside WithHost because events may still be
    // written to it while the host is being destroyed.
    return WithHost(
        statusOptions,
        [&](Host& host) { return RunStatus(host, statusDevice, statusOptions.json, std::cout, std::cerr); }, calls);
  }
  if (log->parsed()) return ShowIoLog(logFile, std::cout, std::cerr);
  if (shell->parsed()) return Shell(shellOptions);
  if (demo->parsed()) return RunDemo(demoOptions, std::cout, std::cerr);
  if (detect->parsed()) return RunDetect(detectOptions, std::cout, std::cerr);
  if (serve->parsed()) return fptr::serve::RunServe(serveOptions, std::cerr);
  return 2;
}
