// The worked examples of docs/ext-drawing.md computed from the page's own numbers: every row of its checked
// tables (tinted pixels in each blend mode, sine table entries, bilinear samples) is drawn or looked up here
// at every vector level, so the page cannot drift from what the host draws.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/sine_table.h"
#include "render_fixture.h"
#include "support/doc_blocks.h"

namespace kbz::test {
namespace {

using ExtDocTest = RenderTest;

constexpr const char* kPage = "ext-drawing.md";

uint32_t Number(const std::string& text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0)); }

// "(2, 4)" -> 2, 4; "(0.25, 0.5)" -> 0.25, 0.5.
std::pair<double, double> Pair(const std::string& text) {
  const size_t comma = text.find(',');
  return {std::strtod(text.c_str() + 1, nullptr), std::strtod(text.c_str() + comma + 1, nullptr)};
}

KbzTransform Placed(float originX, float originY, uint32_t flags, uint32_t tint) {
  KbzTransform t{};
  t.size = sizeof(KbzTransform);
  t.scaleX = 1.0f;
  t.scaleY = 1.0f;
  t.originX = originX;
  t.originY = originY;
  t.flags = flags;
  t.tint = tint;
  return t;
}

TEST_F(ExtDocTest, TintedPixelsInEveryModeAreThePagesRows) {
  const auto rows = DocTable(kPage, "tinted-pixels");
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 7u);
    SCOPED_TRACE("row: " + row[0] + " alpha " + row[1] + " tint " + row[2] + " source " + row[3] + " " + row[4]);
    const auto [src, dst] = Pair(row[0]);
    const float alpha = std::strtof(row[1].c_str(), nullptr);
    const uint32_t tint = Number(row[2]);
    const bool hasAlpha = row[4] != "none", binary = row[4] == "binary";
    const uint32_t expected = Number(row[6]);
    Image source(1, 1, Number(row[3]), hasAlpha, binary);
    for (CpuLevel level : SupportedLevels()) {
      ASSERT_TRUE(ForceBlitLevel(level));
      // Both calls, nearest and bilinear, and DrawBitmap itself for the white tint.
      for (int call = 0; call < 4; ++call) {
        Image target(1, 1, Number(row[5]));
        SelectFrameBufferTarget(target.get());
        ASSERT_TRUE(SetBlendMode(static_cast<int32_t>(src), static_cast<int32_t>(dst)));
        SetAlpha(alpha);
        if (call == 0) {
          DrawBitmapTinted(source.get(), 0, 0, nullptr, tint);
        } else if (call == 3) {
          if (tint != 0xFFFFFFFFu) continue;
          DrawBitmap(source.get(), 0, 0);
        } else {
          const KbzTransform t = Placed(0.0f, 0.0f, call == 2 ? KBZ_BILINEAR : 0u, tint);
          DrawBitmapTransformed(source.get(), nullptr, &t);
        }
        EXPECT_EQ(Hex(target.pixels[0]), Hex(expected)) << CpuLevelName(level) << ", call " << call;
      }
    }
  }
}

TEST_F(ExtDocTest, SineTableIsThePagesDefinition) {
  // The definition as the page writes it, and the table against it for every entry.
  EXPECT_EQ(DocBlock(kPage, "sine-definition"), "`sin16(i) = round_half_even(65536 × sin(2π × i / 65536))`\n");
  const long double pi = 3.141592653589793238462643383279502884L;
  for (uint32_t i = 0; i < 65536; ++i) {
    const long double exact = std::sin(2.0L * pi * static_cast<long double>(i) / 65536.0L) * 65536.0L;
    ASSERT_LE(std::fabs(static_cast<long double>(kSineTable[i]) - exact), 0.5L + 1e-9L) << i;
    ASSERT_EQ(CosineOfBinaryAngle(i), kSineTable[(i + 16384) % 65536]) << i;
  }
  for (const auto& row : DocTable(kPage, "sine-values")) {
    ASSERT_EQ(row.size(), 3u);
    const uint32_t i = Number(row[0]);
    ASSERT_LT(i, 65536u);
    EXPECT_EQ(SineOfBinaryAngle(i), std::strtol(row[2].c_str(), nullptr, 10)) << "i = " << i;
  }
}

TEST_F(ExtDocTest, BilinearSamplesAreThePagesRows) {
  Image source(2, 2);
  source.at(0, 0) = 0xFF000000u;
  source.at(1, 0) = 0xFFFF0000u;
  source.at(0, 1) = 0xFF0000FFu;
  source.at(1, 1) = 0xFFFFFFFFu;
  for (const auto& row : DocTable(kPage, "bilinear-samples")) {
    ASSERT_EQ(row.size(), 4u);
    SCOPED_TRACE("origin " + row[0]);
    const auto [originX, originY] = Pair(row[0]);
    // The weights by the page's formula: target pixel (0, 0) samples at u = 32768 + originX16, so uc = originX16.
    const auto weight = [](double origin) { return (std::lround(origin * 65536.0) >> 8) & 255; };
    EXPECT_EQ(weight(originX), std::strtol(row[1].c_str(), nullptr, 10));
    EXPECT_EQ(weight(originY), std::strtol(row[2].c_str(), nullptr, 10));
    for (CpuLevel level : SupportedLevels()) {
      ASSERT_TRUE(ForceBlitLevel(level));
      Image target(1, 1, 0xFF123456u);
      SelectFrameBufferTarget(target.get());
      ASSERT_TRUE(SetBlendMode(1, 0));
      SetAlpha(1.0f);
      const KbzTransform t =
          Placed(static_cast<float>(originX), static_cast<float>(originY), KBZ_BILINEAR, 0xFFFFFFFFu);
      DrawBitmapTransformed(source.get(), nullptr, &t);
      EXPECT_EQ(Hex(target.pixels[0]), Hex(Number(row[3]))) << CpuLevelName(level);
    }
  }
}

}  // namespace
}  // namespace kbz::test
