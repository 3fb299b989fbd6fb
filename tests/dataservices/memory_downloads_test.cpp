// Memory downloads against the virtual printer: a megabyte of fiscal memory, journal and
// memory image each arrives whole in its file; every failure ends the transfer with its code
// and text, keeps what was written and marks the result incomplete.
#include <gtest/gtest.h>

#include <filesystem>

#include "dataservices/download_fixture.h"
#include "dataservices/memory_downloads.h"
#include "device/device_result.h"
#include "platform/crc16.h"

namespace fptr {
namespace {

using Kind = testing::DownloadKind;

class MemoryDownloadTest : public testing::DownloadTest {
 protected:
  // 1 << 20 is 1048576 bytes. The program image test counts on this size for its file length, for
  // its bar range and for its 1024 blocks.
  void Configure() override { options.programImageBytes = 1 << 20; }
};

// 7500 blocks and the header line make 7501 frames, and the window gets one text for each.
// FillFiscalMemory sets the device state and FiscalMemoryText rebuilds the expected file from that
// same state, so the comparison covers the content of every block and not just the length.
TEST_F(MemoryDownloadTest, AMegabyteOfFiscalMemoryArrivesAsTextLines) {
  FillFiscalMemory(7500);
  const std::string path = folder.File("fm.txt");
  const auto o = Download(Kind::kFiscalMemory, Wide(path));
  ASSERT_EQ(o.rc, OPOS_SUCCESS) << std::string(o.text.begin(), o.text.end());
  EXPECT_EQ(o.data, 0);
  EXPECT_EQ(o.text, Wide(path)) << "pString unchanged on success";
  const std::string file = Slurp(path);
  EXPECT_GE(file.size(), 1u << 20);
  EXPECT_EQ(file, FiscalMemoryText());
  EXPECT_EQ(SentCodes(), "u");
  EXPECT_FALSE(so->Device().ChannelBusy()) << "the line is free again";
  ASSERT_EQ(vp.progress.windows.size(), 1u);
  const auto& w = vp.progress.windows[0];
  EXPECT_EQ(w.caption, u"Downloading fiscal memory");
  EXPECT_EQ(w.range, 0) << "a running bar";
  EXPECT_TRUE(w.shown);
  EXPECT_TRUE(w.destroyed);
  EXPECT_EQ(w.texts.size(), 7501u) << "one step per frame written";
  // The shown count leaves out line ends. Each of the 7501 lines has a CR LF in the file, so the
  // last text is the file size less 2 * 7501 = 15002 bytes.
  EXPECT_EQ(w.texts.back(), Wide(std::to_string(file.size() - 2 * 7501) + " bytes read"));
}

// A line is 40 characters plus CR LF, so 26000 lines give 26000 * 42 = 1092000 bytes, just above
// the megabyte of 1048576 that the size check asks for.
TEST_F(MemoryDownloadTest, AMegabyteJournalArrivesFrameByFrame) {
  FillJournal(26000);
  const std::string path = folder.File("ej.txt");
  const auto o = Download(Kind::kJournal, Wide("J>" + path));
  ASSERT_EQ(o.rc, OPOS_SUCCESS);
  const std::string file = Slurp(path);
  EXPECT_GE(file.size(), 1u << 20);
  EXPECT_EQ(file, JournalText());
  // The part of the request before the ">" is what the device gets as the command's data; the path
  // after it stays on the PC.
  EXPECT_EQ(Sent(), (std::vector<testing::SentFrame>{{0x7C, "J"}}));
  ASSERT_EQ(vp.progress.windows.size(), 1u);
  EXPECT_EQ(vp.progress.windows[0].caption, u"Downloading EJ report");
  // A step each time more than 128 bytes came in since the last one.
  const auto& texts = vp.progress.windows[0].texts;
  ASSERT_GE(texts.size(), 2u);
  // 129 is the first count that is more than 128 above zero, and 258 the first that is more than
  // 128 above 129.
  EXPECT_EQ(texts[0], u"129 bytes read");
  EXPECT_EQ(texts[1], u"258 bytes read");
}

TEST_F(MemoryDownloadTest, JournalFramesOfTheLongestLengthAreWrittenWhole) {
  // 248 data bytes make a 255-byte frame, twice the line buffer a 128-byte design would have.
  FillJournal(40, 248);
  const std::string path = folder.File("ej.txt");
  const auto o = Download(Kind::kJournal, Wide("J>" + path));
  ASSERT_EQ(o.rc, OPOS_SUCCESS);
  // Every line is 248 characters plus CR LF, so the file must be 40 * 250 = 10000 bytes. A frame
  // cut at a shorter buffer would shorten each line and fail here.
  EXPECT_EQ(Slurp(path), JournalText());
}

// A memory image has a known size, so the bar runs to the full byte count and the texts are
// percentages, while the fiscal memory download shows a running bar and a byte count.
TEST_F(MemoryDownloadTest, AMegabyteMemoryImageArrivesInAcknowledgedBlocks) {
  const std::string path = folder.File("program.bin");
  const auto o = Download(Kind::kMemory, Wide("P>" + path));
  ASSERT_EQ(o.rc, OPOS_SUCCESS) << std::string(o.text.begin(), o.text.end());
  const std::string file = Slurp(path);
  ASSERT_EQ(file.size(), 1u << 20);
  EXPECT_EQ(file.substr(0, 12), "VFP1-FW 1.00");
  ASSERT_EQ(vp.progress.windows.size(), 1u);
  const auto& w = vp.progress.windows[0];
  EXPECT_EQ(w.caption, u"Downloading program memory");
  EXPECT_EQ(w.range, 1 << 20);
  EXPECT_EQ(w.texts.size(), 1024u) << "1024 blocks of 1024 bytes";
  // The text after the first block is still 0%, because 1024 of 1048576 bytes is about 0.1 percent
  // and the part below one percent is dropped.
  EXPECT_EQ(w.texts.front(), u"0%");
  EXPECT_EQ(w.texts.back(), u"100%");
  EXPECT_EQ(w.positions.back(), 1 << 20);
}

TEST_F(MemoryDownloadTest, TheFlashImageHoldsTheJournal) {
  FillJournal(30);
  const std::string path = folder.File("flash.bin");
  ASSERT_EQ(Download(Kind::kMemory, Wide("A>" + path)).rc, OPOS_SUCCESS);
  // The image is a short header line followed by the same text a journal download writes, CR LF
  // included, so JournalText serves as the expected value for both.
  EXPECT_EQ(Slurp(path), "VFP1-EJ\r\n" + JournalText());
  EXPECT_EQ(vp.progress.windows[0].caption, u"Downloading flash memory");
}

// With the last argument true, progress goes to the application as SODirectIO events and no window
// is made. Event 1 starts a transfer and event 2 reports a step, with the position reached in the
// second number.
TEST_F(MemoryDownloadTest, EventProgressReplacesTheWindow) {
  FillFiscalMemory(3);
  ASSERT_EQ(Download(Kind::kFiscalMemory, Wide(folder.File("fm.txt")), true).rc, OPOS_SUCCESS);
  ASSERT_EQ(Download(Kind::kMemory, Wide("O>" + folder.File("ram.bin")), true).rc, OPOS_SUCCESS);
  EXPECT_TRUE(vp.progress.windows.empty());
  const auto events = Events(u"SODirectIO");
  // Three fiscal blocks and the header give four steps after the first start, at indexes 0 to 4.
  // The memory image adds its own start at 5 and a single step at 6, because it fits in one block.
  ASSERT_EQ(events.size(), 1u + 4u + 1u + 1u) << "a start and a step per frame or block";
  EXPECT_EQ(events[0].numbers[0], 1);
  EXPECT_EQ(events[0].numbers[1], 0);
  EXPECT_EQ(events[0].strings[0], u"0;0;0");
  EXPECT_EQ(events[1].numbers[0], 2);
  EXPECT_EQ(events[1].strings[0], Wide(std::to_string(events[1].numbers[1]) + " bytes read"));
  const size_t ram = static_cast<size_t>(std::filesystem::file_size(folder.File("ram.bin")));
  EXPECT_EQ(events[5].numbers[0], 1);
  // The middle number of the start text is the total size. It is 0 for the fiscal memory, whose
  // length is not given beforehand, and the image size for a memory download.
  EXPECT_EQ(events[5].strings[0], Wide("0;" + std::to_string(ram) + ";0"));
  EXPECT_EQ(events[6].numbers[1], static_cast<int32_t>(ram));
  EXPECT_EQ(events[6].strings[0], u"100%");
}

TEST(MemoryNameTest, LettersAndTheCheckOfTheBlocks) {
  EXPECT_STREQ(MemoryName('A'), "flash");
  EXPECT_STREQ(MemoryName('F'), "fiscal");
  EXPECT_STREQ(MemoryName('O'), "operative");
  EXPECT_STREQ(MemoryName('P'), "program");
  // A letter without a memory gives an empty string and not a null pointer, which EXPECT_STREQ
  // would tell apart.
  EXPECT_STREQ(MemoryName('B'), "");
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // 0x6F91 is the published check value of CRC-16/MCRF4XX for the nine digits "123456789". It pins
  // polynomial, start value and bit order at once, independently of the simulator's own
  // calculation.
  EXPECT_EQ(Crc16Mcrf4xx(check, sizeof check), 0x6F91);
}

// ---- failures -----------------------------------------------------------------------------

enum class Fault { kStopButton, kApplicationStop, kBadChecksum, kSilentLine, kFullDisk };

// One way for a download to break off. The code is expected in pData and the text in pString,
// while the return code is OPOS_E_FAILURE in every case. The label becomes the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct FailureCase {
  const char* label;
  Kind kind;
  Fault fault;
  int32_t code;
  const char16_t* text;
};

class DownloadFailureTest : public testing::DownloadTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  // Small blocks let the faults strike in the middle of a short image. Forty journal lines make 9
  // + 40 * 42 = 1689 bytes, which is 17 blocks of 100. With blocks of 1024 there would be only
  // two, so a stop after three texts would never come and a cut at byte 350 would leave no whole
  // block to keep.
  void Configure() override { options.memoryBlockSize = 100; }
};

