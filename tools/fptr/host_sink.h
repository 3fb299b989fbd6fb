#pragma once
// The host's side of the callbacks: the control object that the service object calls by
// name ("SOStatusUpdate", "SOOutputComplete", "SOError", "SODirectIO"), and the answer to
// the health check's OK/Cancel question. Events may arrive on any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "output_format.h"
#include "platform/control_object.h"
#include "platform/user_interface.h"

namespace fptr::tool {

class HostSink : public ControlObject {
 public:
  // DISPIDs the host gives to its four methods.
  enum : int32_t { kStatusUpdate = 1, kOutputComplete = 2, kError = 3, kDirectIO = 4 };

  explicit HostSink(Output& output) : output_(output) {}

  // From now on, SODirectIO event 2 with pData >= n gets pData := -1 (a request to stop).
  void StopTransferAt(int32_t n) {
    stopAt_.store(n);
    stopSet_.store(true);
  }

  // A transfer that reports SODirectIO events runs from its event 1 to the end of the call;
  // while it does, a stop request (Ctrl-C) answers its next event 2 with pData := -1.
  std::atomic<bool>* eventTransfer() { return &eventTransfer_; }
  std::atomic<bool>* eventStop() { return &eventStop_; }
  void EndCall() { eventTransfer_.store(false); }

  int32_t GetIdOfName(const std::u16string& name, int32_t* dispId) override;
  int32_t Invoke(int32_t dispId, ControlObjectArg* args, size_t count) override;

 private:
  Output& output_;
  std::atomic<bool> stopSet_{false};
  std::atomic<int32_t> stopAt_{0};
  std::atomic<bool> eventTransfer_{false};
  std::atomic<bool> eventStop_{false};
};

// The OK/Cancel question of the interactive health check. The answer is Cancel unless the
// environment variable FPTR_PROMPT is "ok" when the tool starts, or a script's
// `.prompt ok` line set it; with an asker (the interactive shell), the user is asked instead
// while no answer was set.
class HostPrompt : public Prompt {
 public:
  explicit HostPrompt(Output& output);
  void SetAnswer(bool ok) {
    answer_.store(ok ? kOk : kCancel);
  }
  // Asks the user; returns true for OK. Used while no answer was set explicitly.
  void SetAsker(std::function<bool(const std::string& text, const std::string& caption)> asker) {
    asker_ = std::move(asker);
  }
  bool AskOkCancel(const std::u16string& text, const std::u16string& caption) override;

 private:
  enum Answer { kUnset, kOk, kCancel };
  Output& output_;
  std::atomic<int> answer_{kUnset};
  std::function<bool(const std::string&, const std::string&)> asker_;
};

}  // namespace fptr::tool
