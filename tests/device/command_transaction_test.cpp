// The command operations on the virtual line: the frames they send, the answers they read,
// refusals that send nothing, and the receipt reset procedure.
#include <gtest/gtest.h>

#include "support/temp_path.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/command_codes.h"
#include "device/engine_fixture.h"

namespace fptr::testing {
namespace {

using Kind = ScriptedDevice::Kind;

// One request frame cut down to command code and data. Sequence number and checksum stay out, so
// an expected list need not know how many frames went before. The defaulted comparison lets whole
// vectors be compared, order and length included.
struct Sent {
  uint8_t cmd;
  std::string data;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s) {
  return os << "'" << static_cast<char>(s.cmd) << "' [" << s.data << "]";
}

class CommandTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    KnownGeneration(1);  // status polls answered "ready"
  }
  // Every request frame the device received, as command code and data.
  std::vector<Sent> SentFrames() const {
    std::vector<Sent> out;
    for (const auto& w : device.frames()) {
      FrameView f;
      // A frame that does not parse keeps its place in the list as a marker entry, so a comparison
      // fails on it visibly instead of finding one frame fewer.
      if (!ParseFrame(w.bytes.data(), w.bytes.size(), &f)) {
        out.push_back({0, "<malformed>"});
        continue;
      }
      out.push_back({f.cmd, std::string(reinterpret_cast<const char*>(f.data), f.length)});
    }
    return out;
  }
  std::string DumpWrites() const {
    std::string out;
    char buf[16];
    for (const auto& w : device.writes) {
      snprintf(buf, sizeof buf, "%llu:", static_cast<unsigned long long>(w.atMs));
      out += buf;
      for (auto b : w.bytes) { snprintf(buf, sizeof buf, " %02x", b); out += buf; }
      out += "\n";
    }
    return out;
  }
  // Replies are used up in the order queued, so a test queues them before the calls. Frames beyond
  // the queue get the device's standing answer, which the tests below count on being result 0.
  void Answer(Reply r) { device.frameReplies.push_back(std::move(r)); }
};

TEST_F(CommandTest, ShortAnswerCommandSendsItsDataAndReturnsTheDeviceResult) {
  Answer(ShortAnswer(0x48));
  EXPECT_EQ(fp.SellItem("Bread", 2, false, 1.5, 2, 0), 0x48);
  // The name is padded to 36 characters (5 + 31), then come the tax group, the price 1.5 in ten
  // characters and, after the asterisk, the quantity 2 in ten characters.
  EXPECT_EQ(SentFrames(), (std::vector<Sent>{{cmd::kSellItem, "Bread" + std::string(31, ' ') + ";2;0000001.50*000002.000"}}));
  EXPECT_FALSE(fp.ChannelBusy());
}

// Parameters are checked before the line is touched; quantity -1 and operator 0, for example, give
// 257. The assertion looks at device.writes and not at SentFrames(), because handshake bytes are
// no frames and would go unnoticed there.
TEST_F(CommandTest, RefusedParametersSendNothing) {
  EXPECT_EQ(fp.SellItem("Bread", 2, false, 1.5, -1, 0), 257);
  EXPECT_EQ(fp.OpenNonFiscalReceipt(0, "1", true), 257);
  EXPECT_EQ(fp.ReportByBlocks(10000, 1), 257);
  EXPECT_EQ(fp.SetDateTime(5, 3, 2024, 14, 7), 257);
  EXPECT_EQ(fp.ReadOperator(10, nullptr), 257);
  EXPECT_EQ(fp.ReadItem(100000, nullptr), 257);
  uint16_t id;
  int32_t items;
  EXPECT_EQ(fp.ReadDeviceInformation(&id, &items, nullptr), 257);
  EXPECT_TRUE(device.writes.empty()) << "not even the readiness preamble";
  EXPECT_FALSE(fp.ChannelBusy());
}

