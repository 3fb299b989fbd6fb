#pragma once
// `fptr serve`: its options and its run.
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace fptr::serve {

struct ServeOptions {
  std::string registry;
  std::string listen = "127.0.0.1:8001";
  std::string journal;
  std::vector<std::string> devices;
  std::string tokenFile;
  std::vector<std::string> allowOrigins;
  int keepDays = 30;
  int queueLimit = 100;
  int busyTimeoutMs = 120000;
  std::vector<std::string> paperRolls;  // ID=FILE
};

// Adds the serve subcommand to the tool's command line.
CLI::App* AddServeCommand(CLI::App& app, ServeOptions* options);

// Runs the service until SIGINT or SIGTERM; the exit status.
int RunServe(const ServeOptions& options, std::ostream& err);

// The device key names of a registry file's fiscal printers, in file order.
std::vector<std::string> RegistryDevices(const std::string& registryPath);

// The journal's default path: $STATE_DIRECTORY (systemd), else $XDG_STATE_HOME/fptr, else
// ~/.local/state/fptr, with journal.sqlite.
std::string DefaultJournalPath();

// The token of a token file: refused unless only its owner may read it.
bool ReadTokenFile(const std::string& path, std::string* token, std::string* error);

}  // namespace fptr::serve
