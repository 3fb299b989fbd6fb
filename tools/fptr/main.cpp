// fptr: the host and test tool of the fiscal printer service object.
//   fptr run [--registry FILE] [--user-registry FILE] [--json] [SCRIPT]
//   fptr shell [--registry FILE] [--user-registry FILE] [--json]
//   fptr demo [--json] [--keep]
//   fptr detect [--all] [--port P]... [--reg NAME]
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "demo.h"
#include "detect.h"
#include "host_config.h"
#include "runner.h"
#include "shell.h"

namespace {

using namespace fptr::tool;

struct HostOptions {
  StoreOptions stores;
  bool json = false;
};

void AddHostOptions(CLI::App* command, HostOptions* options) {
  command->add_option("--registry", options->stores.machine,
                      "machine configuration store, a .reg file (default: $FPTR_REGISTRY, else "
                      "/etc/opos/registry.reg)");
  command->add_option("--user-registry", options->stores.user,
                      "user configuration store, a .reg file the service object writes (default: "
                      "$FPTR_USER_REGISTRY, else ~/.config/opos/user.reg)");
  command->add_flag("--json", options->json, "one JSON object per line for every call and event");
}

// Runs body with a host on the configured platform; 1 when the platform cannot be set up.
template <class Body>
int WithHost(const HostOptions& options, Body body) {
  HostPlatform platform;
  std::string error;
  if (!platform.Configure(options.stores, &error)) {
    std::cerr << "fptr: " << error << std::endl;
    return 1;
  }
  Output output(std::cout, options.json);
  Host host(platform.platform(), output, std::cerr, isatty(STDERR_FILENO) != 0);
  return body(host);
}

int Run(const HostOptions& options, const std::string& script) {
  std::ifstream file;
  const bool fromStdin = script.empty() || script == "-";
  if (!fromStdin) {
    file.open(script);
    if (!file) {
      std::cerr << "fptr: cannot open " << script << std::endl;
      return 1;
    }
  }
  return WithHost(options, [&](Host& host) { return RunScript(fromStdin ? std::cin : file, host, std::cerr); });
}

int Shell(const HostOptions& options) {
  const bool interactive = isatty(STDIN_FILENO) != 0;
  return WithHost(options, [&](Host& host) { return RunShell(std::cin, std::cout, std::cerr, host, interactive); });
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"fptr: host and test tool of the fiscal printer service object"};
  app.require_subcommand(1);

  HostOptions runOptions;
  std::string script;
  CLI::App* run = app.add_subcommand("run", "run a script of calls (standard input without SCRIPT or with -)");
  AddHostOptions(run, &runOptions);
  run->add_option("SCRIPT", script, "file of calls, - for standard input");
  run->footer("Exit status 0 after the last line whatever the result codes; 2 at a line with a syntax error, "
              "an unknown method or a wrong argument count. The health check's OK/Cancel question is answered "
              "Cancel unless a .prompt ok line or FPTR_PROMPT=ok says OK.");

  HostOptions shellOptions;
  CLI::App* shell = app.add_subcommand("shell", "type calls interactively (help lists them)");
  shell->footer("The health check's OK/Cancel question is asked on the terminal unless a .prompt line or "
                "FPTR_PROMPT=ok|cancel answers it.");
  AddHostOptions(shell, &shellOptions);

  DemoOptions demoOptions;
  CLI::App* demo = app.add_subcommand(
      "demo", "print a sales receipt and an X report on the virtual fiscal printer, with no set-up");
  demo->add_flag("--json", demoOptions.json, "the calls and events as JSON lines");
  demo->add_flag("--keep", demoOptions.keep, "keep the temporary folder with the configuration and the logs");

  DetectOptions detectOptions;
  CLI::App* detect = AddDetectCommand(app, &detectOptions);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  if (run->parsed()) return Run(runOptions, script);
  if (shell->parsed()) return Shell(shellOptions);
  if (demo->parsed()) return RunDemo(demoOptions, std::cout, std::cerr);
  if (detect->parsed()) return RunDetect(detectOptions, std::cout, std::cerr);
  return 2;
}
