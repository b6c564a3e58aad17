// The extension interface's text: DrawTextEx lays out as DrawString does with its own flags and wrap width
// (the layout state untouched), draws tinted glyphs through DrawBitmapTinted, and MeasureText reports what
// it would draw: advance, lines, pen box and an ink box that matches the pixels drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "font_fixtures.h"
#include "host/text_measure.h"
#include "render/render.h"
#include "resources/resources.h"
#include "resources/text_draw.h"

namespace kbz {
namespace {

constexpr uint32_t kBackground = 0x00102030u;

class TextExtTest : public ::testing::Test {
 protected:
  static constexpr int32_t kWidth = 160;
  static constexpr int32_t kHeight = 130;

  void SetUp() override {
    test::MakeTestFont(&font_, {{'a', 10}, {'b', 10}, {' ', 4}, {'W', 41}, {'A', 3}, {'B', 2}, {'\n', 5}});
    // One glyph that hangs off its pen: up, left, and wider than its advance.
    font_.glyphs['B'].offsetX = -3;
    font_.glyphs['B'].offsetY = -2;
    InstallBlitters();
    SetTextLayout(0, 0);
  }
  void TearDown() override {
    SetTextLayout(0, 0);
    SetRenderTarget(nullptr);
    test::FreeTestFont(&font_);
  }

  // A fresh target with the background, made the render target.
  std::vector<uint32_t>& Fresh(std::vector<uint32_t>* pixels, Bitmap* target) {
    pixels->assign(static_cast<size_t>(kWidth) * kHeight, kBackground);
    *target = Bitmap{};
    target->width = kWidth;
    target->height = kHeight;
    target->pixels = pixels->data();
    EXPECT_TRUE(SetRenderTarget(target));
    EXPECT_TRUE(SetBlendMode(BLEND_ONE, BLEND_ZERO));
    SetAlpha(1.0f);
    return *pixels;
  }

  Font font_;
};

struct Layout {
  const char* name;
  int32_t flags, wrap;
  const char* text;
};

const Layout kLayouts[] = {
    {"plain", 0, 0, "ab Ba"},
    {"plain with line feeds", 0, 0, "a\nb\n"},
    {"wrapped", TEXT_WRAP, 25, "ab ab ab Bab a"},
    {"wrapped, a word longer than the line", TEXT_WRAP, 15, "aaa b\nb"},
    {"centred", TEXT_CENTER, 0, "aBab"},
    {"centred odd width", TEXT_CENTER, 0, "aA"},
    {"wrap flag without width draws nothing", TEXT_WRAP, 0, "ab"},
    {"width without flag draws nothing", 0, 30, "ab"},
    {"empty", 0, 0, ""},
};

// Untinted, DrawTextEx is DrawString with the flags as arguments: the same pixels and the same result; the
// layout state set before is neither used nor changed.
TEST_F(TextExtTest, UntintedItDrawsWhatDrawStringDraws) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.name);
    std::vector<uint32_t> a, b;
    Bitmap ta, tb;
    Fresh(&a, &ta);
    SetTextLayout(l.flags, l.wrap);
    const int32_t expected = DrawString(&font_, 50, 30, l.text);
    Fresh(&b, &tb);
    SetTextLayout(TEXT_CENTER | TEXT_WRAP, 7);  // some other state, which must not matter
    EXPECT_EQ(ExtDrawTextEx(&font_, 50, 30, l.text, l.flags, l.wrap, 0xFFFFFFFFu), expected);
    EXPECT_TRUE(a == b);
    // The state is as it was: DrawString still wraps at 7.
    std::vector<uint32_t> c, d;
    Bitmap tc, td;
    Fresh(&c, &tc);
    const int32_t stateful = DrawString(&font_, 50, 30, "ab ab");
    Fresh(&d, &td);
    SetTextLayout(TEXT_CENTER | TEXT_WRAP, 7);
    EXPECT_EQ(DrawString(&font_, 50, 30, "ab ab"), stateful);
    EXPECT_TRUE(c == d);
  }
}

// Tinted, each glyph goes through DrawBitmapTinted with the tint, where DrawString would have drawn it.
TEST_F(TextExtTest, TintedGlyphsGoThroughTheTintedBlit) {
  const uint32_t tint = 0xC0FF8040u;
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.name);
    std::vector<uint32_t> byText, byHand;
    Bitmap t1, t2;
    Fresh(&byText, &t1);
    ExtDrawTextEx(&font_, 40, 35, l.text, l.flags, l.wrap, tint);
    Fresh(&byHand, &t2);
    // Where the untinted text puts each glyph: recorded through the glyph drawer.
    static std::vector<std::pair<Bitmap*, std::pair<int32_t, int32_t>>> calls;
    calls.clear();
    SetGlyphDrawer([](Bitmap* bitmap, int32_t x, int32_t y) { calls.push_back({bitmap, {x, y}}); });
    ExtDrawTextEx(&font_, 40, 35, l.text, l.flags, l.wrap, 0xFFFFFFFFu);
    SetGlyphDrawer(nullptr);
    for (const auto& [bitmap, at] : calls) DrawBitmapTinted(bitmap, at.first, at.second, nullptr, tint);
    EXPECT_TRUE(byText == byHand);
  }
}