TEST_F(CommandTest, NoDataCommandsSendTheirCode) {
  EXPECT_EQ(fp.CloseNonFiscalReceipt(), 0);
  EXPECT_EQ(fp.CloseFiscalReceipt(), 0);
  EXPECT_EQ(fp.CancelFiscalReceipt(), 0);
  EXPECT_EQ(fp.EndOfReceiptCommand(), 0);
  EXPECT_EQ(fp.PrintDuplicate(), 0);
  EXPECT_EQ(fp.PrintDiagnostics(), 0);
  EXPECT_EQ(fp.StartFiscalMemoryTransfer(), 0);
  EXPECT_TRUE(fp.ChannelBusy()) << "a started transfer keeps the line";
  // StartFiscalMemoryTransfer returns with the channel still held, so whoever started the transfer
  // must release it. The test does so before the next command, and again after
  // StartJournalTransfer.
  fp.UnlockChannel();
  EXPECT_EQ(fp.DailyReport(true), 0);
  EXPECT_EQ(fp.OperatorReport(), 0);
  EXPECT_EQ(fp.ReportByDates(true, 1, 3, 24, 31, 3, 24), 0);
  EXPECT_EQ(fp.ReportByDates(false, 1, 3, 24, 31, 3, 24), 0);
  EXPECT_EQ(fp.StartJournalTransfer("J1"), 0);
  fp.UnlockChannel();
  // Two codes need care here: 0x7C carries both the daily report ("Z") and the journal transfer
  // ("J1"), and the first argument of ReportByDates picks 0x7A or 0x7B while the data stays the
  // same. Dates take two digits a part, so 1, 3, 24 becomes "010324".
  EXPECT_EQ(SentFrames(), (std::vector<Sent>{{0x2F, ""}, {0x38, ""}, {0x39, ""}, {0x29, ""}, {0x3A, ""}, {0x22, ""},
                                             {0x75, ""}, {0x7C, "Z"}, {0x7D, "Z;0"}, {0x7A, "010324;310324"},
                                             {0x7B, "010324;310324"}, {0x7C, "J1"}}));
}

// The settings do not reach all commands alike. Password width 6 pads the password in both receipt
// openings, but CashInOut still cuts "123456" to four characters. Its text is padded to 8
// characters at 12 columns, and message length 5 cuts "Hello world" to "Hello".
TEST_F(CommandTest, CommandsTakeThePasswordWidthColumnsAndMessageLength) {
  fp.SetPasswordWidth(6);
  fp.SetColumns(12);
  fp.SetMessageLength(5);
  fp.SetReceiptFlags(1);
  EXPECT_EQ(fp.OpenNonFiscalReceipt(3, "12", true), 0);
  EXPECT_EQ(fp.CashInOut(1, "123456", 0, 5, "Hi"), 0);
  EXPECT_EQ(fp.PrintTextLine("Hello world"), 0);
  SalesReceiptOpening sales;
  sales.password = "1";
  EXPECT_EQ(fp.OpenFiscalReceipt(sales), 0);
  EXPECT_EQ(SentFrames(), (std::vector<Sent>{{0x2E, "3;12    ;0;1"},
                                             {0x3B, "1;1234;0;0000005.00;@Hi      "},
                                             {0x37, "Hello"},
                                             {0x30, "1;1     ;0;0;2"}}));
}

TEST_F(CommandTest, OpenNonFiscalReceiptAcceptsADataAnswer) {
  Answer(DataAnswer("123"));
  EXPECT_EQ(fp.OpenNonFiscalReceipt(1, "1", false), 0);
  Answer(ShortAnswer(0x61));
  EXPECT_EQ(fp.OpenNonFiscalReceipt(1, "1", false), 0x61);
  EXPECT_FALSE(fp.ChannelBusy());
}

TEST_F(CommandTest, SubtotalReadsItsAnswer) {
  double subtotal = 0;
  Answer(DataAnswer("12.50"));
  EXPECT_EQ(fp.Subtotal(0, 0, &subtotal), 0);
  EXPECT_EQ(subtotal, 12.5);
  Answer(DataAnswer("none"));
  EXPECT_EQ(fp.Subtotal(0, 0, &subtotal), 262);
  Answer(ShortAnswer(0x48));
  EXPECT_EQ(fp.Subtotal(kSubtotalFlagOne | kSubtotalPercentage, 5, &subtotal), 0x48);
  EXPECT_EQ(SentFrames().back(), (Sent{cmd::kSubtotal, "1;0,  5.00%"}));
}

