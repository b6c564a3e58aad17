// Every vector level against the reference loops: random pixels, flags, global alphas, blend modes and
// rectangles (narrow and wide, unaligned, clipped at every edge), compared byte for byte over the whole
// target. The seed is printed; KEBZO_TEST_SEED=<n> repeats a run.
#include <cstdlib>
#include <random>
#include <sstream>

#include "render_fixture.h"

namespace kbz::test {
namespace {

using DifferentialTest = RenderTest;

uint32_t TestSeed() {
  static const uint32_t seed = [] {
    const char* given = std::getenv("KEBZO_TEST_SEED");
    const uint32_t value =
        given != nullptr ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("render differential seed: %u (KEBZO_TEST_SEED=%u repeats it)\n", value, value);
    return value;
  }();
  return seed;
}

class Scenes {
 public:
  explicit Scenes(uint32_t seed) : random_(seed) {}

  int32_t Pick(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random_); }

  // Pixels in runs that share an alpha class (0, 255, the 128/129 threshold, or random), so whole vectors
  // of transparent or opaque pixels occur as well as mixed ones.
  void FillPixels(Image& image) {
    size_t i = 0;
    while (i < image.pixels.size()) {
      const int kind = Pick(0, 9);
      const size_t run = static_cast<size_t>(Pick(1, 24));
      for (size_t n = 0; n < run && i < image.pixels.size(); ++n, ++i) {
        uint32_t alpha;
        if (kind < 3) {
          alpha = 0;
        } else if (kind < 6) {
          alpha = 255;
        } else if (kind == 6) {
          alpha = static_cast<uint32_t>(Pick(128, 129));
        } else {
          alpha = static_cast<uint32_t>(Pick(0, 255));
        }
        image.pixels[i] = alpha << 24 | (static_cast<uint32_t>(random_()) & 0xFFFFFF);
      }
    }
  }

  float GlobalAlpha() {
    const float choices[] = {0.0f, 1.0f, 1.0f / 255.0f, 0.99999994f, 0.5f, 2.0f, -1.0f};
    const int index = Pick(0, 9);
    if (index < 7) return choices[index];
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_);
  }

 private:
  std::mt19937 random_;
};

struct Scene {
  int32_t srcFactor, dstFactor;
  float alpha;
  uint32_t color;
  bool fill;                               // FillRect instead of DrawBitmapPart
  bool selfDraw;                           // the target drawn into itself
  int32_t x, y, left, top, right, bottom;  // for a fill: x, y, right = width, bottom = height

  std::string Describe() const {
    std::ostringstream text;
    text << "mode " << srcFactor << "," << dstFactor << " alpha " << alpha << " colour " << Hex(color)
         << (fill       ? " fill "
             : selfDraw ? " self-draw "
                        : " draw ")
         << x << "," << y << " part " << left << "," << top << "-" << right << "," << bottom;
    return text.str();
  }
};

std::vector<uint32_t> Render(const Scene& scene, const Image& sourceIn, const Image& targetIn, CpuLevel level) {
  EXPECT_TRUE(ForceBlitLevel(level));
  Image source(sourceIn);
  Image target(targetIn);
  SelectFrameBufferTarget(target.get());
  EXPECT_TRUE(SetBlendMode(scene.srcFactor, scene.dstFactor));
  SetAlpha(scene.alpha);
  RestoreColor(scene.color);
  if (scene.fill) {
    FillRect(scene.x, scene.y, scene.right, scene.bottom);
  } else {
    DrawBitmapPart(scene.selfDraw ? target.get() : source.get(), scene.x, scene.y, scene.left, scene.top, scene.right,
                   scene.bottom);
  }
  return target.pixels;
}

