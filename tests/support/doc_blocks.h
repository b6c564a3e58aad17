// The docs' checked examples: the blocks of a markdown page between "<!-- checked: NAME" and
// "<!-- /checked -->", read so that a test can compute every row from the page's own numbers.
#pragma once

#include <string>
#include <vector>

namespace kbz::test {

// The text between the block's opening and closing comment lines of docs/<page> in the source tree; fails the
// calling test (and returns empty) when the page or the block is missing.
std::string DocBlock(const std::string& page, const std::string& name);

// The block's table: one entry per body row (the header row and the separator row left out), each the row's
// cells with surrounding blanks and backticks removed and "\|" read as "|".
std::vector<std::vector<std::string>> DocTable(const std::string& page, const std::string& name);

}  // namespace kbz::test
