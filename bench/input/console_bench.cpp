// The developer console and the frame-rate overlay as drawn every frame while shown: over a 640 x 480 frame
// with a 14-pixel font of blended glyphs and a full log ring of 60-character lines. The anchor is one copy of
// the whole frame (memcpy), the least that any full-frame pass costs; the ratio says how many such copies
// the console costs per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "host/console.h"
#include "host/engine.h"
#include "host/host_context.h"
#include "kebzo/font.h"
#include "render/draw_state.h"
#include "render/render.h"
#include "resources/resource_cache.h"

namespace kbz {
namespace {

// The state every benchmark here works on, linked before any runs.
const bool g_engineLinked = [] {
  static Engine engine;
  engine.Link(EngineLinks{});
  return true;
}();

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kGlyphHeight = 14;

// The frame, the first cached font and a full log, set up once.
struct Scene {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight, 0xFF203040u);
  std::vector<uint32_t> copy = pixels;
  Bitmap frame{};
  HostContext context;  // the console's state and the frame rate the overlay shows

  Scene() {
    SetCurrentHost(&context);
    InstallBlitters();
    frame.width = kWidth;
    frame.height = kHeight;
    frame.pixels = pixels.data();
    SelectFrameBufferTarget(&frame);
    Font& font = Cache().fonts[0];
    std::memset(static_cast<void*>(&font), 0, sizeof font);
    font.lineHeight = 16;
    font.pixelSize = kGlyphHeight;
    for (int c = 33; c < 127; ++c) {
      Glyph& g = font.glyphs[c];
      const int32_t width = 4 + (c * 7) % 5;
      g.advance = static_cast<int16_t>(width + 1);
      g.bitmap.width = width;
      g.bitmap.height = kGlyphHeight;
      g.bitmap.hasAlpha = 1;
      g.bitmap.pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(width) * kGlyphHeight * 4));
      for (int32_t i = 0; i < width * kGlyphHeight; ++i)
        g.bitmap.pixels[i] = ((static_cast<uint32_t>(i * 37 + c) % 5) * 63) << 24 | 0x00F0E0D0u;
    }
    font.glyphs[' '].advance = 4;
    LogAllocate();
    char line[128];
    for (int i = 0; i < 600; ++i) {
      std::snprintf(line, sizeof line, "line %4d: the quick brown fox jumps over the lazy dog %d\n", i, i * 7);
      LogAppend(line);  // into the ring only
    }
    context.framesPerSecond = 62.5f;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

using Clock = std::chrono::steady_clock;

// Seconds for one copy of the whole frame, the anchor.
double FrameCopySeconds() {
  Scene& scene = TheScene();
  constexpr int kCopies = 500;
  const auto start = Clock::now();
  for (int i = 0; i < kCopies; ++i) {
    std::memcpy(scene.copy.data(), scene.pixels.data(), scene.pixels.size() * 4);
    benchmark::DoNotOptimize(scene.copy.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / kCopies;
}

// Runs draw for every iteration and reports its time as a multiple of one frame copy.
template <typename Draw>
void RunDraw(benchmark::State& state, Draw draw) {
  Scene& scene = TheScene();
  const double copy = FrameCopySeconds();
  const auto start = Clock::now();
  for (auto _ : state) {
    draw();
    benchmark::DoNotOptimize(scene.pixels.data());
  }
  const double each = std::chrono::duration<double>(Clock::now() - start).count() /
                      static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
  state.counters["frame copies"] = each / copy;
}

void BM_DrawConsole(benchmark::State& state) { RunDraw(state, DrawConsole); }
BENCHMARK(BM_DrawConsole);

void BM_DrawOverlay(benchmark::State& state) { RunDraw(state, DrawOverlay); }
BENCHMARK(BM_DrawOverlay);

// Anchor: one copy of the whole frame.
void BM_FrameCopy(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    std::memcpy(scene.copy.data(), scene.pixels.data(), scene.pixels.size() * 4);
    benchmark::DoNotOptimize(scene.copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_FrameCopy);

}  // namespace
}  // namespace kbz
