// The lines the host writes for calls and events, in JSON and readable form.
#include "output_format.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "host_sink.h"

namespace fptr::tool {
namespace {

// Builds a successful call in the idle state; the tests then change what they need. The record
// keeps the caller's pointer to args, so the vector has to outlive each use of the record, which
// is why the tests hold it in a named local variable.
CallRecord Record(const char* method, std::vector<ArgValue>* args) {
  CallRecord r;
  r.method = FindMethod(method);
  r.args = args;
  // State 2 is OPOS_S_IDLE. JSON always carries the state in these tests, while the readable form
  // leaves it out when it is idle.
  r.state = 2;
  return r;
}

TEST(CallJson, HasTheResultPropertiesAndTheOutParametersByName) {
  // Six input arguments and no output, so "out" stays an empty object but is still written. The
  // extended code 0 gets no entry in "names".
  std::vector<ArgValue> item(6);
  CallRecord r = Record("PrintRecItem", &item);
  EXPECT_EQ(FormatCallJson(r),
            R"({"version":1,"call":"PrintRecItem","rc":0,"ResultCode":0,"ResultCodeExtended":0,"State":2,"out":{},)"
            R"("names":{"rc":"OPOS_SUCCESS","ResultCode":"OPOS_SUCCESS","State":"OPOS_S_IDLE"}})");

  // The first argument is input only and stays out of "out"; the other two can be changed by the
  // call and are listed. The string checks two conversions at once: the UTF-16 letter becomes
  // UTF-8, and the quotation mark is escaped.
  std::vector<ArgValue> io = {ArgValue::Int32(8), ArgValue::Int32(-3), ArgValue::Bstr(u"\u0416\"")};
  r = Record("DirectIO", &io);
  r.rc = 114;
  r.resultCode = 114;
  // A nonzero extended code beside 114 adds its own entry to "names", unlike the zero in the
  // record above.
  r.resultCodeExtended = 203;
  r.state = 4;
  EXPECT_EQ(FormatCallJson(r), R"({"version":1,"call":"DirectIO","rc":114,"ResultCode":114,"ResultCodeExtended":203,)"
                               R"("State":4,"out":{"pData":-3,"pString":"Ж\""},"names":{"rc":"OPOS_E_EXTENDED",)"
                               R"("ResultCode":"OPOS_E_EXTENDED","ResultCodeExtended":"OPOS_EFPTR_REC_EMPTY",)"
                               R"("State":"OPOS_S_ERROR"}})");