TEST_F(CommandTest, ReadoutsParseTheirAnswersAndPassFailuresOn) {
  PaymentNames names;
  Answer(DataAnswer("CASH      ;CARD      ;CHECK     ;COUPON    ;CREDIT    ;"));
  ASSERT_EQ(fp.ReadPaymentNames(&names), 0);
  EXPECT_EQ(names.names[1], "CARD");

  DeviceParameters p;
  Answer(DataAnswer("0012;1;0;1;0;0;1;0;1;1"));
  ASSERT_EQ(fp.ReadParameters(&p), 0);
  EXPECT_EQ(p.extra, 0xC00Du);
  Answer(DataAnswer("bad"));
  EXPECT_EQ(fp.ReadParameters(&p), 262);

  Answer(ShortAnswer(0x92));
  EXPECT_EQ(fp.ReadParameters(&p), 0x92) << "a device result comes back unchanged";

  device.frameReplies.push_back(Silence());
  uint32_t free = 0;
  EXPECT_EQ(fp.ReadFreeFiscalMemory(&free), 258) << "a transport result comes back unchanged";
  EXPECT_FALSE(fp.ChannelBusy());

  uint8_t s[4] = {1, 1, 1, 1};
  // The length 5 is given explicitly because the data ends in a zero byte, at which a plain
  // literal would stop. The first byte is skipped: s[0] takes 0x81, the second one. Presetting s
  // to 1 proves that the final 0x00 was really written.
  Answer(DataAnswer(std::string("\x01\x81\x20\x08\x00", 5)));
  ASSERT_EQ(fp.ReadExtendedStatus(s), 0) << DumpWrites();
  EXPECT_EQ(s[0], 0x81);
  EXPECT_EQ(s[2], 0x08);
  EXPECT_EQ(s[3], 0x00);

  std::string text;
  Answer(DataAnswer("  FP-55 v2.01;;rest of the text  "));
  ASSERT_EQ(fp.ReadDeviceInformation(&text), 0);
  EXPECT_EQ(text, "FP-55 v2.01;;re");
  Answer(DataAnswer("\tFP-55\r "));  // an answer cannot carry 0x0A
  ASSERT_EQ(fp.ReadIdentification(&text), 0);
  EXPECT_EQ(text, "FP-55");

  ReceiptRecord receipt;
  // The identical 13-field answer is read twice. Only the layout setting differs, and it alone
  // turns the flags from 7 into 25 (1 + 8 + 16), so it has to match the device before a receipt is
  // read.
  fp.SetCountryLayout(true);
  Answer(DataAnswer("1;5;1;2;3;4;5;1;1;0;0;0;0"));
  ASSERT_EQ(fp.ReadCurrentReceipt(&receipt), 0);
  EXPECT_EQ(receipt.flags, 7u) << "the country layouts are used";
  fp.SetCountryLayout(false);
  Answer(DataAnswer("1;5;1;2;3;4;5;1;1;0;0;0;0"));
  ASSERT_EQ(fp.ReadCurrentReceipt(&receipt), 0);
  EXPECT_EQ(receipt.flags, 1u | 8u | 16u);
}

// Four answers are queued ahead, one per readout in calling order. "short" cannot be parsed and
// gives 262, yet the request has gone out by then, so its data can still be checked: client 12 as
// four digits, item 42 as five.
TEST_F(CommandTest, ReadoutRequestData) {
  Answer(DataAnswer("3;Ann"));
  Answer(DataAnswer("short"));
  Answer(DataAnswer("short"));
  Answer(DataAnswer("1;5;6;12.50;7;13.25;8;14.75"));
  std::string name;
  ClientRecord client;
  ItemRecord item;
  DeviceCounters counters;
  EXPECT_EQ(fp.ReadOperator(3, &name), 0);
  EXPECT_EQ(name, "Ann");
  EXPECT_EQ(fp.ReadClient(12, &client), 262);
  EXPECT_EQ(fp.ReadItem(42, &item), 262);
  EXPECT_EQ(fp.ReadCounters(&counters), 0);
  EXPECT_EQ(counters.value7, 14.75);
  EXPECT_EQ(SentFrames(), (std::vector<Sent>{{0x6A, "3"}, {0x52, "R;0012"}, {0x6B, "00042"}, {0x6E, "1"}}));
}

