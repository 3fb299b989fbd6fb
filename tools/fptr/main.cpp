// fptr: the host and test tool of the fiscal printer service object.
//   fptr run [--registry FILE] [--user-registry FILE] [--json] [SCRIPT]
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "host_config.h"
#include "runner.h"

namespace {

using namespace fptr::tool;

void AddStoreOptions(CLI::App* command, StoreOptions* stores) {
  command->add_option("--registry", stores->machine, "machine configuration store (.reg file)");
  command->add_option("--user-registry", stores->user, "user configuration store (.reg file)");
}

int Run(const StoreOptions& stores, bool json, const std::string& script) {
  HostPlatform platform;
  std::string error;
  if (!platform.Configure(stores, &error)) {
    std::cerr << "fptr: " << error << std::endl;
    return 1;
  }
  Output output(std::cout, json);
  Host host(platform.platform(), output);
  if (script.empty() || script == "-") return RunScript(std::cin, host, std::cerr);
  std::ifstream file(script);
  if (!file) {
    std::cerr << "fptr: cannot open " << script << std::endl;
    return 1;
  }
  return RunScript(file, host, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"fptr: host and test tool of the fiscal printer service object"};
  app.require_subcommand(1);

  StoreOptions runStores;
  bool runJson = false;
  std::string script;
  CLI::App* run = app.add_subcommand("run", "run a script of calls (standard input without SCRIPT or with -)");
  AddStoreOptions(run, &runStores);
  run->add_flag("--json", runJson, "one JSON object per line for every call and event");
  run->add_option("SCRIPT", script, "file of calls, - for standard input");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  if (run->parsed()) return Run(runStores, runJson, script);
  return 2;
}
