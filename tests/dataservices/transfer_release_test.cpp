// ReleaseDevice and Close called on a transfer's own thread, from inside its events (an
// SODirectIO event, or a handler reached through the progress window's message pump): the
// call returns at once instead of waiting for the line the transfer holds, the transfer ends
// with its user break, and the release is complete when DirectIO returns.
#include <gtest/gtest.h>

#include "dataservices/data_services.h"
#include "dataservices/download_fixture.h"

namespace fptr {
namespace {

enum class Via { kEvent, kWindowPump };
enum class Call { kRelease, kClose };

struct ReleaseCase {
  const char* label;
  int32_t function;
  const char* request;  // "$" stands for the output path
  Via via;
  Call call;
  int32_t data;  // pData afterwards: a download's code; a synchronisation leaves its function there
  const char16_t* text;
};

class TransferReleaseTest : public testing::DownloadTest, public ::testing::WithParamInterface<ReleaseCase> {
 protected:
  void Configure() override {
    ConfigString(u"Country", u"BA");
    ConfigString(u"SyncItemDB", Wide(folder.File("items.txt")));
    ConfigDword(u"SyncItemCount", 5);
  }
  // The release or close the application's handler makes, counted with its result.
  void ReleaseInside() {
    ++handlerCalls;
    int32_t rc = -1;
    if (GetParam().call == Call::kRelease) {
      so->ReleaseDevice(&rc);
    } else {
      so->Close(&rc);
    }
    innerResults.push_back(rc);
  }
  int handlerCalls = 0;
  std::vector<int32_t> innerResults;
};

TEST_P(TransferReleaseTest, TheCallReturnsAndTheTransferEndsWithItsBreak) {
  const ReleaseCase& c = GetParam();
  FillFiscalMemory(40);
  FillJournal(40);
  model->EditState([](sim::DeviceState& s) {
    for (uint32_t n = 1; n <= 5; ++n) {
      s.items[n].name = "Item " + std::to_string(n);
      s.items[n].price = 100 * n;
    }
  });
  ASSERT_TRUE(so->Data().RefreshSyncState());
  if (c.via == Via::kEvent) {
    vp.controlObject.SetHandler([this](const std::u16string& name, ControlObjectArg* args, size_t count) {
      if (name == u"SODirectIO" && count == 3 && args[0].value == 2) ReleaseInside();
    });
  } else {
    vp.progress.onPump = [this] { ReleaseInside(); };
  }
  std::string request = c.request;
  const size_t at = request.find('$');
  if (at != std::string::npos) request.replace(at, 1, folder.File("out"));
  int32_t data = c.function;
  std::u16string text = Wide(request);
  int32_t rc = -1;
  so->DirectIO(c.via == Via::kEvent ? 25 : 9, &data, &text, &rc);

  EXPECT_EQ(handlerCalls, 1) << "the transfer stops at the step whose event released";
  EXPECT_EQ(innerResults, std::vector<int32_t>{OPOS_SUCCESS});
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(rc, OPOS_E_FAILURE) << "the transfer's own result is the call's";
  EXPECT_EQ(ResultCode(), OPOS_E_FAILURE);
  // The release completed before DirectIO returned.
  EXPECT_EQ(Number(PIDX_Claimed), 0);
  EXPECT_EQ(Number(PIDX_DeviceEnabled), 0);
  EXPECT_FALSE(so->Device().serial().IsOpen());
  EXPECT_FALSE(so->Device().ChannelBusy());
  EXPECT_EQ(so->Config().serviceOpen, c.call == Call::kRelease);
  EXPECT_EQ(vp.progress.OpenWindows(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransferReleaseTest,
    ::testing::Values(
        ReleaseCase{"fm_event_release", 12, "$", Via::kEvent, Call::kRelease, 256, u"User break"},
        ReleaseCase{"fm_pump_close", 12, "$", Via::kWindowPump, Call::kClose, 256, u"User break"},
        ReleaseCase{"ej_event_close", 270, "J>$", Via::kEvent, Call::kClose, 256, u"User break"},
        ReleaseCase{"ej_pump_release", 270, "J>$", Via::kWindowPump, Call::kRelease, 256, u"User break"},
        ReleaseCase{"mem_event_close", 268, "A>$", Via::kEvent, Call::kClose, 256, u"User break"},
        ReleaseCase{"mem_pump_release", 268, "A>$", Via::kWindowPump, Call::kRelease, 256, u"User break"},
        ReleaseCase{"items_event_release", 261, "", Via::kEvent, Call::kRelease, 261, u"User break at line 1"},
        ReleaseCase{"items_pump_close", 261, "", Via::kWindowPump, Call::kClose, 261, u"User break at line 1"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace fptr
