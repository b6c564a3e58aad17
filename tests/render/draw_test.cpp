// The drawing services: clipping of bitmaps and rectangles, the fill table, and line stepping.
#include <random>
#include <set>
#include <utility>

#include "render_fixture.h"

namespace kbz::test {
namespace {

using DrawTest = RenderTest;

// A source whose every pixel names its own position.
Image NumberedImage(int32_t width, int32_t height) {
  // Each pixel is opaque and holds its own y in the second byte and x in the low byte, so a wrong
  // pixel in the target shows which source pixel landed there. Positions stay distinct only for
  // widths and heights up to 256.
  Image image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) image.at(x, y) = 0xFF000000u | static_cast<uint32_t>(y << 8 | x);
  }
  return image;
}

// Drawn at (-4, 95), the 10x10 sprite loses its four left columns and its bottom five rows. Target
// column 0 shows sprite column 4, and target rows 95 to 99 show sprite rows 0 to 4.
TEST_F(DrawTest, DrawBitmapClipsAtTheTargetCorner) {
  Image target(100, 100, 0x11111111);
  Image sprite = NumberedImage(10, 10);
  SelectFrameBufferTarget(target.get());
  DrawBitmap(sprite.get(), -4, 95);
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      const bool inside = x <= 5 && y >= 95;
      const uint32_t expected = inside ? sprite.at(x + 4, y - 95) : 0x11111111u;
      ASSERT_EQ(Hex(target.at(x, y)), Hex(expected)) << x << "," << y;
    }
  }
}

TEST_F(DrawTest, RejectedCallsDrawNothing) {
  Image target(100, 100, 0x11111111);
  Image sprite = NumberedImage(10, 10);
  // Zero pixels wide, for the zero-width bitmap case.
  Image empty(0, 10);
  SelectFrameBufferTarget(target.get());
  const struct {
    const char* name;
    void (*draw)(Bitmap* sprite, Bitmap* empty);
  } cases[] = {
      {"wholly left", [](Bitmap* s, Bitmap*) { DrawBitmap(s, -10, 0); }},
      {"wholly above", [](Bitmap* s, Bitmap*) { DrawBitmap(s, 0, -10); }},
      {"at the right edge", [](Bitmap* s, Bitmap*) { DrawBitmap(s, 100, 0); }},
      {"at the bottom edge", [](Bitmap* s, Bitmap*) { DrawBitmap(s, 0, 100); }},
      {"null bitmap", [](Bitmap*, Bitmap*) { DrawBitmap(nullptr, 0, 0); }},
      {"zero-width bitmap", [](Bitmap*, Bitmap* e) { DrawBitmap(e, 0, 0); }},
      {"far outside", [](Bitmap* s, Bitmap*) { DrawBitmap(s, INT32_MAX, INT32_MIN); }},
      {"part: right one beyond the width", [](Bitmap* s, Bitmap*) { DrawBitmapPart(s, 0, 0, 0, 0, 11, 5); }},
      {"part: bottom one beyond the height", [](Bitmap* s, Bitmap*) { DrawBitmapPart(s, 0, 0, 0, 0, 5, 11); }},
      {"part: negative left", [](Bitmap* s, Bitmap*) { DrawBitmapPart(s, 0, 0, -1, 0, 5, 5); }},
      {"part: negative top", [](Bitmap* s, Bitmap*) { DrawBitmapPart(s, 0, 0, 0, -1, 5, 5); }},
      {"part: right equals left", [](Bitmap* s, Bitmap*) { DrawBitmapPart(s, 0, 0, 4, 0, 4, 5); }},
      {"part: bottom above top", [](Bitmap* s, Bitmap*) { DrawBitmapPart(s, 0, 0, 0, 6, 5, 2); }},
      {"part: null bitmap", [](Bitmap*, Bitmap*) { DrawBitmapPart(nullptr, 0, 0, 0, 0, 1, 1); }},
      {"part: wholly left", [](Bitmap* s, Bitmap*) { DrawBitmapPart(s, -5, 0, 2, 2, 7, 7); }},
      {"fill: zero width", [](Bitmap*, Bitmap*) { FillRect(0, 0, 0, 5); }},
      {"fill: negative height", [](Bitmap*, Bitmap*) { FillRect(0, 0, 5, -5); }},
      {"fill: wholly left", [](Bitmap*, Bitmap*) { FillRect(-5, 0, 5, 5); }},
      {"fill: at the right edge", [](Bitmap*, Bitmap*) { FillRect(100, 0, 5, 5); }},
      {"fill: sums beyond int32", [](Bitmap*, Bitmap*) { FillRect(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX); }},
      {"fill: very negative", [](Bitmap*, Bitmap*) { FillRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX); }},
  };
  // An opaque white colour and full global alpha, so any fill or draw that got through would
  // change pixels away from 0x11111111.
  SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  SetAlpha(1.0f);
  for (const auto& c : cases) {
    c.draw(sprite.get(), empty.get());
    // The target is not reset between cases, so each case checks that it and all the cases before
    // it left every pixel untouched.
    for (uint32_t pixel : target.pixels) ASSERT_EQ(pixel, 0x11111111u) << c.name;
  }
}

