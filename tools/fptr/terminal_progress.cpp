/*
 * Draws a one-line progress display on a terminal while a transfer runs, and turns Ctrl-C into a
 * request to stop that transfer. Each progress window keeps the latest text, position and range,
 * and its setters pass through Draw, which limits how often the line is rewritten. The text itself
 * comes from Line, which depends on its arguments alone. InterruptPressesStop stores the pointers
 * the signal handler works with, so those objects must stay alive until it is called again with
 * others or with null.
 */
#include "terminal_progress.h"

#include <signal.h>

#include <atomic>
#include <cstdio>

#include "platform/utf8.h"

namespace fptr::tool {

namespace {

constexpr uint64_t kRedrawMs = 100;
constexpr int kBarWidth = 24;

// Byte rates use steps of 1024: 1536 per second reads "1.5 kB/s" and 2097152 reads "2.0 MB/s".
std::string Rate(double perSecond, ProgressUnit unit) {
  char text[48];
  if (unit == ProgressUnit::kRecords) {
    std::snprintf(text, sizeof text, "%.0f records/s", perSecond);
  } else if (perSecond >= 1024.0 * 1024.0) {
    std::snprintf(text, sizeof text, "%.1f MB/s", perSecond / (1024.0 * 1024.0));
  } else {
    std::snprintf(text, sizeof text, "%.1f kB/s", perSecond / 1024.0);
  }
  return text;
}

// Minutes are not split into hours: 125 gives "2:05" and 3700 gives "61:40".
std::string Duration(uint64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

// A signal handler receives only the signal number, so what it acts on has to live at file level.
HeadlessProgressUi* interruptUi = nullptr;
std::atomic<bool>* interruptEventTransfer = nullptr;
std::atomic<bool>* interruptEventStop = nullptr;

extern "C" void OnInterrupt(int) {
  // An open progress window comes first, then a transfer reported through events. With neither to
  // stop, the default action is restored and the signal raised again, so Ctrl-C ends the tool as
  // usual.
  if (interruptUi && interruptUi->PressStop()) return;
  if (interruptEventTransfer && interruptEventTransfer->load()) {
    interruptEventStop->store(true);
    return;
  }
  ::signal(SIGINT, SIG_DFL);
  ::raise(SIGINT);
}

}  // namespace

std::string TerminalProgressUi::Line(const std::string& caption, int32_t range, int64_t done, ProgressUnit unit,
                                     uint64_t elapsedMs, const std::string& status) {
  const char* what = unit == ProgressUnit::kRecords ? "records" : "bytes";
  std::string line = caption + " ";
  const double rate = elapsedMs > 0 ? static_cast<double>(done) * 1000.0 / static_cast<double>(elapsedMs) : 0;
  if (range > 0) {
    const int64_t clamped = done < 0 ? 0 : (done > range ? range : done);
    // With 50 of 200 done, 50 * 24 / 200 = 6 marks and 18 dots. The clamping above keeps both
    // lengths from going negative.
    const int filled = static_cast<int>(clamped * kBarWidth / range);
    line += "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kBarWidth - filled), '.') +
            "] " + std::to_string(clamped) + "/" + std::to_string(range) + " " + what;
    if (elapsedMs > 0) line += ", " + Rate(rate, unit);
    // The rate check prevents a division by zero: 150 left at 25 per second gives "0:06 left".
    if (rate > 0 && clamped < range)
      line += ", " + Duration(static_cast<uint64_t>(static_cast<double>(range - clamped) / rate)) + " left";
  } else {
    // Without a positive range there is no total, so the count is shown, with the status text that
    // the bar form leaves out.
    line += std::to_string(done) + " " + what;
    if (elapsedMs > 0) line += ", " + Rate(rate, unit);
    if (!status.empty()) line += " (" + status + ")";
  }
  return line;
}

class TerminalProgressUi::Window : public HeadlessProgressUi::Window {
 public:
  Window(TerminalProgressUi& ui, int32_t range, const std::u16string& caption, bool show, ProgressUnit unit)
      : HeadlessProgressUi::Window(ui),
        ui_(ui),
        range_(range),
        caption_(Utf8FromWide(caption)),
        draw_(ui.draw_ && show),
        unit_(unit),
        startMs_(ui.clock_.NowMs()) {
    Draw(true);
  }
  ~Window() override {
    // Wipes the bar so later output starts on a clean line; a window that never drew writes
    // nothing.
    if (drawn_) ui_.err_ << "\r\x1b[K" << std::flush;
  }
  void SetText(const std::u16string& text) override {
    status_ = Utf8FromWide(text);
    Draw(false);
  }
  void SetPosition(int32_t position) override {
    done_ = position;
    Draw(false);
  }
  void SetRange(int32_t range) override {
    range_ = range;
    done_ = 0;
    Draw(true);
  }

 private:
  void Draw(bool now) {
    if (!draw_) return;
    const uint64_t t = ui_.clock_.NowMs();
    // After a draw at 1000 ms an update at 1060 is only stored, and one at 1100 draws again.
    if (!now && drawn_ && t - lastDrawMs_ < kRedrawMs) return;
    lastDrawMs_ = t;
    drawn_ = true;
    ui_.err_ << "\r\x1b[K" << Line(caption_, range_, done_, unit_, t - startMs_, status_) << std::flush;
  }

  TerminalProgressUi& ui_;
  int32_t range_;
  std::string caption_;
  bool draw_;
  ProgressUnit unit_;
  uint64_t startMs_;
  uint64_t lastDrawMs_ = 0;
  bool drawn_ = false;
  int64_t done_ = 0;
  std::string status_;
};

std::unique_ptr<ProgressWindow> TerminalProgressUi::CreateProgressWindow(int32_t range, const std::u16string& caption,
                                                                         bool show, ProgressUnit unit) {
  return std::make_unique<Window>(*this, range, caption, show, unit);
}

void InterruptPressesStop(HeadlessProgressUi* ui, std::atomic<bool>* eventTransfer, std::atomic<bool>* eventStop) {
  interruptUi = ui;
  interruptEventTransfer = eventTransfer;
  interruptEventStop = eventStop;
  struct sigaction action {};
  action.sa_handler = ui ? OnInterrupt : SIG_DFL;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets an interrupted read resume instead of failing.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace fptr::tool
