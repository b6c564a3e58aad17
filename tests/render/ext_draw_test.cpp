// Tinted and transformed drawing: the worked cases, the identities the rules promise (no tint, no transform,
// quarter turns, doubling, mirrors), the integer conversions, and the calls that must draw nothing.
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "ext_reference.h"
#include "render/ext_fixed.h"
#include "render/sine_table.h"
#include "render_fixture.h"

namespace kbz::test {
namespace {

using ExtDrawTest = RenderTest;

const std::pair<int32_t, int32_t> kModes[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 1}, {2, 4}};

KbzTransform Transform(float x, float y, float angle = 0.0f, float scale = 1.0f, uint32_t flags = 0,
                       uint32_t tint = 0xFFFFFFFFu) {
  KbzTransform t{};
  t.size = sizeof(KbzTransform);
  t.x = x;
  t.y = y;
  t.scaleX = scale;
  t.scaleY = scale;
  t.angle = angle;
  t.tint = tint;
  t.flags = flags;
  return t;
}

// Random pixels, alpha included.
Image Noise(int32_t width, int32_t height, uint32_t seed, bool hasAlpha = true, bool binary = false) {
  Image image(width, height, 0, hasAlpha, binary);
  std::mt19937 random(seed);
  for (uint32_t& p : image.pixels) {
    p = static_cast<uint32_t>(random());
    if (binary) p = (p & 0x80000000u) != 0 ? p | 0xFF000000u : p & 0x00FFFFFFu;
  }
  return image;
}

TEST_F(ExtDrawTest, WorkedCaseTintsBeforeTheBlend) {
  // Blue 255 x (0x80 + 1) >> 8 = 128, a' = (127 x 256) >> 8 = 127: blue (128 x 127) >> 8 = 63, green
  // (255 x 129) >> 8 = 128.
  Image source(1, 1, 0xFF0000FFu);
  ASSERT_TRUE(SetBlendMode(2, 4));
  SetAlpha(0.5f);
  const std::function<void(Bitmap*)> draws[] = {
      [&](Bitmap*) { DrawBitmapTinted(source.get(), 0, 0, nullptr, 0xFF808080u); },
      [&](Bitmap*) { ReferenceDrawBitmapTinted(source.get(), 0, 0, nullptr, 0xFF808080u); },
      [&](Bitmap*) {
        const KbzTransform t = Transform(0.0f, 0.0f, 0.0f, 1.0f, 0, 0xFF808080u);
        DrawBitmapTransformed(source.get(), nullptr, &t);
      },
      [&](Bitmap*) {
        const KbzTransform t = Transform(0.0f, 0.0f, 0.0f, 1.0f, KBZ_BILINEAR, 0xFF808080u);
        DrawBitmapTransformed(source.get(), nullptr, &t);
      },
  };
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level));
    for (const auto& draw : draws) {
      Image target(1, 1, 0xFF00FF00u);
      SelectFrameBufferTarget(target.get());
      draw(target.get());
      EXPECT_EQ(Hex(target.pixels[0]), Hex(0xFF00803Fu)) << CpuLevelName(level);
    }
  }
}

TEST_F(ExtDrawTest, TintAlphaScalesTheGlobalAlpha) {
  // a = 255, tint alpha 0x7F: a' = (255 x 128) >> 8 = 127, the factor of global alpha 0.5; the full-alpha copy
  // no longer applies. Tint alpha 0: a' = 0, nothing drawn although the global alpha is 1.
  Image source(1, 1, 0xFF0000FFu);
  ASSERT_TRUE(SetBlendMode(2, 4));
  SetAlpha(1.0f);
  Image target(2, 1, 0xFF00FF00u);
  SelectFrameBufferTarget(target.get());
  DrawBitmapTinted(source.get(), 0, 0, nullptr, 0x7FFFFFFFu);
  DrawBitmapTinted(source.get(), 1, 0, nullptr, 0x00FFFFFFu);
  EXPECT_EQ(Hex(target.at(0, 0)), Hex(0xFF00807Eu));
  EXPECT_EQ(Hex(target.at(1, 0)), Hex(0xFF00FF00u));
}