// The ink box is exactly the rectangle of the pixels the text changes (the test font's glyphs are solid), and
// the other metrics follow the layout.
TEST_F(TextExtTest, MeasureMatchesWhatIsDrawn) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.name);
    KbzTextMetrics m{};
    m.size = sizeof m;
    const int32_t advance = ExtMeasureText(&font_, l.text, l.flags, l.wrap, &m);
    std::vector<uint32_t> pixels;
    Bitmap target;
    Fresh(&pixels, &target);
    const int32_t x0 = 60, y0 = 20;
    EXPECT_EQ(ExtDrawTextEx(&font_, x0, y0, l.text, l.flags, l.wrap, 0xFFFFFFFFu), advance);
    EXPECT_EQ(m.advance, advance);
    Rect changed{kWidth, kHeight, 0, 0};
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        if (pixels[static_cast<size_t>(y) * kWidth + x] != kBackground) {
          changed.left = std::min(changed.left, x - x0);
          changed.top = std::min(changed.top, y - y0);
          changed.right = std::max(changed.right, x - x0 + 1);
          changed.bottom = std::max(changed.bottom, y - y0 + 1);
        }
    if (changed.right <= changed.left) changed = Rect{0, 0, 0, 0};
    EXPECT_EQ(m.inkBox.left, changed.left);
    EXPECT_EQ(m.inkBox.top, changed.top);
    EXPECT_EQ(m.inkBox.right, changed.right);
    EXPECT_EQ(m.inkBox.bottom, changed.bottom);
  }
}

TEST_F(TextExtTest, MetricsOfEachLayout) {
  struct Case {
    Layout layout;
    int32_t advance, lines;
    Rect pen, ink;
  } cases[] = {
      // a(10) b(10) space(4) B(2, drawn 3 left and 2 up, 2 wide) a(10).
      {kLayouts[0], 36, 1, {0, 0, 36, 20}, {0, -2, 36, 4}},
      // Line feeds take no room in the plain layout.
      {kLayouts[1], 20, 1, {0, 0, 20, 20}, {0, 0, 20, 4}},
      // "ab ab ab Bab a" at 25: "ab" / "ab" / "ab" / "Bab" / "a", each line 20 high.
      {kLayouts[2], 92, 5, {0, 0, 22, 100}, {-3, 0, 22, 84}},
      {kLayouts[3], 50, 2, {0, 0, 30, 40}, {0, 0, 30, 24}},
      // Centred: the pen starts half the width (32 / 2) to the left.
      {kLayouts[4], 32, 1, {-16, 0, 16, 20}, {-16, -2, 16, 4}},
      // 13 / 2 rounds toward zero.
      {kLayouts[5], 13, 1, {-6, 0, 7, 20}, {-6, 0, 7, 4}},
      {kLayouts[6], 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {kLayouts[7], 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {kLayouts[8], 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout.name);
    KbzTextMetrics m{};
    m.size = sizeof m;
    EXPECT_EQ(ExtMeasureText(&font_, c.layout.text, c.layout.flags, c.layout.wrap, &m), c.advance);
    EXPECT_EQ(m.size, static_cast<int32_t>(sizeof m));
    EXPECT_EQ(m.advance, c.advance);
    EXPECT_EQ(m.lineCount, c.lines);
    EXPECT_EQ(std::vector<int32_t>({m.penBox.left, m.penBox.top, m.penBox.right, m.penBox.bottom}),
              std::vector<int32_t>({c.pen.left, c.pen.top, c.pen.right, c.pen.bottom}));
    EXPECT_EQ(std::vector<int32_t>({m.inkBox.left, m.inkBox.top, m.inkBox.right, m.inkBox.bottom}),
              std::vector<int32_t>({c.ink.left, c.ink.top, c.ink.right, c.ink.bottom}));
  }
}

TEST_F(TextExtTest, MeasureWritesOnlyWhatTheCallersSizeCovers) {
  KbzTextMetrics m;
  std::memset(&m, 0x7B, sizeof m);
  m.size = static_cast<int32_t>(offsetof(KbzTextMetrics, penBox));  // an older, shorter struct
  EXPECT_EQ(ExtMeasureText(&font_, "ab", 0, 0, &m), 20);
  EXPECT_EQ(m.size, static_cast<int32_t>(offsetof(KbzTextMetrics, penBox)));
  EXPECT_EQ(m.advance, 20);
  EXPECT_EQ(m.lineCount, 1);
  EXPECT_EQ(m.penBox.left, 0x7B7B7B7B);
  EXPECT_EQ(m.inkBox.bottom, 0x7B7B7B7B);
  // Null metrics, a null font or text: only the result.
  EXPECT_EQ(ExtMeasureText(&font_, "ab", 0, 0, nullptr), 20);
  EXPECT_EQ(ExtMeasureText(nullptr, "ab", 0, 0, nullptr), 0);
  std::memset(&m, 0x7B, sizeof m);
  m.size = sizeof m;
  EXPECT_EQ(ExtMeasureText(&font_, nullptr, 0, 0, &m), 0);
  EXPECT_EQ(m.lineCount, 0);
  EXPECT_EQ(m.inkBox.right, 0);
  EXPECT_EQ(ExtDrawTextEx(nullptr, 0, 0, "ab", 0, 0, 0xFFFFFFFFu), 0);
}

}  // namespace
}  // namespace kbz
