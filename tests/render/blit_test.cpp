// The blit routines against their worked examples, at every vector level, on a single pixel and on rows long
// enough to run the vector loops and their row ends.
#include "render_fixture.h"

namespace kbz::test {
namespace {

using BlitTest = RenderTest;

// kBinary's bits include kAlpha, so flags & kAlpha holds for both alpha kinds and only flags ==
// kBinary marks a binary source.
enum Flags { kNoAlpha = 0, kAlpha = 1, kBinary = 3 };

struct Example {
  const char* name;
  BlitRoutine routine;
  float globalAlpha;
  int flags;
  uint32_t source, dest, expected;
};

// At global alpha 1.0 on a non-binary source k is 254, so white over black gives (255 x 254) >> 8
// = 253, 0xFD per colour channel, while the destination's alpha 0x00 stays; add instead saturates
// alpha too, 0x80 + 0x90 giving 0xFF.
const Example kExamples[] = {
    {"alpha 0.5 without source alpha", BlitAlpha, 0.5f, kNoAlpha, 0xFF0000FF, 0xFF00FF00, 0xFF00807E},
    {"alpha 1.0 non-binary source: k = 254", BlitAlpha, 1.0f, kAlpha, 0xFFFFFFFF, 0x00000000, 0x00FDFDFD},
    {"alpha 1.0 binary source, alpha 0 kept", BlitAlpha, 1.0f, kBinary, 0x00123456, 0xAABBCCDD, 0xAABBCCDD},
    {"alpha 1.0 binary source, opaque copied", BlitAlpha, 1.0f, kBinary, 0xFF123456, 0xAABBCCDD, 0xFF123456},
    {"alpha 1.0 binary flag copies any visible alpha", BlitAlpha, 1.0f, kBinary, 0x01123456, 0xAABBCCDD, 0x01123456},
    {"alpha 1.0 without source alpha copies", BlitAlpha, 1.0f, kNoAlpha, 0x12345678, 0xAABBCCDD, 0x12345678},
    {"alpha 0.5 per-pixel: k = 126", BlitAlpha, 0.5f, kAlpha, 0xFF0000FF, 0xFF00FF00, 0xFF00817D},
    {"alpha 0.5 binary source blends", BlitAlpha, 0.5f, kBinary, 0xFF0000FF, 0xFF00FF00, 0xFF00817D},
    {"alpha 0.5 transparent pixel keeps D", BlitAlpha, 0.5f, kAlpha, 0x000000FF, 0x7F00FF00, 0x7F00FF00},
    {"alpha 0 draws nothing", BlitAlpha, 0.0f, kNoAlpha, 0xFFFFFFFF, 0x11223344, 0x11223344},
    {"add saturates all four channels", BlitAdd, 1.0f, kNoAlpha, 0x80808080, 0x90109010, 0xFF90FF90},
    {"add ignores alpha 0", BlitAdd, 0.0f, kAlpha, 0x80808080, 0x90109010, 0xFF90FF90},
    {"add-alpha 1.0 per-pixel: red gains 126", BlitAddAlpha, 1.0f, kAlpha, 0x80FF0000, 0x40102030, 0x408E2030},
    {"add-alpha 1.0 saturates, keeps D alpha", BlitAddAlpha, 1.0f, kAlpha, 0xFFFFFFFF, 0x80808080, 0x80FFFFFF},
    {"add-alpha 1.0 without source alpha adds", BlitAddAlpha, 1.0f, kNoAlpha, 0x80808080, 0x90109010, 0xFF90FF90},
    {"add-alpha 0.5 without source alpha: k = 127", BlitAddAlpha, 0.5f, kNoAlpha, 0xFF804020, 0x10101010, 0x104F2F1F},
    {"add-alpha 0 draws nothing", BlitAddAlpha, 0.0f, kAlpha, 0xFFFFFFFF, 0x11223344, 0x11223344},
    {"alpha test: 128 is not copied", BlitAlphaTest, 0.5f, kAlpha, 0x80123456, 0xAABBCCDD, 0xAABBCCDD},
    {"alpha test: 129 is copied", BlitAlphaTest, 0.5f, kAlpha, 0x81123456, 0xAABBCCDD, 0x81123456},
    {"alpha test 1.0 without source alpha copies", BlitAlphaTest, 1.0f, kNoAlpha, 0x00123456, 0xAABBCCDD, 0x00123456},
    {"alpha test 0.5 without source alpha tests", BlitAlphaTest, 0.5f, kNoAlpha, 0x00123456, 0xAABBCCDD, 0xAABBCCDD},
    {"alpha test 0 draws nothing", BlitAlphaTest, 0.0f, kAlpha, 0xFF123456, 0xAABBCCDD, 0xAABBCCDD},
    {"copy ignores alpha 0", BlitCopy, 0.0f, kAlpha, 0x00123456, 0xAABBCCDD, 0x00123456},
    {"nothing", BlitNothing, 1.0f, kAlpha, 0xFF123456, 0xAABBCCDD, 0xAABBCCDD},
};

TEST_F(BlitTest, WorkedExamplesAtEveryLevelAndWidth) {
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level));
    for (const Example& example : kExamples) {
      // Widths 1 and 19 (vector bodies and row ends), from an unaligned column of a two-row rectangle.
      for (int32_t width : {1, 19}) {
        SCOPED_TRACE(testing::Message() << example.name << ", level " << CpuLevelName(level) << ", width " << width);
        // Rectangles are left, top, right, bottom with right and bottom exclusive: the source part
        // is columns 3 to width+2 of rows 1 and 2, drawn to columns 1 to width of rows 2 and 3.
        Image source(width + 3, 3, example.source, example.flags & kAlpha, example.flags == kBinary);
        // The destination has a column to the left, four to the right and two rows above the drawn
        // area, so a write outside the rectangle would change a margin pixel.
        Image dest(width + 5, 4, example.dest);
        SetAlpha(example.globalAlpha);
        const Rect sourceRect = {3, 1, width + 3, 3};
        const Rect destRect = {1, 2, width + 1, 4};
        example.routine(source.get(), &sourceRect, dest.get(), &destRect);
        for (int32_t y = 0; y < 4; ++y) {
          for (int32_t x = 0; x < width + 5; ++x) {
            const bool inside = x >= 1 && x < width + 1 && y >= 2;
            // Every destination pixel is compared, inside and out, so a write past a row end or
            // into the wrong row fails here.
            ASSERT_EQ(Hex(dest.at(x, y)), Hex(inside ? example.expected : example.dest)) << x << "," << y;
          }
        }
      }
    }
  }
}