// With the tint 0xFFFFFFFF every mode, flag combination and global alpha draws what DrawBitmapPart draws, in
// the full and the reduced blitter set, clipped or not, and drawn into itself. The reference gives the same,
// which shows that its reading of the routines' alpha tests is theirs.
TEST_F(ExtDrawTest, WhiteTintIsDrawBitmapPart) {
  const float alphas[] = {0.0f, 0.001f, 1.0f / 255.0f, 0.5f, 0.999f, 1.0f};
  const struct {
    int32_t x, y;
    Rect part;
  } placements[] = {{3, 2, {0, 0, 20, 6}}, {-5, -2, {2, 1, 19, 6}}, {25, 4, {1, 0, 20, 5}}, {0, 0, {4, 2, 4, 5}}};
  int checked = 0;
  for (bool fullSet : {true, false}) {
    InstallBlittersFor(fullSet ? kFeaturePackedInteger : 0);
    for (const auto& [src, dst] : kModes) {
      for (int flags = 0; flags < 3; ++flags) {
        const Image source = Noise(20, 6, 11, flags != 0, flags == 2);
        const Image background = Noise(40, 8, 12, false);
        for (float alpha : alphas) {
          for (const auto& place : placements) {
            for (bool self : {false, true}) {
              ASSERT_TRUE(SetBlendMode(src, dst));
              SetAlpha(alpha);
              const auto draw = [&](auto how) {
                Image target(background);
                Image drawn(source);
                if (self) target.bitmap.hasAlpha = drawn.bitmap.hasAlpha, target.bitmap.alphaIsBinary = flags == 2;
                SelectFrameBufferTarget(target.get());
                how(self ? target.get() : drawn.get());
                return target.pixels;
              };
              const auto expected = draw([&](Bitmap* b) {
                DrawBitmapPart(b, place.x, place.y, place.part.left, place.part.top, place.part.right,
                               place.part.bottom);
              });
              const auto tinted = draw([&](Bitmap* b) { DrawBitmapTinted(b, place.x, place.y, &place.part, ~0u); });
              const auto reference =
                  draw([&](Bitmap* b) { ReferenceDrawBitmapTinted(b, place.x, place.y, &place.part, ~0u); });
              ASSERT_EQ(tinted, expected) << "mode " << src << "," << dst << " flags " << flags << " alpha " << alpha
                                          << (fullSet ? " full" : " reduced") << (self ? " self" : "");
              ASSERT_EQ(reference, expected) << "reference: mode " << src << "," << dst << " flags " << flags
                                             << " alpha " << alpha << (fullSet ? " full" : " reduced");
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// Angle 0, scale 1 and whole-pixel positions sample every pixel at its own centre, nearest and bilinear alike:
// the same as the tinted draw at the origin-shifted position.
TEST_F(ExtDrawTest, UntransformedIsTheTintedDraw) {
  const Image source = Noise(13, 9, 21);
  const Image background = Noise(32, 24, 22, false);
  const Rect part = {2, 1, 12, 9};
  for (const auto& [src, dst] : kModes) {
    for (uint32_t tint : {0xFFFFFFFFu, 0x80C0FF40u, 0u}) {
      for (uint32_t flags : {0u, KBZ_BILINEAR}) {
        ASSERT_TRUE(SetBlendMode(src, dst));
        SetAlpha(0.75f);
        Image expected(background), actual(background);
        SelectFrameBufferTarget(expected.get());
        DrawBitmapTinted(const_cast<Bitmap*>(&source.bitmap), 5 - 3, 7 - 2, &part, tint);
        SelectFrameBufferTarget(actual.get());
        KbzTransform t = Transform(5.0f, 7.0f, 0.0f, 1.0f, flags, tint);
        t.originX = 3.0f;
        t.originY = 2.0f;
        DrawBitmapTransformed(const_cast<Bitmap*>(&source.bitmap), &part, &t);
        ASSERT_EQ(actual.pixels, expected.pixels) << "mode " << src << "," << dst << " tint " << Hex(tint);
      }
    }
  }
}

// Quarter turns about a corner move every pixel to exactly one place: 90 degrees clockwise sends source
// (i, j) to (x - 1 - j, y + i), 180 to (x - 1 - i, y - 1 - j), 270 to (x + j, y - 1 - i).
TEST_F(ExtDrawTest, QuarterTurnsArePermutations) {
  const Image source = Noise(7, 5, 31);
  ASSERT_TRUE(SetBlendMode(1, 0));
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level));
    for (int turn = 1; turn <= 3; ++turn) {
      for (uint32_t flags : {0u, KBZ_BILINEAR}) {
        Image target(24, 24, 0x12345678u);
        SelectFrameBufferTarget(target.get());
        const KbzTransform t = Transform(12.0f, 12.0f, 90.0f * static_cast<float>(turn), 1.0f, flags);
        DrawBitmapTransformed(const_cast<Bitmap*>(&source.bitmap), nullptr, &t);
        Image expected(24, 24, 0x12345678u);
        for (int32_t j = 0; j < 5; ++j) {
          for (int32_t i = 0; i < 7; ++i) {
            const int32_t X = turn == 1 ? 11 - j : turn == 2 ? 11 - i : 12 + j;
            const int32_t Y = turn == 1 ? 12 + i : turn == 2 ? 11 - j : 11 - i;
            expected.at(X, Y) = source.at(i, j);
          }
        }
        ASSERT_EQ(target.pixels, expected.pixels)
            << 90 * turn << " degrees, flags " << flags << ", " << CpuLevelName(level);
      }
    }
  }
}

TEST_F(ExtDrawTest, ScaleTwoNearestDoublesEachPixel) {
  const Image source = Noise(9, 6, 41);
  ASSERT_TRUE(SetBlendMode(1, 0));
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level));
    Image target(30, 20, 0x12345678u);
    SelectFrameBufferTarget(target.get());
    const KbzTransform t = Transform(3.0f, 4.0f, 0.0f, 2.0f);
    DrawBitmapTransformed(const_cast<Bitmap*>(&source.bitmap), nullptr, &t);
    for (int32_t Y = 0; Y < 20; ++Y) {
      for (int32_t X = 0; X < 30; ++X) {
        const bool inside = X >= 3 && X < 21 && Y >= 4 && Y < 16;
        const uint32_t expected = inside ? source.at((X - 3) / 2, (Y - 4) / 2) : 0x12345678u;
        ASSERT_EQ(Hex(target.at(X, Y)), Hex(expected)) << X << "," << Y << " " << CpuLevelName(level);
      }
    }
  }
}

// A mirror reverses the rows (or columns) of the rectangle in place; mirroring the mirrored picture again, or
// mirroring both ways and turning by 180 degrees about the centre, gives the picture back.
TEST_F(ExtDrawTest, MirrorsReverseAndDoubleMirrorsRestore) {
  const Image source = Noise(11, 7, 51);
  ASSERT_TRUE(SetBlendMode(1, 0));
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level));
    for (uint32_t flip : {KBZ_FLIP_X, KBZ_FLIP_Y, KBZ_FLIP_X | KBZ_FLIP_Y}) {
      Image once(11, 7, 0), twice(11, 7, 0);
      SelectFrameBufferTarget(once.get());
      const KbzTransform t = Transform(0.0f, 0.0f, 0.0f, 1.0f, flip);
      DrawBitmapTransformed(const_cast<Bitmap*>(&source.bitmap), nullptr, &t);
      for (int32_t j = 0; j < 7; ++j) {
        for (int32_t i = 0; i < 11; ++i) {
          const int32_t si = (flip & KBZ_FLIP_X) != 0 ? 10 - i : i, sj = (flip & KBZ_FLIP_Y) != 0 ? 6 - j : j;
          ASSERT_EQ(Hex(once.at(i, j)), Hex(source.at(si, sj))) << i << "," << j << " flip " << flip;
        }
      }
      SelectFrameBufferTarget(twice.get());
      DrawBitmapTransformed(once.get(), nullptr, &t);
      ASSERT_EQ(twice.pixels, source.pixels) << "flip " << flip << " " << CpuLevelName(level);
    }
    // Both mirrors against half a turn about the centre of an odd-sized rectangle.
    Image mirrored(11, 7, 0), turned(11, 7, 0);
    SelectFrameBufferTarget(mirrored.get());
    const KbzTransform both = Transform(0.0f, 0.0f, 0.0f, 1.0f, KBZ_FLIP_X | KBZ_FLIP_Y);
    DrawBitmapTransformed(const_cast<Bitmap*>(&source.bitmap), nullptr, &both);
    SelectFrameBufferTarget(turned.get());
    KbzTransform half = Transform(5.5f, 3.5f, 180.0f);
    half.originX = 5.5f;
    half.originY = 3.5f;
    DrawBitmapTransformed(const_cast<Bitmap*>(&source.bitmap), nullptr, &half);
    ASSERT_EQ(turned.pixels, mirrored.pixels) << CpuLevelName(level);
  }
}

