// Fuzz target: the extension's drawing (DrawBitmapTinted, DrawBitmapTransformed, DrawTextEx, MeasureText) with
// arbitrary bitmaps, rectangles, transforms, tints, flags, blend modes and text, at every vector level this
// processor runs. Bitmap draws must equal the pixel-by-pixel reference byte for byte at every level; text must
// draw the same pixels and return the same advance at every level, MeasureText must report that advance, and
// nothing may change outside the ink box it reports.
//
// Input: kind (0 tinted, 1 transformed, 2 text), source width and height, target width and height, option
// bits, blend factors, alpha, a pixel seed, a rectangle of four int16, then per kind: tinted x, y (int16) and
// tint; transform floats (raw bits or small grid values, by an option bit), tint and flags; text flags, wrap
// width, tint, x, y and the text itself (the rest of the input).
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/engine.h"
#include "host/text_measure.h"
#include "platform/cpu_features.h"
#include "render/blitters.h"
#include "render/draw_state.h"
#include "render/render.h"
#include "tests/render/ext_reference.h"

namespace {

using kbz::platform::CpuLevel;

Font g_font;
std::vector<CpuLevel> g_levels;  // the levels the blitters run on this processor, lowest first

// A font whose glyphs differ in size, advance (zero and negative ones too) and offsets, with every alpha
// class; some codes have no picture.
void MakeFont() {
  std::memset(static_cast<void*>(&g_font), 0, sizeof g_font);
  g_font.lineHeight = 7;
  g_font.baseline = 5;
  g_font.pixelSize = 6;
  for (int code = 1; code < 256; ++code) {
    Glyph& g = g_font.glyphs[code];
    g.advance = static_cast<int16_t>(code % 9 - 1);
    g.offsetX = static_cast<int16_t>(code % 5 - 2);
    g.offsetY = static_cast<int16_t>(code % 7 - 3);
    if (code % 11 == 0) continue;  // no picture
    g.bitmap.width = 1 + code % 6;
    g.bitmap.height = 1 + code % 8;
    g.bitmap.hasAlpha = code % 3 != 0 ? 1 : 0;
    g.bitmap.alphaIsBinary = code % 3 == 1 ? 1 : 0;
    const size_t count = static_cast<size_t>(g.bitmap.width) * static_cast<size_t>(g.bitmap.height);
    g.bitmap.pixels = new uint32_t[count];
    for (size_t i = 0; i < count; ++i) {
      const uint32_t alpha = g.bitmap.alphaIsBinary
                                 ? ((i + static_cast<size_t>(code)) % 3 == 0 ? 0u : 255u)
                                 : static_cast<uint32_t>((i * 97 + static_cast<size_t>(code)) & 0xFF);
      g.bitmap.pixels[i] = alpha << 24 | static_cast<uint32_t>(code * 0x010305) | static_cast<uint32_t>(i);
    }
  }
}

// Pixels from a seed: runs of one alpha class (0, 255, around 128, any), as the blitters' loops branch on.
void Fill(std::vector<uint32_t>& pixels, uint32_t seed, bool binary) {
  uint32_t s = seed | 1u;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  };
  size_t i = 0;
  while (i < pixels.size()) {
    const uint32_t kind = next() % 10;
    const size_t run = 1 + next() % 24;
    for (size_t n = 0; n < run && i < pixels.size(); ++n, ++i) {
      uint32_t alpha = kind < 3 ? 0 : kind < 6 ? 255 : kind == 6 ? 127 + next() % 3 : next() & 0xFF;
      if (binary) alpha = alpha >= 128 ? 255 : 0;
      pixels[i] = alpha << 24 | (next() & 0xFFFFFF);
    }
  }
}