// Draws a part of a bitmap through the service and compares with the plain geometry: target pixel (tx, ty)
// shows source pixel (left + tx - x, top + ty - y) when that lies inside the part, and keeps its value
// otherwise. Positions and parts are random, far outside the target included.
TEST_F(DrawTest, DrawBitmapPartMatchesThePlainGeometry) {
  // Fixed seeds keep the 3000 geometries the same on every run.
  std::mt19937 random(7);
  Image sprite = NumberedImage(13, 11);
  // Positions near the int32 limits, where x plus the part's width would overflow if the code
  // added them in 32 bits.
  const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1000000, 1000000, INT32_MAX - 3, INT32_MAX};
  for (int trial = 0; trial < 3000; ++trial) {
    Image target(17, 15, 0x11111111);
    SelectFrameBufferTarget(target.get());
    const auto pick = [&](int32_t low, int32_t high) {
      return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    int32_t x = pick(-16, 20);
    int32_t y = pick(-14, 18);
    if (trial % 10 == 0) x = extremes[pick(0, 5)];
    if (trial % 10 == 1) y = extremes[pick(0, 5)];
    // Right and bottom are drawn apart from left and top, so empty and inverted parts occur too.
    // The expected picture for those is untouched, because `shown` needs l <= sx < r.
    const int32_t left = pick(0, 13), top = pick(0, 11);
    const int32_t right = pick(0, 13), bottom = pick(0, 11);
    // One trial in four draws the whole bitmap, checked as the part 0,0 to 13,11.
    const bool whole = trial % 4 == 0;
    if (whole) {
      DrawBitmap(sprite.get(), x, y);
    } else {
      DrawBitmapPart(sprite.get(), x, y, left, top, right, bottom);
    }
    // 64-bit, so l + tx - x cannot overflow when x is an extreme.
    const int64_t l = whole ? 0 : left, t = whole ? 0 : top, r = whole ? 13 : right, b = whole ? 11 : bottom;
    for (int32_t ty = 0; ty < 15; ++ty) {
      for (int32_t tx = 0; tx < 17; ++tx) {
        // For example, x = -3, l = 2 and tx = 0 give sx = 5: the sixth source column shows at the
        // target's left edge.
        const int64_t sx = l + tx - static_cast<int64_t>(x), sy = t + ty - static_cast<int64_t>(y);
        const bool shown = sx >= l && sx < r && sy >= t && sy < b;
        const uint32_t expected = shown ? sprite.at(static_cast<int32_t>(sx), static_cast<int32_t>(sy)) : 0x11111111u;
        ASSERT_EQ(Hex(target.at(tx, ty)), Hex(expected))
            << "trial " << trial << " at " << x << "," << y << " part " << l << "," << t << "-" << r << "," << b
            << " pixel " << tx << "," << ty;
      }
    }
  }
}