// At y = 4.5 the centres of row 4 sample exactly the top edge (v = 0) of a one-row source, so the row is drawn.
// One binary-angle step clockwise lowers everything right of the pivot by a hair: row 4's samples fall just
// above the edge and row 5's just inside it.
TEST_F(ExtDrawTest, OneBinaryAngleStepTurnsClockwise) {
  EXPECT_EQ(BinaryAngle(360.0f / 65536.0f), 1u);
  EXPECT_EQ(BinaryAngle(-360.0f / 65536.0f), 65535u);
  Image source(64, 1, 0xFF0000FFu);
  source.at(63, 0) = 0xFFFF0000u;
  ASSERT_TRUE(SetBlendMode(1, 0));
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level));
    Image still(400, 8, 0), turned(400, 8, 0);
    SelectFrameBufferTarget(still.get());
    KbzTransform t = Transform(0.0f, 4.5f, 0.0f, 6.0f);
    t.scaleY = 1.0f;
    DrawBitmapTransformed(source.get(), nullptr, &t);
    SelectFrameBufferTarget(turned.get());
    t.angle = 360.0f / 65536.0f;
    DrawBitmapTransformed(source.get(), nullptr, &t);
    for (int32_t X = 0; X < 384; ++X) {
      ASSERT_NE(still.at(X, 4), 0u) << X;
      ASSERT_EQ(still.at(X, 5), 0u) << X;
      ASSERT_EQ(turned.at(X, 4), 0u) << X;
      ASSERT_NE(turned.at(X, 5), 0u) << X;
    }
    EXPECT_EQ(Hex(still.at(380, 4)), Hex(0xFFFF0000u));
    EXPECT_EQ(Hex(turned.at(380, 5)), Hex(0xFFFF0000u)) << CpuLevelName(level);
  }
}

