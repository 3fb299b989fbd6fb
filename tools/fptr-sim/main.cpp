// fptr-sim --link PATH | --listen HOST:PORT [options]: serves the virtual fiscal printer on a
// pseudo-terminal whose slave side is reachable as PATH, on TCP connections to HOST:PORT
// (one at a time), or on both, and prints its paper roll.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/iconv_code_page.h"
#include "platform/posix/posix_clock.h"
#include "platform/utf8.h"
#include "simulator/device_model.h"
#include "simulator/line_server.h"

namespace {

// Sets up a simulated fiscal printer from the command line and serves it until a stop signal
// arrives. The parsed options fill the model options and the settings below; a device model is
// built from them, given its paper listener and fault plan, and handed to a line server that
// carries its traffic. The main thread then does nothing but wait for a signal and save the device
// state from time to time. Stop signals must be blocked before the server starts, and the server
// must be stopped before the last save. A separate signal handler covers ends by a fault, where no
// destructor runs.
struct Settings {
  // An empty string means that the option was not given; main tests for that before it uses any of
  // these paths.
  std::string link;
  std::string listen;
  std::string paper;
  std::string state;
  std::string control;
  std::string country;
  bool paperOut = false, coverOpen = false, nearEnd = false, silent = false;
  // Counts of frames or answers to spoil. They are only held here until main copies them into the
  // model's fault plan, and 0 leaves that fault out.
  uint32_t nak = 0, cannot = 0, silentFrames = 0, wrongSequence = 0, badChecksum = 0, badCrc = 0, garbage = 0,
           lostCloseAnswers = 0;
  uint32_t busyMs = 0;
  uint32_t codePage = 1251;
};

// The files the server made, for removal when the process ends by a fault: a crash or an
// abort (an internal error) runs no destructor, and a link left behind would lead the next
// host onto whatever pseudo-terminal takes its number. Fixed buffers: a signal handler may
// only call async-signal-safe functions.
char gRemoveOnFault[3][4096];

// The signal being handled is blocked while the handler runs, so the raise at the end stays
// pending and takes effect on return, after the files are gone. An empty buffer marks an unused
// slot and is skipped.
extern "C" void RemoveFilesAndDie(int signalNumber) {
  for (const char* path : gRemoveOnFault)
    if (path[0] != '\0') unlink(path);
  // SA_RESETHAND has put the default action back: the signal ends the process as it would have.
  raise(signalNumber);
}

// Fills the buffers first and installs the handlers last, so the handler never reads a
// half-written path. An empty path keeps its slot but removes nothing.
void RemoveOnFault(const std::vector<std::string>& paths) {
  for (size_t i = 0; i < paths.size() && i < std::size(gRemoveOnFault); ++i) {
    // A path needs room for its terminating zero: 4095 characters still fit, 4096 do not. A longer
    // one is left out rather than cut, because a cut path could name some other file.
    if (paths[i].size() >= sizeof gRemoveOnFault[i]) continue;
    std::memcpy(gRemoveOnFault[i], paths[i].c_str(), paths[i].size() + 1);
  }
  struct sigaction action {};
  action.sa_handler = RemoveFilesAndDie;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(signalNumber, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // The options registered below write straight into these two objects, so neither is complete
  // until the command line has been parsed.
  fptr::sim::ModelOptions options;
  Settings s;
  CLI::App app{"fptr-sim: a virtual fiscal printer on a pseudo-terminal or on TCP. It answers the fiscal printer's "
               "serial protocol (both handshake generations) on the slave side of a pseudo-terminal reachable as "
               "--link, on TCP connections to --listen (as a printer with a LAN port or a serial device server "
               "does), or on both, answering the line that spoke last. It prints its paper roll to standard output "
               "(or --paper FILE), and stops on SIGINT, SIGTERM, SIGHUP or SIGQUIT, removing the link (which also goes "
               "when the process ends by a fault). A link that a running fptr-sim serves is refused; one left by a "
               "process that no longer runs is replaced.",
               "fptr-sim"};
  app.add_option("--link", s.link, "Path of the symbolic link to the pseudo-terminal slave (the port to open)");
  app.add_option("--listen", s.listen,
                 "Serve TCP connections on HOST:PORT, one at a time (a second is closed at once while one is "
                 "open); IPv6 as [ADDRESS]:PORT; port 0 takes a free one. Give --link, --listen or both");
  app.add_option("--paper", s.paper, "Append the paper roll to FILE instead of standard output");
  // capture_default_str takes the variable's value at the moment of the call for the help text. A
  // default therefore has to be in place before its option is registered.
  app.add_option("--code-page", s.codePage,
                 "Windows code page of the device's text (1251 Cyrillic, 1250 Central European, 1252 Western, "
                 "...); the paper roll is shown in UTF-8 decoded with it")
      ->capture_default_str();
  app.add_option("--state", s.state,
                 "Load the device's databases, settings and counters from FILE (JSON) at start if it exists, "
                 "and save them there every 10 s of use and when stopped");
  app.add_option("--control", s.control,
                 "Create a FIFO at PATH that takes commands while serving, one per line: paper-out 0|1, cover-open "
                 "0|1, near-end 0|1, nak N, cannot N, silent-frames N, silent 0|1, busy MS, power-loss MS, "
                 "wrong-sequence N, bad-checksum N, bad-crc N, garbage N, refuse-enquiries N, clear");
  app.add_option("--generation", options.generation, "Handshake generation: 1 enquiry echo, 2 status poll")
      ->check(CLI::IsMember({1, 2}))
      ->capture_default_str();
  app.add_flag("--auto-status", options.autoStatus,
               "Send 0x1D status blocks on changes and report it in bit 7 of S1 of the extended status");
  app.add_option("--country", s.country,
                 "Country version: RO or MD answer the current receipt, daily totals and VAT rates in their own "
                 "layouts; any other value keeps the ordinary layouts");
  // Ten bit times per byte make about 1042 microseconds a byte at 9600 baud, so a frame of 100
  // bytes takes some 104 ms each way.
  app.add_option("--baud", options.baudRate,
                 "Pace both directions at this baud rate, 10 bit times per byte, to the microsecond: a request "
                 "reaches the device a byte time per byte after it was written, and an answer leaves at that "
                 "rate (0: at once)")
      ->capture_default_str();
  app.add_option("--processing-ms", options.processingMs, "Time the device takes for each command")
      ->capture_default_str();
  app.add_option("--line-ms", options.lineMs,
                 "Printing time per printed line: after a command that printed lines the device answers busy "
                 "for that many times this long")
      ->capture_default_str();
  app.add_option("--report-busy-ms", options.reportBusyMs,
                 "Time the device stays busy printing after a report, duplicate or diagnostic page")
      ->capture_default_str();
  app.add_option("--payment-names", options.paymentNameCount, "Payment names answered: 5 (and a rate) or 7")
      ->check(CLI::IsMember({5, 7}))
      ->capture_default_str();
  app.add_option("--parameter-fields", options.parameterFields, "Fields of the device-parameter answer")
      ->check(CLI::IsMember({5, 6, 7, 8, 10}))
      ->capture_default_str();
  app.add_option("--header-lines", options.headerLines, "Programmable lines printed as the header; the rest are "
                 "footer lines")
      ->check(CLI::Range(0, 12))
      ->capture_default_str();
  app.add_option("--columns", options.paperColumns, "Characters per line of paper")
      ->check(CLI::Range(20, 80))
      ->capture_default_str();
  app.add_option("--vat-code", options.vatAccessCode, "Access code the VAT-rate programming must carry")
      ->capture_default_str();
  app.add_option("--memory-keyword", options.memoryReadKeyword, "Keyword the memory-image read must carry")
      ->capture_default_str();
  app.add_option("--erase-name", options.itemEraseName, "Name of the item-database erase record")
      ->capture_default_str();
  app.add_option("--password", options.factoryPassword, "Factory password of every operator")->capture_default_str();
  app.add_option("--fiscal-memory-blocks", options.fiscalMemoryBlocks, "Fiscal memory capacity (Z reports)")
      ->capture_default_str();
  app.add_option("--block-size", options.memoryBlockSize, "Bytes per memory-image block")
      ->check(CLI::Range(1, 60000))
      ->capture_default_str();
  // The upper limit 64 << 20 is 67108864 bytes, or 64 MiB.
  app.add_option("--program-image-bytes", options.programImageBytes, "Size of the program memory image")
      ->check(CLI::Range(16, 64 << 20))
      ->capture_default_str();
  app.add_flag("--paper-out", s.paperOut, "Start with the receipt paper out");
  app.add_flag("--cover-open", s.coverOpen, "Start with the cover open");
  app.add_flag("--near-end", s.nearEnd, "Start with the paper near its end");
  app.add_option("--nak", s.nak, "Answer the first N frames with 0x15 (not executed)");
  app.add_option("--cannot", s.cannot, "Answer the first N frames with 0x0E (not executed)");
  app.add_option("--silent-frames", s.silentFrames, "Ignore the first N frames");
  app.add_flag("--silent", s.silent, "Never answer anything");
  app.add_option("--wrong-sequence", s.wrongSequence, "Give the first N data answers another sequence number");
  app.add_option("--bad-checksum", s.badChecksum, "Give the first N answers a wrong checksum");
  app.add_option("--bad-crc", s.badCrc, "Give the first N memory-image blocks a wrong CRC");
  app.add_option("--garbage", s.garbage, "Send garbage bytes before the first N answers");
  app.add_option("--lose-close-answer", s.lostCloseAnswers,
                 "Close the first N fiscal receipts but never send the closing command's answer");
  app.add_option("--busy-ms", s.busyMs, "Be busy for this long after starting");
  // Returns from main at this point on a bad command line and also after --help, so nothing below
  // has run or needs undoing in those cases.
  CLI11_PARSE(app, argc, argv);

  if (s.link.empty() && s.listen.empty()) {
    std::cerr << "fptr-sim: give --link PATH, --listen HOST:PORT or both\n";
    return 2;
  }
  if (options.vatAccessCode.size() != 6 || options.memoryReadKeyword.size() != 6) {
    std::cerr << "fptr-sim: --vat-code and --memory-keyword take six characters\n";
    return 2;
  }
  options.codePage = s.codePage;
  // Exactly these four spellings count; "Ro", for example, keeps the ordinary layouts.
  options.countryLayout = s.country == "RO" || s.country == "ro" || s.country == "MD" || s.country == "md";
  // The model works through a pointer to this clock, so the clock is declared before the model and
  // outlives it.
  fptr::PosixClock clock;
  options.clock = &clock;

  // Stop requests are taken by sigwait below; every thread inherits the block.
  sigset_t stopSignals;
  // This has to come before server.Start(): a thread takes over the signal mask of the thread that
  // creates it, and a thread without the block could receive SIGTERM and end the process before
  // the link is removed and the state saved.
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);   // the terminal it ran in went away
  sigaddset(&stopSignals, SIGQUIT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Without this, writing to a connection or pipe whose reader has gone would kill the process;
  // now the write fails with EPIPE instead.
  signal(SIGPIPE, SIG_IGN);

  // The device prints bytes of its code page; the roll is shown in UTF-8.
  fptr::IconvCodePage codePages;
  // Page 0 is refused outright, before the converter is asked, so the listener below has one
  // definite page to decode with.
  if (s.codePage == 0 || !codePages.IsInstalled(s.codePage)) {
    std::cerr << "fptr-sim: code page " << s.codePage << " is not known here\n";
    return 2;
  }
  fptr::sim::DeviceModel model(options);
  std::string error;
  // A state file that cannot be opened counts as not there yet, and the device starts with its
  // defaults. One that opens but does not load ends the start with code 1, before a later save
  // could overwrite it.
  if (!s.state.empty() && std::ifstream(s.state).good() && !model.LoadState(s.state, &error)) {
    std::cerr << "fptr-sim: " << error << "\n";
    return 1;
  }
  std::unique_ptr<std::ofstream> paperFile;
  if (!s.paper.empty()) {
    paperFile = std::make_unique<std::ofstream>(s.paper, std::ios::app);
    if (!*paperFile) {
      std::cerr << "fptr-sim: cannot write " << s.paper << "\n";
      return 1;
    }
  }
  std::mutex outputMutex;
  // The listener refers to locals of main, so no line may be printed after they are gone;
  // server.Stop() before each later return sees to that. The lock keeps lines whole, and flushing
  // after each one lets a reader follow the roll as it grows.
  model.paper().SetListener([&](const std::string& line) {
    std::u16string wide;
    codePages.ToWide(s.codePage, line.data(), line.size(), &wide);
    std::lock_guard<std::mutex> lock(outputMutex);
    std::ostream& out = paperFile ? static_cast<std::ostream&>(*paperFile) : std::cout;
    out << fptr::Utf8FromWide(wide) << '\n';
    out.flush();
  });
  model.SetPaperOut(s.paperOut);
  model.SetCoverOpen(s.coverOpen);
  model.SetNearEnd(s.nearEnd);
  // The faults are set before the server runs, so they already apply to the first frame received.
  model.Faults([&](fptr::sim::FaultPlan& f) {
    f.nakFrames = s.nak;
    f.cannotFrames = s.cannot;
    f.silentFrames = s.silentFrames;
    f.silent = s.silent;
    f.wrongSequence = s.wrongSequence;
    f.badChecksum = s.badChecksum;
    f.badBlockCrc = s.badCrc;
    f.garbageAnswers = s.garbage;
    f.lostCloseAnswers = s.lostCloseAnswers;
    // The plan holds a point in time, not a duration: with --busy-ms 5000 at 120000 on the
    // server's clock it becomes 125000. With 0 the field keeps its own default.
    if (s.busyMs) f.busyUntilMs = fptr::sim::LineServer::NowMs() + s.busyMs;
  });

  fptr::sim::LineServer server(model);
  // The three are opened in this order and the first failure skips the rest, so error holds the
  // message of the one that failed. Stop() then gives back whatever was opened before it.
  if ((!s.link.empty() && !server.Open(s.link, &error)) || (!s.listen.empty() && !server.Listen(s.listen, &error)) ||
      (!s.control.empty() && !server.OpenControl(s.control, &error))) {
    std::cerr << "fptr-sim: " << error << "\n";
    server.Stop();
    return 1;
  }
  // Registered only after every open has succeeded. Had it been done earlier, a fault could remove
  // a link that was refused because another running fptr-sim serves it.
  RemoveOnFault({s.link.empty() ? std::string() : s.link,
                 s.link.empty() ? std::string() : fptr::sim::LineServer::LockPathOf(s.link), s.control});
  server.Start();
  std::string where;
  if (!s.link.empty()) where = s.link + " (" + server.slavePath() + ")";
  if (!s.listen.empty()) where += (where.empty() ? "tcp://" : " and tcp://") + server.listenAddress();
  // Status messages go to standard error because standard output may be carrying the paper roll.
  std::cerr << "fptr-sim: ready on " << where << std::endl;

  // Wait for a stop request; with a state file, save it every 10 s while the line is used,
  // so that a killed simulator loses little.
  uint64_t savedAt = model.LastSeenMs();
  for (;;) {
    timespec period{10, 0};
    // A positive result is the number of a stop signal. When ten seconds pass, or the wait is
    // interrupted, the result is -1 and the loop goes on to the periodic save.
    if (sigtimedwait(&stopSignals, nullptr, &period) > 0) break;
    if (!s.state.empty() && model.LastSeenMs() != savedAt) {
      // The mark is taken before saving, so traffic that arrives during the save makes the values
      // differ again and leads to another save in the next round. A failed save is reported and
      // serving continues.
      savedAt = model.LastSeenMs();
      if (!model.SaveState(s.state, &error)) std::cerr << "fptr-sim: " << error << "\n";
    }
  }
  // With the line stopped, no further command can change the model while its final state is
  // written.
  server.Stop();
  int rc = 0;
  // This save does not depend on recent traffic, and its failure is what turns the exit code into
  // 1.
  if (!s.state.empty() && !model.SaveState(s.state, &error)) {
    std::cerr << "fptr-sim: " << error << "\n";
    rc = 1;
  }
  std::cerr << "fptr-sim: stopped" << std::endl;
  return rc;
}