TEST_F(DrawTest, FillRectMatchesThePlainGeometry) {
  std::mt19937 random(11);
  const int32_t extremes[] = {INT32_MIN, -1000000, 1000000, INT32_MAX};
  // Blue at full alpha, which the check below expects to read back as 0xFF0000FF.
  SetColor(0.0f, 0.0f, 1.0f, 1.0f);
  for (int trial = 0; trial < 3000; ++trial) {
    Image target(17, 15, 0x11111111);
    SelectFrameBufferTarget(target.get());
    const auto pick = [&](int32_t low, int32_t high) {
      return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    // Widths and heights from -2 include zero and negative sizes. By the `inside` test these fill
    // nothing.
    int32_t x = pick(-20, 20), y = pick(-20, 20), w = pick(-2, 40), h = pick(-2, 40);
    if (trial % 8 == 0) x = extremes[pick(0, 3)];
    if (trial % 8 == 1) w = extremes[pick(0, 3)];
    if (trial % 8 == 2) h = extremes[pick(0, 3)];
    FillRect(x, y, w, h);
    for (int32_t ty = 0; ty < 15; ++ty) {
      for (int32_t tx = 0; tx < 17; ++tx) {
        // The sums are taken in 64 bits, so x = INT32_MAX with a positive w cannot wrap around
        // into the target.
        const bool inside = tx >= x && tx < static_cast<int64_t>(x) + w && ty >= y && ty < static_cast<int64_t>(y) + h;
        ASSERT_EQ(Hex(target.at(tx, ty)), Hex(inside ? 0xFF0000FFu : 0x11111111u))
            << "trial " << trial << ": " << x << "," << y << " " << w << "x" << h << " pixel " << tx << "," << ty;
      }
    }
  }
}

TEST_F(DrawTest, FillRectChoosesByGlobalAlphaAndBlendMode) {
  enum Fill { kPlain, kBlended, kNone };
  const std::pair<int32_t, int32_t> modes[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 1}, {2, 4}};
  const struct {
    float alpha;
    Fill fills[6];  // in the order of modes
  } rows[] = {
      {1.0f, {kPlain, kPlain, kPlain, kPlain, kPlain, kPlain}},
      {0.5f, {kNone, kNone, kPlain, kNone, kNone, kBlended}},
      {0.0f, {kNone, kNone, kPlain, kNone, kNone, kBlended}},
  };
  for (bool full : {true, false}) {  // the fill reads the mode, not the routine in the table
    InstallBlittersFor(full ? kFeaturePackedInteger : 0);
    for (const auto& row : rows) {
      for (int m = 0; m < 6; ++m) {
        // The target's alpha is 0x80. The blended fill must keep it while the plain fill replaces
        // it with the colour's zero alpha.
        Image target(5, 3, 0x80000000);
        SelectFrameBufferTarget(target.get());
        ASSERT_TRUE(SetBlendMode(modes[m].first, modes[m].second));
        SetAlpha(row.alpha);
        RestoreColor(0x000000FF);
        // Fills x 1 to 3 of row 1. The checks read the middle pixel (2, 1) and the neighbours left
        // of the fill and above it.
        FillRect(1, 1, 3, 1);
        // A blended fill with a = 127 gives blue (255 x 127) >> 8 = 126 and keeps P's alpha; with a = 0 it
        // leaves P as it is.
        const uint32_t blended = row.alpha > 0.0f ? 0x8000007Eu : 0x80000000u;
        const uint32_t expected = row.fills[m] == kPlain     ? 0x000000FFu
                                  : row.fills[m] == kBlended ? blended
                                                             : 0x80000000u;
        EXPECT_EQ(Hex(target.at(2, 1)), Hex(expected))
            << "alpha " << row.alpha << " mode " << modes[m].first << "," << modes[m].second;
        // These pixels lie outside the rectangle and must keep their value in every mode.
        EXPECT_EQ(target.at(0, 1), 0x80000000u);
        EXPECT_EQ(target.at(2, 0), 0x80000000u);
      }
    }
  }
}

TEST_F(DrawTest, BlendedFillAtEveryLevel) {
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level));
    // The row is 21 pixels wide and its last pixel differs from the rest, so the check covers the
    // end of the row as well as the repeated pixels before it.
    Image target(21, 2, 0x80000000);
    target.at(20, 1) = 0x12FF8040;
    SelectFrameBufferTarget(target.get());
    ASSERT_TRUE(SetBlendMode(2, 4));
    SetAlpha(0.5f);
    RestoreColor(0x000000FF);
    FillRect(0, 1, 21, 1);
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(Hex(target.at(x, 1)), "0x8000007E") << CpuLevelName(level) << " " << x;
    // red (0 x 127 + 255 x 129) >> 8 = 128, green (0x80 x 129) >> 8 = 64, blue (255 x 127 + 0x40 x 129) >> 8 = 158
    EXPECT_EQ(Hex(target.at(20, 1)), "0x1280409E") << CpuLevelName(level);
    // Row 0 lies outside the fill and must keep its value.
    EXPECT_EQ(target.at(5, 0), 0x80000000u);
  }
}

using Points = std::set<std::pair<int32_t, int32_t>>;