TEST_F(ExtDrawTest, BinaryAngleRoundsHalvesToEven) {
  const struct {
    float degrees;
    uint32_t expected;
  } cases[] = {
      {0.0f, 0},
      {90.0f, 16384},
      {-90.0f, 49152},
      {360.0f, 0},
      {720.0f + 180.0f, 32768},
      {180.0f / 65536.0f, 0},       // 16.16 value 180: 0.5 of a step, to even 0
      {540.0f / 65536.0f, 2},       // 1.5 steps, to even 2
      {-180.0f / 65536.0f, 0},      // -0.5 to 0
      {-540.0f / 65536.0f, 65534},  // -1.5 to -2
      {1.0f / 131072.0f, 0},        // half a 16.16 unit rounds to 0 first
      {3.0f / 131072.0f, 0},        // 1.5 units to 2, then 2 / 360 to 0
      {16777216.0f, 24758},         // 2^24 degrees = 136 (mod 360): 136 x 65536 / 360 = 24758.04
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReferenceBinaryAngle(c.degrees), c.expected) << c.degrees;
    EXPECT_EQ(BinaryAngle(c.degrees), ReferenceBinaryAngle(c.degrees)) << c.degrees;
  }
  std::mt19937 random(61);
  for (int i = 0; i < 200000; ++i) {
    uint32_t bits = static_cast<uint32_t>(random());
    float degrees;
    std::memcpy(&degrees, &bits, sizeof degrees);
    if (!std::isfinite(degrees)) continue;
    if (i % 2 == 0) degrees = std::ldexp(static_cast<float>(random() % 20000) - 10000.0f, -(i % 40));
    ASSERT_EQ(BinaryAngle(degrees), ReferenceBinaryAngle(degrees)) << degrees;
  }
}

