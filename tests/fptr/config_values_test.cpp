// The table of configuration values that fptr check judges by agrees with the documentation.
#include "config_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fptr::tool {
namespace {

// Compares the built-in table of configuration values with two Markdown tables, so that code and
// documentation cannot drift apart unnoticed. TableUnder reads the rows below one heading and
// splits them with Cells into a map from value name to type and default. The tests then check both
// directions: every known value has a row, and every row names a known value. Types are compared
// for both documents, defaults only for the configuration reference.
struct DocRow {
  std::string type;
  std::string byDefault;
};

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  // Starts at 1 to skip the pipe that opens the row, since a cell is stored when its closing pipe
  // is reached. "| Port | string | none |" gives "Port", "string" and "none"; text after the last
  // pipe is dropped.
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      const size_t first = cell.find_first_not_of(' ');
      // A blank cell has no first character to cut from and is stored as an empty string, which
      // keeps the later columns in their places.
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// The rows of the table under a heading of a Markdown file, by value name.
std::map<std::string, DocRow> TableUnder(const std::string& file, const std::string& heading) {
  // A file that cannot be opened gives an empty map, which the tests catch with their check that
  // the table is not empty.
  std::ifstream in(std::string(FPTR_SOURCE_DIR) + "/" + file);
  std::map<std::string, DocRow> rows;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    // Every heading line decides anew, and the match is exact. A subheading therefore ends the
    // section too, and a renamed heading yields no rows.
    if (line.starts_with("#")) inSection = line == heading;
    if (!inSection || !line.starts_with("| ") || line.starts_with("| Value") || line.starts_with("|---")) continue;
    const std::vector<std::string> cells = Cells(line);
    if (cells.size() < 3) continue;
    // A row may name several values: "CapJrnPresent, CapPostPreLine, ...".
    std::istringstream names(cells[0]);
    for (std::string name; std::getline(names, name, ',');) {
      name.erase(0, name.find_first_not_of(' '));
      // Names sharing a row each get its type and default. If a name appears twice, the later row
      // wins.
      rows[name] = {cells[1], cells[2]};
    }
  }
  return rows;
}

TEST(ConfigValues, TheConfigurationReferenceHasEveryValueWithTheSameTypeAndDefault) {
  const auto doc = TableUnder("docs/configuration.md", "## Values of the device key");
  ASSERT_FALSE(doc.empty());
  size_t count = 0;
  const KnownValue* values = KnownValues(&count);
  std::set<std::string> known;
  for (size_t i = 0; i < count; ++i) {
    const std::string name(values[i].name);
    known.insert(name);
    auto row = doc.find(name);
    // Has to be fatal, because the next lines read through the iterator.
    ASSERT_NE(row, doc.end()) << name << " is not in docs/configuration.md";
    EXPECT_EQ(row->second.type, TypeText(values[i])) << name;
    // Only the beginning has to match, so the documented default may go on with an explanation
    // after the value itself.
    EXPECT_TRUE(row->second.byDefault.starts_with(std::string(values[i].defaultText)))
        << name << ": " << row->second.byDefault << " vs " << values[i].defaultText;
  }
  for (const auto& [name, row] : doc) EXPECT_TRUE(known.count(name)) << name << " is documented but not known";
}

TEST(ConfigValues, TheReadmeTableNamesTheSameValues) {
  const auto readme = TableUnder("README.md", "## Configuration reference");
  ASSERT_FALSE(readme.empty());
  size_t count = 0;
  const KnownValue* values = KnownValues(&count);
  std::set<std::string> known;
  for (size_t i = 0; i < count; ++i) known.insert(std::string(values[i].name));
  for (const auto& [name, row] : readme) EXPECT_TRUE(known.count(name)) << name;
  for (const std::string& name : known) {
    auto row = readme.find(name);
    ASSERT_NE(row, readme.end()) << name << " is not in the README";
    // Widening character by character is enough for plain ASCII names. The lookup is dereferenced
    // directly because each name here came from the same table.
    EXPECT_EQ(row->second.type, TypeText(*FindKnownValue(std::u16string(name.begin(), name.end())))) << name;
  }
}

TEST(ConfigValues, FindsNamesWithoutRegardToCase) {
  ASSERT_NE(FindKnownValue(u"baudrate"), nullptr);
  EXPECT_EQ(FindKnownValue(u"baudrate")->name, "BaudRate");
  EXPECT_NE(FindKnownValue(u"I/O LOG"), nullptr);
  // A name that is not in the table gives null, so callers have to test the result before using
  // it.
  EXPECT_EQ(FindKnownValue(u"Prot"), nullptr);
}

}  // namespace
}  // namespace fptr::tool
