// The text-layout table of docs/writing-a-module.md ("Text") computed from the page's own rows: each (flags,
// width) pair is laid out by PrintText after SetTextLayout, by the extension's tinted draw and by its
// measurement, and each must give the layout the row names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "font_fixtures.h"
#include "kebzo/ext.h"
#include "resources/resources.h"
#include "resources/text_draw.h"
#include "support/doc_blocks.h"

namespace kbz {
namespace {

struct Pen {
  int32_t x, y;
};
std::vector<Pen> g_glyphs;
void Record(Bitmap*, int32_t x, int32_t y) { g_glyphs.push_back({x, y}); }

// "TEXT_WRAP | TEXT_CENTER", "0", "0x02".
int32_t Flags(const std::string& text) {
  int32_t flags = 0;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find('|', begin);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(begin, end - begin);
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (part == "TEXT_WRAP")
      flags |= TEXT_WRAP;
    else if (part == "TEXT_CENTER")
      flags |= TEXT_CENTER;
    else
      flags |= static_cast<int32_t>(std::strtol(part.c_str(), nullptr, 0));
    begin = end + 1;
  }
  return flags;
}

constexpr int32_t kX = 300, kY = 10;
// Four words of 40 pixels and three spaces of 4: 172 wide, so a wrap width of 100 breaks it.
constexpr const char* kText = "aaaa aaaa aaaa aaaa";
constexpr int32_t kWidth = 172;

// The layout the glyphs drawn at (kX, kY) show.
std::string LayoutDrawn() {
  if (g_glyphs.empty()) return "nothing";
  for (const Pen& p : g_glyphs)
    if (p.y != kY) return "wrapped";
  if (g_glyphs.front().x == kX) return "plain";
  if (g_glyphs.front().x == kX - kWidth / 2) return "centred";
  return "unknown";
}

// The layout a measurement at (0, 0) shows.
std::string LayoutMeasured(const KbzTextMetrics& m) {
  if (m.lineCount == 0) return "nothing";
  if (m.lineCount > 1) return "wrapped";
  if (m.penBox.left == 0) return "plain";
  if (m.penBox.left == -kWidth / 2) return "centred";
  return "unknown";
}

TEST(TextDoc, EveryRowOfTheLayoutTableIsWhatAllThreeCallsDo) {
  Font font;
  test::MakeTestFont(&font, {{'a', 10}, {' ', 4}});
  SetGlyphDrawer(Record);
  for (const auto& row : test::DocTable("writing-a-module.md", "text-layouts")) {
    ASSERT_EQ(row.size(), 3u);
    SCOPED_TRACE("(" + row[0] + ", " + row[1] + ")");
    const int32_t flags = Flags(row[0]);
    const auto width = static_cast<int32_t>(std::strtol(row[1].c_str(), nullptr, 10));
    const std::string& expected = row[2];

    g_glyphs.clear();
    SetTextLayout(flags, width);
    PrintText(&font, kX, kY, "%s", kText);
    EXPECT_EQ(LayoutDrawn(), expected) << "PrintText";

    g_glyphs.clear();
    SetTextLayout(0, 0);  // the extension's calls neither read nor change it
    DrawTextTinted(&font, kX, kY, kText, flags, width, 0xFFFFFFFFu);
    EXPECT_EQ(LayoutDrawn(), expected) << "DrawTextEx";

    KbzTextMetrics m{};
    MeasureTextLayout(&font, kText, flags, width, &m);
    EXPECT_EQ(LayoutMeasured(m), expected) << "MeasureText";
  }
  SetGlyphDrawer(nullptr);
  SetTextLayout(0, 0);
  test::FreeTestFont(&font);
}

}  // namespace
}  // namespace kbz