TEST_F(ExtDrawTest, SineTableIsTheRoundedSine) {
  const double pi = 3.14159265358979323846;
  for (uint32_t i = 0; i < 65536; ++i) {
    const double exact = std::sin(2.0 * pi * i / 65536.0) * 65536.0;
    ASSERT_LE(std::fabs(kSineTable[i] - exact), 0.5 + 1e-6) << i;
    ASSERT_EQ(kSineTable[i], -kSineTable[(65536 - i) % 65536]) << i;
    ASSERT_EQ(kSineTable[i], kSineTable[(32768 - i + 65536) % 65536]) << i;
  }
  EXPECT_EQ(kSineTable[0], 0);
  EXPECT_EQ(kSineTable[16384], 65536);
  EXPECT_EQ(kSineTable[32768], 0);
  EXPECT_EQ(kSineTable[49152], -65536);
}

TEST_F(ExtDrawTest, ReferenceSumsAreExact) {
#if defined(__SIZEOF_INT128__)
  std::mt19937_64 random(71);
  for (int i = 0; i < 100000; ++i) {
    const int64_t v[4] = {static_cast<int64_t>(random()) >> (random() % 64), static_cast<int64_t>(random()) >> 20,
                          static_cast<int64_t>(random()) >> (random() % 64), static_cast<int64_t>(random()) >> 20};
    const __int128 sum = static_cast<__int128>(v[0]) * v[1] + static_cast<__int128>(v[2]) * v[3];
    __int128 expected = sum >> 16;
    const __int128 limit = static_cast<__int128>(1) << 62;
    if (expected > limit) expected = limit;
    if (expected < -limit) expected = -limit;
    ASSERT_EQ(ReferenceShiftedSum(v[0], v[1], v[2], v[3]), static_cast<int64_t>(expected));
  }
#else
  GTEST_SKIP() << "no 128-bit integers to check against";
#endif
}

TEST_F(ExtDrawTest, ScalesAreClampedToTheRange) {
  const Image source = Noise(300, 3, 81);
  ASSERT_TRUE(SetBlendMode(1, 0));
  const auto draw = [&](float scaleX, float scaleY) {
    Image target(64, 64, 0);
    SelectFrameBufferTarget(target.get());
    KbzTransform t = Transform(1.0f, 1.0f);
    t.scaleX = scaleX;
    t.scaleY = scaleY;
    DrawBitmapTransformed(const_cast<Bitmap*>(&source.bitmap), nullptr, &t);
    return target.pixels;
  };
  EXPECT_EQ(draw(0.0f, 1.0f), draw(1.0f / 256.0f, 1.0f));
  EXPECT_EQ(draw(-3.0f, 1.0f), draw(1.0f / 256.0f, 1.0f));
  EXPECT_EQ(draw(1.0f, 1e9f), draw(1.0f, 256.0f));
  // 300 pixels at 1/256 cover one or two target pixels of the row.
  const auto tiny = draw(1.0f / 256.0f, 1.0f);
  int covered = 0;
  for (uint32_t p : tiny) covered += p != 0;
  EXPECT_GE(covered, 3);
  EXPECT_LE(covered, 6);
}