// Sets up one fault, runs the download and checks that the result, the line and the window are all
// left in order. The partial file is then compared with the start of the file a complete download
// would have written.
TEST_P(DownloadFailureTest, EndsWithTheCodeAndKeepsWhatWasWritten) {
  const FailureCase& c = GetParam();
  FillFiscalMemory(40);
  FillJournal(40);
  std::string path = folder.File("out");
  bool events = false;
  switch (c.fault) {
    case Fault::kStopButton:
      vp.progress.stopAfterTexts = 3;
      break;
    case Fault::kApplicationStop:
      events = true;
      // The handler answers -1 at the first step whose position is 300 or more. For a memory image
      // in blocks of 100 that is the third step.
      StopEventsAt(300);
      break;
    case Fault::kBadChecksum:
      model->Faults([](sim::FaultPlan& f) { f.badStreamFrame = 4; });
      break;
    case Fault::kSilentLine:
      model->Faults([](sim::FaultPlan& f) { f.cutTransferAt = 350; });
      break;
    case Fault::kFullDisk:
      // On Linux this device can be opened, but each write to it fails with "no space left". The
      // failure therefore comes while data is being written and not when the file is created,
      // which the input cases cover.
      path = "/dev/full";
      break;
  }
  // A fiscal memory request is the bare path; the other two kinds need their letter and ">" in
  // front.
  const std::string request = c.kind == Kind::kFiscalMemory ? path : (c.kind == Kind::kJournal ? "J>" : "A>") + path;
  const uint64_t start = vp.clock.NowMs();
  const auto o = Download(c.kind, Wide(request), events);
  EXPECT_EQ(o.rc, OPOS_E_FAILURE);
  EXPECT_EQ(ResultCode(), OPOS_E_FAILURE);
  EXPECT_EQ(ResultCodeExtended(), 0);
  EXPECT_EQ(o.data, c.code) << "the result marks the file incomplete";
  EXPECT_EQ(o.text, c.text);
  EXPECT_FALSE(so->Device().ChannelBusy());
  EXPECT_EQ(vp.progress.OpenWindows(), 0);
  // Reading /dev/full gives zero bytes without end, so Slurp would never return. This case has to
  // leave before the file is read.
  if (c.fault == Fault::kFullDisk) return;
  const std::string file = Slurp(path);
  const std::string whole = c.kind == Kind::kFiscalMemory ? FiscalMemoryText()
                            : c.kind == Kind::kJournal    ? JournalText()
                                                          : "VFP1-EJ\r\n" + JournalText();
  EXPECT_FALSE(file.empty()) << "what came before the failure stays";
  EXPECT_LT(file.size(), whole.size());
  // The kept part must be a true beginning of the whole file: not empty, shorter than the whole,
  // and equal to it byte for byte up to where it stops.
  EXPECT_EQ(whole.substr(0, file.size()), file);
  if (c.fault == Fault::kSilentLine && c.kind != Kind::kMemory) {
    const uint64_t waited = vp.clock.NowMs() - start;
    // The two text downloads wait differently for a silent device: 3 seconds for the fiscal memory
    // and 300 seconds for the journal. The upper bound allows one second more. A silent memory
    // download ends with another code, 262, and its wait is not measured here.
    const uint64_t timeout = c.kind == Kind::kFiscalMemory ? 3000 : 300000;
    EXPECT_GE(waited, timeout);
    EXPECT_LT(waited, timeout + 1000);
  }
}

