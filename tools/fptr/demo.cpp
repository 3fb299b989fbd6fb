// fptr demo: the virtual fiscal printer in-process on a pseudo-terminal, the bundled sample
// script against it, and the paper roll.
#include "demo.h"

#include <sstream>

#include "demo_config.h"
#include "demo_script.h"
#include "host_config.h"
#include "platform/posix/posix_clock.h"
#include "runner.h"
#include "simulator/device_model.h"
#include "simulator/line_server.h"

namespace fptr::tool {

namespace {

// The paper as the customer sees it: the printed lines inside the edges of the roll.
std::string PaperRollText(const std::vector<std::string>& lines, size_t width) {
  for (const std::string& line : lines) width = std::max(width, line.size());
  const std::string edge = "  +" + std::string(width + 2, '-') + "+\n";
  std::string text = edge;
  for (const std::string& line : lines) text += "  | " + line + std::string(width - line.size(), ' ') + " |\n";
  return text + edge;
}

}  // namespace

int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
  DemoFolder folder;
  std::string error;
  if (!folder.Create(&error)) {
    err << "fptr demo: " << error << std::endl;
    return 1;
  }
  if (options.keep) folder.Keep();

  // The virtual fiscal printer on a real pseudo-terminal, on the real clock.
  PosixClock clock;
  sim::ModelOptions modelOptions;
  modelOptions.clock = &clock;
  modelOptions.factoryPassword = kDemoOperatorPassword;
  sim::DeviceModel model(modelOptions);
  sim::LineServer server(model);
  if (!server.Open(folder.ttyLink(), &error)) {
    err << "fptr demo: cannot start the virtual fiscal printer: " << error << std::endl;
    return 1;
  }
  server.Start();
  if (!folder.WriteConfiguration(folder.ttyLink(), &error)) {
    err << "fptr demo: " << error << std::endl;
    server.Stop();
    return 1;
  }

  HostPlatform platform;
  if (!platform.Configure({folder.machineFile(), folder.userFile()}, &error)) {
    err << "fptr demo: " << error << std::endl;
    server.Stop();
    return 1;
  }
  Output output(out, options.json);
  output.Note("fptr demo: the virtual fiscal printer runs on " + server.slavePath() + " (" + folder.ttyLink() + ")");
  output.Note("configuration: " + folder.machineFile() + (options.keep ? " (kept)" : ""));
  output.Note("");

  int failed = 0;
  {
    Host host(platform.platform(), output);
    std::istringstream script(kDemoScript);
    std::string text;
    int lineNumber = 0;
    bool commentBefore = false;
    while (std::getline(script, text)) {
      ++lineNumber;
      ScriptLine line;
      if (!ParseScriptLine(text, &line, &error)) {
        err << "fptr demo: sample line " << lineNumber << ": " << error << std::endl;
        server.Stop();
        return 1;
      }
      if (line.kind == ScriptLine::Kind::kNothing) {
        // The sample's comments (after its title line) tell the story of the calls that follow.
        const bool comment = text.starts_with("# ") && lineNumber > 1;
        if (comment) {
          if (!commentBefore && lineNumber > 2) output.Note("");
          output.Note(text);
        }
        commentBefore = comment;
        continue;
      }
      commentBefore = false;
      if (host.Run(line, text, lineNumber) != 0) ++failed;
    }
  }  // the service object is released here: the monitor stops, the port closes
  server.Stop();

  output.Note("");
  output.Note("The paper roll:");
  output.Note(PaperRollText(model.paper().Lines(), static_cast<size_t>(modelOptions.paperColumns)));
  if (failed != 0) {
    err << "fptr demo: " << failed << " call" << (failed == 1 ? "" : "s") << " of the sample failed" << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace fptr::tool