// Any pixel that is not zero after the draw counts as set. The colour 0x80FFFFFF is not zero, so
// every drawn pixel is found.
Points LinePixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t size = 16) {
  Image target(size, size);
  SelectFrameBufferTarget(target.get());
  RestoreColor(0x80FFFFFF);
  DrawLine(12345, x0, y0, x1, y1);
  Points points;
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      if (target.at(x, y) != 0) points.insert({x, y});
    }
  }
  return points;
}

// The end point is never drawn. From (0, 0) to (3, 1) the slope is 1/3, 21845 in 16.16; the y
// values 0, 0.33 and 0.67 all truncate to row 0.
TEST_F(DrawTest, DrawLineSetsExactlyItsPixels) {
  const struct {
    int32_t x0, y0, x1, y1;
    Points expected;
  } cases[] = {
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}}},
      {0, 0, 3, -1, {{0, 0}}},  // (1, -1) and (2, -1) lie outside the target
      {5, 5, 8, 4, {{5, 5}, {6, 4}, {7, 4}}},
      {5, 5, 5, 5, {}},
      {0, 0, 0, 3, {{0, 0}, {0, 1}, {0, 2}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},                  // equal magnitudes are not steep
      {3, 0, 0, 2, {{3, 0}, {2, 0}, {1, 1}}},                  // slope 43690, stepping left
      {2, 5, 5, 3, {{2, 5}, {3, 4}, {4, 3}}},                  // slope -43690: the shift rounds toward minus infinity
      {4, 9, 2, 4, {{4, 9}, {3, 8}, {3, 7}, {2, 6}, {2, 5}}},  // steep, upwards: slope -26214
      {-2, 1, 2, 1, {{0, 1}, {1, 1}}},
      {15, 15, 18, 18, {{15, 15}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinePixels(c.x0, c.y0, c.x1, c.y1), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

// Blend mode (0, 1) and global alpha 0 would leave a blended pixel unchanged. The line must still
// store its colour, alpha byte included.
TEST_F(DrawTest, DrawLineWritesTheColourWhateverTheModeAndAlpha) {
  Image target(4, 1, 0xFFFFFFFF);
  SelectFrameBufferTarget(target.get());
  ASSERT_TRUE(SetBlendMode(0, 1));
  SetAlpha(0.0f);
  RestoreColor(0x00123456);
  // A horizontal line from x 0 to x 4. With the end excluded it covers all four pixels.
  DrawLine(0, 0, 0, 4, 0);
  for (uint32_t pixel : target.pixels) EXPECT_EQ(pixel, 0x00123456u);
}

// Deltas beyond 32767 would overflow the 16.16 step in 32 bits; the line keeps its stated pixels.
TEST_F(DrawTest, DrawLineWithHugeDeltas) {
  Points expected;
  // A slope of one half is 32768 in 16.16, so row i / 2 at column i.
  for (int32_t i = 0; i < 32; ++i) expected.insert({i, i / 2});
  EXPECT_EQ(LinePixels(0, 0, 100000, 50000, 32), expected);  // slope 32768

  expected.clear();
  for (int32_t i = 0; i < 32; ++i) expected.insert({i, 0});
  // A horizontal line across the whole int32 range, clipped to the 32 visible pixels. Drawn in
  // either direction it covers the same pixels.
  EXPECT_EQ(LinePixels(INT32_MIN, 0, INT32_MAX, 0, 32), expected);
  EXPECT_EQ(LinePixels(INT32_MAX, 0, INT32_MIN, 0, 32), expected);

  expected.clear();
  for (int32_t i = 0; i < 32; ++i) expected.insert({i, i});
  // Equal magnitudes, so the line steps in x with slope 1 and passes along the target's diagonal.
  EXPECT_EQ(LinePixels(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 32), expected);

  expected.clear();
  for (int32_t i = 0; i < 32; ++i) expected.insert({31 - i, i});
  // Steep: stepping in y, x falls by 70000/70001 of a pixel per row. At i = 1, x = 31 - 0.99999 =
  // 30.00001, which truncates to 30, so the pixels are (31 - i, i).
  EXPECT_EQ(LinePixels(31, 0, 31 - 70000, 70001, 32), expected);  // steep, slope -65535

  // Every point on this line has x + y = INT32_MIN + INT32_MAX = -1, so no point has both
  // coordinates from 0 to 31.
  EXPECT_EQ(LinePixels(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 32), Points{});  // misses the target
}

}  // namespace
}  // namespace kbz::test
