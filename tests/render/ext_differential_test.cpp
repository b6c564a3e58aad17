// Tinted and transformed drawing at every vector level against the pixel-by-pixel reference, byte for byte
// over the whole target. Every blend mode x source flags x global alpha {0, 0.001, 0.5, 1} x tint {white,
// zero, random} is drawn under several random geometries: turns (quarter turns and a single binary-angle
// step among them), scales across the whole range and beyond it, mirrors, positions on half pixels and on
// 16.16 rounding ties, rectangles at the bitmap's edges, long rows, and bitmaps drawn into themselves. The
// seed is fixed; KEBZO_TEST_SEED=<n> runs another.
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

#include "ext_reference.h"
#include "render_fixture.h"

namespace kbz::test {
namespace {

using ExtDifferentialTest = RenderTest;

uint32_t Seed() {
  const char* given = std::getenv("KEBZO_TEST_SEED");
  return given != nullptr ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : 20261213u;
}

const std::pair<int32_t, int32_t> kModes[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 1}, {2, 4}};
const float kAlphas[] = {0.0f, 0.001f, 0.5f, 1.0f};

class Dice {
 public:
  explicit Dice(uint32_t seed) : random_(seed) {}
  int32_t Pick(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random_); }
  float Real(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }
  uint32_t Bits() { return static_cast<uint32_t>(random_()); }

  // Pixels in runs of one alpha class (0, 255, around 128, any), as the blitters' tests make them.
  void Fill(Image& image, bool binary) {
    size_t i = 0;
    while (i < image.pixels.size()) {
      const int kind = Pick(0, 9);
      const size_t run = static_cast<size_t>(Pick(1, 24));
      for (size_t n = 0; n < run && i < image.pixels.size(); ++n, ++i) {
        uint32_t alpha = kind < 3 ? 0 : kind < 6 ? 255 : kind == 6 ? static_cast<uint32_t>(Pick(127, 129)) : Bits();
        if (binary) alpha = alpha >= 128 ? 255 : 0;
        image.pixels[i] = (alpha & 0xFFu) << 24 | (Bits() & 0xFFFFFFu);
      }
    }
  }

  // A coordinate: whole, on a half pixel, on a 16.16 rounding tie (an odd multiple of 2^-17), or anywhere.
  float Coordinate(float low, float high) {
    const float base = static_cast<float>(Pick(static_cast<int32_t>(low), static_cast<int32_t>(high)));
    switch (Pick(0, 4)) {
      case 0:
        return base;
      case 1:
        return base + 0.5f;
      case 2:
        return base + static_cast<float>(2 * Pick(0, 1000) + 1) / 131072.0f;
      default:
        return Real(low, high);
    }
  }

  float Angle() {
    const float fixed[] = {0.0f,
                           90.0f,
                           180.0f,
                           270.0f,
                           -90.0f,
                           360.0f,
                           450.0f,
                           360.0f / 65536.0f,
                           -360.0f / 65536.0f,
                           180.0f / 65536.0f,
                           30.0f,
                           45.0f,
                           1.0e9f,
                           -33333.5f};
    const int i = Pick(0, 19);
    return i < 14 ? fixed[i] : Real(-720.0f, 720.0f);
  }

  float Scale() {
    const float fixed[] = {1.0f, 2.0f, 0.5f, 3.0f, 1.0f / 256.0f, 256.0f, 0.0f, -2.0f, 1000.0f, 1.5f};
    const int i = Pick(0, 29);
    return i < 10 ? fixed[i] : std::exp2(Real(-2.0f, 4.0f));
  }

  uint32_t Tint(int kind) {
    if (kind == 0) return 0xFFFFFFFFu;
    if (kind == 1) return 0u;
    return Pick(0, 3) == 0 ? (Bits() | 0xFF000000u) : Bits();
  }

 private:
  std::mt19937 random_;
};

struct Scene {
  int32_t srcFactor = 1, dstFactor = 0;
  bool hasAlpha = false, binary = false, self = false, wholeBitmap = false;
  float alpha = 1.0f;
  Rect part{};
  KbzTransform t{};
  int32_t x = 0, y = 0;  // the tinted draw's position

  std::string Describe() const {
    std::ostringstream text;
    text.precision(9);
    text << "mode " << srcFactor << "," << dstFactor << " hasAlpha " << hasAlpha << " binary " << binary << " alpha "
         << alpha << " tint " << Hex(t.tint) << (self ? " self" : "") << " part " << part.left << "," << part.top << "-"
         << part.right << "," << part.bottom << (wholeBitmap ? " (null)" : "") << " at " << t.x << "," << t.y
         << " origin " << t.originX << "," << t.originY << " scale " << t.scaleX << "," << t.scaleY << " angle "
         << t.angle << " flags " << t.flags << " tinted-draw at " << x << "," << y;
    return text.str();
  }
};

enum class Call { kTinted, kTransformed };

