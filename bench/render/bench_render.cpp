// Blitter, fill and line benchmarks against memcpy, pixman and SDL2 doing the same work, at 640 x 480 full
// frame and as 75 sprites of 64 x 64 (the same number of pixels). After the runs a table prints each pair's
// figures and ratio.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/common/bench_report.h"
#include "render/blitters.h"
#include "render/draw_state.h"
#include "render/render.h"

namespace {

using kbz::platform::CpuLevel;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSprite = 64;
// 75 sprites of 64 x 64 cover 75 * 4096 = 307200 pixels, the same as one 640 x 480 frame. That is
// why every draw benchmark reports kWidth * kHeight items, whether it draws the frame or the
// sprites.
constexpr int kSpriteCount = kWidth * kHeight / (kSprite * kSprite);  // 75
constexpr int kLineCount = 200;

// A 64-byte aligned pixel block with a Bitmap and the pixman and SDL views of the same memory.
struct Surface {
  // Owned by the Surface; the destructor frees it last, after the pixman image and the SDL surface
  // that point into it.
  uint32_t* pixels = nullptr;
  Bitmap bitmap{};
  pixman_image_t* pixman = nullptr;
  SDL_Surface* sdl = nullptr;

  Surface(int width, int height, bool hasAlpha, bool alphaIsBinary, pixman_format_code_t format) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // aligned_alloc takes a size that is a multiple of the alignment, so bytes is rounded up to
    // the next 64. Both sizes used here, 1228800 and 16384, are already multiples.
    pixels = static_cast<uint32_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
    bitmap.width = width;
    bitmap.height = height;
    bitmap.hasAlpha = hasAlpha ? 1 : 0;
    bitmap.alphaIsBinary = alphaIsBinary ? 1 : 0;
    bitmap.pixels = pixels;
    // Neither pixman nor SDL copies these pixels, so all three views read and write the same
    // memory. Rows are packed at width * 4 bytes.
    pixman = pixman_image_create_bits(format, width, height, pixels, width * 4);
    sdl = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  }
  ~Surface() {
    SDL_FreeSurface(sdl);
    pixman_image_unref(pixman);
    std::free(pixels);
  }
  size_t count() const { return static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height); }
};

// The alpha pattern that FillContent writes.
enum class Content { kPerPixelAlpha, kBinaryAlpha, kOpaque };

// Random colours; alpha uniform (so pixman's and SDL's opaque and transparent shortcuts rarely apply), 0 or
// 255 at random, or 255. Colour channels never exceed alpha, so pixman sees valid premultiplied pixels.
void FillContent(Surface& surface, Content content, uint32_t seed) {
  // Fixed seed, so a given surface gets identical pixels on every run.
  std::mt19937 random(seed);
  for (size_t i = 0; i < surface.count(); ++i) {
    uint32_t alpha = 255;
    // Per-pixel alpha takes the low 8 bits of one draw, binary alpha uses the lowest bit to pick 0
    // or 255, and opaque keeps 255.
    if (content == Content::kPerPixelAlpha) alpha = random() & 0xFF;
    if (content == Content::kBinaryAlpha) alpha = (random() & 1) != 0 ? 255 : 0;
    // Each channel is drawn modulo alpha + 1, so it lies in 0..alpha; for example, alpha 100 gives
    // channels 0..100. With alpha 0 the channels are set to 0 without any draws, so the number of
    // draws per pixel varies with the content.
    const uint32_t r = alpha == 0 ? 0 : random() % (alpha + 1), g = alpha == 0 ? 0 : random() % (alpha + 1);
    const uint32_t b = alpha == 0 ? 0 : random() % (alpha + 1);
    // Packed A, R, G, B from the high byte down, matching the ARGB8888 and a8r8g8b8 views.
    surface.pixels[i] = alpha << 24 | r << 16 | g << 8 | b;
  }
}