TEST_F(CommandTest, ReadStatusDeliversTheRawBytes) {
  Answer(DataAnswer(std::string("\x80\x89\x02\x80", 4)));
  uint8_t bytes[3] = {};
  size_t count = 0;
  ASSERT_EQ(fp.ReadStatus(bytes, sizeof bytes, &count), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(bytes[1], 0x89);
  EXPECT_EQ(bytes[2], 0x02);
  EXPECT_EQ(fp.ReadStatus(nullptr, 0), 257);
}

TEST_F(CommandTest, KeysComeFromTheProtocolObjectAndStayOutOfTheLog) {
  auto path = std::filesystem::path(fptr::testing::TestTempPath("command_keys_io.log"));
  std::filesystem::remove(path);
  fp.SetIoLogPath(path.string());
  fp.SetMemoryReadKey("K3Y456");
  fp.SetVatAccessCode("C0D3XY");
  const double rates[8] = {20, 9, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(fp.StartMemoryDump('F'), 0);
  fp.UnlockChannel();
  EXPECT_EQ(fp.ProgramVatRates(rates), 0);
  EXPECT_EQ(fp.ProgramOperator(1, "Ann", "4321"), 0);
  auto frames = SentFrames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], (Sent{cmd::kStartMemoryDump, "F;K3Y456"}));
  EXPECT_EQ(frames[1].data.substr(0, 7), "C0D3XY;");
  std::stringstream log;
  log << std::ifstream(path).rdbuf();
  EXPECT_EQ(log.str().find("K3Y456"), std::string::npos);
  EXPECT_EQ(log.str().find("C0D3XY"), std::string::npos);
  EXPECT_EQ(log.str().find("4321"), std::string::npos);
  // Keys are masked one asterisk per character, six for "K3Y456". Finding the masked form also
  // proves that the frame was logged; without it the three checks above would pass on an empty
  // file.
  EXPECT_NE(log.str().find("F;******"), std::string::npos);
  fp.SetMemoryReadKey("");
  EXPECT_EQ(fp.StartMemoryDump('F'), 257);
  std::filesystem::remove(path);
}

// ---- logo -------------------------------------------------------------------------------------

class LogoTest : public CommandTest {
 protected:
  std::string path_ = fptr::testing::TestTempPath("command_logo.bmp");
  void TearDown() override { std::filesystem::remove(path_); }
  // Builds a file that begins with "BM" and states a size of the caller's choice in bytes 2 to 5,
  // lowest byte first: 600 is 0x258, stored as 58 02 00 00. The stated size may differ from the
  // real one. The real size must be at least 6, or the header writes run past the string.
  void WriteBitmap(uint32_t stated, size_t size) {
    std::string b(size, 'p');
    b[0] = 'B';
    b[1] = 'M';
    for (int k = 0; k < 4; ++k) b[2 + k] = static_cast<char>((stated >> (8 * k)) & 0xFF);
    std::ofstream(path_, std::ios::binary) << b;
  }
};

TEST_F(LogoTest, SendsTheRawMessageAndReadsTheShortAnswer) {
  WriteBitmap(600, 600);
  Answer(ShortAnswer(0x30));
  EXPECT_EQ(fp.LoadLogo(path_, 3), 0x30);
  ASSERT_EQ(device.writes.size(), 1u) << "no preamble, one write";
  const Bytes& w = device.writes[0].bytes;
  ASSERT_EQ(w.size(), 605u);
  EXPECT_EQ(Bytes(w.begin(), w.begin() + 7), (Bytes{0x02, '9', '7', 'M', '3', 'B', 'M'}));
  EXPECT_FALSE(fp.ChannelBusy());
}