  // The first argument, 5, selects the item and is input, so only OptArgs and Data appear as
  // results.
  std::vector<ArgValue> data = {ArgValue::Int32(5), ArgValue::Int32(1), ArgValue::Bstr(u"17")};
  EXPECT_EQ(FormatCallJson(Record("GetData", &data)),
            R"({"version":1,"call":"GetData","rc":0,"ResultCode":0,"ResultCodeExtended":0,"State":2,)"
            R"("out":{"OptArgs":1,"Data":"17"},)"
            R"("names":{"rc":"OPOS_SUCCESS","ResultCode":"OPOS_SUCCESS","State":"OPOS_S_IDLE"}})");
}

// These methods return nothing, so a record without "rc" is the expected form, and a failure can
// be seen only in ResultCode. The value read is listed under the name of its parameter, Number or
// String.
TEST(CallJson, PropertyAccessorsHaveNoRcAndNameTheirValue) {
  std::vector<ArgValue> number = {ArgValue::Int32(16020), ArgValue::Int32(2)};
  EXPECT_EQ(FormatCallJson(Record("GetPropertyNumber", &number)),
            R"({"version":1,"call":"GetPropertyNumber","ResultCode":0,"ResultCodeExtended":0,"State":2,"out":{"Number":2},)"
            R"("names":{"ResultCode":"OPOS_SUCCESS","State":"OPOS_S_IDLE"}})");
  // 0xD800 is the first half of a surrogate pair and has no second half here. The expected text is
  // an ordinary literal because a raw one would not turn \xEF\xBF\xBD into bytes.
  std::vector<ArgValue> text = {ArgValue::Int32(1000001), ArgValue::Bstr(std::u16string(1, char16_t(0xD800)))};
  // An unpaired surrogate still gives valid UTF-8 (U+FFFD).
  EXPECT_EQ(FormatCallJson(Record("GetPropertyString", &text)),
            "{\"version\":1,\"call\":\"GetPropertyString\",\"ResultCode\":0,\"ResultCodeExtended\":0,\"State\":2,"
            "\"out\":{\"String\":\"\xEF\xBF\xBD\"},"
            "\"names\":{\"ResultCode\":\"OPOS_SUCCESS\",\"State\":\"OPOS_S_IDLE\"}}");
  // The same shape of arguments as the getter, but the number is now input, so "out" is empty.
  std::vector<ArgValue> set = {ArgValue::Int32(3), ArgValue::Int32(1)};
  EXPECT_EQ(FormatCallJson(Record("SetPropertyNumber", &set)),
            R"({"version":1,"call":"SetPropertyNumber","ResultCode":0,"ResultCodeExtended":0,"State":2,"out":{},)"
            R"("names":{"ResultCode":"OPOS_SUCCESS","State":"OPOS_S_IDLE"}})");
}

TEST(CallText, NamesTheResultCodes) {
  std::vector<ArgValue> total(3);
  CallRecord r = Record("PrintRecTotal", &total);
  // The readable line echoes this text and not the argument values: the three arguments are left
  // at their defaults, yet "1 2 x" is shown.
  r.source = "PrintRecTotal 1 2 x";
  r.rc = r.resultCode = 114;
  r.resultCodeExtended = 218;
  r.deviceText = "FP: OK; Command: Insufficient subtotal.";
  EXPECT_EQ(FormatCallText(r), "PrintRecTotal 1 2 x  ->  114 OPOS_E_EXTENDED, extended 218 OPOS_EFPTR_BAD_PRICE  "
                               "[FP: OK; Command: Insufficient subtotal.]");
  // The extended code is still 218 from the case above but must not be printed: it belongs to
  // result 114 only. State 4 is not idle, so it is now added at the end.
  r.rc = r.resultCode = 106;
  r.state = 4;
  r.deviceText.clear();
  EXPECT_EQ(FormatCallText(r), "PrintRecTotal 1 2 x  ->  106 OPOS_E_ILLEGAL  State 4 OPOS_S_ERROR");

  std::vector<ArgValue> number = {ArgValue::Int32(16020), ArgValue::Int32(2)};
  r = Record("GetPropertyNumber", &number);
  r.source = "GetPropertyNumber PIDXFptr_PrinterState";
  // An accessor that succeeded shows its value alone, with no result code before it.
  EXPECT_EQ(FormatCallText(r), "GetPropertyNumber PIDXFptr_PrinterState  ->  Number 2");
}

// The members are built in the order of declaration, so the stream has to come before the output
// that writes to it, and the output before the sink. The flag true selects JSON.
struct SinkFixture : ::testing::Test {
  std::ostringstream text;
  Output output{text, true};
  HostSink sink{output};

