// The I/O log: one request record per command (secret bytes masked), one record per data
// answer, nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/engine_fixture.h"

namespace fptr::testing {
namespace {

// Each test logs to a file of its own, named after the process and the test, so parallel runs do
// not mix their records. The clock is set to a fixed local time, which lets the tests compare
// whole records, time stamp included, with literal text.
class IoLogTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    path = std::filesystem::temp_directory_path() /
           ("fptr-io-log-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
    std::filesystem::remove(path);
    // The last value is milliseconds: 9, 5, 7 and 42 appear in the records as 09:05:07.042.
    vp.clock.SetLocal(LocalTime{2026, 12, 22, 9, 5, 7, 42});
    KnownGeneration(0);
  }
  void TearDown() override { std::filesystem::remove(path); }
  // Binary mode keeps line ends as they were written. A log that cannot be opened reads as an
  // empty string, not as an error.
  std::string Log() const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path path;
};

TEST_F(IoLogTest, NothingIsWrittenWithoutALog) {
  fp.SetIoLogPath("");
  device.frameReplies.push_back(DataAnswer("x"));
  uint8_t buffer[kAnswerDataCapacity];
  EXPECT_EQ(fp.Readout('>', Data(""), buffer, nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(IoLogTest, RequestRecordHasTimeCodeBytesAndText) {
  fp.SetIoLogPath(path.string());
  EXPECT_EQ(fp.Execute('1', Data("A;1")), 0);
  // The command code leads both parts: '1' is 31, then A;1 is 41 3b 31. Tabs separate time,
  // direction, bytes and text.
  EXPECT_EQ(Log(), "09:05:07.042\t-->\t31 41 3b 31\t[ 1A;1 ]\n");
}

TEST_F(IoLogTest, CommandWithoutDataHasAnEmptyText) {
  fp.SetIoLogPath(path.string());
  EXPECT_EQ(fp.Execute('J', Data("")), 0);
  EXPECT_EQ(Log(), "09:05:07.042\t-->\t4a\t[ J ]\n");
}

TEST_F(IoLogTest, SecretBytesAreMaskedInBothParts) {
  fp.SetIoLogPath(path.string());
  CommandData data;
  data.Append("1;");
  // The second argument marks these four bytes as secret. They still count in the record, with one
  // star per byte in the hex part and in the text.
  data.Append("0042", true);
  data.Append(";X");
  EXPECT_EQ(fp.Execute('0', data), 0);
  EXPECT_EQ(Log(), "09:05:07.042\t-->\t30 31 3b * * * * 3b 58\t[ 01;****;X ]\n");
  EXPECT_EQ(Log().find("0042"), std::string::npos);
  EXPECT_EQ(Log().find("30 30 34 32"), std::string::npos);
}

TEST_F(IoLogTest, RequestIsLoggedEvenWhenThePreambleFails) {
  fp.SetIoLogPath(path.string());
  // Without a reply to the enquiry the command ends with kResultNotFound, yet its record is there
  // and carries the start time.
  device.defaultEnquiry = Silence();
  EXPECT_EQ(fp.Execute('J', Data("")), kResultNotFound);
  EXPECT_EQ(Log(), "09:05:07.042\t-->\t4a\t[ J ]\n");
}

TEST_F(IoLogTest, DataAnswerRecordHasEveryByteAndTheTextFromTheEcho) {
  fp.SetIoLogPath(path.string());
  device.frameReplies.push_back(DataAnswer("OK", 8));
  uint8_t buffer[kAnswerDataCapacity];
  EXPECT_EQ(fp.Readout('>', Data(""), buffer, nullptr), 0);
  const std::string log = Log();
  const std::string first = "09:05:07.042\t-->\t3e\t[ > ]\n";
  ASSERT_EQ(log.substr(0, first.size()), first);
  const Bytes answer(fp.lastAnswer(), fp.lastAnswer() + fp.lastAnswerLength());
  std::string expected = "09:05:07.";
  // The answer arrived 8 ms after the frame (plus the preamble's two 1 ms exchanges).
  char ms[8];
  std::snprintf(ms, sizeof ms, "%03d", 42 + 10);
  expected += std::string(ms) + "\t<<<\t";
  for (uint8_t b : answer) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x ", b);
    expected += hex;
  }
  // The text skips the first three bytes of the answer. No newline is added here: the answer's own
  // last byte ends the record, which the final check confirms.
  expected += ": " + std::string(answer.begin() + 3, answer.end());
  EXPECT_EQ(log.substr(first.size()), expected);
  EXPECT_EQ(log.back(), '\n');
}

TEST_F(IoLogTest, ShortAnswersAndHandshakesAreNotLogged) {
  fp.SetIoLogPath(path.string());
  // The NAK is answered by a resend, but the log still holds a single request record.
  device.frameReplies.push_back(Send({kNak}));
  EXPECT_EQ(fp.Execute('J', Data("")), 0);
  EXPECT_EQ(Log(), "09:05:07.042\t-->\t4a\t[ J ]\n");
}

TEST_F(IoLogTest, DetailAddsTheControlExchangesInTheSameLayout) {
  fp.SetIoLogPath(path.string());
  fp.SetIoLogDetail(true);
  // A NAK, then a status block before the short answer of the resend.
  device.frameReplies.push_back(Send({kNak}));
  Bytes blockThenAnswer = {kStatusBlock, 0xA0, 0x80, 0x88, 0x80};
  const Bytes answer = BuildShortAnswer(0x48);
  blockThenAnswer.insert(blockThenAnswer.end(), answer.begin(), answer.end());
  device.frameReplies.push_back(Send(blockThenAnswer));
  EXPECT_EQ(fp.Execute('J', Data("")), 0x48);
  const std::string log = Log();
  // Substring searches leave the order and the later time stamps open; only the request record is
  // checked with its time.
  EXPECT_NE(log.find("09:05:07.042\t-->\t4a\t[ J ]\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t-->\t03 05\t[ enquiry ]\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t<<<\t05 : enquiry reply\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t<<<\t15 : NAK\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t<<<\t1d a0 80 88 80 : status block\n"), std::string::npos) << log;
  // The result code 0x48 travels as the two characters 4 and 8, logged as 34 38.
  EXPECT_NE(log.find("\t<<<\t06 20 34 38 32 3c 0a : short answer\n"), std::string::npos) << log;
}

TEST_F(IoLogTest, UnwritableLogIsSkippedSilently) {
  // SetUp removed path, so the directories below it do not exist and the log cannot be opened.
  fp.SetIoLogPath((path / "no" / "such" / "dir").string());
  EXPECT_EQ(fp.Execute('J', Data("")), 0);
}

}  // namespace
}  // namespace fptr::testing