// The wrong checksum is listed for the fiscal memory only; the memory blocks have their own check
// in ABlockWithAWrongCrcIsNotAcknowledged.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadFailureTest,
    ::testing::Values(
        FailureCase{"fm_stop", Kind::kFiscalMemory, Fault::kStopButton, 256, u"User break"},
        FailureCase{"ej_stop", Kind::kJournal, Fault::kStopButton, 256, u"User break"},
        FailureCase{"mem_stop", Kind::kMemory, Fault::kStopButton, 256, u"User break"},
        FailureCase{"fm_app_stop", Kind::kFiscalMemory, Fault::kApplicationStop, 256, u"User break"},
        FailureCase{"ej_app_stop", Kind::kJournal, Fault::kApplicationStop, 256, u"User break"},
        FailureCase{"mem_app_stop", Kind::kMemory, Fault::kApplicationStop, 256, u"User break"},
        FailureCase{"fm_checksum", Kind::kFiscalMemory, Fault::kBadChecksum, 260, u"CRC error."},
        FailureCase{"fm_silent", Kind::kFiscalMemory, Fault::kSilentLine, 258,
                    u"Timeout while waiting for fiscal printer response."},
        FailureCase{"ej_silent", Kind::kJournal, Fault::kSilentLine, 258,
                    u"Timeout while waiting for fiscal printer response."},
        FailureCase{"mem_silent", Kind::kMemory, Fault::kSilentLine, 262,
                    u"Wrong FP response content; Communication error."},
        FailureCase{"fm_full", Kind::kFiscalMemory, Fault::kFullDisk, 268, u"File I/O error."},
        FailureCase{"ej_full", Kind::kJournal, Fault::kFullDisk, 268, u"File I/O error."},
        FailureCase{"mem_full", Kind::kMemory, Fault::kFullDisk, 268, u"File I/O error."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MemoryDownloadTest, ABlockWithAWrongCrcIsNotAcknowledged) {
  FillJournal(40);
  model->Faults([](sim::FaultPlan& f) { f.badBlockCrc = 1; });
  const std::string path = folder.File("flash.bin");
  const auto o = Download(Kind::kMemory, Wide("A>" + path));
  EXPECT_EQ(o.data, 260);
  EXPECT_EQ(o.text, u"CRC error.");
  EXPECT_EQ(Slurp(path), "") << "the first block was the bad one";
  // The device waits for an acknowledgement that never comes and then gives the transfer up;
  // the next command is served as usual.
  vp.clock.Advance(options.transferTimeoutMs + 1);
  // The second download goes to the same path, so the empty file left by the first must be
  // replaced by the whole image.
  EXPECT_EQ(Download(Kind::kMemory, Wide("A>" + path)).rc, OPOS_SUCCESS);
  EXPECT_EQ(Slurp(path), "VFP1-EJ\r\n" + JournalText());
}

// A request that must fail before any data arrives. $OUT and $MISSING stand for paths in the
// temporary folder, which does not exist yet when the cases are listed, so the test puts them in.
struct InputCase {
  const char* label;
  Kind kind;
  std::u16string request;
  int32_t code;
  const char* sent;  // command codes the device received
};

class DownloadInputTest : public testing::DownloadTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(DownloadInputTest, RefusedWithTheCodeAndItsText) {
  const InputCase& c = GetParam();
  std::u16string request = c.request;
  const std::u16string missing = Wide(folder.File("no/such/folder/out"));
  const size_t at = request.find(u"$MISSING");
  // 8 is the length of "$MISSING", and 4 below that of "$OUT". The path put in has parent folders
  // that were never made, so creating the file fails.
  if (at != std::u16string::npos) request.replace(at, 8, missing);
  const size_t out = request.find(u"$OUT");
  if (out != std::u16string::npos) request.replace(out, 4, Wide(folder.File("out")));
  const auto o = Download(c.kind, request);
  EXPECT_EQ(o.rc, OPOS_E_FAILURE);
  EXPECT_EQ(o.data, c.code);
  char text[kResultTextSize];
  DescribeResult(c.code, text, sizeof text);
  // The text must be the one DescribeResult gives for the same code, so these cases list codes
  // only and hold for device errors as well as for the service's own.
  EXPECT_EQ(o.text, Wide(text));
  EXPECT_EQ(SentCodes(), c.sent);
  // The window is made before the start command, after the input and the file were found good.
  EXPECT_EQ(vp.progress.windows.empty(), std::string(c.sent).empty());
  EXPECT_EQ(vp.progress.OpenWindows(), 0);
  EXPECT_FALSE(so->Device().ChannelBusy());
}

// Code 257 is for a request that cannot be split, such as "AA>", where the mark is not the second
// character. A letter is not judged on the PC: "Q" and "B" go to the device, whose own error code
// comes back.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadInputTest,
    ::testing::Values(
        InputCase{"fm_empty", Kind::kFiscalMemory, u"", 257, ""},
        InputCase{"fm_cannot_create_sends_nothing", Kind::kFiscalMemory, u"$MISSING", 268, ""},
        InputCase{"ej_without_mark", Kind::kJournal, u"J", 257, ""},
        InputCase{"ej_refused_request", Kind::kJournal, u"Q>$OUT", 0x04, "|"},
        InputCase{"ej_cannot_create_sends_nothing", Kind::kJournal, u"J>$MISSING", 268, ""},
        InputCase{"mem_without_mark", Kind::kMemory, u"A", 257, ""},
        InputCase{"mem_mark_not_second", Kind::kMemory, u"AA>$OUT", 257, ""},
        InputCase{"mem_unknown_letter", Kind::kMemory, u"B>$OUT", 0x01, "U"},
        InputCase{"mem_cannot_create_sends_nothing", Kind::kMemory, u"F>$MISSING", 268, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A progress window that cannot be made (no display) stops the download as a user break
// before the device is asked for anything.
TEST_F(MemoryDownloadTest, AWindowThatCannotBeMadeSendsNothing) {
  vp.progress.canCreate = false;
  // The list type is deduced from its elements, so all three pairs must hold a Kind and a
  // std::string.
  for (const auto& [kind, request] : {std::pair{Kind::kFiscalMemory, folder.File("fm.txt")},
                                      std::pair{Kind::kJournal, "J>" + folder.File("ej.txt")},
                                      std::pair{Kind::kMemory, "A>" + folder.File("a.bin")}}) {
    const auto o = Download(kind, Wide(request));
    EXPECT_EQ(o.rc, OPOS_E_FAILURE) << request;
    EXPECT_EQ(o.data, 256) << request;
    EXPECT_EQ(o.text, u"User break") << request;
  }
  EXPECT_EQ(SentCodes(), "");
  EXPECT_FALSE(so->Device().ChannelBusy());
}

TEST_F(MemoryDownloadTest, AStartTheDeviceRefusesEndsTheFiscalMemoryWith262) {
  ASSERT_EQ(so->Device().OpenNonFiscalReceipt(1, "0", false), 0);
  // The mark comes after the receipt is opened, so the codes compared below are those of the
  // download alone.
  Mark();
  const auto o = Download(Kind::kFiscalMemory, Wide(folder.File("fm.txt")));
  EXPECT_EQ(o.data, 262);
  EXPECT_EQ(o.text, u"Wrong FP response content; Communication error.");
  EXPECT_EQ(SentCodes(), "u");
  EXPECT_EQ(Slurp(folder.File("fm.txt")), "") << "the file was created before the start";
}

}  // namespace
}  // namespace fptr

namespace fptr {
namespace {

// A stopped memory image leaves the device waiting for an acknowledgement until it gives
// up (the virtual printer's 10 s). No further block is on its way meanwhile, so no byte of
// an image is ever read as the device's answer (a 0x07 in it would read as paper out), and
// the line serves commands again once the device has given up.
TEST_F(MemoryDownloadTest, AStoppedImageSendsNoMoreBlocksAndTheLineRecovers) {
  // The third block is already written when its progress text brings the stop, so three whole
  // blocks are expected in the file.
  vp.progress.stopAfterTexts = 3;
  const auto o = Download(Kind::kMemory, Wide("P>" + folder.File("p.bin")));
  ASSERT_EQ(o.data, 256);
  EXPECT_EQ(Slurp(folder.File("p.bin")).size(), 3u * options.memoryBlockSize) << "the blocks taken before the stop";
  const uint64_t stopped = vp.clock.NowMs();
  std::vector<std::pair<int32_t, int32_t>> seen;
  // Tries a command once a second until one succeeds. Twelve tries outlast the 10 seconds the
  // device waits; if none succeeds, the last pair in seen is a failure and the check after the
  // loop reports it.
  for (int i = 0; i < 12; ++i) {
    int32_t data = 0;
    std::u16string text = u" ";
    int32_t rc = -1;
    so->DirectIO(1, &data, &text, &rc);
    seen.emplace_back(ResultCode(), ResultCodeExtended());
    EXPECT_NE(ResultCodeExtended(), OPOS_EFPTR_REC_EMPTY) << "call " << i << ": the device never said paper out";
    if (rc == OPOS_SUCCESS) break;
    vp.clock.Advance(1000);
  }
  EXPECT_EQ(seen.back(), std::make_pair(OPOS_SUCCESS, 0)) << "served again once the device gave up";
  // The 3 seconds beyond the device's own limit leave room for the last one-second pause and for
  // the time the calls themselves take.
  EXPECT_LE(vp.clock.NowMs() - stopped, options.transferTimeoutMs + 3000);
}

}  // namespace
}  // namespace fptr
