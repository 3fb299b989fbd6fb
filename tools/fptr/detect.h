#pragma once
// fptr detect: lists the candidate serial ports and whether each can be opened (writing
// nothing to any), or, with --all or --port, asks the ports in parallel whether a fiscal
// printer answers, and prints each device found (with --reg NAME as a ready .reg device key).
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace fptr::tool {

struct DetectOptions {
  bool all = false;
  std::vector<std::string> ports;
  std::string reg;
  std::string output;  // with reg: the .reg text goes to this file, written only when a device was found
  std::string folder = "/dev";  // where the candidate serial ports are looked for
};

// Adds the detect subcommand to app; options are filled in when it is parsed.
CLI::App* AddDetectCommand(CLI::App& app, DetectOptions* options);

// Exit status: 0 when the list was printed or a device was found, 1 when a probe found none.
int RunDetect(const DetectOptions& options, std::ostream& out, std::ostream& err);

}  // namespace fptr::tool