  // Looks up the id as an IDispatch caller would. A failed lookup is recorded as a test failure
  // but does not end the test, so id starts at -1 and not at an unset value.
  int32_t Id(const char16_t* name) {
    int32_t id = -1;
    EXPECT_EQ(sink.GetIdOfName(name, &id), kHrOk) << "name lookup";
    return id;
  }
};

TEST_F(SinkFixture, WritesEachEventAsOneJsonLine) {
  ControlObjectArg status[] = {ControlObjectArg::Int32(24)};
  EXPECT_EQ(sink.Invoke(Id(u"SOStatusUpdate"), status, 1), kHrOk);
  ControlObjectArg done[] = {ControlObjectArg::Int32(8)};
  EXPECT_EQ(sink.Invoke(Id(u"SOOutputComplete"), done, 1), kHrOk);
  // The response goes by reference because the event's receiver may change it; the sink leaves it
  // at 12 and writes that value.
  int32_t response = 12;
  ControlObjectArg error[] = {ControlObjectArg::Int32(114), ControlObjectArg::Int32(218), ControlObjectArg::Int32(1),
                              ControlObjectArg::Int32Ref(&response)};
  EXPECT_EQ(sink.Invoke(Id(u"SOError"), error, 4), kHrOk);
  int32_t data = 5;
  std::u16string progress = u"50%";
  ControlObjectArg io[] = {ControlObjectArg::Int32(2), ControlObjectArg::Int32Ref(&data),
                           ControlObjectArg::StringRef(&progress)};
  EXPECT_EQ(sink.Invoke(Id(u"SODirectIO"), io, 3), kHrOk);
  // The position also goes by reference, so it would show any answer from the sink.
  EXPECT_EQ(data, 5);  // no stop requested
  EXPECT_EQ(text.str(),
            "{\"version\":1,\"event\":\"SOStatusUpdate\",\"Data\":24,\"names\":{\"Data\":\"FPTR_SUE_REC_EMPTY\"}}\n"
            "{\"version\":1,\"event\":\"SOOutputComplete\",\"OutputID\":8}\n"
            "{\"version\":1,\"event\":\"SOError\",\"ResultCode\":114,\"ResultCodeExtended\":218,\"ErrorLocus\":1,"
            "\"ErrorResponse\":12,\"names\":{\"ResultCode\":\"OPOS_E_EXTENDED\","
            "\"ResultCodeExtended\":\"OPOS_EFPTR_BAD_PRICE\"}}\n"
            "{\"version\":1,\"event\":\"SODirectIO\",\"EventNumber\":2,\"pData\":5,\"pString\":\"50%\"}\n");
}

// With the limit 3, position 2 is left alone, while 3 and 9 are replaced by -1, the sink's request
// to stop. The limit itself already stops the transfer.
TEST_F(SinkFixture, StopsATransferFromTheGivenPositionOn) {
  sink.StopTransferAt(3);
  // The position is the lambda's own copy. The sink writes its answer into that copy through the
  // reference, and the lambda returns what is left there.
  auto progress = [&](int32_t number, int32_t position) {
    std::u16string s;
    ControlObjectArg io[] = {ControlObjectArg::Int32(number), ControlObjectArg::Int32Ref(&position),
                             ControlObjectArg::StringRef(&s)};
    sink.Invoke(Id(u"SODirectIO"), io, 3);
    return position;
  };
  EXPECT_EQ(progress(2, 2), 2);
  EXPECT_EQ(progress(2, 3), -1);
  EXPECT_EQ(progress(2, 9), -1);
  EXPECT_EQ(progress(1, 9), 9);  // only event number 2 is answered
}

TEST_F(SinkFixture, RefusesUnknownNamesAndWrongArguments) {
  int32_t id = 0;
  EXPECT_EQ(sink.GetIdOfName(u"SODataEvent", &id), kHrUnknownName);
  EXPECT_EQ(Id(u"sostatusupdate"), Id(u"SOStatusUpdate"));  // IDispatch names ignore case
  ControlObjectArg two[] = {ControlObjectArg::Int32(1), ControlObjectArg::Int32(2)};
  // One argument too many: this event takes just the status value.
  EXPECT_NE(sink.Invoke(Id(u"SOStatusUpdate"), two, 2), kHrOk);
  // The count is right for SOError, but the response is passed by value, so there would be nowhere
  // to write an answer.
  ControlObjectArg byValue[] = {ControlObjectArg::Int32(1), ControlObjectArg::Int32(2), ControlObjectArg::Int32(3),
                                ControlObjectArg::Int32(12)};
  EXPECT_NE(sink.Invoke(Id(u"SOError"), byValue, 4), kHrOk);
  // A count of 1 would suit a one-argument event, so what is wrong here is the id, which no name
  // lookup gave.
  EXPECT_NE(sink.Invoke(99, two, 1), kHrOk);
  // A refused event must leave no partial line behind.
  EXPECT_EQ(text.str(), "");
}

}  // namespace
}  // namespace fptr::tool

namespace fptr::tool {
namespace {

// Events arrive on the status monitor's and the completion tasks' threads while the host
// writes its call lines: every line stays whole.
TEST(OutputLines, StayWholeWhenThreadsWriteAtOnce) {
  std::ostringstream text;
  Output output(text, true);
  HostSink sink(output);
  // Fewer than 1000 events per thread keep the ids t * 1000 + i distinct: the last thread ends at
  // 3199.
  constexpr int kThreads = 4, kEvents = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while the threads run. The sink is shared by
    // reference, which holds because all threads are joined before it goes out of scope.
    threads.emplace_back([&sink, t] {
      for (int i = 0; i < kEvents; ++i) {
        ControlObjectArg arg[] = {ControlObjectArg::Int32(t * 1000 + i)};
        sink.Invoke(HostSink::kOutputComplete, arg, 1);
      }
    });
  }
  // The stream may be read only after the last writer has ended.
  for (std::thread& t : threads) t.join();
  std::istringstream in(text.str());
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    // Checking both ends of the line finds one that was cut or mixed with another.
    ASSERT_TRUE(line.starts_with("{\"version\":1,\"event\":\"SOOutputComplete\",\"OutputID\":") && line.ends_with("}")) << line;
  }
  // The total of 800 also shows that no event was lost or split over two lines.
  EXPECT_EQ(lines, kThreads * kEvents);
}

}  // namespace
}  // namespace fptr::tool
