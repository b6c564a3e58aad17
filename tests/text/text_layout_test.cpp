// The text layouts: which calls DrawString makes in the plain, wrapped and centred modes, what it returns,
// PrintText's formatting, and the text widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_fixtures.h"
#include "resources/resources.h"
#include "resources/text_draw.h"

namespace kbz {
namespace {

// One glyph drawn: its character (the test font's pixels carry it) and its top-left corner.
struct Drawn {
  // The low byte of the glyph bitmap's first pixel, where the test font stores the glyph's code,
  // so entries compare with literals such as 'a' or 0xE9.
  int code;
  int32_t x, y;
  // The defaulted equality lets EXPECT_EQ compare whole vectors of drawn glyphs in order, position
  // included.
  bool operator==(const Drawn&) const = default;
};
// gtest finds this printer by argument-dependent lookup, so a failing comparison lists glyphs as
// 'a'@10,20 rather than raw bytes.
void PrintTo(const Drawn& d, std::ostream* os) { *os << "'" << static_cast<char>(d.code) << "'@" << d.x << "," << d.y; }

// Global so that Record, a plain function with no captures, can reach it; each test clears it
// before the call it checks, so an expectation sees only that call's glyphs.
std::vector<Drawn> g_drawn;
// Reading pixels[0] relies on the drawer being called only for glyphs that have pixels; '!', which
// has none, never appears in any expected list.
void Record(Bitmap* bitmap, int32_t x, int32_t y) {
  g_drawn.push_back({static_cast<int>(bitmap->pixels[0] & 0xFF), x, y});
}

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 'a' and 'b' 10 wide, space 4, 'W' 41, glyph 10 (line feed) 3, 'A' 7, 'B' 9; '!' has no pixels.
    test::MakeTestFont(&font_,
                       {{'a', 10}, {'b', 10}, {' ', 4}, {'W', 41}, {'\n', 3}, {'A', 7}, {'B', 9}, {0xE9, 6}, {'x', 1}});
    // '!' is not in the list above, so it has no bitmap; the advance of 5 shows that the pen moves
    // past a glyph that is never drawn.
    font_.glyphs['!'].advance = 5;
    g_drawn.clear();
    // Every glyph goes to Record instead of a blitter, so these tests check positions, not pixels,
    // and need no render target.
    SetGlyphDrawer(Record);
    SetTextLayout(0, 0);
  }
  // The drawer and the layout are global state that outlives a test, so both are put back here as
  // SetUp sets them.
  void TearDown() override {
    SetGlyphDrawer(nullptr);
    SetTextLayout(0, 0);
    test::FreeTestFont(&font_);
  }
  Font font_;
};

TEST_F(TextLayoutTest, PlainDrawsSideBySideAndPassesOverLineFeeds) {
  // 'A' (7) plus 'B' (9) gives 16: the line feed neither draws nor moves the pen, so 'B' starts at
  // 5 + 7 = 12.
  EXPECT_EQ(DrawString(&font_, 5, 6, "A\nB"), 16);
  EXPECT_EQ(g_drawn, (std::vector<Drawn>{{'A', 5, 6}, {'B', 12, 6}}));

  g_drawn.clear();
  // 'a' 10 + '!' 5 + 'b' 10 = 25; 'b' lands at 15 because the undrawn '!' still advanced the pen.
  EXPECT_EQ(DrawString(&font_, 0, 0, "\n\na\n!b\n"), 25);  // '!' has no pixels but still advances
  EXPECT_EQ(g_drawn, (std::vector<Drawn>{{'a', 0, 0}, {'b', 15, 0}}));

  g_drawn.clear();
  // 0xE9 (6) + 'x' (1) = 7; 'x' starts at -3 + 6 = 3 and '?' adds nothing.
  EXPECT_EQ(DrawString(&font_, -3, 2, "\xE9x?"), 7);  // bytes above 127 are codes 128-255; '?' has no glyph
  EXPECT_EQ(g_drawn, (std::vector<Drawn>{{0xE9, -3, 2}, {'x', 3, 2}}));
}

