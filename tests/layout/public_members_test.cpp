// The service object's class keeps its state private: a text scan of the class body in
// core/fiscal_printer.h finds no public data member. Its parts own their state and the class
// hands them out through accessors; a public member would let any code change it behind the
// object's back.
//
// The scan reads the class body at class depth: the access sections, and in the public ones
// every declaration that is not a function, a type, a using or typedef, a static constexpr
// constant, a friend or a static_assert is a data member.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fptr::testing {
namespace {

struct Declaration {
  std::string text;  // nested braces' contents left out: "struct A {} a", "int f() const {}"
  int line = 0;      // of its first character
  bool isPublic = false;
};

// The text with comments and the contents of string and character literals blanked (line
// breaks kept, so that line numbers stay).
std::string WithoutCommentsAndLiterals(const std::string& text) {
  std::string out = text;
  size_t i = 0;
  while (i < out.size()) {
    if (out.compare(i, 2, "//") == 0) {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      size_t end = out.find("*/", i + 2);
      end = end == std::string::npos ? out.size() : end + 2;
      for (; i < end; ++i) {
        if (out[i] != '\n') out[i] = ' ';
      }
    } else if (out[i] == '"' || out[i] == '\'') {
      char quote = out[i++];
      while (i < out.size() && out[i] != quote && out[i] != '\n') {
        if (out[i] == '\\' && i + 1 < out.size()) out[i++] = ' ';
        out[i++] = ' ';
      }
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool StartsWithWord(const std::string& text, const std::string& word) {
  return text.compare(0, word.size(), word) == 0 && (text.size() == word.size() || !IsWordChar(text[word.size()]));
}

// The declarations at class depth of the first definition of `class <name>`, each with the
// access section it stands in. Empty when there is no such definition.
std::vector<Declaration> ClassDeclarations(const std::string& source, const std::string& name) {
  std::string text = WithoutCommentsAndLiterals(source);
  std::vector<Declaration> found;
  size_t at = 0;
  size_t open = std::string::npos;
  while ((at = text.find("class " + name, at)) != std::string::npos) {
    size_t after = at + 6 + name.size();
    size_t brace = text.find_first_of("{;", after);
    if (brace == std::string::npos) return found;
    if (text[brace] == '{' && (after == text.size() || !IsWordChar(text[after]))) {
      open = brace;
      break;
    }
    at = after;
  }
  if (open == std::string::npos) return found;

  int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(open), '\n'));
  bool isPublic = false;  // a class starts private
  std::string current;
  int currentLine = line;
  int depth = 0;  // of braces inside the class body
  int parens = 0;
  bool initializer = false;  // an "=" outside parentheses: what follows is a value
  auto finish = [&] {
    std::string declaration = Trimmed(current);
    if (!declaration.empty()) found.push_back({declaration, currentLine, isPublic});
    current.clear();
    initializer = false;
  };
  for (size_t i = open + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') ++line;
    if (depth > 0) {  // inside a nested block: only its end matters
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) {
        current += '}';
        // A block after a parameter list is a function's body: the declaration ends here.
        // A type's body ("struct A { ... } a;") and a value ("f = [] { ... };") go on to
        // their semicolon.
        if (current.find(')') != std::string::npos && !initializer) finish();
      }
      continue;
    }
    if (c == '}') break;  // the end of the class
    if (Trimmed(current).empty()) currentLine = line;
    if (c == '{') {
      depth = 1;
      current += '{';
      continue;
    }
    if (c == '(') ++parens;
    if (c == ')') --parens;
    if (c == '=' && parens == 0) initializer = true;
    if (c == ';' && parens == 0) {
      finish();
      continue;
    }
    current += c;
    // An access specifier ("public:", not "::"): the section changes.
    if (c == ':' && (i + 1 >= text.size() || text[i + 1] != ':') && (i == 0 || text[i - 1] != ':')) {
      std::string head = Trimmed(current.substr(0, current.size() - 1));
      if (head == "public" || head == "private" || head == "protected") {
        isPublic = head == "public";
        current.clear();
      }
    }
  }
  return found;
}

// The text with [[attributes]] and the groups of decltype(...) and alignas(...) taken out.
std::string WithoutAttributes(std::string text) {
  for (size_t at; (at = text.find("[[")) != std::string::npos;) {
    size_t end = text.find("]]", at);
    text.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
  }
  for (const char* word : {"decltype", "alignas"}) {
    for (size_t at; (at = text.find(word)) != std::string::npos;) {
      size_t paren = text.find('(', at);
      if (paren == std::string::npos) break;
      int level = 0;
      size_t end = paren;
      for (; end < text.size(); ++end) {
        if (text[end] == '(') ++level;
        if (text[end] == ')' && --level == 0) break;
      }
      text.replace(at, end + 1 - at, "T");
    }
  }
  return text;
}

// The name of the data member a class-depth declaration declares, or "" when it declares a
// function, a type, a using or typedef, a static constexpr constant, a friend or nothing.
std::string DataMemberName(const std::string& declaration) {
  std::string text = Trimmed(WithoutAttributes(declaration));
  for (const char* word : {"using", "typedef", "friend", "static_assert", "template"}) {
    if (StartsWithWord(text, word)) return "";
  }
  std::string rest = text;
  for (const std::string word : {"inline", "mutable"}) {
    if (StartsWithWord(rest, word)) rest = Trimmed(rest.substr(word.size()));
  }
  if (StartsWithWord(rest, "static")) {
    std::string after = Trimmed(rest.substr(6));
    if (StartsWithWord(after, "inline")) after = Trimmed(after.substr(6));
    if (StartsWithWord(after, "constexpr")) return "";
  }
  // A type: "struct A;", "enum class E : int {}", and nothing declared after its body. With a
  // name after the body ("struct A {} a"), the name is a member.
  for (const char* word : {"class", "struct", "union", "enum"}) {
    if (StartsWithWord(rest, word)) {
      size_t close = rest.rfind('}');
      if (close == std::string::npos) return "";
      std::string declared = Trimmed(rest.substr(close + 1));
      if (declared.empty()) return "";
      size_t end = 0;
      while (end < declared.size() && !IsWordChar(declared[end])) ++end;
      size_t begin = end;
      while (end < declared.size() && IsWordChar(declared[end])) ++end;
      return declared.substr(begin, end - begin);
    }
  }
  // A function: a parameter list at template depth 0 after the declarator's name, before any
  // initializer; "(*name)" or "(&name)" is a pointer or reference, not a parameter list.
  int angles = 0;
  size_t paren = std::string::npos;
  size_t equals = std::string::npos;
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if ((i == 0 || !IsWordChar(rest[i - 1])) && StartsWithWord(rest.substr(i), "operator")) return "";
    if (c == '<') ++angles;
    if (c == '>' && angles > 0) --angles;
    if (angles > 0) continue;
    if (c == '=' && equals == std::string::npos) equals = i;
    if (c == '{' && equals == std::string::npos) equals = i;  // a brace initializer
    if (c == '(' && paren == std::string::npos) paren = i;
  }
  bool function = paren != std::string::npos && (equals == std::string::npos || paren < equals);
  if (function) {
    std::string inside = Trimmed(rest.substr(paren + 1));
    if (!inside.empty() && (inside[0] == '*' || inside[0] == '&')) {
      size_t begin = 1;
      while (begin < inside.size() && !IsWordChar(inside[begin])) ++begin;
      size_t end = begin;
      while (end < inside.size() && IsWordChar(inside[end])) ++end;
      return inside.substr(begin, end - begin);
    }
    return "";
  }
  // The name: the last word before the initializer or an array's bounds.
  size_t end = std::min({equals, rest.find('['), rest.size()});
  while (end > 0 && !IsWordChar(rest[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && IsWordChar(rest[begin - 1])) --begin;
  return rest.substr(begin, end - begin);
}

// The public data members of the class, as "line N: name (declaration)".
std::vector<std::string> PublicDataMembers(const std::string& source, const std::string& name) {
  std::vector<std::string> members;
  for (const Declaration& d : ClassDeclarations(source, name)) {
    if (!d.isPublic) continue;
    std::string member = DataMemberName(d.text);
    if (!member.empty()) members.push_back("line " + std::to_string(d.line) + ": " + member + " (" + d.text + ")");
  }
  return members;
}

std::vector<std::string> Names(const std::vector<std::string>& members) {
  std::vector<std::string> names;
  for (const std::string& m : members) {
    size_t begin = m.find(": ") + 2;
    names.push_back(m.substr(begin, m.find(" (") - begin));
  }
  return names;
}

// The scan itself, on a class that has every kind of declaration the header uses.
TEST(Layout, PublicMemberScanTellsDataMembersFromTheRest) {
  const std::string source = R"(
class Sample;
class Sample {
  int hidden_;  // a class starts private
 public:
  static Sample* Create(Platform& platform = DefaultPlatform());
  int32_t Method(int32_t a, int32_t* pRC);  // DISPID 1
  uint32_t Count() const { return fp.exchangeCount(); }
  void Apply(int32_t level = 1) { level_ = level; }
  [[gnu::format(printf, 2, 3)]] void Log(const char* format, ...);
  Sample(const Sample&) = delete;
  bool operator<(const Sample& other) const;
  struct Result {
    int32_t rc = 0;
  };
  enum class Kind : int { kA, kB };
  class Registry;
  using Table = std::vector<int>;
  friend class Other;
  static constexpr int32_t kLimit = static_cast<int32_t>(0x80004003);
  static inline constexpr int32_t kOther = 1;
  mutable std::mutex lock;
  decltype(auto) Value() const;
  CVornFP fp;
  int32_t LastItemNumber = 0;
  double VatRateTable[8] = {-1, -1};
  std::atomic<ControlObject*> controlObject{nullptr};
  std::function<void(int)> callback = [](int) { return; };
  static int instances;
  void (*hook)(int);
  struct Pair { int a; } pair;
  const char* text = "not ; the end";
 private:
  int hiddenToo_;
 public:
  std::atomic<bool> running{true};
};
int32_t notAMember;
)";
  EXPECT_EQ(Names(PublicDataMembers(source, "Sample")),
            (std::vector<std::string>{"lock", "fp", "LastItemNumber", "VatRateTable", "controlObject", "callback",
                                      "instances", "hook", "pair", "text", "running"}));
  EXPECT_TRUE(PublicDataMembers(source, "Missing").empty());
}

TEST(Layout, ServiceObjectHasNoPublicDataMember) {
  std::ifstream file(std::string(FPTR_SOURCE_DIR) + "/src/core/fiscal_printer.h");
  ASSERT_TRUE(file) << "src/core/fiscal_printer.h not readable";
  std::stringstream text;
  text << file.rdbuf();
  ASSERT_FALSE(ClassDeclarations(text.str(), "COPOSFiscalPrinter").empty())
      << "no class body of COPOSFiscalPrinter in src/core/fiscal_printer.h";
  for (const std::string& member : PublicDataMembers(text.str(), "COPOSFiscalPrinter")) {
    ADD_FAILURE() << "COPOSFiscalPrinter has a public data member, src/core/fiscal_printer.h " << member;
  }
}

}  // namespace
}  // namespace fptr::testing