void RunScenes(bool fullSet, int trials) {
  const uint32_t seed = TestSeed() ^ (fullSet ? 0u : 0x9E3779B9u);
  Scenes scenes(seed);
  const std::pair<int32_t, int32_t> modes[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 1}, {2, 4}};
  const std::vector<CpuLevel> levels = SupportedLevels();
  InstallBlittersFor(fullSet ? kFeaturePackedInteger : 0);
  for (int trial = 0; trial < trials; ++trial) {
    // Mostly rows of 1 to 67 pixels; one scene in four has long rows, whose stores the vector loops align.
    const bool longRows = scenes.Pick(0, 3) == 0;
    const int32_t maxRow = longRows ? 300 : 67;
    Image source(scenes.Pick(1, longRows ? 320 : 80), scenes.Pick(1, 5), 0, scenes.Pick(0, 1) == 1,
                 scenes.Pick(0, 1) == 1);
    Image target(scenes.Pick(1, longRows ? 330 : 90), scenes.Pick(1, 6));
    scenes.FillPixels(source);
    scenes.FillPixels(target);

    Scene scene{};
    std::tie(scene.srcFactor, scene.dstFactor) = modes[scenes.Pick(0, 5)];
    scene.alpha = scenes.GlobalAlpha();
    scene.color = static_cast<uint32_t>(scenes.Pick(INT32_MIN, INT32_MAX));
    scene.fill = scenes.Pick(0, 5) == 0;
    scene.selfDraw = !scene.fill && scenes.Pick(0, 9) == 0;
    const Bitmap& drawn = scene.selfDraw ? target.bitmap : source.bitmap;
    if (scene.fill) {
      scene.x = scenes.Pick(-8, target.bitmap.width + 2);
      scene.y = scenes.Pick(-3, target.bitmap.height + 1);
      scene.right = scenes.Pick(1, maxRow + 3);
      scene.bottom = scenes.Pick(1, 8);
    } else {
      scene.left = scenes.Pick(0, drawn.width - 1);
      scene.right = scenes.Pick(scene.left + 1, std::min(drawn.width, scene.left + maxRow));
      scene.top = scenes.Pick(0, drawn.height - 1);
      scene.bottom = scenes.Pick(scene.top + 1, drawn.height);
      scene.x = scenes.Pick(-(scene.right - scene.left) - 1, target.bitmap.width + 1);
      scene.y = scenes.Pick(-(scene.bottom - scene.top) - 1, target.bitmap.height + 1);
    }

    const std::vector<uint32_t> expected = Render(scene, source, target, CpuLevel::Scalar);
    for (CpuLevel level : levels) {
      if (level == CpuLevel::Scalar) continue;
      const std::vector<uint32_t> actual = Render(scene, source, target, level);
      for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(Hex(actual[i]), Hex(expected[i]))
            << CpuLevelName(level) << (fullSet ? " full set" : " reduced set") << ", seed " << seed << ", trial "
            << trial << ": " << scene.Describe() << "; source " << source.bitmap.width << "x" << source.bitmap.height
            << " hasAlpha " << int{source.bitmap.hasAlpha} << " binary " << int{source.bitmap.alphaIsBinary}
            << ", target " << target.bitmap.width << "x" << target.bitmap.height << ", pixel "
            << i % static_cast<size_t>(target.bitmap.width) << "," << i / static_cast<size_t>(target.bitmap.width);
      }
    }
  }
}

TEST_F(DifferentialTest, FullSetMatchesTheReferenceAtEveryLevel) { RunScenes(true, 6000); }

TEST_F(DifferentialTest, ReducedSetMatchesTheReferenceAtEveryLevel) { RunScenes(false, 2000); }

// Each loop over every pair of channel values for the factors that matter, at every level: the vector
// arithmetic must equal the formula for all 65536 (S_c, D_c) pairs, not just the random ones.
TEST_F(DifferentialTest, EveryChannelPairAtTheCriticalFactors) {
  Image source(256, 256, 0, true);
  Image dest(256, 256);
  for (int32_t s = 0; s < 256; ++s) {
    for (int32_t d = 0; d < 256; ++d) {
      const uint32_t sc = static_cast<uint32_t>(s), dc = static_cast<uint32_t>(d);
      source.at(d, s) = sc << 24 | sc << 16 | dc << 8 | sc;  // alpha = S_c, so k takes every value
      dest.at(d, s) = dc << 24 | dc << 16 | sc << 8 | dc;
    }
  }
  const Rect rect = {0, 0, 256, 256};
  const struct {
    BlitRoutine routine;
    bool hasAlpha;
    float alpha;
  } cases[] = {{BlitAlpha, true, 1.0f},     {BlitAlpha, true, 0.5f},    {BlitAlpha, false, 0.999f},
               {BlitAlpha, false, 0.001f},  {BlitAddAlpha, true, 1.0f}, {BlitAddAlpha, true, 0.3f},
               {BlitAddAlpha, false, 0.7f}, {BlitAdd, false, 1.0f},     {BlitAlphaTest, true, 1.0f}};
  for (const auto& c : cases) {
    source.bitmap.hasAlpha = c.hasAlpha ? 1 : 0;
    SetAlpha(c.alpha);
    ASSERT_TRUE(ForceBlitLevel(CpuLevel::Scalar));
    Image expected(dest);
    c.routine(source.get(), &rect, expected.get(), &rect);
    for (CpuLevel level : SupportedLevels()) {
      ASSERT_TRUE(ForceBlitLevel(level));
      Image actual(dest);
      c.routine(source.get(), &rect, actual.get(), &rect);
      ASSERT_EQ(actual.pixels, expected.pixels) << CpuLevelName(level) << " alpha " << c.alpha;
    }
  }
}

}  // namespace
}  // namespace kbz::test
