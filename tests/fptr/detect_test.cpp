// fptr detect: the probe on the virtual line and clock (both generations found, silent and
// stalling peers given up within the stated bound), the listing that writes to no port, the
// .reg key, and the built binary against fptr-sim on a pseudo-terminal and on TCP.
#include "detect.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "detect_probe.h"
#include "platform/posix/posix_serial_port.h"
#include "platform/virtual/function_peer.h"
#include "platform/virtual/virtual_platform.h"
#include "platform/pseudo_terminal.h"
#include "simulator/device_model.h"
#include "subprocess.h"
#include "support/temp_folder.h"

namespace fptr::tool {
namespace {

using fptr::testing::Finished;
using fptr::testing::RunToEnd;

const std::string kBin = FPTR_BIN_DIR;

// ---- the probe on the virtual clock ---------------------------------------------------------

class ProbeOnVirtualLine : public ::testing::TestWithParam<int> {};

// Runs once for each generation. The rate passed to ProbePort comes back in the result, so 19200
// is used here rather than the 9600 found in most other tests.
TEST_P(ProbeOnVirtualLine, FindsTheDeviceAndReadsItsIdentification) {
  VirtualPlatform vp;
  sim::ModelOptions options;
  options.generation = GetParam();
  sim::DeviceModel model(options);
  // The model has to be on the line before the probe opens it, and under the same name; a name
  // without a line fails to open, as the test for /dev/ttyUSB7 shows.
  vp.AddLine("/dev/ttyUSB0", &model);
  const ProbeResult r = ProbePort(vp.platform(), "/dev/ttyUSB0", 19200);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.device.generation, GetParam());
  EXPECT_EQ(r.device.baudRate, 19200u);
  EXPECT_EQ(r.device.identification, "VF00000001");
  // rfind with position 0 looks for the text at the start only, so a result of 0 means "starts
  // with VFP-1" and the rest of the version may change.
  EXPECT_EQ(r.device.firmware.rfind("VFP-1", 0), 0u) << r.device.firmware;
  // Nothing but the readouts the probe names reached the device.
  for (const sim::ReceivedFrame& f : model.Frames()) EXPECT_TRUE(f.command == ' ' || f.command == '`' || f.command == '!') << f.command;
  // Together with the loop above this bounds the traffic: three frames, each with one of the three
  // allowed command bytes. The order and a repeated command are not checked.
  EXPECT_EQ(model.Frames().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Generations, ProbeOnVirtualLine, ::testing::Values(1, 2));

// One peer that never identifies itself, with what the probe should report about it. The name
// becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
// underscores. Both flags default to false, which is what the silent and echo peers rely on.
struct StallingPeer {
  const char* name;
  FunctionPeer::Handler handler;
  bool busy = false;         // the probe says that a device answered busy
  bool statusPolls = false;  // it polls (0x09 alone) a second-generation device that answered
};

class ProbeGivesUp : public ::testing::TestWithParam<StallingPeer> {};

// Time is read from the virtual clock before and after the probe, so the bound is measured in
// simulated milliseconds and does not depend on how fast the machine is.
TEST_P(ProbeGivesUp, WithinItsBoundAndFindsNothing) {
  VirtualPlatform vp;
  FunctionPeer peer(GetParam().handler);
  vp.AddLine("/dev/ttyS3", &peer);
  const uint64_t start = vp.clock.NowMs();
  const ProbeResult r = ProbePort(vp.platform(), "/dev/ttyS3", 9600);
  // Opened but not found separates a peer that gives no usable answer from a port that could not
  // be opened at all.
  EXPECT_TRUE(r.opened);
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.busy, GetParam().busy);
  EXPECT_LE(vp.clock.NowMs() - start, 1500u) << "the stated bound per port and rate";
  // It wrote the presence enquiry and nothing else: the detecting form (0x09) first, and the
  // first-generation form (0x03) once a reply named that generation; or status polls.
  ASSERT_GE(peer.written().size(), 2u);
  EXPECT_EQ(peer.written()[0], 0x09);
  // This check covers the status-polling peer too, for which the loop below is skipped.
  for (const uint8_t b : peer.written()) EXPECT_NE(b, 0x01) << "a command frame";
  // Enquiries are two bytes, a form byte and then 0x04, so the bytes are walked in pairs: 09 04 03
  // 04 passes with i = 0 and 2. Status polls are a lone 0x09 and would break the pairing, hence
  // the skip. The ASSERT_LT stops at an odd trailing byte before the index after it is read.
  for (size_t i = 0; !GetParam().statusPolls && i < peer.written().size(); i += 2) {
    ASSERT_LT(i + 1, peer.written().size());
    EXPECT_TRUE(peer.written()[i] == 0x09 || peer.written()[i] == 0x03) << i;
    EXPECT_EQ(peer.written()[i + 1], 0x04) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, ProbeGivesUp,
    ::testing::Values(StallingPeer{"silent", nullptr},
                      // first-generation "wait" forever: a device that answered busy
                      StallingPeer{"always_wait",
                                   [](const uint8_t*, size_t, uint64_t now, LineSink& sink) {
                                     // The content of the write is ignored: each call of the
                                     // handler earns one more wait byte 5 ms later, so the peer
                                     // keeps answering for as long as the probe keeps writing.
                                     const uint8_t wait = 0x09;
                                     sink.Send(&wait, 1, now + 5);
                                   },
                                   true},
                      // "wait" to each enquiry's code byte only
                      StallingPeer{"wait_to_each_enquiry",
                                   [](const uint8_t* data, size_t count, uint64_t now, LineSink& sink) {
                                     // Looking at the last byte gives one answer for each enquiry
                                     // however it is split: 09 04 in one write gets one wait, and
                                     // 09 followed by a separate 04 also gets one, at the 04.
                                     if (count > 0 && data[count - 1] == 0x04) {
                                       const uint8_t wait = 0x09;
                                       sink.Send(&wait, 1, now + 10);
                                     }
                                   },
                                   true},
                      // second generation: the busy bit in the status byte of every poll
                      StallingPeer{"busy_status_poll",
                                   [](const uint8_t* data, size_t count, uint64_t now, LineSink& sink) {
                                     // The first byte decides here, so a lone 0x09 poll and a
                                     // whole 09 04 enquiry both get the status byte.
                                     if (count > 0 && data[0] == 0x09) {
                                       const uint8_t busy = 0x41;
                                       sink.Send(&busy, 1, now + 5);
                                     }
                                   },
                                   true, true},
                      // a modem or a loop-back plug: every byte comes back
                      StallingPeer{"echo",
                                   [](const uint8_t* data, size_t count, uint64_t now, LineSink& sink) {
                                     // The echo returns the probe's own 0x09, the very byte the
                                     // waiting peers send, yet busy stays false for this case: the
                                     // probe must not take its own enquiry for a device that asks
                                     // it to wait.
                                     sink.Send(data, count, now + 1);
                                   }}),
    [](const ::testing::TestParamInfo<StallingPeer>& info) { return info.param.name; });

// No line is added to the platform, so the open fails and the reason is reported in the result.
TEST(ProbeOnVirtualLineTest, APortThatDoesNotExistIsNotOpened) {
  VirtualPlatform vp;
  const ProbeResult r = ProbePort(vp.platform(), "/dev/ttyUSB7", 9600);
  EXPECT_FALSE(r.opened);
  EXPECT_EQ(r.openError, "does not exist");
}

// ---- listing without asking -----------------------------------------------------------------

TEST(DetectListing, NamesTheCandidatesInOrderAndWritesToNone) {
  fptr::testing::TempFolder folder;
  // Two pseudo-terminals: one stays free and its master side is watched for stray bytes, the other
  // is held open by a second port object.
  fptr::testing::PseudoTerminal free, held;
  ASSERT_TRUE(free.ok() && held.ok());
  const std::string dir = folder.File("dev");
  std::filesystem::create_directory(dir);
  std::filesystem::create_symlink(free.slavePath(), dir + "/ttyUSB0");
  std::filesystem::create_symlink(held.slavePath(), dir + "/ttyS10");
  // A dangling link is still a candidate, because its name fits; the missing target shows only
  // when the port is opened.
  std::filesystem::create_symlink("/dev/no-such-port", dir + "/ttyS2");
  // A plain file with a fitting name is listed too and then refused as not a serial port. The next
  // two names must be left out: ttySX has no number and console has another prefix.
  std::ofstream(dir + "/ttyACM1") << "";
  std::ofstream(dir + "/ttySX") << "";
  std::ofstream(dir + "/console") << "";
  // Numbers are compared as numbers: a plain string sort would put ttyS10 before ttyS2.
  EXPECT_EQ(CandidatePorts(dir),
            (std::vector<std::string>{dir + "/ttyACM1", dir + "/ttyS2", dir + "/ttyS10", dir + "/ttyUSB0"}));

  // The holder has to stay open until RunDetect returns, otherwise ttyS10 would be reported as one
  // that can be opened. It opens the real terminal path, so the conflict is found through the link
  // as well.
  PosixSerialPort holder;  // another program holds this one
  ASSERT_TRUE(holder.Open(held.slavePath(), 9600, nullptr));
  DetectOptions options;
  options.folder = dir;
  std::ostringstream out, err;
  // Listing succeeds with 0 even though three of the four ports cannot be opened; those are lines
  // in the listing and not errors of the run.
  EXPECT_EQ(RunDetect(options, out, err), 0);
  EXPECT_EQ(out.str(), dir + "/ttyACM1: cannot be opened: not a serial port\n" + dir +
                           "/ttyS2: cannot be opened: does not exist\n" + dir +
                           "/ttyS10: cannot be opened: busy: another program holds it\n" + dir +
                           "/ttyUSB0: can be opened\n"
                           "nothing was written to any port; fptr detect --all asks each of them for a fiscal printer\n");
  // Whatever is written to the slave side becomes readable on the master. A poll that ends with 0
  // after 100 ms means that nothing arrived.
  pollfd p{free.master(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 100), 0) << "a byte reached the port";
}

// The rate is written as eight hexadecimal digits with leading zeros: 9600 is 0x2580 and becomes
// 00002580.
TEST(DetectRegKey, DwordInHexAndAQuotedPort) {
  FoundDevice d;
  d.port = "/dev/ttyUSB0";
  d.baudRate = 9600;
  std::string text;
  ASSERT_TRUE(DeviceKeyText("FP1", d, &text));
  EXPECT_EQ(text, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\ServiceOPOS\\FiscalPrinter\\FP1]\n"
                  "\"Port\"=\"/dev/ttyUSB0\"\n"
                  "\"BaudRate\"=dword:00002580\n");
  // The second rate needs more than four digits and contains a letter: 115200 is 0x1c200, written
  // in lower case as 0001c200.
  d.baudRate = 115200;
  ASSERT_TRUE(DeviceKeyText("FP1", d, &text));
  EXPECT_NE(text.find("dword:0001c200"), std::string::npos) << text;
  // The device is valid here, so the name alone causes the refusal. An empty name gives no key, a
  // backslash would start a subkey, and a bracket, quote or line break would upset the syntax of
  // the key line.
  for (const char* bad : {"", "a\\b", "a]b", "a\"b", "a\nb"}) EXPECT_FALSE(DeviceKeyText(bad, d, &text)) << bad;
}

// ---- the binary against fptr-sim ------------------------------------------------------------

enum class LineKind { kPseudoTerminal, kTcp };

struct BinaryCase {
  LineKind line;
  int generation;
};

// Runs the built fptr against a live fptr-sim, once for each line kind and generation. A test
// calls StartSim first and passes the returned port to fptr; the simulator lives as long as the
// fixture.
class DetectAgainstSim : public ::testing::TestWithParam<BinaryCase> {
 protected:
  // Starts fptr-sim with extra options; the port a host opens.
  std::string StartSim(std::vector<std::string> extra) {
    std::vector<std::string> argv{kBin + "/fptr-sim"};
    if (GetParam().line == LineKind::kTcp) {
      // Port 0 lets the system choose a free port, so parallel runs do not collide. The real
      // address is known only from the simulator's ready line.
      argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
    } else {
      argv.insert(argv.end(), {"--link", folder.File("tty")});
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    sim = std::make_unique<fptr::testing::Child>(argv);
    std::string line;
    // Output before the ready line is skipped. Waiting for that line also keeps fptr from being
    // started before the simulator can be reached.
    while (sim->ReadLine(&line, 10000)) {
      if (!line.starts_with("fptr-sim: ready")) continue;
      const size_t tcp = line.find("tcp://");
      return tcp == std::string::npos ? folder.File("tty") : line.substr(tcp);
    }
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
    // the test goes on with an empty port.
    ADD_FAILURE() << "fptr-sim did not start: " << sim->seen();
    return "";
  }
  fptr::testing::TempFolder folder;
  // Declared after folder and so destroyed before it: the simulator object goes first, then the
  // folder that holds its link.
  std::unique_ptr<fptr::testing::Child> sim;
};

TEST_P(DetectAgainstSim, FindsTheDeviceAndWritesItsKey) {
  const std::string port = StartSim({"--generation", std::to_string(GetParam().generation)});
  const Finished f = RunToEnd({kBin + "/fptr", "detect", "--port", port}, "");
  EXPECT_EQ(f.status, 0) << f.out << f.err;
  const std::string rate = GetParam().line == LineKind::kTcp ? "TCP (no baud rate)" : "9600 baud";
  EXPECT_EQ(f.out, port + ": fiscal printer, generation " + std::to_string(GetParam().generation) + ", " + rate +
                       ", identification \"VF00000001\", firmware \"VFP-1 Virtual Fiscal Printer,1.00,01-12-2026\"\n");

  // With --reg and no --output the standard output carries the registry text alone, so it can be
  // redirected to a file; the line about the printer moves to standard error.
  const Finished reg = RunToEnd({kBin + "/fptr", "detect", "--port", port, "--reg", "FP1"}, "");
  EXPECT_EQ(reg.status, 0) << reg.err;
  // Only the start is compared, up to the Port line, because what follows depends on the kind of
  // line.
  EXPECT_EQ(reg.out.rfind("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\OLEforRetail\\"
                          "ServiceOPOS\\FiscalPrinter\\FP1]\n\"Port\"=\"" + port + "\"\n", 0),
            0u)
      << reg.out;
  // Two truth values are compared: the BaudRate entry must be there for a pseudo-terminal and must
  // be absent for TCP, so an entry too many fails as well as a missing one.
  EXPECT_EQ(reg.out.find("\"BaudRate\"=dword:00002580") != std::string::npos, GetParam().line != LineKind::kTcp)
      << reg.out;
  EXPECT_NE(reg.err.find("fiscal printer, generation"), std::string::npos) << reg.err;
}

// A port that opens but stays silent ends with status 1, and the message names all the rates
// tried; TCP has none to name.
TEST_P(DetectAgainstSim, ReportsNothingOnASilentPeer) {
  const std::string port = StartSim({"--silent", "--generation", std::to_string(GetParam().generation)});
  const Finished f = RunToEnd({kBin + "/fptr", "detect", "--port", port}, "");
  EXPECT_EQ(f.status, 1) << f.out << f.err;
  EXPECT_EQ(f.out, port + ": no fiscal printer answered" +
                       (GetParam().line == LineKind::kTcp ? "" : " at 9600, 19200, 38400, 57600, 115200 baud") + "\n");
}

TEST_P(DetectAgainstSim, SaysThatABusyDeviceAnsweredBusy) {
  // 600000 ms is ten minutes, far longer than the probe takes, so the device stays busy
  // throughout.
  const std::string port = StartSim({"--busy-ms", "600000", "--generation", std::to_string(GetParam().generation)});
  const Finished f = RunToEnd({kBin + "/fptr", "detect", "--port", port}, "");
  EXPECT_EQ(f.status, 1) << f.out << f.err;
  // Only 9600 is named, where the silent case lists five rates: an answer of busy is reported with
  // the rate at which it came.
  EXPECT_EQ(f.out, port + ": a device answered busy" + (GetParam().line == LineKind::kTcp ? "" : " at 9600 baud") +
                       " (it may be printing a report): try again when it is idle\n");
}

// --output: the .reg text goes to the file only when a printer was found; a file that is
// there stays untouched otherwise.
TEST_P(DetectAgainstSim, WritesTheOutputFileOnlyWhenAPrinterWasFound) {
  const std::string port = StartSim({"--generation", std::to_string(GetParam().generation)});
  const std::string file = folder.File("found.reg");
  // The temporary stream is closed at the end of the statement, so the text is on disk before fptr
  // starts.
  std::ofstream(file) << "kept";
  // The simulator is already running, but this call names another port, so the failure comes from
  // that port and the simulator is left for the second call.
  const Finished none = RunToEnd({kBin + "/fptr", "detect", "--port", "/dev/no-such-port", "--reg", "FP1",
                                  "--output", file}, "");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find(file + " not written: no printer was found"), std::string::npos) << none.out;
  std::ifstream kept(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");

  // With --output the registry text goes to the file, which leaves standard output free for the
  // printer line and the count of keys. The old content is replaced, as the start of the file
  // shows below.
  const Finished f = RunToEnd({kBin + "/fptr", "detect", "--port", port, "--reg", "FP1", "--output", file}, "");
  EXPECT_EQ(f.status, 0) << f.out << f.err;
  EXPECT_NE(f.out.find("fiscal printer, generation"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("wrote 1 device key to " + file), std::string::npos) << f.out;
  std::ifstream written(file);
  const std::string text(std::istreambuf_iterator<char>(written), {});
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE", 0), 0u) << text;
  EXPECT_NE(text.find("\"Port\"=\"" + port + "\""), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Lines, DetectAgainstSim,
                         ::testing::Values(BinaryCase{LineKind::kPseudoTerminal, 1}, BinaryCase{LineKind::kPseudoTerminal, 2},
                                           BinaryCase{LineKind::kTcp, 1}, BinaryCase{LineKind::kTcp, 2}),
                         [](const ::testing::TestParamInfo<BinaryCase>& info) {
                           // Builds names such as TcpGen1 and PseudoTerminalGen2; they must differ
                           // between cases and contain no spaces or punctuation.
                           return std::string(info.param.line == LineKind::kTcp ? "Tcp" : "PseudoTerminal") + "Gen" +
                                  std::to_string(info.param.generation);
                         });

TEST(DetectBinary, AnUnreachablePortIsListedWithItsReason) {
  // Each --port adds one port, reported in the order given. Port 1 on the loopback address is
  // expected to have no listener, so the connection is refused at once and no device is needed.
  const Finished f = RunToEnd({kBin + "/fptr", "detect", "--port", "/dev/no-such-port", "--port", "tcp://127.0.0.1:1"}, "");
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.out, "/dev/no-such-port: cannot be opened: does not exist\n"
                   "tcp://127.0.0.1:1: cannot be opened: cannot be reached\n");
}

}  // namespace
}  // namespace fptr::tool