TEST_F(ExtDrawTest, CallsThatDrawNothing) {
  Image source = Noise(8, 8, 91);
  ASSERT_TRUE(SetBlendMode(1, 0));
  const float nan = std::nanf(""), inf = INFINITY;
  const auto bad = [](auto change) {
    KbzTransform t = Transform(4.0f, 4.0f);
    change(t);
    return t;
  };
  const Rect outside = {0, 0, 9, 8}, negative = {-1, 0, 4, 4}, empty = {3, 3, 3, 6};
  const struct {
    const char* name;
    KbzTransform t;
    const Rect* part;
  } cases[] = {
      {"size 0", bad([](KbzTransform& t) { t.size = 0; }), nullptr},
      {"size one short", bad([](KbzTransform& t) { t.size = sizeof(KbzTransform) - 1; }), nullptr},
      {"x NaN", bad([&](KbzTransform& t) { t.x = nan; }), nullptr},
      {"y infinite", bad([&](KbzTransform& t) { t.y = -inf; }), nullptr},
      {"origin NaN", bad([&](KbzTransform& t) { t.originX = nan; }), nullptr},
      {"angle infinite", bad([&](KbzTransform& t) { t.angle = inf; }), nullptr},
      {"scale NaN", bad([&](KbzTransform& t) { t.scaleY = nan; }), nullptr},
      {"scale infinite", bad([&](KbzTransform& t) { t.scaleX = inf; }), nullptr},
      {"x beyond 2^31", bad([](KbzTransform& t) { t.x = 2147483648.0f; }), nullptr},
      {"origin beyond -2^31", bad([](KbzTransform& t) { t.originY = -3e9f; }), nullptr},
      {"rect past the right edge", Transform(4.0f, 4.0f), &outside},
      {"rect with a negative left", Transform(4.0f, 4.0f), &negative},
      {"empty rect", Transform(4.0f, 4.0f), &empty},
      {"tint alpha 0 in mode 2,4", Transform(4.0f, 4.0f, 0.0f, 1.0f, 0, 0x00FFFFFFu), nullptr},
  };
  for (const auto& c : cases) {
    Image target(16, 16, 0x55555555u);
    SelectFrameBufferTarget(target.get());
    ASSERT_TRUE(SetBlendMode(c.t.tint == 0x00FFFFFFu ? 2 : 1, c.t.tint == 0x00FFFFFFu ? 4 : 0));
    SetAlpha(1.0f);
    DrawBitmapTransformed(source.get(), c.part, &c.t);
    ReferenceDrawBitmapTransformed(source.get(), c.part, &c.t);
    EXPECT_EQ(target.pixels, Image(16, 16, 0x55555555u).pixels) << c.name;
  }
  Image target(16, 16, 0x55555555u);
  SelectFrameBufferTarget(target.get());
  DrawBitmapTransformed(source.get(), nullptr, nullptr);
  DrawBitmapTransformed(nullptr, nullptr, &cases[10].t);
  DrawBitmapTinted(nullptr, 0, 0, nullptr, 0x80808080u);
  DrawBitmapTinted(source.get(), 0, 0, &outside, 0x80808080u);
  DrawBitmapTinted(source.get(), 0, 0, &empty, 0x80808080u);
  DrawBitmapTinted(source.get(), 16, 0, nullptr, 0x80808080u);
  EXPECT_EQ(target.pixels, Image(16, 16, 0x55555555u).pixels);
}

// The largest positions and origins the rules accept, with the smallest and largest scales and any angle:
// the span loops agree with the 128-bit reference (no intermediate overflows) and draw what it draws.
TEST_F(ExtDrawTest, ExtremeValuesMatchTheReference) {
  const Image source = Noise(5, 3, 111);
  const float far[] = {0.0f, 3.0f, 2147483520.0f, -2147483520.0f, 1.0e9f, -7.5e8f};
  const float scales[] = {1.0f / 256.0f, 256.0f, 1.0e30f, 0.75f};
  std::mt19937 random(112);
  ASSERT_TRUE(SetBlendMode(1, 0));
  int drawn = 0;
  for (float x : far) {
    for (float originX : far) {
      for (float scale : scales) {
        KbzTransform t =
            Transform(x, 5.0f, static_cast<float>(random() % 360), scale, static_cast<uint32_t>(random() % 8));
        t.originX = originX;
        t.originY = far[random() % 6];
        t.y = t.originY == 0.0f ? 5.0f : t.originY;  // a pivot that lands near the target now and then
        Image expected(12, 10, 0);
        SelectFrameBufferTarget(expected.get());
        ReferenceDrawBitmapTransformed(const_cast<Bitmap*>(&source.bitmap), nullptr, &t);
        drawn += expected.pixels != Image(12, 10, 0).pixels;
        for (CpuLevel level : SupportedLevels()) {
          ASSERT_TRUE(ForceBlitLevel(level));
          Image actual(12, 10, 0);
          SelectFrameBufferTarget(actual.get());
          DrawBitmapTransformed(const_cast<Bitmap*>(&source.bitmap), nullptr, &t);
          ASSERT_EQ(actual.pixels, expected.pixels) << "x " << x << " origin " << originX << "," << t.originY
                                                    << " scale " << scale << " " << CpuLevelName(level);
        }
      }
    }
  }
  EXPECT_GT(drawn, 0);
}

