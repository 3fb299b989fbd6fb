// Calls into the control object: names, argument order and kinds, by-reference arguments,
// unknown names and the error state of FireError.
#include <mutex>
#include <string>
#include <vector>

#include "core/service_fixture.h"

namespace fptr::testing {
namespace {

using Kind = ControlObjectArg::Kind;

// Fires events of the service at a recording control object and checks the method name, the
// argument values and their kinds. SetUp installs a handler that notes the kinds of the latest
// call, and LastKinds reads them back under the same mutex. A test that installs its own handler
// replaces that one, so it checks kinds inside its handler. Values are recorded as they were
// passed in, before a handler writes through a reference, which lets a test compare both sides of
// a by-reference argument.
class ControlObjectCallsTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    vp.controlObject.SetHandler([this](const std::u16string&, ControlObjectArg* args, size_t count) {
      std::lock_guard lock(mutex_);
      // Cleared on each call, so LastKinds describes the latest call and not a growing list.
      kinds_.clear();
      for (size_t i = 0; i < count; ++i) kinds_.push_back(args[i].kind);
    });
  }
  std::vector<Kind> LastKinds() {
    std::lock_guard lock(mutex_);
    return kinds_;
  }

 private:
  std::mutex mutex_;
  std::vector<Kind> kinds_;
};

TEST_F(ControlObjectCallsTest, StatusUpdatePassesOneInteger) {
  so->FireStatusUpdate(FPTR_SUE_COVER_OPEN);
  const auto calls = vp.controlObject.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, u"SOStatusUpdate");
  EXPECT_EQ(calls[0].numbers, std::vector<int32_t>{FPTR_SUE_COVER_OPEN});
  EXPECT_EQ(LastKinds(), std::vector<Kind>{Kind::kInt32});
}

TEST_F(ControlObjectCallsTest, OutputCompletePassesTheOutputId) {
  so->FireOutputComplete(8);
  const auto calls = vp.controlObject.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, u"SOOutputComplete");
  EXPECT_EQ(calls[0].numbers, std::vector<int32_t>{8});
  EXPECT_EQ(LastKinds(), std::vector<Kind>{Kind::kInt32});
}

TEST_F(ControlObjectCallsTest, ErrorPassesCodesLocusAndResponseByReference) {
  int32_t response = OPOS_ER_CLEAR;
  vp.controlObject.SetHandler([](const std::u16string&, ControlObjectArg* args, size_t count) {
    // Guards the access to args[3]; a failed ASSERT leaves only this handler, and the test body
    // goes on.
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(args[3].kind, Kind::kInt32Ref);
    *args[3].int32Ref = OPOS_ER_RETRY;  // the application asks for a retry
  });
  EXPECT_EQ(so->FireError(114, OPOS_EFPTR_BAD_PRICE, &response), kHrOk);
  const auto calls = vp.controlObject.CallsOf(u"SOError");
  ASSERT_EQ(calls.size(), 1u);
  // The last number is still OPOS_ER_CLEAR, the value on entry, although the handler has changed
  // the caller's variable to OPOS_ER_RETRY.
  EXPECT_EQ(calls[0].numbers, (std::vector<int32_t>{114, OPOS_EFPTR_BAD_PRICE, OPOS_EL_OUTPUT, OPOS_ER_CLEAR}));
  EXPECT_EQ(response, OPOS_ER_RETRY);  // the caller's variable went by reference
  EXPECT_EQ(Number(PIDX_State), OPOS_S_ERROR);
}

TEST_F(ControlObjectCallsTest, ErrorArgumentKinds) {
  int32_t response = OPOS_ER_CLEAR;
  so->FireError(106, 0, &response);
  EXPECT_EQ(LastKinds(), (std::vector<Kind>{Kind::kInt32, Kind::kInt32, Kind::kInt32, Kind::kInt32Ref}));
}