// Blends only touch the colour channels: the destination's alpha survives every factor.
TEST_F(BlitTest, BlendsKeepTheDestinationAlpha) {
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level));
    for (BlitRoutine routine : {BlitAlpha, BlitAddAlpha}) {
      for (float alpha : {0.3f, 1.0f}) {
        Image source(16, 1, 0xFFFFFFFF, true);
        // Source alphas run 0, 17, 34 up to 255 across the row, so every factor from none to full
        // meets the destination alpha 0x5A.
        for (int32_t x = 0; x < 16; ++x) source.at(x, 0) = static_cast<uint32_t>(x * 17) << 24 | 0xFFFFFF;
        Image dest(16, 1, 0x5A000000);
        SetAlpha(alpha);
        const Rect rect = {0, 0, 16, 1};
        routine(source.get(), &rect, dest.get(), &rect);
        for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(dest.at(x, 0) >> 24, 0x5Au) << CpuLevelName(level) << " " << x;
      }
    }
  }
}

TEST_F(BlitTest, AddAlphaProcessesEveryRowIncludingTheLast) {
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level));
    // Nine columns and five rows, checked in the last column of every row so the row ends and the
    // final row are both reached.
    Image source(9, 5, 0xFF404040, true);
    Image dest(9, 5, 0xFF000000);
    SetAlpha(1.0f);
    const Rect rect = {0, 0, 9, 5};
    BlitAddAlpha(source.get(), &rect, dest.get(), &rect);
    for (int32_t y = 0; y < 5; ++y) {
      // (0x40 x 254) >> 8 = 63
      EXPECT_EQ(Hex(dest.at(8, y)), "0xFF3F3F3F") << CpuLevelName(level) << " row " << y;
    }
  }
}

