// PresentFrame's conversions at 640 x 480 (32-bit copy, 24 and 16-bit conversion, at each vector level)
// against memcpy, pixman's SRC composite into the same format and SDL_ConvertPixels; PrepareBitmap on a
// 1024 x 1024 image against a memcpy of the same bytes. After the runs a table prints each pair's ratio.
// The Windows build (no mingw pixman or SDL2) compares with memcpy only.
#include <benchmark/benchmark.h>
#ifndef _WIN32
#include <SDL.h>
#include <pixman.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/common/bench_report.h"
#include "host/engine.h"
#include "kebzo/bitmap.h"
#include "video/pixel_convert.h"
#include "video/video.h"

namespace {

// The frame is 640 x 480 for the conversions. The image is 1024 x 1024 for PrepareBitmap and its
// memcpy.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kImage = 1024;

// Never freed: the buffers live as long as the benchmark.
void* Aligned(size_t bytes) {
#ifdef _WIN32
  return _aligned_malloc(bytes, 64);  // msvcrt has no aligned_alloc
#else
  // The size is rounded up to a multiple of 64, as aligned_alloc requires.
  return std::aligned_alloc(64, (bytes + 63) / 64 * 64);
#endif
}

struct World {
  // The surface is sized for 4 bytes per pixel, so the 24 and 16-bit outputs, at 3 and 2 bytes per
  // pixel, fit in it too. Every conversion writes to this one buffer.
  uint32_t* frame = static_cast<uint32_t*>(Aligned(size_t{kWidth} * kHeight * 4));
  uint8_t* surface = static_cast<uint8_t*>(Aligned(size_t{kWidth} * kHeight * 4));
  uint32_t* image = static_cast<uint32_t*>(Aligned(size_t{kImage} * kImage * 4));
  uint32_t* imageCopy = static_cast<uint32_t*>(Aligned(size_t{kImage} * kImage * 4));
#ifndef _WIN32
  pixman_image_t* pixmanFrame = nullptr;
  std::map<int, pixman_image_t*> pixmanSurface;
#endif

  World() {
    // A fixed seed makes the frame and image the same on every run.
    std::mt19937 random(7);
    for (size_t i = 0; i < size_t{kWidth} * kHeight; ++i) frame[i] = random();
    // Decoded pictures: mostly opaque or transparent, as sprites are, so the alpha test runs to the end.
    for (size_t i = 0; i < size_t{kImage} * kImage; ++i)
      image[i] = (random() & 0x00FFFFFFu) | ((random() & 1) ? 0xFF000000u : 0);
#ifndef _WIN32
    // x8r8g8b8 makes pixman ignore the top byte of the random frame.
    pixmanFrame = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, frame, kWidth * 4);
    // Three views of the one surface buffer, keyed by depth. Their strides are 2560, 1920 and 1280
    // bytes per row.
    pixmanSurface[32] =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, reinterpret_cast<uint32_t*>(surface), kWidth * 4);
    pixmanSurface[24] =
        pixman_image_create_bits(PIXMAN_r8g8b8, kWidth, kHeight, reinterpret_cast<uint32_t*>(surface), kWidth * 3);
    pixmanSurface[16] =
        pixman_image_create_bits(PIXMAN_r5g6b5, kWidth, kHeight, reinterpret_cast<uint32_t*>(surface), kWidth * 2);
#endif
  }
};

World& TheWorld() {
  static World world;
  return world;
}

#ifndef _WIN32
Uint32 SdlFormat(int depth) {
  // Depth 32 maps to RGB888, 24 to BGR24, and any other depth to RGB565.
  return depth == 32 ? SDL_PIXELFORMAT_RGB888 : depth == 24 ? SDL_PIXELFORMAT_BGR24 : SDL_PIXELFORMAT_RGB565;
}

#endif

