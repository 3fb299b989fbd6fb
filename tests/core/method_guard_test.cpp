// The outer edge of the service object: an exception that escapes a method (here an event
// handler of the host that throws during a download) ends the call with OPOS_E_FAILURE, puts
// its reason into the I/O log only, and leaves the object usable.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/interface_table.h"
#include "core/method_guard.h"
#include "dataservices/download_fixture.h"

namespace fptr {
namespace {

class MethodGuardTest : public testing::DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    so->Device().SetIoLogPath(folder.File("io.log"));
  }
  std::string IoLog() const { return Slurp(folder.File("io.log")); }
};

TEST_F(MethodGuardTest, AThrowingEventHandlerEndsTheCallWithFailure) {
  vp.controlObject.SetHandler([](const std::u16string& name, ControlObjectArg*, size_t) {
    if (name == u"SODirectIO") throw std::runtime_error("handler failed\nbadly");
  });
  const MethodInfo* directIo = FindMethod("DirectIO");
  ASSERT_NE(directIo, nullptr);
  const std::string path = folder.File("fm.txt");
  std::vector<ArgValue> args = {ArgValue::Int32(25), ArgValue::Int32(12),
                                ArgValue::Bstr(std::u16string(path.begin(), path.end()))};
  int32_t rc = -1;
  EXPECT_EQ(InvokeMethod(*so, *directIo, args, &rc), 0);
  EXPECT_EQ(rc, OPOS_E_FAILURE);
  EXPECT_EQ(ResultCode(), OPOS_E_FAILURE);
  EXPECT_EQ(ResultCodeExtended(), 0);
  EXPECT_NE(IoLog().find("\t!!!\tDirectIO: exception: handler failed badly\n"), std::string::npos) << IoLog();
  EXPECT_TRUE(Logged().empty()) << "the operation log holds successful operations only";
  EXPECT_FALSE(so->Device().ChannelBusy()) << "the line is given back";

  vp.controlObject.SetHandler(nullptr);
  // The device still streams the rest of the memory; once it is done the next call works.
  vp.clock.Advance(5000);
  args = {ArgValue::Int32(9), ArgValue::Int32(12), ArgValue::Bstr(std::u16string(path.begin(), path.end()))};
  EXPECT_EQ(InvokeMethod(*so, *directIo, args, &rc), 0);
  EXPECT_EQ(rc, OPOS_SUCCESS);
}

TEST_F(MethodGuardTest, AnythingThrownIsCaughtAndAnAccessorKeepsItsResult) {
  int32_t rc = -1;
  EXPECT_EQ(GuardedCall(so, "PrintXReport", [&]() -> int32_t { throw 42; }, &rc), 0);
  EXPECT_EQ(rc, OPOS_E_FAILURE);
  EXPECT_NE(IoLog().find("PrintXReport: exception: unknown exception"), std::string::npos);
  EXPECT_EQ(GuardedCall(so, "GetPropertyNumber", [&]() -> int32_t { throw std::bad_alloc(); }), 0);
  EXPECT_EQ(ResultCode(), OPOS_E_FAILURE);
  EXPECT_EQ(GuardedCall(nullptr, "Close", [&]() -> int32_t { throw std::bad_alloc(); }), 0) << "no object to tell";
  EXPECT_EQ(GuardedCall(so, "Close", [&] { return 7; }, &rc), 7) << "a body that returns passes its result on";
}

}  // namespace
}  // namespace fptr
