// The frame conversions to 32, 24 and 16 bits and the red/blue swap of decoded pixels, at every level the
// processor runs.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kebzo/bitmap.h"
#include "video/pixel_convert.h"
#include "video/video.h"

namespace kbz {
namespace {

using platform::CpuLevel;

// Every level the conversions have routines for, up to the best this processor runs.
std::vector<CpuLevel> Levels() {
  std::vector<CpuLevel> levels;
  for (int l = 0; l <= static_cast<int>(DetectedConvertLevel()); ++l) levels.push_back(static_cast<CpuLevel>(l));
  return levels;
}

class AtLevel : public ::testing::TestWithParam<CpuLevel> {
 protected:
  void SetUp() override { ASSERT_EQ(platform::ForceCpuLevelForTesting(GetParam()), GetParam()); }
  void TearDown() override { platform::ReleaseCpuLevelForTesting(); }
};

std::string LevelName(const ::testing::TestParamInfo<CpuLevel>& info) {
  static const char* kNames[] = {"Scalar", "Sse2", "Ssse3", "Avx2"};
  return kNames[static_cast<int>(info.param)];
}

TEST_P(AtLevel, KnownPixelsConvertExactly) {
  const uint32_t two[2] = {0x80FF8040u, 0x00010203u};
  uint8_t out[8] = {};
  ConvertRow24(two, out, 2);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0x40, 0x80, 0xFF, 0x03, 0x02, 0x01}));
  ConvertRow16(two, out, 2);
  uint16_t values[2];
  std::memcpy(values, out, 4);
  EXPECT_EQ(values[0], 0xFC08);
  EXPECT_EQ(values[1], 0x0000);
  // Low bits are dropped, never rounded up.
  const uint32_t low = 0xFF070307u;
  ConvertRow16(&low, out, 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  const uint32_t white = 0xFFFFFFFFu;
  ConvertRow16(&white, out, 1);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
}

// Every row length from 0 to 70 (all vector widths and tails), random pixels, compared with a plain
// per-pixel formula; the bytes after the row stay untouched.
TEST_P(AtLevel, RowsMatchTheFormulaForEveryLength) {
  std::mt19937 random(1234);
  for (int32_t n = 0; n <= 70; ++n) {
    std::vector<uint32_t> pixels(static_cast<size_t>(n));
    for (uint32_t& p : pixels) p = random();
    for (int32_t depth : {32, 24, 16}) {
      const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(depth / 8);
      std::vector<uint8_t> out(bytes + 32, 0xEE);
      std::vector<uint8_t> want(bytes + 32, 0xEE);
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t p = pixels[static_cast<size_t>(i)];
        uint8_t* w = want.data() + static_cast<size_t>(i) * static_cast<size_t>(depth / 8);
        if (depth == 32) {
          std::memcpy(w, &p, 4);
        } else if (depth == 24) {
          w[0] = p & 0xFF;
          w[1] = (p >> 8) & 0xFF;
          w[2] = (p >> 16) & 0xFF;
        } else {
          const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
          const uint16_t v = static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
          std::memcpy(w, &v, 2);
        }
      }
      const uint32_t* source = pixels.empty() ? nullptr : pixels.data();
      if (depth == 32) ConvertRow32(source, out.data(), n);
      if (depth == 24) ConvertRow24(source, out.data(), n);
      if (depth == 16) ConvertRow16(source, out.data(), n);
      ASSERT_EQ(out, want) << "depth " << depth << ", " << n << " pixels";
    }
  }
}

