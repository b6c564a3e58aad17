// PrintText of a 1000-character paragraph in the plain, wrapped and centred layouts, drawn with alpha
// blending into a target wide enough that no glyph is clipped. Reports glyphs per second and the share of
// the time spent outside DrawBitmap (formatting, layout, widths), found by timing PrintText with a glyph
// routine that draws nothing against the same DrawBitmap calls replayed on their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/engine.h"
#include "kebzo/font.h"
#include "render/render.h"
#include "resources/resources.h"
#include "resources/text_draw.h"

namespace kbz {
namespace {

// The state every benchmark here works on, linked before any runs.
const bool g_engineLinked = [] {
  static Engine engine;
  engine.Link(EngineLinks{});
  return true;
}();

constexpr int32_t kTargetWidth = 8192;  // the plain and centred layouts keep the paragraph on one line
constexpr int32_t kTargetHeight = 256;
constexpr int32_t kGlyphHeight = 14;

// A 14-pixel font with anti-aliased-looking glyphs 4 to 9 pixels wide for every printable code.
struct BenchFont {
  Font font{};
  BenchFont() {
    font.lineHeight = 16;
    font.pixelSize = kGlyphHeight;
    for (int c = 32; c < 256; ++c) {
      Glyph& g = font.glyphs[c];
      const int32_t width = c == ' ' ? 0 : 4 + (c * 7) % 6;
      g.advance = static_cast<int16_t>(c == ' ' ? 4 : width + 1);
      g.offsetY = static_cast<int16_t>(c % 3);
      if (width == 0) continue;
      g.bitmap.width = width;
      g.bitmap.height = kGlyphHeight;
      g.bitmap.hasAlpha = 1;
      g.bitmap.pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(width) * kGlyphHeight * 4));
      for (int32_t i = 0; i < width * kGlyphHeight; ++i) {
        const uint32_t alpha = (static_cast<uint32_t>(i * 37 + c) % 5) * 63;  // 0, 63, ..., 252
        g.bitmap.pixels[i] = alpha << 24 | 0x00F0E0D0u;
      }
    }
  }
  ~BenchFont() {
    for (Glyph& g : font.glyphs) std::free(g.bitmap.pixels);
  }
};

// 1000 characters of words 2 to 9 letters long separated by spaces.
std::string Paragraph() {
  std::string text;
  uint32_t seed = 12345;
  while (text.size() < 1000) {
    seed = seed * 1103515245u + 12345u;
    const int length = 2 + static_cast<int>((seed >> 16) % 8);
    for (int i = 0; i < length && text.size() < 1000; ++i)
      text.push_back(static_cast<char>('a' + (seed >> (i + 3)) % 26));
    if (text.size() < 1000) text.push_back(' ');
  }
  return text;
}

struct Call {
  Bitmap* bitmap;
  int32_t x, y;
};
std::vector<Call> g_calls;
void RecordCall(Bitmap* bitmap, int32_t x, int32_t y) { g_calls.push_back({bitmap, x, y}); }
__attribute__((noinline)) void DrawNothing(Bitmap* bitmap, int32_t x, int32_t y) {
  benchmark::DoNotOptimize(bitmap);
  benchmark::DoNotOptimize(x);
  benchmark::DoNotOptimize(y);
}

struct Layout {
  int32_t flags, wrap, x;
};
constexpr Layout kLayouts[] = {{0, 0, 0}, {TEXT_WRAP, 600, 0}, {TEXT_CENTER, 0, kTargetWidth / 2}};

template <typename F>
double SecondsPerRun(F&& run, int reps) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

void BM_PrintText(benchmark::State& state) {
  static BenchFont bench;
  static const std::string text = Paragraph();
  std::vector<uint32_t> pixels(static_cast<size_t>(kTargetWidth) * kTargetHeight, 0xFF204060u);
  Bitmap target{};
  target.width = kTargetWidth;
  target.height = kTargetHeight;
  target.pixels = pixels.data();
  InstallBlitters();
  SetRenderTarget(&target);
  SetBlendMode(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
  SetAlpha(1.0f);
  const Layout layout = kLayouts[state.range(0)];
  state.SetLabel(layout.flags == 0 ? "plain" : layout.flags == TEXT_WRAP ? "wrapped at 600" : "centred");
  SetTextLayout(layout.flags, layout.wrap);
  Font* font = &bench.font;

  // The DrawBitmap calls of one paragraph, to time them alone.
  g_calls.clear();
  SetGlyphDrawer(RecordCall);
  PrintText(font, layout.x, 8, "%s", text.c_str());
  SetGlyphDrawer(nullptr);
  const std::vector<Call> calls = g_calls;

  for (auto _ : state) benchmark::DoNotOptimize(PrintText(font, layout.x, 8, "%s", text.c_str()));

  // The time outside DrawBitmap: PrintText with a glyph routine that draws nothing, against the same
  // DrawBitmap calls on their own. Alternating rounds, each keeping its best, so that a busy machine disturbs
  // both alike.
  double layoutOnly = 1e9, draws = 1e9;
  for (int round = 0; round < 15; ++round) {
    SetGlyphDrawer(DrawNothing);
    layoutOnly = std::min(layoutOnly, SecondsPerRun([&] { PrintText(font, layout.x, 8, "%s", text.c_str()); }, 20));
    SetGlyphDrawer(nullptr);
    draws = std::min(draws, SecondsPerRun(
                                [&] {
                                  for (const Call& c : calls) DrawBitmap(c.bitmap, c.x, c.y);
                                },
                                20));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));  // characters per second
  state.counters["glyphs"] = static_cast<double>(calls.size());
  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(calls.size()) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["outside_draw_%"] = 100.0 * layoutOnly / (layoutOnly + draws);
  SetTextLayout(0, 0);
  SetRenderTarget(nullptr);
}
BENCHMARK(BM_PrintText)->ArgName("layout")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
}  // namespace kbz
