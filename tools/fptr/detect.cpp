/*
 * Finds fiscal printers on serial ports and TCP lines, and can turn those found into .reg device
 * keys. AddDetectCommand binds the command line to a DetectOptions, which RunDetect then carries
 * out. With neither a port nor --all it only lists the candidates; otherwise it runs AskPort for
 * each port on a thread of its own and waits for all of them. The resulting PortReports are
 * printed in port order, and the devices found go on to the key text. That text is complete before
 * any of it is written.
 */
#include "detect.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <thread>

#include "detect_probe.h"
#include "platform/platform.h"
#include "platform/tcp_address.h"

namespace fptr::tool {

namespace {

// Replaces path with text whole: a temporary file beside it, renamed over it.
bool ReplaceFileText(const std::string& path, const std::string& text, std::string* error) {
  // The temporary file sits in the same folder because rename cannot cross file systems. The
  // process id keeps two simultaneous runs from sharing one temporary file.
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << text;
    // Without the flush, a full disk could go unnoticed until the destructor, after the check
    // below.
    file.flush();
    if (!file) {
      *error = std::strerror(errno);
      file.close();
      std::remove(temporary.c_str());
      return false;
    }
  }
  // The block above has closed the file by now, so the complete text is what takes over the name.
  // If the rename fails, the old file is still intact.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// What became of one port. AskPort sets at most one of openError, found and busyRate; when none is
// set, the port opened but nothing answered. device counts only when found is true.
struct PortReport {
  std::string port;
  std::string openError;  // the port could not be opened: why
  bool found = false;
  uint32_t busyRate = 0;  // a device answered busy at this rate (TCP: the first rate)
  FoundDevice device;
};

// Asks one port: a TCP line once (it has no baud rate), a serial port at each rate until a
// device answers.
PortReport AskPort(const std::string& port) {
  PortReport report;
  report.port = port;
  if (!IsTcpPath(port)) {
    const OpenCheck check = CheckCanOpen(port);
    if (!check.canOpen) {
      report.openError = check.reason;
      return report;
    }
  }
  Platform& platform = DefaultPlatform();
  // One entry makes the loop below run once for TCP. It is a real rate rather than 0 because
  // busyRate 0 means "not busy" to RunDetect.
  const std::vector<uint32_t> tcpRate{DetectBaudRates().front()};
  for (uint32_t rate : IsTcpPath(port) ? tcpRate : DetectBaudRates()) {
    const ProbeResult result = ProbePort(platform, port, rate);
    // A failure to open ends the port at whichever rate it happens; the remaining rates are not
    // tried.
    if (!result.opened) {
      report.openError = result.openError;
      return report;
    }
    if (result.found) {
      report.found = true;
      report.device = result.device;
      return report;
    }
    if (result.busy) {  // a device is there at this rate, busy: the other rates would not find it
      report.busyRate = rate;
      return report;
    }
  }
  return report;
}

// Joins the rates for messages: a list of 1200 and 2400 would read "1200, 2400 baud".
std::string RatesText() {
  std::string text;
  for (uint32_t rate : DetectBaudRates()) text += (text.empty() ? "" : ", ") + std::to_string(rate);
  return text + " baud";
}

void PrintFound(std::ostream& out, const FoundDevice& d) {
  // A baudRate of 0 marks a device reached over TCP.
  out << d.port << ": fiscal printer, generation " << d.generation << ", "
      << (d.baudRate ? std::to_string(d.baudRate) + " baud" : std::string("TCP (no baud rate)"))
      << ", identification \"" << d.identification << "\", firmware \"" << d.firmware << "\"\n";
}

// Returns 0 even when there are no ports or none can be opened, since listing asks for no device.
int ListPorts(const DetectOptions& options, std::ostream& out) {
  const std::vector<std::string> ports = CandidatePorts(options.folder);
  if (ports.empty()) {
    out << "no serial ports in " << options.folder << " (ttyS*, ttyUSB*, ttyACM*)\n";
    return 0;
  }
  for (const std::string& port : ports) {
    const OpenCheck check = CheckCanOpen(port);
    out << port << ": " << (check.canOpen ? "can be opened" : "cannot be opened: " + check.reason) << "\n";
  }
  out << "nothing was written to any port; fptr detect --all asks each of them for a fiscal printer\n";
  return 0;
}

}  // namespace

// The options are bound by address, so *options must outlive the parsing of app.
CLI::App* AddDetectCommand(CLI::App& app, DetectOptions* options) {
  CLI::App* detect = app.add_subcommand(
      "detect", "find fiscal printers: list the serial ports, or ask them (--all, --port) which one answers");
  detect->add_flag("--all", options->all, "ask every candidate serial port (ttyS*, ttyUSB*, ttyACM*)");
  detect->add_option("--port", options->ports, "ask this port (repeatable): a device path or tcp://HOST:PORT");
  CLI::Option* reg = detect->add_option("--reg", options->reg,
                                        "print the devices found as .reg device keys named NAME (NAME2, NAME3, ... "
                                        "for more); the report goes to standard error");
  detect->add_option("--output", options->output,
                     "with --reg: write the .reg text to FILE instead of standard output, only when a device was "
                     "found (an existing FILE is replaced whole; the report stays on standard output)")
      ->needs(reg);
  detect->footer(
      "Without --all or --port nothing is written to any port: the ports are only opened and closed again. "
      "Asking a port writes the detecting enquiry at each of " + RatesText() +
      " until a device answers (a TCP line is asked once), and to a device that answered the read-status and "
      "identification commands. Ports are asked in parallel; each takes at most 1.5 s per baud rate, and 7 s more "
      "once a device answered; a device that answers busy is named as such and not asked at the other rates. Exit status 0 when a device was found (or the list printed), 1 when none answered.");
  return detect;
}

int RunDetect(const DetectOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<std::string> ports = options.ports;
  if (options.all) {
    // Ports given with --port keep their place at the front, and a candidate already named there
    // is not added again. Names are compared as text.
    for (const std::string& p : CandidatePorts(options.folder))
      if (std::find(ports.begin(), ports.end(), p) == ports.end()) ports.push_back(p);
  }
  // Tested before the empty check, so a run without options lists ports instead of failing. Past
  // this point an empty list means --all found no candidates.
  if (!options.all && options.ports.empty()) return ListPorts(options, out);
  if (ports.empty()) {
    err << "fptr detect: no serial ports in " << options.folder << " to ask\n";
    return 1;
  }

  // Sized before the threads start: each thread writes only its own element, so no lock is needed
  // and nothing is reallocated under them.
  std::vector<PortReport> reports(ports.size());
  {
    std::vector<std::thread> askers;
    // i is captured by value because the loop changes it while earlier threads are still running.
    for (size_t i = 0; i < ports.size(); ++i) askers.emplace_back([&, i] { reports[i] = AskPort(ports[i]); });
    for (std::thread& t : askers) t.join();
  }

  // The report moves to err only when the .reg text itself goes to out, so redirected output holds
  // nothing but keys.
  std::ostream& report = options.reg.empty() || !options.output.empty() ? out : err;
  std::vector<FoundDevice> found;
  for (const PortReport& r : reports) {
    if (r.found) {
      PrintFound(report, r.device);
      found.push_back(r.device);
    } else if (!r.openError.empty()) {
      report << r.port << ": cannot be opened: " << r.openError << "\n";
    } else if (r.busyRate != 0) {
      report << r.port << ": a device answered busy"
             << (IsTcpPath(r.port) ? "" : " at " + std::to_string(r.busyRate) + " baud")
             << " (it may be printing a report): try again when it is idle\n";
    } else {
      report << r.port << ": no fiscal printer answered" << (IsTcpPath(r.port) ? "" : " at " + RatesText()) << "\n";
    }
  }
  // With no device found this is skipped, so an existing output file keeps its contents.
  if (!options.reg.empty() && !found.empty()) {
    std::string text = "Windows Registry Editor Version 5.00\n";
    for (size_t i = 0; i < found.size(); ++i) {
      // With --reg DEV and three devices the names are DEV, DEV2 and DEV3: the second has i = 1,
      // hence i + 1.
      const std::string name = i == 0 ? options.reg : options.reg + std::to_string(i + 1);
      std::string key;
      // A refused name returns 2 before anything is written, even if earlier keys were already
      // built.
      if (!DeviceKeyText(name, found[i], &key)) {
        err << "fptr detect: " << name << " cannot be a device key name\n";
        return 2;
      }
      text += "\n" + key;
    }
    if (options.output.empty()) {
      out << text;
    } else {
      std::string error;
      if (!ReplaceFileText(options.output, text, &error)) {
        err << "fptr detect: cannot write " << options.output << ": " << error << "\n";
        return 1;
      }
      out << "wrote " << found.size() << " device key" << (found.size() == 1 ? "" : "s") << " to " << options.output
          << "\n";
    }
  } else if (!options.output.empty()) {
    out << options.output << " not written: no printer was found\n";
  }
  // One device is enough for 0, even if other ports were busy, silent or could not be opened.
  return found.empty() ? 1 : 0;
}

}  // namespace fptr::tool
