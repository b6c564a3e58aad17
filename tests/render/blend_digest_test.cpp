// Every blend decision end to end, pinned by digests: for each blend table (full and reduced), blend mode and
// global-alpha class, a fixed sequence of plain, tinted (every tint-alpha class, white and coloured) and
// transformed draws of each kind of source (no alpha, alpha, binary alpha, no pixels) is hashed over the whole
// target, at every vector level. The digests were recorded from the drawing code as it stood before the blend
// decisions were gathered into one plan, so any change of a single pixel shows here.
#include <cstdint>

#include "render_fixture.h"

namespace kbz::test {
namespace {

using BlendDigestTest = RenderTest;

constexpr int32_t kSourceWidth = 7, kSourceHeight = 5;
constexpr int32_t kTargetWidth = 64, kTargetHeight = 40;

// Global alphas: zero, positive below one step (byte 0), one step (byte 1), half, just below one, one.
const float kAlphas[] = {0.0f, 0.002f, 0.004f, 0.5f, 0.999f, 1.0f};
constexpr int kAlphaCount = sizeof kAlphas / sizeof kAlphas[0];
// Tint alphas: 0 and 1 (a' = 0 for every global alpha below 1), half, just below and at full.
const uint32_t kTintAlphas[] = {0, 1, 128, 254, 255};
const uint32_t kTintColours[] = {0xFFFFFFu, 0x80C040u};

enum SourceKind { kNoAlpha, kAlpha, kBinary, kNoPixels, kSourceKinds };

struct Row {
  bool fullTable;
  int32_t src, dst;
  uint64_t digest[kAlphaCount][kSourceKinds];
};

uint64_t Mix(uint64_t hash, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    hash ^= (value >> shift) & 0xFFu;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

uint32_t Next(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state;
}

Image Source(SourceKind kind) {
  Image image(kSourceWidth, kSourceHeight, 0, kind == kAlpha || kind == kBinary, kind == kBinary);
  const uint32_t alphas[] = {0, 255, 127, 128, 1, 254, 64, 200};
  uint32_t state = 7;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    uint32_t alpha = alphas[i % 8];
    if (kind == kBinary) alpha = alpha >= 128 ? 255 : 0;
    if (kind == kNoAlpha || kind == kNoPixels) alpha = 255;
    image.pixels[i] = alpha << 24 | (Next(&state) >> 8);
  }
  if (kind == kNoPixels) image.bitmap.pixels = nullptr;
  return image;
}

Image Target() {
  Image image(kTargetWidth, kTargetHeight);
  uint32_t state = 11;
  for (uint32_t& p : image.pixels) p = Next(&state);
  return image;
}

KbzTransform Transform(float x, float y, float angle, float scale, uint32_t flags, uint32_t tint) {
  KbzTransform t{};
  t.size = sizeof(KbzTransform);
  t.x = x;
  t.y = y;
  t.originX = 3.5f;
  t.originY = 2.5f;
  t.scaleX = scale;
  t.scaleY = scale;
  t.angle = angle;
  t.tint = tint;
  t.flags = flags;
  return t;
}

// The draw sequence in the current blend mode and global alpha; the digest of the target after every draw.
uint64_t DrawAll(SourceKind kind) {
  Image target = Target();
  Image source = Source(kind);
  SetRenderTarget(target.get());
  uint64_t hash = 0xCBF29CE484222325ull;
  const auto record = [&] {
    for (uint32_t p : target.pixels) hash = Mix(hash, p);
  };
  DrawBitmap(source.get(), 1, 1);
  record();
  int32_t slot = 1;
  for (uint32_t tintAlpha : kTintAlphas) {
    for (uint32_t colour : kTintColours) {
      const int32_t x = (slot % 8) * 8, y = (slot / 8) * 6;
      DrawBitmapTinted(source.get(), x, y, nullptr, tintAlpha << 24 | colour);
      record();
      ++slot;
    }
  }
  const Rect part{1, 1, 6, 4};
  DrawBitmapTinted(source.get(), 60, 37, &part, 0x80FF8040u);  // clipped at the target's corner
  record();
  const KbzTransform nearest = Transform(20.0f, 28.0f, 30.0f, 1.5f, 0, 0xFFFFFFFFu);
  DrawBitmapTransformed(source.get(), nullptr, &nearest);
  record();
  for (uint32_t tintAlpha : kTintAlphas) {
    const KbzTransform bilinear =
        Transform(44.0f, 30.0f, 100.0f, 1.25f, KBZ_BILINEAR | KBZ_FLIP_X, tintAlpha << 24 | 0xC0FF80u);
    DrawBitmapTransformed(source.get(), nullptr, &bilinear);
    record();
  }
  SetRenderTarget(nullptr);
  return hash;
}

// Recorded before the blend decisions moved into one plan; see the file's opening comment.
const Row kRows[] = {
#include "blend_digests.inc"
};

TEST_F(BlendDigestTest, EveryModeAlphaTintAndSourceDrawsAsRecorded) {
  const char* const kinds[] = {"no alpha", "alpha", "binary", "no pixels"};
  for (CpuLevel level : SupportedLevels()) {
    ASSERT_TRUE(ForceBlitLevel(level)) << CpuLevelName(level);
    for (const Row& row : kRows) {
      InstallBlittersFor(row.fullTable ? kFeaturePackedInteger : 0);
      ASSERT_TRUE(SetBlendMode(row.src, row.dst));
      for (int a = 0; a < kAlphaCount; ++a) {
        SetAlpha(kAlphas[a]);
        for (int kind = 0; kind < kSourceKinds; ++kind) {
          const uint64_t digest = DrawAll(static_cast<SourceKind>(kind));
          EXPECT_EQ(digest, row.digest[a][kind])
              << CpuLevelName(level) << (row.fullTable ? " full" : " reduced") << " table, mode (" << row.src << ", "
              << row.dst << "), alpha " << kAlphas[a] << ", source " << kinds[kind] << std::hex << ": got 0x" << digest;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kbz::test
