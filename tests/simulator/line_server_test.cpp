// The pseudo-terminal server in this process: its thread, the model's lock and the control
// FIFO, driven by the protocol object over the POSIX serial port.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/command_text.h"
#include "device/vorn_fp.h"
#include "platform/platform.h"
#include "simulator/line_server.h"
#include "support/temp_folder.h"

namespace fptr::sim {
namespace {

CommandData Text(const std::string& text) { return CommandText(text); }

// Walks one receipt through the server while faults are injected over the control FIFO, then
// checks what Stop leaves behind.
TEST(LineServer, ServesTheModelAndTakesControlCommands) {
  fptr::testing::TempFolder folder;
  const std::string link = folder.File("port");
  const std::string control = folder.File("control");
  DeviceModel model;
  std::vector<std::string> printed;
  // The listener stores into a local vector, which the test reads only after server.Stop().
  model.paper().SetListener([&printed](const std::string& line) { printed.push_back(line); });
  LineServer server(model);
  std::string error;
  ASSERT_TRUE(server.Open(link, &error)) << error;
  // Opening a FIFO write-only normally blocks until a reader has it open, so the control side has
  // to be set up before the open() further down.
  ASSERT_TRUE(server.OpenControl(control, &error)) << error;
  server.Start();

  CVornFP fp(DefaultPlatform());
  fp.serial().SetDevicePath(link);
  ASSERT_EQ(fp.serial().Open(115200, 1), 1);
  ASSERT_EQ(fp.Enquire(4, 265, 2), 0);
  ASSERT_EQ(fp.Execute('0', Text("1;0   ;0;0;0")), 0);
  ASSERT_EQ(fp.Execute('1', Text(std::string("Tea") + std::string(33, ' ') + ";2;0000001.20*000001.000")), 0);

  // Paper out through the FIFO: the next readiness enquiry is answered 0x07.
  const int fifo = open(control.c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  const std::string command = "paper-out 1\n";
  ASSERT_EQ(write(fifo, command.data(), command.size()), static_cast<ssize_t>(command.size()));
  // The payment is turned away at the readiness enquiry, so the receipt is still unpaid and the
  // same command can be repeated below once paper is back.
  EXPECT_EQ(fp.Execute('5', Text("0;0;\";0")), 266);
  EXPECT_TRUE(fp.serial().seen07());
  // One write carries two commands, separated by the newline that ends each.
  const std::string back = "paper-out 0\nnak 1\n";
  ASSERT_EQ(write(fifo, back.data(), back.size()), static_cast<ssize_t>(back.size()));
  close(fifo);
  EXPECT_EQ(fp.Execute('5', Text("0;0;\";0")), 0);  // one NAK, resent
  EXPECT_EQ(fp.Execute('8', Text("")), 0);
  fp.serial().Close();

  server.Stop();
  struct stat st{};
  // lstat looks at the link itself; stat would also fail for a leftover link whose terminal is
  // gone, and so could not show that Stop removed it.
  EXPECT_NE(lstat(link.c_str(), &st), 0);
  EXPECT_NE(lstat(control.c_str(), &st), 0);
  bool found = false;
  for (const std::string& line : printed) found = found || line.find("Tea") == 0;
  EXPECT_TRUE(found);
  EXPECT_EQ(model.Frames().back().command, '8');
}

// Both lines lead to one model: the receipt is opened over the pseudo-terminal, the item sold over
// TCP, and the total of 1.20 read back over the pseudo-terminal.
TEST(LineServer, ServesAPseudoTerminalAndTcpAlongsideAnsweringTheLineThatSpoke) {
  fptr::testing::TempFolder folder;
  DeviceModel model;
  LineServer server(model);
  std::string error;
  ASSERT_TRUE(server.Open(folder.File("port"), &error)) << error;
  // Port 0 lets the system pick a free port, so the address to connect to must be taken from
  // listenAddress() afterwards.
  ASSERT_TRUE(server.Listen("[::1]:0", &error)) << error;
  ASSERT_EQ(server.listenAddress().rfind("[::1]:", 0), 0u) << server.listenAddress();
  server.Start();

  CVornFP serial(DefaultPlatform());
  serial.serial().SetDevicePath(folder.File("port"));
  ASSERT_EQ(serial.serial().Open(9600, 1), 1);
  CVornFP network(DefaultPlatform());
  network.serial().SetDevicePath("tcp://" + server.listenAddress());
  ASSERT_EQ(network.serial().Open(9600, 1), 1);
  ASSERT_EQ(serial.Execute('0', Text("1;0   ;0;0;0")), 0);
  ASSERT_EQ(network.Execute('1', Text(std::string("Tea") + std::string(33, ' ') + ";2;0000001.20*000001.000")), 0);
  uint8_t buffer[256] = {};
  int32_t length = 0;
  ASSERT_EQ(serial.Readout('3', Text("0;0"), buffer, &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length)), "1.20");
  // Only the TCP host counts as a connection. The three frames are the open, the item and the
  // readout.
  EXPECT_EQ(server.connectionsServed(), 1);
  EXPECT_EQ(model.Frames().size(), 3u);
  server.Stop();
}

TEST(LineServer, RefusesListenAddressesItCannotUse) {
  DeviceModel model;
  LineServer server(model);
  std::string error;
  // In turn: no host, an empty port, an empty host, an IPv6 address without brackets, and a port
  // above 65535.
  for (const char* address : {"4001", "127.0.0.1:", ":4001", "fe80::1:4001", "127.0.0.1:99999"}) {
    EXPECT_FALSE(server.Listen(address, &error)) << address;
    EXPECT_FALSE(error.empty()) << address;
  }
}

// ApplyControl is static and works on the model directly, so the command texts are tested without
// a FIFO or a running server. "silent" is accepted without a number and "clear" takes it back; an
// unknown name or a negative count returns false.
TEST(LineServer, ControlCommands) {
  DeviceModel model;
  std::string error;
  EXPECT_TRUE(LineServer::ApplyControl(model, "cover-open 1", &error));
  EXPECT_TRUE(model.sensors().coverOpen);
  EXPECT_TRUE(LineServer::ApplyControl(model, "wrong-sequence 3", &error));
  EXPECT_EQ(model.faults().wrongSequence, 3u);
  EXPECT_TRUE(LineServer::ApplyControl(model, "silent", &error));
  EXPECT_TRUE(model.faults().silent);
  EXPECT_TRUE(LineServer::ApplyControl(model, "clear", &error));
  EXPECT_FALSE(model.faults().silent);
  EXPECT_FALSE(LineServer::ApplyControl(model, "explode 1", &error));
  EXPECT_NE(error.find("unknown"), std::string::npos);
  EXPECT_FALSE(LineServer::ApplyControl(model, "nak -4", &error));
}

}  // namespace
}  // namespace fptr::sim