// The logo message is not a frame, so a resend from txFrame would repeat the duplicate command
// still stored there. A NAK therefore ends LoadLogo with 259. The count is taken after
// PrintDuplicate, whose poll and frame are writes as well.
TEST_F(LogoTest, ARefusalDoesNotResendAnOldFrame) {
  EXPECT_EQ(fp.PrintDuplicate(), 0);  // leaves a frame in txFrame
  size_t before = device.writes.size();
  WriteBitmap(100, 100);
  Answer(Send(Bytes{kNak}));
  EXPECT_EQ(fp.LoadLogo(path_, 0), 259);
  EXPECT_EQ(device.writes.size(), before + 1) << "only the logo message itself";
}

// The bitmap is checked before the line is used. A stated size of 601 against 600 real bytes gives
// 264, a result of its own, while logo number 10, which does not fit one digit, is refused with
// 257.
TEST_F(LogoTest, BadBitmapSendsNothing) {
  WriteBitmap(601, 600);
  EXPECT_EQ(fp.LoadLogo(path_, 3), 264);
  EXPECT_EQ(fp.LoadLogo(path_, 10), 257);
  EXPECT_EQ(fp.LoadLogo("", 1), 257);
  EXPECT_TRUE(device.writes.empty());
}

// ---- receipt reset ----------------------------------------------------------------------------

// A status answer whose status byte 2 is b2.
Reply StatusAnswer(uint8_t b2) { return DataAnswer(std::string{'\x80', '\x80', static_cast<char>(b2), '\x80'}); }

const std::string kVoid = "(void)" + std::string(30, ' ');

TEST_F(CommandTest, ResetWithNothingOpenOnlyReadsTheStatus) {
  Answer(StatusAnswer(0x00));
  EXPECT_EQ(fp.ResetReceipt(), 0);
  EXPECT_EQ(SentFrames(), (std::vector<Sent>{{cmd::kReadStatus, ""}}));
}

TEST_F(CommandTest, ResetClosesAnOpenNonFiscalReceipt) {
  Answer(StatusAnswer(kStatus2NonFiscalOpen));
  Answer(ShortAnswer(0x62));
  EXPECT_EQ(fp.ResetReceipt(), 0x62) << "the close result is the result";
  EXPECT_EQ(SentFrames(), (std::vector<Sent>{{cmd::kReadStatus, ""}, {cmd::kCloseNonFiscalReceipt, ""}}));
}

// With both bits set the non-fiscal receipt is closed first. Its failure 0x62 does not stop the
// reset and is not reported: the cancel's 0 is returned.
TEST_F(CommandTest, ResetCancelsAnOpenFiscalReceipt) {
  Answer(StatusAnswer(kStatus2NonFiscalOpen | kStatus2FiscalOpen));
  Answer(ShortAnswer(0x62));  // the non-fiscal close fails; the cancel decides
  Answer(ShortAnswer(0));
  EXPECT_EQ(fp.ResetReceipt(), 0);
  EXPECT_EQ(SentFrames(), (std::vector<Sent>{{cmd::kReadStatus, ""},
                                             {cmd::kCloseNonFiscalReceipt, ""},
                                             {cmd::kCancelFiscalReceipt, ""}}));
}

