/*
 * Stores printed lines in order under one mutex and hands each to the listener, if one is set,
 * after storing it.
 */
#include "simulator/paper_roll.h"

namespace fptr::sim {

void PaperRoll::Print(const std::string& line) {
  Listener listener;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
    // Copied under the lock but called after it is released, so a listener may read the roll
    // without deadlock.
    listener = listener_;
  }
  if (listener) listener(line);
}

void PaperRoll::Feed(int count) {
  for (int i = 0; i < count; ++i) Print("");
}

const char* PaperRoll::CutMark() { return "- - - - - - - - - - - - - - - - - - -"; }

std::vector<std::string> PaperRoll::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::string PaperRoll::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += '\n';
  }
  return text;
}

size_t PaperRoll::LineCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_.size();
}

// With 10 lines stored, 8 gives the last two and 10 gives none.
std::vector<std::string> PaperRoll::LinesFrom(size_t from) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (from >= lines_.size()) return {};
  return std::vector<std::string>(lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end());
}

void PaperRoll::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

void PaperRoll::SetListener(Listener listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(listener);
}

}  // namespace fptr::sim
