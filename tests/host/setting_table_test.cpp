/*
 * Keeps the README's tables of settings and the program's own table, host::SettingRows(), from
 * drifting apart. ReadmeTable cuts a table out of the Markdown with Cell, the rows of SettingRows
 * are sorted into the same two shapes, and ExpectSameRows compares them cell by cell. Two further
 * tests check the table itself: which rows have a read function, and that no variable appears
 * twice.
 */
#include "host/setting_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Cells = std::vector<std::string>;

// Strips backticks and outer spaces, so " `real` " becomes "real". Spaces inside the text stay and
// have to match.
std::string Cell(std::string text) {
  std::erase(text, '`');
  const auto first = text.find_first_not_of(' ');
  // A cell of nothing but spaces is empty. Without this line substr would throw, as npos lies past
  // the end.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The rows of the README's table under `header`, as the reader sees them:
// without the backticks.
std::vector<Cells> ReadmeTable(const std::string& header) {
  std::ifstream in(std::string(KIVOPLAY_SOURCE_DIR) + "/README.md");
  std::string line;
  // The header has to match the whole line. If it is missing, or the file can't be opened, the
  // result has no rows, which ExpectSameRows reports.
  while (std::getline(in, line) && line != header) {
  }
  std::vector<Cells> rows;
  if (!std::getline(in, line)) return rows;  // the |---| line
  while (std::getline(in, line) && line.starts_with('|')) {
    Cells cells;
    // The first bar is dropped, since it would give an empty first cell. The last bar gives none:
    // "| a | b |" becomes "a" and "b".
    std::istringstream parts(line.substr(1));
    for (std::string cell; std::getline(parts, cell, '|');) cells.push_back(Cell(cell));
    rows.push_back(cells);
  }
  return rows;
}

void ExpectSameRows(const std::vector<Cells>& readme, const std::vector<Cells>& table) {
  ASSERT_FALSE(readme.empty()) << "README.md has no such table";
  // Goes up to the shorter length, so that the first differing row is shown even when a row was
  // added or removed. The sizes are compared at the end.
  for (std::size_t i = 0; i < std::min(readme.size(), table.size()); ++i) {
    EXPECT_EQ(readme[i], table[i]) << "row " << i + 1;
  }
  EXPECT_EQ(readme.size(), table.size());
}

TEST(SettingTable, TheReadmeTablesAreTheTablesRowsInOrder) {
  std::vector<Cells> settings;
  std::vector<Cells> others;
  for (const host::SettingRow& row : host::SettingRows()) {
    const std::string values(row.values);
    const std::string default_value(row.default_value);
    const std::string help(row.help);
    if (row.read_by == host::ReadBy::kProgram) {
      settings.push_back({row.term, values, default_value, help});
    } else {
      // The second table has one more column, naming the reader. Any owner other than the program
      // and kv1 is written as scripts.
      const char* reader = row.read_by == host::ReadBy::kKv1Tool ? "kv1" : "scripts";
      others.push_back({row.term, reader, values, default_value, help});
    }
  }
  ExpectSameRows(ReadmeTable("| variable | values | default | what it does |"), settings);
  ExpectSameRows(ReadmeTable("| variable | read by | values | default | what it does |"), others);
}

// Checked here, not at compile time: a function's address is no constant
// expression under the sanitizers.
TEST(SettingTable, TheProgramReadsEveryRowItOwnsAndNoOther) {
  for (const host::SettingRow& row : host::SettingRows()) {
    // Comparing the two conditions checks both directions: a program row without a read function
    // fails, and so does another row that has one.
    EXPECT_EQ(row.read_by == host::ReadBy::kProgram, row.read != nullptr) << row.name;
  }
}

TEST(SettingTable, NoVariableIsInTwoRows) {
  std::set<std::string> seen;
  for (const host::SettingRow& row : host::SettingRows()) {
    for (const std::string& variable : row.variables) {
      // insert reports false in second if the name is already there, whether from another row or
      // from the same one.
      EXPECT_TRUE(seen.insert(variable).second) << variable;
    }
  }
}

}  // namespace
