// Text drawn by the real renderer into a render-target bitmap: the layouts' pictures, the blend state, clipping,
// and a text font going the whole way from its image through PrepareBitmap to the target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_fixtures.h"
#include "render/render.h"
#include "resources/image_decoder.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"
#include "resources/resources_state.h"
#include "support/run_host.h"
#include "video/video.h"

namespace kbz {
namespace {

constexpr uint32_t kBackground = 0x00102030u;

// A glyph-sized block drawn by the test font: every pixel is 0xFF000000 | code.
struct Block {
  int32_t x, y, width, height;
  char code;
};

// The target as text, one character per pixel: the glyph code for a test-font pixel, '.' for background, '?'
// for anything else.
std::string Picture(const std::vector<uint32_t>& pixels, int32_t width) {
  std::string out;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    out += p == kBackground ? '.' : (p & 0xFFFFFF00u) == 0xFF000000u ? static_cast<char>(p & 0xFF) : '?';
    if ((i + 1) % width == 0) out += '\n';
  }
  return out;
}

class TextRenderTest : public ::testing::Test {
 protected:
  static constexpr int32_t kWidth = 120;
  static constexpr int32_t kHeight = 48;

  void SetUp() override {
    test::MakeTestFont(&font_, {{'a', 10}, {'b', 10}, {' ', 4}, {'W', 41}, {'A', 3}, {'B', 2}});
    pixels_.assign(static_cast<size_t>(kWidth) * kHeight, kBackground);
    target_.width = kWidth;
    target_.height = kHeight;
    target_.pixels = pixels_.data();
    InstallBlitters();
    ASSERT_TRUE(SetRenderTarget(&target_));
    ASSERT_TRUE(SetBlendMode(BLEND_ONE, BLEND_ZERO));
    SetAlpha(1.0f);
    SetTextLayout(0, 0);
  }
  void TearDown() override {
    SetTextLayout(0, 0);
    SetRenderTarget(nullptr);
    test::FreeTestFont(&font_);
  }

  // The target must show exactly these blocks on the background.
  void ExpectBlocks(const std::vector<Block>& blocks) {
    std::vector<uint32_t> expected(pixels_.size(), kBackground);
    for (const Block& b : blocks)
      for (int32_t y = b.y; y < b.y + b.height; ++y)
        for (int32_t x = b.x; x < b.x + b.width; ++x)
          if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
            expected[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u | static_cast<uint8_t>(b.code);
    EXPECT_TRUE(pixels_ == expected) << "drawn:\n"
                                     << Picture(pixels_, kWidth) << "expected:\n"
                                     << Picture(expected, kWidth);
  }

  Font font_;
  std::vector<uint32_t> pixels_;
  Bitmap target_{};
};

TEST_F(TextRenderTest, PlainTextSideBySide) {
  EXPECT_EQ(PrintText(&font_, 5, 6, "A\nB"), 5);
  ExpectBlocks({{5, 6, 3, 4, 'A'}, {8, 6, 2, 4, 'B'}});
}

TEST_F(TextRenderTest, WrappedWordGoesToTheNextLine) {
  SetTextLayout(TEXT_WRAP, 100);
  EXPECT_EQ(PrintText(&font_, 10, 2, "%s %s", "aaaaaa", "bbbbb"), 110);
  ExpectBlocks({{10, 2, 60, 4, 'a'}, {10, 22, 50, 4, 'b'}});
}

TEST_F(TextRenderTest, CentredTextStartsAtEighty) {
  SetTextLayout(TEXT_CENTER, 0);
  EXPECT_EQ(PrintText(&font_, 100, 3, "W"), 41);  // clipped at the right edge, column 119
  ExpectBlocks({{80, 3, 41, 4, 'W'}});
}

TEST_F(TextRenderTest, LayoutsThatDrawNothing) {
  SetTextLayout(0, 50);
  EXPECT_EQ(PrintText(&font_, 0, 0, "aaa"), 0);
  for (int32_t flags : {0, TEXT_WRAP, TEXT_CENTER}) {
    SetTextLayout(flags, flags == TEXT_WRAP ? 100 : 0);
    EXPECT_EQ(PrintText(&font_, 10, 10, "%s", ""), 0);
  }
  ExpectBlocks({});
}

TEST_F(TextRenderTest, GlyphsAreClippedAtEveryEdge) {
  EXPECT_EQ(PrintText(&font_, -5, -2, "ab"), 20);
  EXPECT_EQ(PrintText(&font_, 110, 46, "ab"), 20);
  EXPECT_EQ(PrintText(&font_, 200, 200, "ab"), 20);
  ExpectBlocks({{-5, -2, 10, 4, 'a'}, {5, -2, 10, 4, 'b'}, {110, 46, 10, 4, 'a'}});
}

TEST_F(TextRenderTest, GlyphsFollowTheBlendState) {
  SetColor(1.0f, 1.0f, 1.0f, 1.0f);  // the colour plays no part
  ASSERT_TRUE(SetBlendMode(BLEND_ZERO, BLEND_ONE));
  PrintText(&font_, 0, 0, "ab");
  ExpectBlocks({});

  ASSERT_TRUE(SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA));
  SetAlpha(0.0f);
  PrintText(&font_, 0, 0, "ab");
  ExpectBlocks({});

  ASSERT_TRUE(SetBlendMode(BLEND_ONE, BLEND_ONE));  // added per byte: blue 0x30 + 'a'
  SetAlpha(1.0f);
  PrintText(&font_, 0, 0, "a");
  EXPECT_EQ(pixels_[0] & 0x00FFFFFFu, (kBackground & 0x00FFFFFFu) + 'a');
  EXPECT_EQ(pixels_[10], kBackground);
}

TEST_F(TextRenderTest, ATextFontIsDrawnAsItsImageShowsIt) {
  test::InstallFakeDecoder();
  ClearResourceCache();
  CurrentResources().prepareHook = PrepareBitmap;
  test::TempDir dir;
  // Two cells: 'A' in columns 1-2, 'B' in columns 4-6, 5 rows; the bottom row belongs to the glyphs too.
  const test::FakeImage image = test::MarkerImage(8, 5, {0, 3, 7});
  test::Decoding().images[dir.File("font.png")] = image;
  dir.Write("font.txt", dir.File("font.png") + "\r\n65\r\n66\r\n");
  testing::internal::CaptureStdout();
  Font* font = CacheFont(dir.File("font.txt").c_str());
  testing::internal::GetCapturedStdout();

  EXPECT_EQ(PrintText(font, 20, 10, "BA"), 5);
  // R, G, B, A bytes of the image become 0xAARRGGBB pixels.
  auto engine = [&](int32_t x, int32_t y) {
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
           p[2];
  };
  std::vector<uint32_t> expected(pixels_.size(), kBackground);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 3; ++x) expected[(10 + y) * kWidth + 20 + x] = engine(4 + x, y);
    for (int32_t x = 0; x < 2; ++x) expected[(10 + y) * kWidth + 23 + x] = engine(1 + x, y);
  }
  EXPECT_TRUE(pixels_ == expected);

  testing::internal::CaptureStdout();
  FlushFontCache();
  testing::internal::GetCapturedStdout();
  CurrentResources().prepareHook = nullptr;
  SetDecoder(nullptr);
}

}  // namespace
}  // namespace kbz