TEST_F(BlitTest, BlackBoxFillsTheTargetInOpaqueBlackAndKeepsTheColour) {
  Image target(6, 4, 0x12345678);
  Image source(6, 4, 0xFFFFFFFF, true);
  SelectFrameBufferTarget(target.get());
  ASSERT_TRUE(SetBlendMode(0, 0));
  // The colour is read back below to check that the black-box fill leaves the current colour as it
  // was.
  SetColor(1.0f, 0.0f, 0.0f, 0.5f);
  const uint32_t color = CurrentDrawState().currentColor;

  SetAlpha(0.5f);  // with a lower global alpha the fill of mode (0, 0) draws nothing
  DrawBitmapPart(source.get(), 2, 1, 0, 0, 3, 2);
  for (uint32_t pixel : target.pixels) EXPECT_EQ(pixel, 0x12345678u);
  EXPECT_EQ(CurrentDrawState().currentColor, color);

  SetAlpha(1.0f);
  // At global alpha 1.0 the 3x2 part lands at (2, 1) as opaque black in columns 2 to 4 of rows 1
  // and 2, whatever the source pixels hold.
  DrawBitmapPart(source.get(), 2, 1, 0, 0, 3, 2);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(Hex(target.at(x, y)), Hex(inside ? 0xFF000000u : 0x12345678u)) << x << "," << y;
    }
  }
  EXPECT_EQ(CurrentDrawState().currentColor, color);
}

// A bitmap drawn into itself: rows top to bottom and pixels left to right, each pixel read just before it is
// written, at every level. Copying a row one pixel to the right therefore repeats its first pixel.
TEST_F(BlitTest, OverlappingSourceAndDestinationFollowPixelOrder) {
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level));
    // Row 0 is opaque with its column number in the low bits; row 1 holds the same numbers with
    // alpha 0x80.
    Image image(24, 2, 0, true);
    for (int32_t x = 0; x < 24; ++x) {
      image.at(x, 0) = 0xFF000000u | static_cast<uint32_t>(x);
      image.at(x, 1) = 0x80000000u | static_cast<uint32_t>(x);
    }
    SelectFrameBufferTarget(image.get());
    SetAlpha(1.0f);
    ASSERT_TRUE(SetBlendMode(1, 0));
    // Copying columns 0 to 22 onto 1 to 23 in mode (1, 0): each pixel reads its left neighbour
    // just after that was written, so pixel 0 spreads along the whole row.
    DrawBitmapPart(image.get(), 1, 0, 0, 0, 23, 1);
    for (int32_t x = 0; x < 24; ++x) EXPECT_EQ(Hex(image.at(x, 0)), "0xFF000000") << CpuLevelName(level) << " " << x;
    // Blending row 1 onto itself shifted left by one reads each source pixel before it is changed.
    ASSERT_TRUE(SetBlendMode(1, 1));
    // Each pixel x of row 1 is combined with source pixel x+1, read before x+1 is itself written,
    // giving 2x+1 in the low bits: pixel 0 becomes 0 + 1 = 1, pixel 5 becomes 5 + 6 = 11, with
    // alpha 0xFF.
    DrawBitmapPart(image.get(), 0, 1, 1, 1, 24, 2);
    for (int32_t x = 0; x < 23; ++x) {
      const uint32_t expected = 0xFF000000u | static_cast<uint32_t>(2 * x + 1);
      EXPECT_EQ(Hex(image.at(x, 1)), Hex(expected)) << CpuLevelName(level) << " " << x;
    }
  }
}

}  // namespace
}  // namespace kbz::test