TEST_F(TextLayoutTest, GlyphOffsetsMoveTheBitmapNotThePen) {
  font_.glyphs['A'].offsetX = -2;
  font_.glyphs['A'].offsetY = 3;
  // The wrap width of 100 is wider than "AB", so the wrapped mode lays it out without a break and
  // all three modes place the pen alike, except centring.
  for (int32_t flags : {0, TEXT_WRAP, TEXT_CENTER}) {
    SCOPED_TRACE(flags);
    SetTextLayout(flags, flags == TEXT_WRAP ? 100 : 0);
    g_drawn.clear();
    // Centred, the pen starts half of the 16 wide text to the left: 100 - 8 = 92.
    const int32_t left = flags == TEXT_CENTER ? 100 - 16 / 2 : 100;
    EXPECT_EQ(DrawString(&font_, 100, 50, "AB"), 16);
    // 'A' is drawn 2 left and 3 down of the pen, yet 'B' still starts 7 to the right of the pen
    // start, so the offset never changes the advance.
    EXPECT_EQ(g_drawn, (std::vector<Drawn>{{'A', left - 2, 53}, {'B', left + 7, 50}}));
  }
}

TEST_F(TextLayoutTest, WrappedBreaksAtTheSpaceBeforeAWordThatDoesNotFit) {
  SetTextLayout(TEXT_WRAP, 100);
  // 60 + 50 at 100: the second word starts a new line at x, one line height lower; the space is dropped.
  EXPECT_EQ(DrawString(&font_, 10, 20, "aaaaaa bbbbb"), 110);
  // The broken line sits one line height (20) lower and starts again at the x passed in.
  std::vector<Drawn> expected;
  for (int i = 0; i < 6; ++i) expected.push_back({'a', 10 + 10 * i, 20});
  for (int i = 0; i < 5; ++i) expected.push_back({'b', 10 + 10 * i, 40});
  EXPECT_EQ(g_drawn, expected);
}

TEST_F(TextLayoutTest, WrappedCases) {
  struct Case {
    const char* what;
    int32_t wrap;
    const char* text;
    // The result sums the advances of what was laid out: a dropped space adds nothing, so "a b"
    // broken at 20 returns 10 + 10 = 20.
    int32_t result;
    std::vector<Drawn> drawn;
  };
  const std::vector<Case> cases = {
      // The test is lx + the next word's width, without the space: 10 + 10 < 21 fits, 20 + 10 >= 30 breaks.
      {"word ends one short of the width", 21, "a b", 24, {{'a', 0, 0}, {' ', 10, 0}, {'b', 14, 0}}},
      {"word reaches the width", 20, "a b", 20, {{'a', 0, 0}, {'b', 0, 20}}},
      {"a word longer than the line overruns it",
       15,
       "aaa b",
       40,
       {{'a', 0, 0}, {'a', 10, 0}, {'a', 20, 0}, {'b', 0, 20}}},
      {"a long first word is not split", 5, "ab", 20, {{'a', 0, 0}, {'b', 10, 0}}},
      {"line feeds after a drawn character are passed over", 100, "a\n\nb", 20, {{'a', 0, 0}, {'b', 10, 0}}},
      {"a leading line feed is drawn", 100, "\na", 13, {{'\n', 0, 0}, {'a', 3, 0}}},
      {"a line feed after a dropped space is drawn", 15, "a \nb", 23, {{'a', 0, 0}, {'\n', 0, 20}, {'b', 3, 20}}},
      {"a line feed never breaks a line", 100, "a\nb\na", 30, {{'a', 0, 0}, {'b', 10, 0}, {'a', 20, 0}}},
      {"line feeds count in the next word's width", 25, "a b\n\n\nb", 30, {{'a', 0, 0}, {'b', 0, 20}, {'b', 10, 20}}},
      {"a space before another space fits; the second one breaks",
       15,
       "a  b",
       24,
       {{'a', 0, 0}, {' ', 10, 0}, {'b', 0, 20}}},
      {"breaks accumulate line heights", 10, "a b a", 30, {{'a', 0, 0}, {'b', 0, 20}, {'a', 0, 40}}},
  };
  // The layout is set before each case because DrawString reads it from global state rather than
  // from its arguments.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetTextLayout(TEXT_WRAP, c.wrap);
    g_drawn.clear();
    EXPECT_EQ(DrawString(&font_, 0, 0, c.text), c.result);
    EXPECT_EQ(g_drawn, c.drawn);
  }
}