void Ours(benchmark::State& state, int depth, kbz::platform::CpuLevel level) {
  World& w = TheWorld();
  kbz::platform::ForceCpuLevelForTesting(level);
  for (auto _ : state) {
    // The output stride is width x depth / 8, for example 640 x 24 / 8 = 1920 bytes.
    kbz::ConvertFrame(depth, w.frame, kWidth, kHeight, w.surface, kWidth * depth / 8);
    benchmark::ClobberMemory();
  }
  kbz::platform::ReleaseCpuLevelForTesting();
  // Bytes are counted on the 4-byte source for every depth, so rates at different depths compare
  // on the same input.
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

#ifndef _WIN32
void Pixman(benchmark::State& state, int depth) {
  World& w = TheWorld();
  for (auto _ : state) {
    // The std::map lookup by depth is inside the timed loop.
    pixman_image_composite32(PIXMAN_OP_SRC, w.pixmanFrame, nullptr, w.pixmanSurface[depth], 0, 0, 0, 0, 0, 0, kWidth,
                             kHeight);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

void Sdl(benchmark::State& state, int depth) {
  World& w = TheWorld();
  for (auto _ : state) {
    SDL_ConvertPixels(kWidth, kHeight, SDL_PIXELFORMAT_ARGB8888, w.frame, kWidth * 4, SdlFormat(depth), w.surface,
                      kWidth * depth / 8);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

#endif

void FrameMemcpy(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    std::memcpy(w.surface, w.frame, size_t{kWidth} * kHeight * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

void Prepare(benchmark::State& state, kbz::platform::CpuLevel level) {
  World& w = TheWorld();
  kbz::platform::ForceCpuLevelForTesting(level);
  Bitmap b{};
  b.width = kImage;
  b.height = kImage;
  b.pixels = w.image;
  for (auto _ : state) {
    // Swapping twice is the identity, so every run sees the same picture.
    kbz::PrepareBitmap(&b);
    benchmark::ClobberMemory();
  }
  kbz::platform::ReleaseCpuLevelForTesting();
  state.SetBytesProcessed(state.iterations() * kImage * kImage * 4);
}

void ImageMemcpy(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    std::memcpy(w.imageCopy, w.image, size_t{kImage} * kImage * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kImage * kImage * 4);
}

// RegisterAll fills these, and PrintComparisons reads them after the runs.
std::vector<kbz::bench::Comparison> g_pairs;

const char* LevelName(kbz::platform::CpuLevel level) { return kbz::platform::CpuLevelName(level); }

void RegisterAll() {
  const kbz::platform::CpuLevel best = kbz::DetectedConvertLevel();
  benchmark::RegisterBenchmark("Frame32/memcpy", FrameMemcpy);
  for (int depth : {32, 24, 16}) {
    const std::string d = std::to_string(depth);
    const std::string pixman = "Frame" + d + "/pixman:SRC";
    const std::string sdl = "Frame" + d + "/SDL_ConvertPixels";
#ifndef _WIN32
    benchmark::RegisterBenchmark(pixman.c_str(), Pixman, depth);
    benchmark::RegisterBenchmark(sdl.c_str(), Sdl, depth);
#endif
    // Levels from 0 to the best detected one are registered, each cast from an int.
    for (int l = 0; l <= static_cast<int>(best); ++l) {
      const auto level = static_cast<kbz::platform::CpuLevel>(l);
      const std::string ours = "Frame" + d + "/ours:" + LevelName(level);
      benchmark::RegisterBenchmark(ours.c_str(), Ours, depth, level);
      // Only the best level is paired against memcpy, pixman and SDL.
      if (level != best) continue;
      if (depth == 32) g_pairs.push_back({ours, "Frame32/memcpy", "within 10% (>= 0.91x)", 0.91});
      // pixman's target is 1.3 at 16 bits and 3.0 at 24 bits. At 32 bits the empty text and 0 set
      // no target.
      g_pairs.push_back({ours, pixman,
                         depth == 16   ? ">= 1.3x"
                         : depth == 24 ? ">= 3x"
                                       : "",
                         depth == 16   ? 1.3
                         : depth == 24 ? 3.0
                                       : 0});
      g_pairs.push_back({ours, sdl, "", 0});
    }
  }
  benchmark::RegisterBenchmark("Prepare1024/memcpy", ImageMemcpy);
  for (int l = 0; l <= static_cast<int>(best); ++l) {
    const auto level = static_cast<kbz::platform::CpuLevel>(l);
    const std::string ours = std::string("Prepare1024/ours:") + LevelName(level);
    benchmark::RegisterBenchmark(ours.c_str(), Prepare, level);
    // Unlike the frame conversions, every level's Prepare gets a pair with memcpy.
    g_pairs.push_back({ours, "Prepare1024/memcpy", "", 0});
  }
}

}  // namespace

int main(int argc, char** argv) {
  static kbz::Engine engine;  // the state the presentation works on
  // The engine is static and linked before any benchmark runs a conversion.
  engine.Link(kbz::EngineLinks{});
  if (!kbz::bench::InitBenchmarks(argc, argv, 9)) return 1;
  // Allocates and fills the buffers before registration, so that work is never timed.
  TheWorld();
  RegisterAll();
  kbz::bench::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  kbz::bench::PrintComparisons(report, g_pairs, LevelName(kbz::DetectedConvertLevel()));
  benchmark::Shutdown();
  return 0;
}