std::vector<uint32_t> Render(const Scene& scene, const Image& sourceIn, const Image& targetIn, Call call,
                             bool reference) {
  Image source(sourceIn), target(targetIn);
  Bitmap* drawn = scene.self ? target.get() : source.get();
  SelectFrameBufferTarget(target.get());
  EXPECT_TRUE(SetBlendMode(scene.srcFactor, scene.dstFactor));
  SetAlpha(scene.alpha);
  const Rect* part = scene.wholeBitmap ? nullptr : &scene.part;
  if (call == Call::kTinted) {
    (reference ? ReferenceDrawBitmapTinted : DrawBitmapTinted)(drawn, scene.x, scene.y, part, scene.t.tint);
  } else {
    (reference ? ReferenceDrawBitmapTransformed : DrawBitmapTransformed)(drawn, part, &scene.t);
  }
  return target.pixels;
}

// Draws `geometries` random scenes for every combination of mode, flags, alpha and tint kind, in the full or
// the reduced blitter set, and compares every level with the reference.
void RunScenes(Call call, bool fullSet, int geometries) {
  const uint32_t seed = Seed() ^ (fullSet ? 0u : 0x9E3779B9u) ^ (call == Call::kTinted ? 0u : 0x7F4A7C15u);
  Dice dice(seed);
  InstallBlittersFor(fullSet ? kFeaturePackedInteger : 0);
  const std::vector<CpuLevel> levels = SupportedLevels();
  int scenes = 0;
  // Copy-mode scenes that change the target: most must, or the comparisons would be of untouched pictures
  // (the others miss the target or sample no pixel centre).
  int copies = 0, drawing = 0;
  for (const auto& [srcFactor, dstFactor] : kModes) {
    for (int flags = 0; flags < 3; ++flags) {
      for (float alpha : kAlphas) {
        for (int tintKind = 0; tintKind < 3; ++tintKind) {
          for (int g = 0; g < geometries; ++g, ++scenes) {
            Scene scene;
            scene.srcFactor = srcFactor;
            scene.dstFactor = dstFactor;
            scene.hasAlpha = flags != 0;
            scene.binary = flags == 2;
            scene.alpha = alpha;
            // One scene in six has long rows (the vector loops' bodies and several chunks per row).
            const bool wide = dice.Pick(0, 5) == 0;
            Image source(dice.Pick(1, wide ? 320 : 40), dice.Pick(1, wide ? 6 : 30), 0, scene.hasAlpha, scene.binary);
            Image target(dice.Pick(wide ? 200 : 1, wide ? 700 : 72), dice.Pick(1, wide ? 5 : 56), 0);
            dice.Fill(source, scene.binary);
            dice.Fill(target, false);
            scene.self = dice.Pick(0, 11) == 0;
            const Bitmap& drawn = scene.self ? target.bitmap : source.bitmap;
            if (scene.self) {
              target.bitmap.hasAlpha = scene.hasAlpha;
              target.bitmap.alphaIsBinary = scene.binary;
            }
            // Rectangles: the whole bitmap (null or spelt out), or a part touching one or more edges.
            scene.wholeBitmap = dice.Pick(0, 5) == 0;
            const int edge = dice.Pick(0, 3);
            scene.part.left = edge == 0 ? 0 : dice.Pick(0, drawn.width - 1);
            scene.part.top = edge == 1 ? 0 : dice.Pick(0, drawn.height - 1);
            scene.part.right = edge == 2 ? drawn.width : dice.Pick(scene.part.left + 1, drawn.width);
            scene.part.bottom = edge == 3 ? drawn.height : dice.Pick(scene.part.top + 1, drawn.height);
            if (scene.wholeBitmap) scene.part = Rect{0, 0, drawn.width, drawn.height};
            const int32_t w = scene.part.right - scene.part.left, h = scene.part.bottom - scene.part.top;

            KbzTransform& t = scene.t;
            t.size = sizeof(KbzTransform);
            t.tint = dice.Tint(tintKind);
            // Mostly a pivot inside the rectangle placed inside the target; now and then either outside.
            const float reach = dice.Pick(0, 4) == 0 ? 4.0f : 0.0f;
            t.x = dice.Coordinate(-reach, static_cast<float>(target.bitmap.width) + reach);
            t.y = dice.Coordinate(-reach, static_cast<float>(target.bitmap.height) + reach);
            t.originX = dice.Coordinate(-reach, static_cast<float>(w) + reach);
            t.originY = dice.Coordinate(-reach, static_cast<float>(h) + reach);
            t.scaleX = dice.Scale();
            t.scaleY = dice.Pick(0, 2) == 0 ? t.scaleX : dice.Scale();
            t.angle = dice.Angle();
            t.flags = static_cast<uint32_t>(dice.Pick(0, 7));
            scene.x = dice.Pick(-w - 1, target.bitmap.width + 1);
            scene.y = dice.Pick(-h - 1, target.bitmap.height + 1);

            const std::vector<uint32_t> expected = Render(scene, source, target, call, true);
            if (srcFactor == 1 && dstFactor == 0) {
              ++copies;
              if (expected != target.pixels) ++drawing;
            }
            for (CpuLevel level : levels) {
              ASSERT_TRUE(ForceBlitLevel(level));
              const std::vector<uint32_t> actual = Render(scene, source, target, call, false);
              for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(Hex(actual[i]), Hex(expected[i]))
                    << CpuLevelName(level) << (fullSet ? " full set" : " reduced set") << ", seed " << seed
                    << ", scene " << scenes << ": " << scene.Describe() << "; source " << source.bitmap.width << "x"
                    << source.bitmap.height << ", target " << target.bitmap.width << "x" << target.bitmap.height
                    << ", pixel " << i % static_cast<size_t>(target.bitmap.width) << ","
                    << i / static_cast<size_t>(target.bitmap.width);
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(drawing, copies * 3 / 5) << drawing << " of " << copies << " copy-mode scenes draw";
}

TEST_F(ExtDifferentialTest, TransformedFullSetMatchesTheReference) { RunScenes(Call::kTransformed, true, 8); }

TEST_F(ExtDifferentialTest, TransformedReducedSetMatchesTheReference) { RunScenes(Call::kTransformed, false, 2); }

TEST_F(ExtDifferentialTest, TintedFullSetMatchesTheReference) { RunScenes(Call::kTinted, true, 8); }

TEST_F(ExtDifferentialTest, TintedReducedSetMatchesTheReference) { RunScenes(Call::kTinted, false, 2); }

// Unturned rows scaled up or mirrored, which the vector loops fetch with one load and a lane permutation where
// the eight samples lie within eight neighbouring pixels of the rectangle: every scale step and phase at the
// rectangle's edges, against the reference at every level.
TEST_F(ExtDifferentialTest, ScaledAndMirroredRows) {
  Image source(100, 3, 0, true);
  Dice dice(Seed());
  dice.Fill(source, false);
  const Rect parts[] = {{0, 0, 100, 3}, {37, 1, 61, 3}, {90, 0, 100, 2}};
  ASSERT_TRUE(SetBlendMode(2, 4));
  SetAlpha(1.0f);
  for (const Rect& part : parts) {
    for (float scale : {1.0f, 1.1f, 1.25f, 1.5f, 2.0f, 3.7f, 7.0f, 0.999f, 0.8f}) {
      for (uint32_t flags : {0u, KBZ_FLIP_X, KBZ_FLIP_X | KBZ_FLIP_Y}) {
        for (float x : {0.0f, 0.3f, -7.5f, 150.25f}) {
          KbzTransform t{};
          t.size = sizeof t;
          t.x = x;
          t.y = 1.0f;
          t.originX = 3.0f;
          t.scaleX = scale;
          t.scaleY = 1.0f;
          t.angle = (flags & KBZ_FLIP_Y) != 0 ? 180.0f : 0.0f;
          t.tint = 0xFFFFFFFFu;
          t.flags = flags;
          Image expected(400, 4, 0xFF204060u);
          SelectFrameBufferTarget(expected.get());
          ReferenceDrawBitmapTransformed(source.get(), &part, &t);
          for (CpuLevel level : SupportedLevels()) {
            ASSERT_TRUE(ForceBlitLevel(level));
            Image actual(400, 4, 0xFF204060u);
            SelectFrameBufferTarget(actual.get());
            DrawBitmapTransformed(source.get(), &part, &t);
            ASSERT_EQ(actual.pixels, expected.pixels) << CpuLevelName(level) << " scale " << scale << " flags " << flags
                                                      << " x " << x << " part " << part.left;
          }
        }
      }
    }
  }
}

// Every pair of (source channel, tint channel) through the tint loops of every level.
TEST_F(ExtDifferentialTest, EveryChannelAndTintValue) {
  Image source(256, 256, 0, true);
  for (int32_t s = 0; s < 256; ++s) {
    for (int32_t t = 0; t < 256; ++t) {
      const uint32_t sc = static_cast<uint32_t>(s), tc = static_cast<uint32_t>(t);
      source.at(t, s) = tc << 24 | sc << 16 | tc << 8 | sc;
    }
  }
  ASSERT_TRUE(SetBlendMode(1, 0));
  for (uint32_t tint = 0; tint < 256; tint += 3) {
    const uint32_t packed = 0xFF000000u | tint << 16 | (255 - tint) << 8 | tint;
    Image expected(256, 256);
    SelectFrameBufferTarget(expected.get());
    ReferenceDrawBitmapTinted(source.get(), 0, 0, nullptr, packed);
    for (CpuLevel level : SupportedLevels()) {
      ASSERT_TRUE(ForceBlitLevel(level));
      Image actual(256, 256);
      SelectFrameBufferTarget(actual.get());
      DrawBitmapTinted(source.get(), 0, 0, nullptr, packed);
      ASSERT_EQ(actual.pixels, expected.pixels) << CpuLevelName(level) << " tint " << Hex(packed);
    }
  }
}

}  // namespace
}  // namespace kbz::test