// Holds everything the benchmarks share: one destination frame that all of them draw into,
// full-frame and sprite sources for each alpha pattern, sprite positions, line end points, and the
// pixman and SDL helpers.
struct World {
  Surface dest{kWidth, kHeight, false, false, PIXMAN_a8r8g8b8};
  Surface frameAlpha{kWidth, kHeight, true, false, PIXMAN_a8r8g8b8};
  Surface frameBinary{kWidth, kHeight, true, true, PIXMAN_a8r8g8b8};
  // Opaque sources use x8r8g8b8, so pixman treats their alpha byte as opaque.
  Surface frameOpaque{kWidth, kHeight, false, false, PIXMAN_x8r8g8b8};
  Surface spriteAlpha{kSprite, kSprite, true, false, PIXMAN_a8r8g8b8};
  Surface spriteBinary{kSprite, kSprite, true, true, PIXMAN_a8r8g8b8};
  Surface spriteOpaque{kSprite, kSprite, false, false, PIXMAN_x8r8g8b8};
  std::vector<SDL_Point> spots;  // sprite positions, wholly inside the frame
  std::vector<SDL_Rect> lines;   // x, y to w, h as end points
  pixman_image_t* halfMask = nullptr;
  pixman_image_t* halfColor = nullptr;
  SDL_Renderer* lineRenderer = nullptr;

  World() {
    // Each source has its own seed, so no two sources hold the same pixels.
    FillContent(frameAlpha, Content::kPerPixelAlpha, 1);
    FillContent(frameBinary, Content::kBinaryAlpha, 2);
    FillContent(frameOpaque, Content::kOpaque, 3);
    FillContent(spriteAlpha, Content::kPerPixelAlpha, 4);
    FillContent(spriteBinary, Content::kBinaryAlpha, 5);
    FillContent(spriteOpaque, Content::kOpaque, 6);
    std::mt19937 random(7);
    for (int i = 0; i < kSpriteCount; ++i) {
      // Positions range over 0..576 across and 0..416 down, so x + 64 <= 640 and y + 64 <= 480. No
      // sprite is clipped, and the Memcpy anchor's unchecked row copies rely on that.
      spots.push_back(
          {static_cast<int>(random() % (kWidth - kSprite + 1)), static_cast<int>(random() % (kHeight - kSprite + 1))});
    }
    for (int i = 0; i < kLineCount; ++i) {
      // Both end points fall anywhere in the frame, x in 0..639 and y in 0..479.
      lines.push_back({static_cast<int>(random() % kWidth), static_cast<int>(random() % kHeight),
                       static_cast<int>(random() % kWidth), static_cast<int>(random() % kHeight)});
    }
    // Global alpha 0.5 is 127 of 255 for us; pixman's mask and colour carry the same 127/255.
    const pixman_color_t mask = {0, 0, 0, 127 * 257};
    // pixman colours are 16 bits per channel; multiplying an 8-bit value by 257 widens it, so 127
    // becomes 32639.
    halfMask = pixman_image_create_solid_fill(&mask);
    // Each channel is premultiplied by 127/255 in 8 bits with integer division before widening.
    // For example, 0x30 = 48 gives 48 * 127 / 255 = 23, then 23 * 257 = 5911; 0x60 gives 47 and
    // 0x90 gives 71.
    const pixman_color_t color = {static_cast<uint16_t>(0x30 * 127 / 255 * 257),
                                  static_cast<uint16_t>(0x60 * 127 / 255 * 257),
                                  static_cast<uint16_t>(0x90 * 127 / 255 * 257), 127 * 257};
    halfColor = pixman_image_create_solid_fill(&color);
    // The software renderer draws straight into dest's SDL surface, so SDL's lines land in the
    // same memory as ours. All members, dest among them, are built before this body runs.
    lineRenderer = SDL_CreateSoftwareRenderer(dest.sdl);
    // The same colour as the SetColor in OursLines, with no blending, so both line benchmarks
    // write plain pixels.
    SDL_SetRenderDrawColor(lineRenderer, 0x90, 0x60, 0x30, 0xFF);
    SDL_SetRenderDrawBlendMode(lineRenderer, SDL_BLENDMODE_NONE);
  }
  ~World() {
    // The renderer goes first, before the Surface members it draws into are destroyed.
    SDL_DestroyRenderer(lineRenderer);
    pixman_image_unref(halfColor);
    pixman_image_unref(halfMask);
  }

  // Every benchmark that runs calls this before its loop, so each starts from the same varied,
  // opaque destination rather than whatever the previous one left. Alpha is always forced to 255.
  void ResetDest() {
    for (size_t i = 0; i < dest.count(); ++i)
      dest.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  }
};

World& TheWorld() {
  // Built once, on first call; main calls it before registering anything.
  static World world;
  return world;
}

// --- our side: the services, as a game module calls them -----------------------------------------------------

