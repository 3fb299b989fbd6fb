#pragma once
// User-interface seams: the OK/Cancel question, the progress window and the
// process-wide named marker of an opened service object.
#include <cstdint>
#include <string>

namespace fptr {

class Prompt {
 public:
  virtual ~Prompt() = default;
  // Asks an OK/Cancel question; true for OK.
  virtual bool AskOkCancel(const std::u16string& text, const std::u16string& caption) = 0;
};

class ProgressUi {
 public:
  virtual ~ProgressUi() = default;
  // Shows the progress window with a caption; false when it cannot be shown.
  virtual bool Show(const std::u16string& caption) = 0;
  // Updates the position (0..range) and the text.
  virtual void Update(int32_t position, int32_t range, const std::u16string& text) = 0;
  // Handles pending user input; true when the user pressed Stop.
  virtual bool StopRequested() = 0;
  virtual void Hide() = 0;
};

class NamedMarker {
 public:
  virtual ~NamedMarker() = default;
  // Creates (or opens) the marker of the given name; returns an opaque handle, 0 on failure.
  virtual intptr_t Create(const std::string& name) = 0;
  virtual void Release(intptr_t handle) = 0;
};

}  // namespace fptr