float RawFloat(kbz::fuzz::Bytes& in) {
  const uint32_t bits = static_cast<uint32_t>(in.U16()) | static_cast<uint32_t>(in.U16()) << 16;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Small values on a grid of 1/16 (half pixels and finer), and the 16.16 rounding ties among them.
float GridFloat(kbz::fuzz::Bytes& in) { return static_cast<float>(static_cast<int16_t>(in.U16())) / 16.0f; }

int32_t I16(kbz::fuzz::Bytes& in) { return static_cast<int16_t>(in.U16()); }
uint32_t U32(kbz::fuzz::Bytes& in) { return static_cast<uint32_t>(in.U16()) | static_cast<uint32_t>(in.U16()) << 16; }

struct Bitmaps {
  std::vector<uint32_t> source, target;
  Bitmap sourceBitmap{}, targetBitmap{};

  void Point() {
    sourceBitmap.pixels = source.data();
    targetBitmap.pixels = target.data();
  }
};

// Sets the drawing state the scene asks for on the given target.
void Prepare(Bitmap* target, bool fullSet, int32_t srcFactor, int32_t dstFactor, float alpha) {
  kbz::ResetDrawStateForTesting();
  kbz::InstallBlittersFor(fullSet ? kbz::kFeaturePackedInteger : 0);
  kbz::SelectFrameBufferTarget(target);
  kbz::SetBlendMode(srcFactor, dstFactor);  // a pair it refuses leaves the initial mode
  kbz::SetAlpha(alpha);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static kbz::Engine engine;  // the state the target's calls work on
  engine.Link(kbz::EngineLinks{});
  kbz::fuzz::EnterScratchFolder();
  MakeFont();
  for (CpuLevel level : kbz::platform::kCpuLevels)
    if (kbz::BlitLevelSupported(level)) g_levels.push_back(level);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kbz::fuzz::Bytes in(data, size);
  const int kind = in.U8() % 3;
  Bitmaps start;
  start.sourceBitmap.width = 1 + in.U8() % 40;
  start.sourceBitmap.height = 1 + in.U8() % 24;
  start.targetBitmap.width = 1 + in.U8() % 64;
  start.targetBitmap.height = 1 + in.U8() % 48;
  const uint8_t options = in.U8();
  const bool hasAlpha = (options & 1) != 0, binary = (options & 2) != 0, self = (options & 4) != 0;
  const bool wholeBitmap = (options & 8) != 0, rawFloats = (options & 16) != 0, fullSet = (options & 32) == 0;
  start.sourceBitmap.hasAlpha = hasAlpha ? 1 : 0;
  start.sourceBitmap.alphaIsBinary = binary ? 1 : 0;
  const int32_t srcFactor = in.U8() % 6, dstFactor = in.U8() % 6;
  const float alpha = (options & 64) != 0 ? RawFloat(in) : static_cast<float>(in.U8()) / 255.0f;
  const uint32_t seed = U32(in);
  start.source.resize(static_cast<size_t>(start.sourceBitmap.width) * static_cast<size_t>(start.sourceBitmap.height));
  start.target.resize(static_cast<size_t>(start.targetBitmap.width) * static_cast<size_t>(start.targetBitmap.height));
  Fill(start.source, seed, binary);
  Fill(start.target, seed * 2654435761u, false);
  if (self) {  // the target drawn into itself, with the source's flags
    start.targetBitmap.hasAlpha = start.sourceBitmap.hasAlpha;
    start.targetBitmap.alphaIsBinary = start.sourceBitmap.alphaIsBinary;
  }
  Rect part;
  part.left = I16(in);
  part.top = I16(in);
  part.right = I16(in);
  part.bottom = I16(in);
  const Rect* rect = wholeBitmap ? nullptr : &part;

  // One draw on a fresh copy of the bitmaps: at a level, or by the reference.
  auto draw = [&](const std::function<void(Bitmap*, Bitmap*)>& call, bool reference, CpuLevel level) {
    Bitmaps b = start;
    b.Point();
    Prepare(&b.targetBitmap, fullSet, srcFactor, dstFactor, alpha);
    if (!reference) {
      kbz::platform::ForceCpuLevelForTesting(level);
      FUZZ_CHECK(kbz::CurrentBlitLevel() == level);
    }
    call(self ? &b.targetBitmap : &b.sourceBitmap, &b.targetBitmap);
    kbz::platform::ReleaseCpuLevelForTesting();
    return b.target;
  };

  if (kind == 0 || kind == 1) {
    std::function<void(Bitmap*, Bitmap*)> call, reference;
    if (kind == 0) {
      const int32_t x = I16(in), y = I16(in);
      const uint32_t tint = U32(in);
      call = [=](Bitmap* drawn, Bitmap*) { kbz::DrawBitmapTinted(drawn, x, y, rect, tint); };
      reference = [=](Bitmap* drawn, Bitmap*) { kbz::test::ReferenceDrawBitmapTinted(drawn, x, y, rect, tint); };
    } else {
      KbzTransform t{};
      t.size = sizeof t;
      float* fields[] = {&t.x, &t.y, &t.originX, &t.originY, &t.scaleX, &t.scaleY, &t.angle};
      for (float* field : fields) *field = rawFloats ? RawFloat(in) : GridFloat(in);
      t.tint = U32(in);
      t.flags = U32(in);
      call = [=](Bitmap* drawn, Bitmap*) { kbz::DrawBitmapTransformed(drawn, rect, &t); };
      reference = [=](Bitmap* drawn, Bitmap*) { kbz::test::ReferenceDrawBitmapTransformed(drawn, rect, &t); };
    }
    const std::vector<uint32_t> expected = draw(reference, true, CpuLevel::Scalar);
    for (CpuLevel level : g_levels) FUZZ_CHECK(draw(call, false, level) == expected);
    return 0;
  }

  // Text: the same pixels and advance at every level; MeasureText agrees and bounds what changed.
  const int32_t flags = static_cast<int32_t>(U32(in));
  const int32_t wrap = I16(in);
  const uint32_t tint = U32(in);
  const int32_t x = I16(in) % 128, y = I16(in) % 128;
  const std::string text(reinterpret_cast<const char*>(in.Rest()), in.Remaining());  // cut at the first NUL
  int32_t advance = 0;
  auto call = [&](Bitmap*, Bitmap*) { advance = kbz::ExtDrawTextEx(&g_font, x, y, text.c_str(), flags, wrap, tint); };
  std::vector<uint32_t> first;
  int32_t firstAdvance = 0;
  for (size_t i = 0; i < g_levels.size(); ++i) {
    const std::vector<uint32_t> drawn = draw(call, false, g_levels[i]);
    if (i == 0) {
      first = drawn;
      firstAdvance = advance;
    } else {
      FUZZ_CHECK(drawn == first);
      FUZZ_CHECK(advance == firstAdvance);
    }
  }
  KbzTextMetrics metrics{};
  metrics.size = sizeof metrics;
  FUZZ_CHECK(kbz::ExtMeasureText(&g_font, text.c_str(), flags, wrap, &metrics) == firstAdvance);
  FUZZ_CHECK(metrics.advance == firstAdvance);
  FUZZ_CHECK(metrics.lineCount >= 0);
  const Rect& ink = metrics.inkBox;
  const int32_t width = start.targetBitmap.width;
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] == start.target[i]) continue;
    const int64_t px = static_cast<int64_t>(i % static_cast<size_t>(width)) - x;
    const int64_t py = static_cast<int64_t>(i / static_cast<size_t>(width)) - y;
    FUZZ_CHECK(px >= ink.left && px < ink.right && py >= ink.top && py < ink.bottom);
  }
  return 0;
}