TEST_F(TextLayoutTest, CentredStartsHalfTheWidthToTheLeft) {
  SetTextLayout(TEXT_CENTER, 0);
  EXPECT_EQ(DrawString(&font_, 100, 7, "W"), 41);  // 41 wide at x = 100: pen at 80
  EXPECT_EQ(g_drawn, (std::vector<Drawn>{{'W', 80, 7}}));
  g_drawn.clear();
  EXPECT_EQ(DrawString(&font_, 0, 0, "W"), 41);  // the halving rounds toward zero: -20, not -21
  EXPECT_EQ(g_drawn, (std::vector<Drawn>{{'W', -20, 0}}));
  // Line feeds count in the width but are passed over after a drawn character; a leading one is drawn.
  g_drawn.clear();
  // Width 26 puts the pen at 50 - 13 = 37: the leading line feed is drawn there, 'a' follows at
  // 40, the second line feed is passed over, so 'b' is at 50; the result is 3 + 10 + 10 = 23.
  EXPECT_EQ(DrawString(&font_, 50, 0, "\na\nb"), 23);  // width 3 + 10 + 3 + 10 = 26
  EXPECT_EQ(g_drawn, (std::vector<Drawn>{{'\n', 37, 0}, {'a', 40, 0}, {'b', 50, 0}}));
}

TEST_F(TextLayoutTest, TheLayoutStateChoosesTheMode) {
  // "a b" at (100, 0) shows which mode drew: plain at 100, wrapped with a break, centred at 100 - 12.
  const std::vector<Drawn> plain = {{'a', 100, 0}, {' ', 110, 0}, {'b', 114, 0}};
  const std::vector<Drawn> wrapped = {{'a', 100, 0}, {'b', 100, 20}};
  const std::vector<Drawn> centred = {{'a', 88, 0}, {' ', 98, 0}, {'b', 102, 0}};
  const std::vector<Drawn> none;
  struct Case {
    int32_t flags, wrap;
    const std::vector<Drawn>* drawn;
  };
  // From the table: TEXT_WRAP with a positive width wraps, even with TEXT_CENTER or an unknown bit
  // also set; otherwise TEXT_CENTER centres; a width without TEXT_WRAP, TEXT_WRAP with a width of
  // zero or less, or unknown bits alone draw nothing.
  for (const Case& c :
       {Case{0, 0, &plain}, Case{TEXT_WRAP, 15, &wrapped}, Case{TEXT_WRAP | TEXT_CENTER, 15, &wrapped},
        Case{TEXT_WRAP | 0x40, 15, &wrapped}, Case{TEXT_CENTER, 0, &centred}, Case{TEXT_CENTER, 15, &centred},
        Case{TEXT_WRAP | TEXT_CENTER, 0, &centred}, Case{TEXT_WRAP | TEXT_CENTER, -5, &centred}, Case{0, 50, &none},
        Case{0, -1, &none}, Case{TEXT_WRAP, 0, &none}, Case{TEXT_WRAP, -10, &none}, Case{0x02, 0, &none},
        Case{0x40, 100, &none}, Case{INT32_MIN, 0, &none}}) {
    SCOPED_TRACE(testing::Message() << c.flags << ", " << c.wrap);
    SetTextLayout(c.flags, c.wrap);
    g_drawn.clear();
    // Nothing drawn returns 0, the wrapped layout drops the space (10 + 10 = 20), the plain and
    // centred ones keep it (24).
    EXPECT_EQ(DrawString(&font_, 100, 0, "a b"), c.drawn == &none ? 0 : c.drawn == &wrapped ? 20 : 24);
    EXPECT_EQ(g_drawn, *c.drawn);
    // An empty string returns 0 in every mode, including the ones that do draw.
    EXPECT_EQ(DrawString(&font_, 100, 0, ""), 0);
  }
}

