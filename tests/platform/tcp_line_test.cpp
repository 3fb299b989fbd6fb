// The TCP line on its own: the address forms it takes, what an open that cannot connect
// reports, and how the POSIX port factory picks the line a path names.
#include "platform/posix/tcp_line.h"

#include <gtest/gtest.h>

#include "loopback_listener.h"
#include "platform/platform.h"
#include "platform/posix/port_factory.h"
#include "platform/posix/posix_serial_port.h"

namespace fptr::testing {
namespace {

// Exercises the TCP serial line from address text to live socket. A table drives the address
// parser; the line tests then open a TcpLine against a loopback listener and, in the same thread,
// play the device themselves by reading and writing the accepted descriptor. IsOpen, connected and
// QueuedBytes together tell a closed line from an open one that has lost its peer. The last tests
// check which typed names yield a path, and that a path leads to the right kind of line, both
// through MakeLineFor and through a port from DefaultPlatform.
struct AddressCase {
  const char* name;
  const char* path;
  bool valid;
  const char* host;
  const char* service;
};

class TcpAddressText : public ::testing::TestWithParam<AddressCase> {};

TEST_P(TcpAddressText, Parses) {
  const AddressCase& c = GetParam();
  fptr::TcpAddress address;
  ASSERT_EQ(ParseTcpAddress(c.path, &address), c.valid) << c.path;
  // A rejected text ends the case here, so what a failed parse leaves in the address is not pinned
  // down; the empty host and service in those rows are fillers.
  if (!c.valid) return;
  EXPECT_EQ(address.host, c.host);
  EXPECT_EQ(address.service, c.service);
}

// Ports run from 1 to 65535, so 65535 passes while 0 and 65536 fail. An IPv6 host needs brackets,
// which are stripped from the result: "[fe80::1]:23" gives host "fe80::1" and service "23". The
// name of a row becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TcpAddressText,
                         ::testing::Values(AddressCase{"ipv4", "tcp://192.168.1.20:4001", true, "192.168.1.20", "4001"},
                                           AddressCase{"name", "tcp://printer-1.shop:9100", true, "printer-1.shop", "9100"},
                                           AddressCase{"ipv6", "tcp://[fe80::1]:23", true, "fe80::1", "23"},
                                           AddressCase{"scheme_any_case", "TCP://host:1", true, "host", "1"},
                                           AddressCase{"highest_port", "tcp://h:65535", true, "h", "65535"},
                                           AddressCase{"no_port", "tcp://host", false, "", ""},
                                           AddressCase{"empty_port", "tcp://host:", false, "", ""},
                                           AddressCase{"port_zero", "tcp://host:0", false, "", ""},
                                           AddressCase{"port_too_big", "tcp://host:65536", false, "", ""},
                                           AddressCase{"port_not_a_number", "tcp://host:12a", false, "", ""},
                                           AddressCase{"no_host", "tcp://:80", false, "", ""},
                                           AddressCase{"ipv6_without_brackets", "tcp://::1:4001", false, "", ""},
                                           AddressCase{"bracket_not_closed", "tcp://[::1:4001", false, "", ""},
                                           AddressCase{"no_colon_after_bracket", "tcp://[::1]4001", false, "", ""},
                                           AddressCase{"other_scheme", "udp://host:1", false, "", ""},
                                           AddressCase{"device_path", "/dev/ttyS0", false, "", ""}),
                         [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

TEST(TcpLineTest, AnAddressThatCannotBeReachedIsAPortThatDoesNotExist) {
  LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  const std::string path = listener.Path();
  listener.CloseListener();  // the port number is now refused
  TcpLine line;
  // The first path parses but its connection is refused; the other two fail as addresses, one
  // without a port and one with port 0. The caller sees kNotFound for both kinds of failure.
  for (const std::string& p : {path, std::string("tcp://127.0.0.1"), std::string("tcp://[::1]:0")}) {
    SerialPort::OpenError error = SerialPort::OpenError::kNone;
    EXPECT_FALSE(line.Open(p, 9600, &error)) << p;
    EXPECT_EQ(error, SerialPort::OpenError::kNotFound) << p;
    EXPECT_FALSE(line.IsOpen());
    // A closed line answers -1, which keeps it distinct from an open line with nothing waiting,
    // which answers 0.
    EXPECT_EQ(line.QueuedBytes(), -1);
  }
}

TEST(TcpLineTest, TheBaudRateIsNotUsedAndBytesPassUnchanged) {
  LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  TcpLine line;
  ASSERT_TRUE(line.Open(listener.Path(), 110, nullptr));  // any rate: the device server sets its own
  // Open can succeed before this call because the kernel completes the handshake for a listening
  // socket; that is why one thread can play both ends.
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  EXPECT_EQ(line.connections(), 1);
  // One byte of each value from 0 to 255, so that translating line ends, dropping control
  // characters or stripping the high bit would show up.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  ASSERT_TRUE(line.Write(all.data(), all.size()));
  std::vector<uint8_t> got(256);
  size_t n = 0;
  // A stream read may return fewer bytes than asked for, so the parts are gathered. An early end
  // or error leaves zeros in the rest of the buffer and the comparison below fails.
  while (n < got.size()) {
    const ssize_t r = ::read(peer, got.data() + n, got.size() - n);
    if (r <= 0) break;
    n += static_cast<size_t>(r);
  }
  EXPECT_EQ(got, all);
  ASSERT_EQ(::write(peer, all.data(), 6), 6);
  // The six bytes may arrive in parts, so one successful wait is not enough. A wait that returns
  // false ends the loop, and the checks below then fail instead of hanging.
  while (line.QueuedBytes() < 6 && line.WaitReadable(1000)) {
  }
  uint8_t buffer[8];
  EXPECT_EQ(line.Read(buffer, 2), 2u);
  EXPECT_EQ(line.QueuedBytes(), 4);
  // Of 6 bytes, 2 were read and 4 are still queued; Purge drops those 4 but must keep the
  // connection.
  line.Purge();
  EXPECT_EQ(line.QueuedBytes(), 0);
  EXPECT_TRUE(line.connected());
  close(peer);
}

TEST(TcpLineTest, APeerThatClosesLeavesTheLineOpenAndTheNextWriteConnectsAgain) {
  LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  TcpLine line;
  ASSERT_TRUE(line.Open(listener.Path(), 9600, nullptr));
  close(listener.Accept());
  // The peer's close makes the socket readable with end of stream, yet the wait must report false
  // because there is no data to read.
  EXPECT_FALSE(line.WaitReadable(100));
  EXPECT_FALSE(line.connected());
  EXPECT_TRUE(line.IsOpen());
  EXPECT_EQ(line.QueuedBytes(), 0);
  const uint8_t enquiry[2] = {0x09, 0x04};
  // The write itself makes the new connection, raising the count from 1 to 2. The listener must
  // still be listening, and a second Accept is needed because the first descriptor is closed.
  ASSERT_TRUE(line.Write(enquiry, 2));
  EXPECT_EQ(line.connections(), 2);
  const int peer = listener.Accept();
  ASSERT_GE(peer, 0);
  uint8_t got[2] = {};
  ASSERT_EQ(::read(peer, got, 2), 2);
  EXPECT_EQ(got[1], 0x04);
  close(peer);
  line.Close();
  EXPECT_FALSE(line.IsOpen());
  EXPECT_FALSE(line.Write(enquiry, 2)) << "a closed line does not connect again";
}

struct NamedPortCase {
  const char* text;
  const char* path;
};

class PosixNamedPort : public ::testing::TestWithParam<NamedPortCase> {};

TEST_P(PosixNamedPort, NamesOnlyDevicePathsAndTcpAddresses) {
  EXPECT_EQ(PosixNamedPortPath(GetParam().text), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Cases, PosixNamedPort,
                         ::testing::Values(NamedPortCase{"COM3", ""}, NamedPortCase{"3", ""},
                                           NamedPortCase{"/dev/ttyUSB0", "/dev/ttyUSB0"},
                                           NamedPortCase{"tcp://10.0.0.5:4001", "tcp://10.0.0.5:4001"},
                                           NamedPortCase{"Tcp://[::1]:4001", "Tcp://[::1]:4001"},
                                           NamedPortCase{"tcp:/x", ""}, NamedPortCase{"", ""}));

TEST(PosixPortFactoryTest, TheHostPortBecomesTheLineItsPathNames) {
  // The cast gives null unless the object really is that class, so this checks the kind of line
  // chosen without opening anything.
  EXPECT_NE(dynamic_cast<TcpLine*>(MakeLineFor("tcp://h:1").get()), nullptr);
  EXPECT_NE(dynamic_cast<PosixSerialPort*>(MakeLineFor("/dev/ttyS0").get()), nullptr);
  ASSERT_TRUE(DefaultPlatform().namedPortPath);
  EXPECT_EQ(DefaultPlatform().namedPortPath("tcp://h:1"), "tcp://h:1");

  // One port of the factory: a TCP line at one open, a terminal device at the next.
  LoopbackListener listener;
  ASSERT_TRUE(listener.ok());
  std::unique_ptr<SerialPort> port = DefaultPlatform().makeSerialPort();
  EXPECT_FALSE(port->IsOpen());
  EXPECT_EQ(port->QueuedBytes(), -1);
  ASSERT_TRUE(port->Open(listener.Path(), 9600, nullptr));
  EXPECT_TRUE(port->IsOpen());
  SerialPort::OpenError error = SerialPort::OpenError::kNone;
  // The port is still open on TCP at this point. A failed open must not leave the former line in
  // place, so the port ends up closed.
  EXPECT_FALSE(port->Open("/dev/no-such-serial-port", 9600, &error));
  EXPECT_EQ(error, SerialPort::OpenError::kNotFound);
  EXPECT_FALSE(port->IsOpen());
}

}  // namespace
}  // namespace fptr::testing