// After the refused cancel, ResetReceipt reads the receipt, finishes the started payment, voids
// each tax group that has an amount by a sale at the negative price and quantity 1, pays, then
// closes. Group 0 holds 10.00 and group 2 holds 2.50; group 1 holds 0.00 and gets no sale.
TEST_F(CommandTest, ResetVoidsPaysAndClosesWhenTheCancelFails) {
  Answer(StatusAnswer(kStatus2FiscalOpen));
  Answer(ShortAnswer(0x52));  // cancel refused
  // Open receipt, payment started (flag 4), amounts in tax groups 0 and 2.
  Answer(DataAnswer("1;17;10.00;0.00;2.50;0;0;0;0;0;0;0;0;1;0;0;0;12.50;3;99"));
  Answer(ShortAnswer(0x58));  // the rest of the started payment: its result does not matter
  EXPECT_EQ(fp.ResetReceipt(), 0);
  EXPECT_EQ(SentFrames(), (std::vector<Sent>{{cmd::kReadStatus, ""},
                                             {cmd::kCancelFiscalReceipt, ""},
                                             {cmd::kReadCurrentReceipt, ""},
                                             {cmd::kPayment, "0;0;-"},
                                             {cmd::kSellItem, kVoid + ";0;-000010.00*000001.000"},
                                             {cmd::kSellItem, kVoid + ";2;-000002.50*000001.000"},
                                             {cmd::kPayment, "0;0;\";1"},
                                             {cmd::kCloseFiscalReceipt, ""}}));
}

// Each step follows from the one before: the zero amounts leave nothing to void, the refused exact
// payment brings a second one with the minimum amount 0.05 as "0000000.05", and only when that
// succeeds is the receipt closed.
TEST_F(CommandTest, ResetPaysTheMinimumAmountWhenTheExactPaymentFails) {
  fp.SetMinimumAmount(0.05);
  Answer(StatusAnswer(kStatus2FiscalOpen));
  Answer(ShortAnswer(0x52));
  Answer(DataAnswer("1;17;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0"));  // nothing paid, nothing to void
  Answer(ShortAnswer(0x58));                                         // exact payment refused
  Answer(ShortAnswer(0));
  Answer(ShortAnswer(0x71));
  EXPECT_EQ(fp.ResetReceipt(), 0x71) << "the close result is the result";
  EXPECT_EQ(SentFrames(), (std::vector<Sent>{{cmd::kReadStatus, ""},
                                             {cmd::kCancelFiscalReceipt, ""},
                                             {cmd::kReadCurrentReceipt, ""},
                                             {cmd::kPayment, "0;0;\";1"},
                                             {cmd::kPayment, "0;0;0000000.05"},
                                             {cmd::kCloseFiscalReceipt, ""}}));
}

// Four runs share one device, so each queues exactly the answers it uses; one left over would
// answer the first frame of the next run. Clearing device.writes between them empties SentFrames()
// too, which lets the counts apply to the current run.
TEST_F(CommandTest, ResetStopsAtTheFirstFailure) {
  // The minimum payment fails: no close.
  Answer(StatusAnswer(kStatus2FiscalOpen));
  Answer(ShortAnswer(0x52));
  Answer(DataAnswer("1;17;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0"));
  Answer(ShortAnswer(0x58));
  Answer(ShortAnswer(0x59));
  EXPECT_EQ(fp.ResetReceipt(), 0x59);
  EXPECT_EQ(SentFrames().back().cmd, cmd::kPayment);

  // A void sale fails: nothing after it.
  device.writes.clear();
  Answer(StatusAnswer(kStatus2FiscalOpen));
  Answer(ShortAnswer(0x52));
  Answer(DataAnswer("1;17;0;3.00;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0"));
  Answer(ShortAnswer(0x49));
  EXPECT_EQ(fp.ResetReceipt(), 0x49);
  EXPECT_EQ(SentFrames().back(), (Sent{cmd::kSellItem, kVoid + ";1;-000003.00*000001.000"}));

  // A current receipt that cannot be read.
  device.writes.clear();
  Answer(StatusAnswer(kStatus2FiscalOpen));
  Answer(ShortAnswer(0x52));
  Answer(DataAnswer("1;garbage"));
  EXPECT_EQ(fp.ResetReceipt(), 262);
  EXPECT_EQ(SentFrames().size(), 3u);

  // The status cannot be read.
  device.writes.clear();
  Answer(ShortAnswer(0x91));
  EXPECT_EQ(fp.ResetReceipt(), 0x91);
  EXPECT_EQ(SentFrames().size(), 1u);
  EXPECT_FALSE(fp.ChannelBusy());
}

}  // namespace
}  // namespace fptr::testing
