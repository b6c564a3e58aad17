// Reading the docs' checked blocks and tables (doc_blocks.h).
#include "support/doc_blocks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kbz::test {

namespace {

// Strips only spaces and backticks from both ends, so a tab stays and so do inner ones: " `a b` "
// gives "a b".
std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '`')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '`')) --end;
  return text.substr(begin, end - begin);
}

// Splits at each unescaped '|' after the first character, which is taken to be the row's leading
// pipe. Text after the last pipe is never pushed, so a row needs its closing '|'. Example: "| a |
// `b\|c` |" gives {"a", "b|c"}.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < row.size(); ++i) {  // past the leading '|'
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (row[i] == '|') {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return cells;
}

}  // namespace

std::string DocBlock(const std::string& page, const std::string& name) {
  const std::string path = std::string(KEBZO_TEST_SOURCE_DIR) + "/docs/" + page;
  std::ifstream in(path, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  const std::string open = "<!-- checked: " + name;
  const size_t at = text.find(open);
  if (at == std::string::npos) {
    ADD_FAILURE() << path << " has no block '" << open << "'";
    return {};
  }
  // The block starts after the line of the opening comment, so anything else on that line is
  // skipped. It stops just before the first closing comment after it, and the returned text keeps
  // the newline that ends its last line.
  const size_t begin = text.find('\n', at);
  const size_t end = text.find("<!-- /checked -->", at);
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    ADD_FAILURE() << path << ": the block '" << name << "' is not closed";
    return {};
  }
  return text.substr(begin + 1, end - begin - 1);
}

std::vector<std::vector<std::string>> DocTable(const std::string& page, const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(DocBlock(page, name));
  std::string line;
  int tableLine = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '|') continue;
    // Only lines beginning with '|' are counted, and the first two of those are skipped wherever
    // they stand. Blank or prose lines before or between them therefore do not shift which rows
    // count as header and separator.
    if (++tableLine <= 2) continue;  // the header and the separator
    rows.push_back(Cells(line));
  }
  if (rows.empty()) ADD_FAILURE() << "docs/" << page << ": the block '" << name << "' holds no table rows";
  return rows;
}

}  // namespace kbz::test