struct OurSetup {
  // The two blend factors and the global alpha handed to SetBlendMode and SetAlpha; RegisterAll
  // names each combination.
  int32_t srcFactor, dstFactor;
  float alpha;
};

void OursDraw(benchmark::State& state, CpuLevel level, OurSetup setup, Surface World::*frame, Surface World::*sprite,
              bool sprites) {
  World& world = TheWorld();
  // Forces the CPU level, then checks that the blitters report it. If they do not, the force is
  // released before skipping, so later benchmarks are not left pinned to that level.
  kbz::platform::ForceCpuLevelForTesting(level);
  if (kbz::CurrentBlitLevel() != level) {
    kbz::platform::ReleaseCpuLevelForTesting();
    state.SkipWithError("level not supported");
    return;
  }
  // All the setup stays outside the timed loop: reset, install the blitters, select dest as the
  // target, then set the blend mode and alpha.
  world.ResetDest();
  kbz::InstallBlittersFor(kbz::kFeaturePackedInteger);
  kbz::SelectFrameBufferTarget(&world.dest.bitmap);
  kbz::SetBlendMode(setup.srcFactor, setup.dstFactor);
  kbz::SetAlpha(setup.alpha);
  // The member pointers pick which World surfaces to use; sprites chooses between the sprite and
  // the full-frame one.
  Bitmap* source = sprites ? &(world.*sprite).bitmap : &(world.*frame).bitmap;
  for (auto _ : state) {
    if (sprites) {
      for (const SDL_Point& spot : world.spots) kbz::DrawBitmap(source, spot.x, spot.y);
    } else {
      kbz::DrawBitmap(source, 0, 0);
    }
    // Keeps the compiler from dropping or merging the writes to dest across iterations.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  // Released after the loop, so the next benchmark starts unforced.
  kbz::platform::ReleaseCpuLevelForTesting();
}

void OursFill(benchmark::State& state, CpuLevel level, bool sprites) {
  World& world = TheWorld();
  kbz::platform::ForceCpuLevelForTesting(level);
  if (kbz::CurrentBlitLevel() != level) {
    kbz::platform::ReleaseCpuLevelForTesting();
    state.SkipWithError("level not supported");
    return;
  }
  world.ResetDest();
  kbz::InstallBlittersFor(kbz::kFeaturePackedInteger);
  kbz::SelectFrameBufferTarget(&world.dest.bitmap);
  // The same factor pair and global alpha 0.5 as the AlphaPerPixel0.5 rows, applied to a solid
  // colour.
  kbz::SetBlendMode(2, 4);
  kbz::SetAlpha(0.5f);
  kbz::SetColor(0x90 / 255.0f, 0x60 / 255.0f, 0x30 / 255.0f, 1.0f);
  for (auto _ : state) {
    if (sprites) {
      for (const SDL_Point& spot : world.spots) kbz::FillRect(spot.x, spot.y, kSprite, kSprite);
    } else {
      kbz::FillRect(0, 0, kWidth, kHeight);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  kbz::platform::ReleaseCpuLevelForTesting();
}

// No level is forced here, so lines draw at whatever level is current.
void OursLines(benchmark::State& state) {
  World& world = TheWorld();
  world.ResetDest();
  kbz::SelectFrameBufferTarget(&world.dest.bitmap);
  kbz::SetColor(0x90 / 255.0f, 0x60 / 255.0f, 0x30 / 255.0f, 1.0f);
  for (auto _ : state) {
    for (const SDL_Rect& line : world.lines) kbz::DrawLine(0, line.x, line.y, line.w, line.h);
    benchmark::ClobberMemory();
  }
  // Items are lines rather than pixels, so this rate compares only with SdlLines.
  state.SetItemsProcessed(state.iterations() * kLineCount);
}

// --- the anchors -------------------------------------------------------------------------------------------

void Memcpy(benchmark::State& state, bool sprites) {
  World& world = TheWorld();
  world.ResetDest();
  // Uses the opaque sources, since memcpy copies without blending.
  const uint32_t* source = sprites ? world.spriteOpaque.pixels : world.frameOpaque.pixels;
  for (auto _ : state) {
    if (sprites) {
      for (const SDL_Point& spot : world.spots) {
        for (int y = 0; y < kSprite; ++y) {
          // Sprites are copied row by row, because destination rows are kWidth apart and source
          // rows kSprite apart. For example, at spot (10, 20), row 3 starts at dest pixel 23 * 640
          // + 10 = 14730.
          std::memcpy(world.dest.pixels + (spot.y + y) * kWidth + spot.x, source + y * kSprite, kSprite * 4);
        }
      }
    } else {
      std::memcpy(world.dest.pixels, source, static_cast<size_t>(kWidth) * kHeight * 4);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// halfMask adds the solid 127/255 mask that stands in pixman for our global alpha 0.5.
void Pixman(benchmark::State& state, pixman_op_t op, Surface World::*frame, Surface World::*sprite, bool halfMask,
            bool sprites) {
  World& world = TheWorld();
  world.ResetDest();
  pixman_image_t* source = sprites ? (world.*sprite).pixman : (world.*frame).pixman;
  pixman_image_t* mask = halfMask ? world.halfMask : nullptr;
  for (auto _ : state) {
    if (sprites) {
      for (const SDL_Point& spot : world.spots) {
        // After the images come source x, y, mask x, y, destination x, y, width and height; the
        // source and mask are read from 0, 0.
        pixman_image_composite32(op, source, mask, world.dest.pixman, 0, 0, 0, 0, spot.x, spot.y, kSprite, kSprite);
      }
    } else {
      pixman_image_composite32(op, source, mask, world.dest.pixman, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void PixmanFill(benchmark::State& state, bool sprites) {
  World& world = TheWorld();
  world.ResetDest();
  for (auto _ : state) {
    if (sprites) {
      for (const SDL_Point& spot : world.spots) {
        // halfColor is a solid source, so no source pixels are read; it goes over dest with no
        // mask.
        pixman_image_composite32(PIXMAN_OP_OVER, world.halfColor, nullptr, world.dest.pixman, 0, 0, 0, 0, spot.x,
                                 spot.y, kSprite, kSprite);
      }
    } else {
      pixman_image_composite32(PIXMAN_OP_OVER, world.halfColor, nullptr, world.dest.pixman, 0, 0, 0, 0, 0, 0, kWidth,
                               kHeight);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// alphaMod is SDL's per-surface alpha multiplier; 128 stands for global alpha 0.5.
void Sdl(benchmark::State& state, SDL_BlendMode mode, Surface World::*frame, Surface World::*sprite, Uint8 alphaMod,
         bool sprites) {
  World& world = TheWorld();
  world.ResetDest();
  SDL_Surface* source = sprites ? (world.*sprite).sdl : (world.*frame).sdl;
  // Blend mode and alpha mod are state on the shared source surface, set once before the loop.
  SDL_SetSurfaceBlendMode(source, mode);
  SDL_SetSurfaceAlphaMod(source, alphaMod);
  for (auto _ : state) {
    if (sprites) {
      for (const SDL_Point& spot : world.spots) {
        // The rectangle is rebuilt for each blit because SDL_BlitSurface writes the clipped
        // rectangle back into it.
        SDL_Rect place = {spot.x, spot.y, kSprite, kSprite};
        SDL_BlitSurface(source, nullptr, world.dest.sdl, &place);
      }
    } else {
      SDL_Rect place = {0, 0, kWidth, kHeight};
      SDL_BlitSurface(source, nullptr, world.dest.sdl, &place);
    }
    benchmark::ClobberMemory();
  }
  // Restores alpha mod to 255 for the next benchmark on the same surface; every Sdl call sets the
  // blend mode itself.
  SDL_SetSurfaceAlphaMod(source, 255);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void SdlLines(benchmark::State& state) {
  World& world = TheWorld();
  world.ResetDest();
  for (auto _ : state) {
    for (const SDL_Rect& line : world.lines) SDL_RenderDrawLine(world.lineRenderer, line.x, line.y, line.w, line.h);
    // The renderer may batch draw commands; the flush makes them run inside the timed iteration.
    SDL_RenderFlush(world.lineRenderer);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLineCount);
}

// --- registration and the ratio table ----------------------------------------------------------------------

std::vector<kbz::bench::Comparison> g_pairs;

// For example, "Frame640/Copy/ours:" followed by the level name. Registration and pair build this
// same string, so both must agree for a row to appear.
std::string OurName(const std::string& scene, const std::string& work, CpuLevel level) {
  return scene + "/" + work + "/ours:" + kbz::platform::CpuLevelName(level);
}

// Every combination of scene, work and supported CPU level is registered, but the draw and fill
// rows pair only the best level with the anchors.
void RegisterAll() {
  const CpuLevel best = kbz::BestBlitLevel();
  const auto& levels = kbz::platform::kCpuLevels;
  for (bool sprites : {false, true}) {
    const std::string scene = sprites ? "Sprites64" : "Frame640";
    struct Work {
      const char* name;
      OurSetup setup;
      Surface World::*frame;
      Surface World::*sprite;
    };
    const Work works[] = {
        {"Copy", {1, 0, 1.0f}, &World::frameOpaque, &World::spriteOpaque},
        {"Add", {1, 1, 1.0f}, &World::frameOpaque, &World::spriteOpaque},
        {"AlphaPerPixel1.0", {2, 4, 1.0f}, &World::frameAlpha, &World::spriteAlpha},
        {"AlphaPerPixel0.5", {2, 4, 0.5f}, &World::frameAlpha, &World::spriteAlpha},
        {"AlphaBinary1.0", {2, 4, 1.0f}, &World::frameBinary, &World::spriteBinary},
        {"AlphaOpaque0.5", {2, 4, 0.5f}, &World::frameOpaque, &World::spriteOpaque},
        {"AddAlphaPerPixel1.0", {2, 1, 1.0f}, &World::frameAlpha, &World::spriteAlpha},
        {"AddAlphaPerPixel0.5", {2, 1, 0.5f}, &World::frameAlpha, &World::spriteAlpha},
    };
    for (const Work& work : works) {
      for (CpuLevel level : levels) {
        // Unsupported levels are never registered; OursDraw's own check covers a forced level that
        // does not take.
        if (!kbz::BlitLevelSupported(level)) continue;
        benchmark::RegisterBenchmark(OurName(scene, work.name, level).c_str(), OursDraw, level, work.setup, work.frame,
                                     work.sprite, sprites);
      }
    }
    for (CpuLevel level : levels) {
      if (!kbz::BlitLevelSupported(level)) continue;
      benchmark::RegisterBenchmark(OurName(scene, "FillBlend0.5", level).c_str(), OursFill, level, sprites);
    }

    // Registers an anchor under scene/name with the given arguments and the sprites flag last,
    // matching the parameter order of Memcpy, Pixman, Sdl and PixmanFill. It returns the name for
    // pair.
    const auto anchor = [&](const std::string& name, auto&& fn, auto... args) {
      benchmark::RegisterBenchmark((scene + "/" + name).c_str(), fn, args..., sprites);
      return scene + "/" + name;
    };
    // A minimum of 0 puts the row in the table with no verdict.
    const auto pair = [&](const char* work, const std::string& anchorName, const char* goal, double minimum) {
      g_pairs.push_back({OurName(scene, work, best), anchorName, goal, minimum});
    };
    const bool frame = !sprites;
    const std::string memcpyName = anchor("memcpy", Memcpy);
    // Targets apply to the full frame only. 1.0 / 1.1 is about 0.909, so ours may take up to 10%
    // longer: memcpy at 1.0 ms and ours at 1.1 ms give 0.909, which is met.
    pair("Copy", memcpyName, frame ? "within 10% (>= 0.91)" : "", frame ? 1.0 / 1.1 : 0);
    pair("Add", memcpyName, frame ? "within 10% (>= 0.91)" : "", frame ? 1.0 / 1.1 : 0);
    const std::string pixmanAdd =
        anchor("pixman:ADD", Pixman, PIXMAN_OP_ADD, &World::frameOpaque, &World::spriteOpaque, false);
    pair("Add", pixmanAdd, "", 0);
    const std::string sdlAdd =
        anchor("SDL:ADD", Sdl, SDL_BLENDMODE_ADD, &World::frameOpaque, &World::spriteOpaque, Uint8{255});
    pair("Add", sdlAdd, "", 0);

    const std::string pixmanOver =
        anchor("pixman:OVER", Pixman, PIXMAN_OP_OVER, &World::frameAlpha, &World::spriteAlpha, false);
    const std::string pixmanOverMask =
        anchor("pixman:OVER+mask0.5", Pixman, PIXMAN_OP_OVER, &World::frameAlpha, &World::spriteAlpha, true);
    const std::string pixmanOverBinary =
        anchor("pixman:OVER-binary", Pixman, PIXMAN_OP_OVER, &World::frameBinary, &World::spriteBinary, false);
    const std::string pixmanOverOpaqueMask =
        anchor("pixman:OVER-opaque+mask0.5", Pixman, PIXMAN_OP_OVER, &World::frameOpaque, &World::spriteOpaque, true);
    const std::string sdlBlend =
        anchor("SDL:BLEND", Sdl, SDL_BLENDMODE_BLEND, &World::frameAlpha, &World::spriteAlpha, Uint8{255});
    const std::string sdlBlendHalf =
        anchor("SDL:BLEND+alphamod128", Sdl, SDL_BLENDMODE_BLEND, &World::frameAlpha, &World::spriteAlpha, Uint8{128});
    const std::string sdlBlendBinary =
        anchor("SDL:BLEND-binary", Sdl, SDL_BLENDMODE_BLEND, &World::frameBinary, &World::spriteBinary, Uint8{255});
    const std::string sdlBlendOpaqueHalf = anchor("SDL:BLEND-opaque+alphamod128", Sdl, SDL_BLENDMODE_BLEND,
                                                  &World::frameOpaque, &World::spriteOpaque, Uint8{128});
    const std::string sdlAddAlpha =
        anchor("SDL:ADD-alpha", Sdl, SDL_BLENDMODE_ADD, &World::frameAlpha, &World::spriteAlpha, Uint8{255});
    const std::string sdlAddAlphaHalf = anchor("SDL:ADD-alpha+alphamod128", Sdl, SDL_BLENDMODE_ADD, &World::frameAlpha,
                                               &World::spriteAlpha, Uint8{128});

    // 2x means pixman's time divided by ours must reach 2; for example, pixman at 4 ms against
    // ours at 2 ms.
    pair("AlphaPerPixel1.0", pixmanOver, frame ? ">= 2x" : "", frame ? 2.0 : 0);
    pair("AlphaPerPixel1.0", sdlBlend, "", 0);
    pair("AlphaPerPixel0.5", pixmanOverMask, frame ? ">= 2.5x" : "", frame ? 2.5 : 0);
    pair("AlphaPerPixel0.5", sdlBlendHalf, "", 0);
    pair("AlphaBinary1.0", pixmanOverBinary, "", 0);
    pair("AlphaBinary1.0", sdlBlendBinary, "", 0);
    // The targets for a global alpha below 1.0 concern sources with per-pixel alpha; this row is for reference.
    pair("AlphaOpaque0.5", pixmanOverOpaqueMask, "", 0);
    pair("AlphaOpaque0.5", sdlBlendOpaqueHalf, "", 0);
    // The additive rows reuse the pixman OVER anchors as their reference.
    pair("AddAlphaPerPixel1.0", pixmanOver, frame ? ">= 2x" : "", frame ? 2.0 : 0);
    pair("AddAlphaPerPixel1.0", sdlAddAlpha, "", 0);
    pair("AddAlphaPerPixel0.5", pixmanOverMask, frame ? ">= 2.5x" : "", frame ? 2.5 : 0);
    pair("AddAlphaPerPixel0.5", sdlAddAlphaHalf, "", 0);
    const std::string pixmanFill = anchor("pixman:OVER-solid0.5", PixmanFill);
    pair("FillBlend0.5", pixmanFill, "", 0);
  }
  // Registered once, outside the scene loop, with no CPU level in the name.
  benchmark::RegisterBenchmark("Lines200/ours", OursLines);
  benchmark::RegisterBenchmark("Lines200/SDL:RenderDrawLine", SdlLines);
  g_pairs.push_back({"Lines200/ours", "Lines200/SDL:RenderDrawLine", "", 0});
}

}  // namespace

int main(int argc, char** argv) {
  // Lives in main, so it outlives every benchmark that draws through it.
  kbz::DrawState drawState;  // the drawing state the benchmarks draw with
  kbz::LinkDrawState(drawState);
  // Bad arguments end the program before any surface is built.
  if (!kbz::bench::InitBenchmarks(argc, argv)) return 1;
  // Builds the shared World before registration and before any run begins.
  TheWorld();
  RegisterAll();
  kbz::bench::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  // Reads the figures the Report gathered during the runs and labels the table with the best
  // level's name.
  kbz::bench::PrintComparisons(report, g_pairs, kbz::platform::CpuLevelName(kbz::BestBlitLevel()));
  benchmark::Shutdown();
  return 0;
}