// A bitmap record without pixels: as with DrawBitmapPart, only the black box (mode 0,0 under full alpha) draws,
// since it reads no source; every other mode draws nothing.
TEST_F(ExtDrawTest, PixelLessBitmapDrawsOnlyTheBlackBox) {
  Image empty(6, 4);
  empty.bitmap.pixels = nullptr;
  const Rect part = {1, 1, 5, 4};
  SetAlpha(1.0f);
  for (const auto& [src, dst] : kModes) {
    ASSERT_TRUE(SetBlendMode(src, dst));
    const bool black = src == 0 && dst == 0;
    Image part1(16, 16, 0x55555555u), tinted(16, 16, 0x55555555u), turned(16, 16, 0x55555555u);
    SelectFrameBufferTarget(part1.get());
    DrawBitmapPart(empty.get(), 2, 3, 1, 1, 5, 4);
    SelectFrameBufferTarget(tinted.get());
    DrawBitmapTinted(empty.get(), 2, 3, &part, 0xFF808080u);
    EXPECT_EQ(tinted.pixels, part1.pixels) << src << "," << dst;
    SelectFrameBufferTarget(turned.get());
    const KbzTransform t = Transform(2.0f, 3.0f, 0.0f, 1.0f, 0, 0xFF808080u);
    DrawBitmapTransformed(empty.get(), &part, &t);
    EXPECT_EQ(turned.pixels, part1.pixels) << src << "," << dst;
    EXPECT_EQ(Hex(part1.at(2, 3)), Hex(black ? 0xFF000000u : 0x55555555u));
  }
}

// A caller built with a later, larger KbzTransform is read as far as this version knows it.
TEST_F(ExtDrawTest, LargerTransformIsReadUpToItsKnownFields) {
  struct Later {
    KbzTransform known;
    float extra[4];
  } later{};
  later.known = Transform(2.0f, 3.0f, 30.0f, 1.5f, KBZ_BILINEAR, 0xC0FF8080u);
  later.known.size = sizeof(Later);
  later.extra[0] = NAN;
  const Image source = Noise(10, 10, 101);
  ASSERT_TRUE(SetBlendMode(2, 4));
  SetAlpha(1.0f);
  Image expected(24, 24, 0xFF000000u), actual(24, 24, 0xFF000000u);
  SelectFrameBufferTarget(expected.get());
  KbzTransform plain = later.known;
  plain.size = sizeof(KbzTransform);
  DrawBitmapTransformed(const_cast<Bitmap*>(&source.bitmap), nullptr, &plain);
  SelectFrameBufferTarget(actual.get());
  DrawBitmapTransformed(const_cast<Bitmap*>(&source.bitmap), nullptr, &later.known);
  EXPECT_EQ(actual.pixels, expected.pixels);
  EXPECT_NE(actual.pixels, Image(24, 24, 0xFF000000u).pixels);
}

// Bilinear taps stay inside the source rectangle: pixels around it never bleed in.
TEST_F(ExtDrawTest, BilinearTapsStayInTheRectangle) {
  Image source(12, 12, 0xFFFF0000u);  // red frame
  for (int32_t j = 3; j < 9; ++j) {
    for (int32_t i = 3; i < 9; ++i) source.at(i, j) = 0xFF00FF00u;
  }
  const Rect inner = {3, 3, 9, 9};
  ASSERT_TRUE(SetBlendMode(1, 0));
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level));
    for (float angle : {0.0f, 17.0f, 45.0f, 200.0f}) {
      Image target(64, 64, 0);
      SelectFrameBufferTarget(target.get());
      KbzTransform t = Transform(32.0f, 32.0f, angle, 4.3f, KBZ_BILINEAR);
      t.originX = 3.0f;
      t.originY = 3.0f;
      DrawBitmapTransformed(source.get(), &inner, &t);
      std::set<uint32_t> seen(target.pixels.begin(), target.pixels.end());
      EXPECT_EQ(seen, (std::set<uint32_t>{0u, 0xFF00FF00u})) << angle << " " << CpuLevelName(level);
    }
  }
}

}  // namespace
}  // namespace kbz::test
