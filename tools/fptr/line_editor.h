#pragma once
// Line editing and history for the interactive shell, over libedit: cursor keys, the usual
// editing keys, a history kept between sessions and Tab completion from a list the shell
// supplies. One editor at a time (libedit keeps its state per process).
#include <functional>
#include <string>
#include <vector>

namespace fptr::tool {

class LineEditor {
 public:
  // Candidates for the word being completed: the line before that word and the word's start.
  using Completer = std::function<std::vector<std::string>(const std::string& before, const std::string& word)>;

  // historyFile: read at the start and written at the end (empty: no history is kept).
  LineEditor(std::string historyFile, Completer completer);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Shows the prompt and reads one edited line; false at the end of input (Ctrl-D).
  // A line that is not blank joins the history.
  bool ReadLine(const std::string& prompt, std::string* line);

  // The history file of the shell: $XDG_STATE_HOME/fptr/history, else
  // ~/.local/state/fptr/history; the folder is made when missing. Empty without a home.
  static std::string DefaultHistoryFile();

 private:
  std::string historyFile_;
};

}  // namespace fptr::tool