// Null fonts or text, and a format that yields an empty string, return 0 and reach the drawer in
// no mode.
TEST_F(TextLayoutTest, NothingToDraw) {
  for (int32_t flags : {0, TEXT_WRAP, TEXT_CENTER}) {
    SetTextLayout(flags, flags == TEXT_WRAP ? 100 : 0);
    EXPECT_EQ(DrawString(nullptr, 0, 0, "abc"), 0);
    EXPECT_EQ(DrawString(&font_, 0, 0, nullptr), 0);
    EXPECT_EQ(PrintText(nullptr, 0, 0, "abc"), 0);
    EXPECT_EQ(PrintText(&font_, 0, 0, "%s", ""), 0);
  }
  EXPECT_TRUE(g_drawn.empty());
  EXPECT_EQ(TextWidth(nullptr, "abc"), 0);
  EXPECT_EQ(WordWidth(nullptr, "abc"), 0);
  EXPECT_EQ(TextWidth(&font_, nullptr), 0);
}

TEST_F(TextLayoutTest, PrintTextFormatsAndCutsAt1023Characters) {
  // The text formats to "A\n0": 'A' gives 7, the line feed after a drawn character is passed over,
  // and '0' has neither glyph nor advance.
  EXPECT_EQ(PrintText(&font_, 1, 2, "%c%s%d", 'A', "\n", 0), 7);  // '0' has no glyph and advance 0
  EXPECT_EQ(g_drawn, (std::vector<Drawn>{{'A', 1, 2}}));

  g_drawn.clear();
  const std::string longText(3000, 'x');
  // The formatted text is cut to 1023 characters; 'x' is 1 wide, so the last one is at 1022 and
  // the result is 1023.
  EXPECT_EQ(PrintText(&font_, 0, 0, "%s", longText.c_str()), 1023);
  ASSERT_EQ(g_drawn.size(), 1023u);
  EXPECT_EQ(g_drawn.back(), (Drawn{'x', 1022, 0}));

  SetTextLayout(0, 50);  // no mode: formats, draws nothing
  g_drawn.clear();
  EXPECT_EQ(PrintText(&font_, 0, 0, "%s", "ab"), 0);
  EXPECT_TRUE(g_drawn.empty());
}

TEST_F(TextLayoutTest, Widths) {
  struct Case {
    const char* text;
    int32_t text_width, word_width;
  };
  // TextWidth sums every advance, line feeds included; WordWidth stops at the first space, so "
  // ab" gives 0 and "a\nb c" gives 10 + 3 + 10 = 23 against 27 for the whole.
  for (const Case& c : {Case{"", 0, 0}, Case{"ab", 20, 20}, Case{"a b", 24, 10}, Case{" ab", 24, 0},
                        Case{"a\nb c", 27, 23}, Case{"\xE9!", 11, 11}, Case{"?a", 10, 10}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextWidth(&font_, c.text), c.text_width);
    EXPECT_EQ(WordWidth(&font_, c.text), c.word_width);
  }
}

TEST_F(TextLayoutTest, NegativeAdvancesAndHugeOffsetsDoNotOverflow) {
  font_.glyphs['a'].advance = 32767;
  font_.glyphs['b'].advance = -32768;
  font_.glyphs['a'].offsetX = 32767;
  const std::string many(70000, 'a');
  // 70000 × 32767 = 2293690000 exceeds INT32_MAX, so the expected value is that product taken
  // modulo 2^32 and cast back: the width wraps instead of saturating.
  EXPECT_EQ(TextWidth(&font_, many.c_str()), static_cast<int32_t>(70000u * 32767u));
  // -32768 + 32767 = -1: a negative advance is summed like any other.
  EXPECT_EQ(WordWidth(&font_, "ba"), -1);
  // Two advances of 32767 give 65534 even though the pen starts at INT32_MAX, and both glyphs
  // still reach the drawer.
  EXPECT_EQ(DrawString(&font_, INT32_MAX, INT32_MAX, "aa"), 65534);
  ASSERT_EQ(g_drawn.size(), 2u);
}

}  // namespace
}  // namespace kbz
