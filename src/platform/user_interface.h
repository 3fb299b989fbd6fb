#pragma once
// User-interface seams: the OK/Cancel question, the progress window and the
// process-wide named marker of an opened service object.
#include <cstdint>
#include <memory>
#include <string>

namespace fptr {

class Prompt {
 public:
  virtual ~Prompt() = default;
  // Asks an OK/Cancel question; true for OK.
  virtual bool AskOkCancel(const std::u16string& text, const std::u16string& caption) = 0;
};

// What a transfer counts, so that a window can show how fast it goes.
enum class ProgressUnit { kBytes, kRecords };

// One open progress window. Destroying the object destroys the window. A transfer holds at
// most one, from its start to its end; the user ends it early with Stop (or by closing it).
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  // Shows the text in the status line; a text equal to the one shown is not set again.
  virtual void SetText(const std::u16string& text) = 0;
  // Moves the bar (0..range). With a running bar (range 0) it carries the count done so far,
  // which a window may show or ignore.
  virtual void SetPosition(int32_t position) = 0;
  // Makes the bar run from 0 to range (range > 0), at position 0; a running bar stops
  // running. For a transfer that learns its size after its window was made.
  virtual void SetRange(int32_t range) = 0;
  // True until the user pressed Stop or closed the window; false asks the transfer to stop
  // (a user break).
  virtual bool Exists() = 0;
  // Lets at most one pending message (user input) through; never waits for one.
  virtual void PumpOneMessage() = 0;
};

class ProgressUi {
 public:
  virtual ~ProgressUi() = default;
  // Creates the window with its caption: range > 0 gives a bar from 0 to range, 0 or less a
  // running bar. Shown at once when show is set, else it stays hidden. nullptr when it
  // cannot be created (the transfer then stops as a user break at its first step).
  virtual std::unique_ptr<ProgressWindow> CreateProgressWindow(int32_t range, const std::u16string& caption,
                                                               bool show, ProgressUnit unit) = 0;
};

class NamedMarker {
 public:
  virtual ~NamedMarker() = default;
  // Creates (or opens) the marker of the given name; returns an opaque handle, 0 on failure.
  virtual intptr_t Create(const std::string& name) = 0;
  virtual void Release(intptr_t handle) = 0;
};

}  // namespace fptr