TEST_F(ControlObjectCallsTest, UnknownErrorNameStillSetsErrorState) {
  vp.controlObject.Forget(u"SOError");
  int32_t response = OPOS_ER_CLEAR;
  EXPECT_EQ(so->FireError(114, OPOS_EFPTR_BAD_PRICE, &response), kHrUnknownName);
  // The error state does not depend on delivery: it is set even though the event reached nobody.
  EXPECT_EQ(Number(PIDX_State), OPOS_S_ERROR);
  EXPECT_TRUE(vp.controlObject.Calls().empty());
}

TEST_F(ControlObjectCallsTest, NoControlObjectStillSetsErrorState) {
  // Detaching gives a different failure code than an unknown name, so a caller can tell the two
  // apart.
  so->AttachControlObject(nullptr);
  int32_t response = OPOS_ER_CLEAR;
  EXPECT_EQ(so->FireError(111, 0, &response), COPOSFiscalPrinter::kHrNoControlObject);
  EXPECT_EQ(Number(PIDX_State), OPOS_S_ERROR);
  EXPECT_EQ(so->InvokeControlObject(u"SOStatusUpdate", nullptr, 0), COPOSFiscalPrinter::kHrNoControlObject);
}

TEST_F(ControlObjectCallsTest, DirectIoPassesCallersDataAndStringByReference) {
  vp.controlObject.SetHandler([](const std::u16string&, ControlObjectArg* args, size_t count) {
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(args[0].kind, Kind::kInt32);
    EXPECT_EQ(args[1].kind, Kind::kInt32Ref);
    EXPECT_EQ(args[2].kind, Kind::kStringRef);
    *args[1].int32Ref = -1;  // the application asks to stop
    *args[2].stringRef = u"stop";
  });
  int32_t data = 40;
  std::u16string text = u"4;10;2";
  so->FireDirectIO(2, &data, &text);
  EXPECT_EQ(data, -1);
  EXPECT_EQ(text, u"stop");
  const auto calls = vp.controlObject.CallsOf(u"SODirectIO");
  ASSERT_EQ(calls.size(), 1u);
  // 40 is what the caller passed in; the handler's -1 shows only in the caller's variable.
  EXPECT_EQ(calls[0].numbers, (std::vector<int32_t>{2, 40}));
  EXPECT_EQ(calls[0].strings, std::vector<std::u16string>{u"4;10;2"});
}

TEST_F(ControlObjectCallsTest, NameIsLookedUpAtEveryCall) {
  so->FireOutputComplete(1);
  // Forgotten between two calls: an identifier kept from the first call would still have delivered
  // the 2.
  vp.controlObject.Forget(u"SOOutputComplete");
  so->FireOutputComplete(2);
  const auto calls = vp.controlObject.CallsOf(u"SOOutputComplete");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].numbers, std::vector<int32_t>{1});
}

TEST_F(ControlObjectCallsTest, InvokeReturnsLookupFailureAndCallsNothing) {
  ControlObjectArg args[] = {ControlObjectArg::Int32(1)};
  EXPECT_EQ(so->InvokeControlObject(u"SONoSuchMethod", args, 1), kHrUnknownName);
  EXPECT_TRUE(vp.controlObject.Calls().empty());
  // The same arguments under a known name go through, so the earlier failure came from the name
  // and left nothing behind.
  EXPECT_EQ(so->InvokeControlObject(u"SOStatusUpdate", args, 1), kHrOk);
  EXPECT_EQ(vp.controlObject.Calls().size(), 1u);
}

TEST_F(ControlObjectCallsTest, StateUntouchedByOtherEvents) {
  so->FireStatusUpdate(FPTR_SUE_REC_EMPTY);
  so->FireOutputComplete(3);
  int32_t data = 0;
  std::u16string text;
  so->FireDirectIO(1, &data, &text);
  // Only FireError moves the state to error; these three events must leave it idle.
  EXPECT_EQ(Number(PIDX_State), OPOS_S_IDLE);
}

}  // namespace
}  // namespace fptr::testing