// A frame into a surface whose rows are wider than the picture: each row starts pitch bytes after the
// previous one and the padding between rows is left alone.
TEST_P(AtLevel, FramesHonourThePitch) {
  const int32_t width = 37, height = 5;
  std::vector<uint32_t> frame(static_cast<size_t>(width * height));
  for (int32_t i = 0; i < width * height; ++i)
    frame[static_cast<size_t>(i)] = 0xFF000000u | static_cast<uint32_t>(i * 0x010305);
  for (int32_t depth : {32, 24, 16}) {
    const int32_t bpp = depth / 8;
    const int32_t pitch = width * bpp + 19;
    std::vector<uint8_t> surface(static_cast<size_t>(pitch * height), 0xCD);
    ASSERT_TRUE(ConvertFrame(depth, frame.data(), width, height, surface.data(), pitch));
    for (int32_t y = 0; y < height; ++y) {
      std::vector<uint8_t> row(static_cast<size_t>(width * bpp));
      if (depth == 32) ConvertRow32(frame.data() + y * width, row.data(), width);
      if (depth == 24) ConvertRow24(frame.data() + y * width, row.data(), width);
      if (depth == 16) ConvertRow16(frame.data() + y * width, row.data(), width);
      const uint8_t* at = surface.data() + y * pitch;
      EXPECT_EQ(std::vector<uint8_t>(at, at + width * bpp), row) << "depth " << depth << " row " << y;
      for (int32_t k = width * bpp; k < pitch; ++k) ASSERT_EQ(at[k], 0xCD) << "padding written, depth " << depth;
    }
  }
  std::vector<uint8_t> untouched(64, 0xCD);
  EXPECT_FALSE(ConvertFrame(8, frame.data(), 4, 4, untouched.data(), 16));
  EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xCD));
}

TEST_P(AtLevel, PrepareBitmapSwapsRedAndBlueAndFindsPartialAlpha) {
  struct Case {
    std::vector<uint8_t> bytes;  // as decoded: R, G, B, A per pixel
    std::vector<uint32_t> want;
    uint8_t binary;
  };
  std::vector<Case> cases = {
      {{0x10, 0x20, 0x30, 0x40}, {0x40102030u}, 0},
      {{0x10, 0x20, 0x30, 0xFF, 0xAA, 0xBB, 0xCC, 0x00}, {0xFF102030u, 0x00AABBCCu}, 1},
      {{1, 2, 3, 255, 4, 5, 6, 254}, {0xFF010203u, 0xFE040506u}, 0},
      {{1, 2, 3, 1}, {0x01010203u}, 0},
  };
  // Long runs, so that the vector loops see the partial alpha in every lane and in the tail.
  for (size_t where : {0u, 5u, 16u, 37u, 63u}) {
    Case c;
    for (size_t i = 0; i < 64; ++i) {
      const uint8_t a = i == where ? 128 : (i % 2 ? 255 : 0);
      c.bytes.insert(c.bytes.end(), {static_cast<uint8_t>(i), 0x55, static_cast<uint8_t>(200 - i), a});
      c.want.push_back(static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(i) << 16 | 0x5500u | (200 - i));
    }
    c.binary = 0;
    cases.push_back(c);
    cases.back().bytes[where * 4 + 3] = 255;
    cases.back().want[where] |= 0xFF000000u;
    cases.back().binary = 1;
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    std::vector<uint32_t> pixels(c.want.size());
    std::memcpy(pixels.data(), c.bytes.data(), c.bytes.size());
    Bitmap b{};
    b.width = static_cast<int32_t>(pixels.size());
    b.height = 1;
    b.pixels = pixels.data();
    b.reserved = 77;
    EXPECT_TRUE(PrepareBitmap(&b));
    EXPECT_EQ(pixels, c.want);
    EXPECT_EQ(b.alphaIsBinary, c.binary) << "pixels " << pixels.size();
    EXPECT_EQ(b.reserved, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, AtLevel, ::testing::ValuesIn(Levels()), LevelName);

// Forcing any processor level runs the conversions at it, or at the best they have when it is above that.
TEST(ConvertLevels, FollowTheProcessorLevel) {
  for (CpuLevel level : platform::kCpuLevels) {
    const CpuLevel inForce = platform::ForceCpuLevelForTesting(level);
    EXPECT_EQ(CurrentConvertLevel(), inForce <= DetectedConvertLevel() ? inForce : DetectedConvertLevel())
        << platform::CpuLevelName(level);
  }
  platform::ReleaseCpuLevelForTesting();
}

TEST(PrepareBitmap, WithoutPixelsOrWithNoAreaStaysTrue) {
  Bitmap empty{};
  empty.reserved = 5;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(PrepareBitmap(&empty));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "(no pixels for surface) ");
  EXPECT_EQ(empty.reserved, 0);

  uint32_t pixel = 0x80000000u;
  Bitmap flat{};
  flat.width = 0;
  flat.height = 3;
  flat.pixels = &pixel;
  EXPECT_TRUE(PrepareBitmap(&flat));
  EXPECT_EQ(flat.alphaIsBinary, 1);
  EXPECT_EQ(pixel, 0x80000000u);
}

}  // namespace
}  // namespace kbz
