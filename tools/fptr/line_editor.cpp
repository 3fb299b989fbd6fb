// The shell's line editor over libedit's readline interface.
#include "line_editor.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <editline/readline.h>

namespace fptr::tool {

namespace {

constexpr int kHistoryLines = 1000;

// The completer of the editor in use, and the candidates of the completion under way:
// libedit asks for them one by one through a plain function.
LineEditor::Completer* activeCompleter = nullptr;
std::vector<std::string> candidates;

char* NextCandidate(const char* /*text*/, int state) {
  static size_t next = 0;
  if (state == 0) next = 0;
  if (next >= candidates.size()) return nullptr;
  return strdup(candidates[next++].c_str());  // libedit frees it
}

char** Complete(const char* text, int start, int /*end*/) {
  rl_attempted_completion_over = 1;  // no file-name completion
  candidates.clear();
  if (!activeCompleter) return nullptr;
  const std::string before(rl_line_buffer, static_cast<size_t>(start));
  candidates = (*activeCompleter)(before, text);
  if (candidates.empty()) return nullptr;
  return rl_completion_matches(text, NextCandidate);
}

}  // namespace

LineEditor::LineEditor(std::string historyFile, Completer completer) : historyFile_(std::move(historyFile)) {
  static Completer kept;
  kept = std::move(completer);
  activeCompleter = &kept;
  rl_readline_name = "fptr";
  rl_attempted_completion_function = Complete;
  rl_basic_word_break_characters = " \t";
  using_history();
  stifle_history(kHistoryLines);
  if (!historyFile_.empty()) read_history(historyFile_.c_str());
}

LineEditor::~LineEditor() {
  if (!historyFile_.empty()) {
    write_history(historyFile_.c_str());
    chmod(historyFile_.c_str(), 0600);  // scripts may hold passwords and keys
  }
  activeCompleter = nullptr;
  rl_attempted_completion_function = nullptr;
}

bool LineEditor::ReadLine(const std::string& prompt, std::string* line) {
  char* text = readline(prompt.c_str());
  if (!text) return false;
  *line = text;
  std::free(text);
  if (line->find_first_not_of(" \t") != std::string::npos) add_history(line->c_str());
  return true;
}

std::string LineEditor::DefaultHistoryFile() {
  std::filesystem::path folder;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) {
    folder = state;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = std::filesystem::path(home) / ".local" / "state";
  } else {
    return {};
  }
  folder /= "fptr";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return {};
  chmod(folder.c_str(), 0700);
  return (folder / "history").string();
}

}  // namespace fptr::tool
