// The headless progress window: it exists until destroyed or until Stop is pressed, and a
// press while no window is open is refused (so a host can treat it as an ordinary Ctrl-C).
#include "platform/headless_progress.h"

#include <gtest/gtest.h>

namespace fptr {
namespace {

TEST(HeadlessProgressTest, AWindowExistsUntilStopIsPressed) {
  HeadlessProgressUi ui;
  EXPECT_FALSE(ui.PressStop()) << "no window, nothing to stop";
  auto window = ui.CreateProgressWindow(0, u"Downloading fiscal memory", true, ProgressUnit::kBytes);
  ASSERT_TRUE(window);
  EXPECT_TRUE(ui.WindowOpen());
  window->SetText(u"128 bytes read");
  window->PumpOneMessage();
  EXPECT_TRUE(window->Exists());
  EXPECT_TRUE(ui.PressStop());
  EXPECT_FALSE(window->Exists());
  window.reset();
  EXPECT_FALSE(ui.WindowOpen());
}

TEST(HeadlessProgressTest, AStopPressedForOneTransferDoesNotStopTheNext) {
  HeadlessProgressUi ui;
  auto first = ui.CreateProgressWindow(10, u"a", true, ProgressUnit::kRecords);
  ui.PressStop();
  first.reset();
  auto second = ui.CreateProgressWindow(10, u"b", true, ProgressUnit::kRecords);
  EXPECT_TRUE(second->Exists());
}

}  // namespace
}  // namespace fptr
