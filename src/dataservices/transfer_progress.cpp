#include "dataservices/transfer_progress.h"

#include "dataservices/data_transfers.h"

namespace fptr {

namespace {
constexpr int32_t kEventStart = 1;
constexpr int32_t kEventStep = 2;
constexpr int32_t kStopAnswer = -1;
}  // namespace

void TransferProgress::Start(int32_t range, const std::u16string& caption, bool show, ProgressUnit unit,
                             const std::u16string& eventText) {
  Open(range, caption, show, unit);
  Announce(eventText);
}

bool TransferProgress::Open(int32_t range, const std::u16string& caption, bool show, ProgressUnit unit) {
  if (events_) return true;
  ProgressUi* ui = context_.progressUi();
  window_ = ui ? ui->CreateProgressWindow(range, caption, show, unit) : nullptr;
  return window_ != nullptr;
}

void TransferProgress::Announce(const std::u16string& eventText) {
  if (!events_) return;
  int32_t data = 0;
  std::u16string text = eventText;
  context_.fireDirectIO(kEventStart, &data, &text);
}

void TransferProgress::SetRange(int32_t range) {
  if (window_) window_->SetRange(range);
}

bool TransferProgress::EventStep(int32_t position, const std::u16string& text) {
  int32_t data = position;
  std::u16string shown = text;
  context_.fireDirectIO(kEventStep, &data, &shown);
  return data == kStopAnswer || context_.stopRequested();
}

bool TransferProgress::UpdateThenTest(int32_t position, const std::u16string& text) {
  if (events_) return EventStep(position, text);
  // A window that could not be created counts as one the user closed.
  if (!window_) return true;
  window_->SetText(text);
  window_->SetPosition(position);
  if (!window_->Exists()) return true;
  window_->PumpOneMessage();
  return context_.stopRequested();
}

bool TransferProgress::TestThenUpdate(int32_t position, const std::u16string& text) {
  if (events_) return EventStep(position, text);
  if (!window_ || !window_->Exists()) return true;
  window_->SetText(text);
  window_->SetPosition(position);
  window_->PumpOneMessage();
  return context_.stopRequested();
}

}  // namespace fptr
