#pragma once
// The paper: every line the device prints, in order. Thread-safe; a listener sees each line
// as it is printed (fptr-sim writes them to its output). The listener runs inside the
// device model's lock: it must not call the model.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace fptr::sim {

class PaperRoll {
 public:
  using Listener = std::function<void(const std::string& line)>;

  void Print(const std::string& line);
  void Feed(int count = 1);
  // The mark printed where the paper is cut between documents.
  static const char* CutMark();

  std::vector<std::string> Lines() const;
  // All lines joined with '\n' (each line ends with one).
  std::string Text() const;
  size_t LineCount() const;
  // Lines printed from index `from` on (for reading what one operation printed).
  std::vector<std::string> LinesFrom(size_t from) const;
  void Clear();
  void SetListener(Listener listener);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  Listener listener_;
};

}  // namespace fptr::sim
