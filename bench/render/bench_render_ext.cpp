// Transformed and tinted drawing against pixman's transformed composite and SDL2's software RenderCopyEx, at
// 640 x 480 with a per-pixel-alpha source blended OVER (our mode 2,4 at global alpha 1): a nearest 2x upscale, a
// full frame turned 30 degrees (nearest and bilinear), 100 sprites of 64 px drawn at 96 px and 30 degrees, and
// DrawBitmapTinted against DrawBitmapPart. After the runs a table gives nanoseconds per covered pixel.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/common/bench_report.h"
#include "render/blitters.h"
#include "render/draw_state.h"
#include "render/render.h"

namespace {

using kbz::platform::CpuLevel;

// The frame is 640 x 480, 307200 pixels, which is the size of the destination, of the full-frame
// source and of the probe that Covered draws into.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSprite = 64;
constexpr int kSpriteCount = 100;
// The sprite count and the scale give 100 sprites, each drawn 96 pixels wide before it is turned.
constexpr float kSpriteScale = 1.5f;  // 64 -> 96 pixels
constexpr float kAngle = 30.0f;
// Only the tinted frame benchmark uses this tint, passing it to DrawBitmapTinted as it stands.
constexpr uint32_t kTint = 0xFFC08040u;

// A 64-byte aligned pixel block with a Bitmap and the pixman and SDL views of the same memory.
struct Surface {
  // The Surface owns this block, and the pixman and SDL views below wrap it without owning it.
  uint32_t* pixels = nullptr;
  Bitmap bitmap{};
  pixman_image_t* pixman = nullptr;
  SDL_Surface* sdl = nullptr;

  Surface(int width, int height, bool hasAlpha) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // The size is rounded up to a multiple of 64 for aligned_alloc: (bytes + 63) / 64 * 64. For
    // 640 x 480 x 4 = 1228800 = 19200 x 64 nothing is added.
    pixels = static_cast<uint32_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
    bitmap.width = width;
    bitmap.height = height;
    bitmap.hasAlpha = hasAlpha ? 1 : 0;
    bitmap.pixels = pixels;
    // In this a8r8g8b8 view pixman reads the top byte as alpha, so FillAlpha keeps each colour
    // channel at or below it.
    pixman = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, pixels, width * 4);
    sdl = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  }
  // Both views are released before the memory they point at is freed.
  ~Surface() {
    SDL_FreeSurface(sdl);
    pixman_image_unref(pixman);
    std::free(pixels);
  }
  // A copy would free the same pixels twice and unref the same views twice, so copying is deleted.
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  size_t count() const { return static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height); }
};

// Random colours, alpha uniform, colour channels never above alpha (valid premultiplied pixels for pixman).
void FillAlpha(Surface& surface, uint32_t seed) {
  // A fixed seed gives the same pixels on every run, so the results can be compared between runs.
  std::mt19937 random(seed);
  for (size_t i = 0; i < surface.count(); ++i) {
    const uint32_t alpha = random() & 0xFF;
    // When alpha is 0 every channel is 0 and no random number is drawn. Otherwise the channel lies
    // in 0..alpha, so alpha 128 gives 0..128.
    const auto channel = [&] { return alpha == 0 ? 0u : static_cast<uint32_t>(random() % (alpha + 1)); };
    const uint32_t r = channel(), g = channel(), b = channel();
    surface.pixels[i] = alpha << 24 | r << 16 | g << 8 | b;
  }
}

// One drawing of a source: where its pivot lands, the pivot within the source, scale and angle.
struct Placement {
  // x and y are in target pixels; originX and originY are in source pixels; the angle is in
  // degrees.
  float x, y, originX, originY, scale, angle;
};

// One source drawn at each of its placements. The covered count is what the table divides the
// timings by.
struct Scene {
  const char* name;
  Surface* source;
  std::vector<Placement> placements;
  double covered = 0;  // target pixels drawn, summed over the placements
};

struct World {
  // The destination has no alpha. The three sources carry per-pixel alpha: a 320 x 240 half frame
  // for the upscale, a full frame and a 64-pixel sprite.
  Surface dest{kWidth, kHeight, false};
  Surface half{kWidth / 2, kHeight / 2, true};
  Surface frame{kWidth, kHeight, true};
  Surface sprite{kSprite, kSprite, true};
  std::vector<Scene> scenes;

  World() {
    FillAlpha(half, 1);
    FillAlpha(frame, 2);
    FillAlpha(sprite, 3);
    // The pivot is at 0,0 in both the source and the target, and the scale is 2, so the 320 x 240
    // half frame fills the 640 x 480 target.
    scenes.push_back({"Upscale2x", &half, {{0, 0, 0, 0, 2.0f, 0}}});
    // The frame is turned about its own centre, and that centre lands on the target's centre.
    scenes.push_back(
        {"Rotate30", &frame, {{kWidth / 2.0f, kHeight / 2.0f, kWidth / 2.0f, kHeight / 2.0f, 1.0f, kAngle}}});
    Scene sprites{"Sprites100", &sprite, {}};
    std::mt19937 random(7);
    // The margin equals half the scaled 96-pixel sprite. random() % 544 puts x in 48..591, and
    // random() % 384 puts y in 48..431.
    const int margin = 48;
    for (int i = 0; i < kSpriteCount; ++i) {
      const float x = static_cast<float>(margin + static_cast<int>(random() % (kWidth - 2 * margin)));
      const float y = static_cast<float>(margin + static_cast<int>(random() % (kHeight - 2 * margin)));
      // Each sprite pivots about its own centre, 32,32.
      sprites.placements.push_back({x, y, kSprite / 2.0f, kSprite / 2.0f, kSpriteScale, kAngle});
    }
    scenes.push_back(sprites);
    // The counts are taken once, after every scene is built. They run our nearest drawing with
    // whatever blitters are installed at that point.
    for (Scene& scene : scenes) scene.covered = Covered(scene);
  }

  // Writes an opaque, index-dependent pattern, so each benchmark starts blending over the same
  // background. The product is cut to 32 bits and the OR forces the top byte to 0xFF.
  void ResetDest() {
    for (size_t i = 0; i < dest.count(); ++i)
      dest.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  }

  // The target pixels our nearest draw covers, counted placement by placement with an opaque probe.
  static double Covered(const Scene& scene) {
    // The probe has the size of the frame and is cleared before each placement.
    std::vector<uint32_t> probe(static_cast<size_t>(kWidth) * kHeight);
    // The opaque white copy makes every pixel that the draw touches nonzero, whatever the real
    // source holds.
    std::vector<uint32_t> white(scene.source->count(), 0xFFFFFFFFu);
    Bitmap target{};
    target.width = kWidth;
    target.height = kHeight;
    target.pixels = probe.data();
    // The copy keeps the source's width, height and alpha flag but points at the white pixels.
    Bitmap source = scene.source->bitmap;
    source.pixels = white.data();
    // This leaves the global target and blend mode on the probe. OurSetup selects the destination
    // and mode 2,4 again before any of our timed draws.
    kbz::SelectFrameBufferTarget(&target);
    kbz::SetBlendMode(1, 0);
    double covered = 0;
    // Placements are counted one by one, so pixels where sprites overlap count once per sprite,
    // just as each sprite's draw pays for them.
    for (const Placement& p : scene.placements) {
      std::fill(probe.begin(), probe.end(), 0u);
      // Flags 0 draws nearest. The bilinear rows of the same scene divide by this same count.
      const KbzTransform t = Transform(p, 0, 0xFFFFFFFFu);
      kbz::DrawBitmapTransformed(&source, nullptr, &t);
      // The bool comparison adds 1 for each nonzero pixel.
      for (uint32_t pixel : probe) covered += pixel != 0;
    }
    return covered;
  }

  // Builds the transform that both Covered and OursTransformed pass. The size field is set to
  // sizeof, and the one placement scale goes to both axes.
  static KbzTransform Transform(const Placement& p, uint32_t flags, uint32_t tint) {
    KbzTransform t{};
    t.size = sizeof t;
    t.x = p.x;
    t.y = p.y;
    t.originX = p.originX;
    t.originY = p.originY;
    t.scaleX = p.scale;
    t.scaleY = p.scale;
    t.angle = p.angle;
    t.tint = tint;
    t.flags = flags;
    return t;
  }
};

// A function-local static, built on the first call. main calls it before registration, so the
// covered counts already exist when the rows are filled.
World& TheWorld() {
  static World world;
  return world;
}

// Forces the level, then checks that the blitters really run at it. If they don't, the force is
// released and the benchmark is skipped. After a true return, the caller must release the level
// once its loop is done.
bool EnterLevel(benchmark::State& state, CpuLevel level) {
  kbz::platform::ForceCpuLevelForTesting(level);
  if (kbz::CurrentBlitLevel() == level) return true;
  kbz::platform::ReleaseCpuLevelForTesting();
  state.SkipWithError("level not supported");
  return false;
}

// Resets the background and restores the target and blend state that Covered left on the probe.
// Every benchmark of ours calls it after EnterLevel.
void OurSetup(World& world) {
  world.ResetDest();
  kbz::InstallBlittersFor(kbz::kFeaturePackedInteger);
  kbz::SelectFrameBufferTarget(&world.dest.bitmap);
  kbz::SetBlendMode(2, 4);
  kbz::SetAlpha(1.0f);
}

// --- ours ------------------------------------------------------------------------------------------------------

void OursTransformed(benchmark::State& state, CpuLevel level, size_t sceneIndex, uint32_t flags) {
  World& world = TheWorld();
  if (!EnterLevel(state, level)) return;
  OurSetup(world);
  const Scene& scene = world.scenes[sceneIndex];
  std::vector<KbzTransform> transforms;
  // The transforms are built before the timed loop, so only the drawing is measured.
  for (const Placement& p : scene.placements) transforms.push_back(World::Transform(p, flags, 0xFFFFFFFFu));
  for (auto _ : state) {
    for (const KbzTransform& t : transforms) kbz::DrawBitmapTransformed(&scene.source->bitmap, nullptr, &t);
    // ClobberMemory keeps the writes to the destination from being optimised away.
    benchmark::ClobberMemory();
  }
  kbz::platform::ReleaseCpuLevelForTesting();
}

// Both variants cover the same 640 x 480 pixels from the same source. Their difference therefore
// shows the cost of the tint alone.
void OursFrame(benchmark::State& state, CpuLevel level, bool tinted) {
  World& world = TheWorld();
  if (!EnterLevel(state, level)) return;
  OurSetup(world);
  Bitmap* source = &world.frame.bitmap;
  for (auto _ : state) {
    if (tinted) {
      kbz::DrawBitmapTinted(source, 0, 0, nullptr, kTint);
    } else {
      kbz::DrawBitmapPart(source, 0, 0, 0, 0, kWidth, kHeight);
    }
    benchmark::ClobberMemory();
  }
  kbz::platform::ReleaseCpuLevelForTesting();
}

// --- pixman: the destination-to-source matrix of each placement, OVER on the placement's bounding box ----------

struct Box {
  int x, y, w, h;
};

// The target rectangle that holds a placement of a width x height source, clipped to the frame.
Box BoundingBox(const Placement& p, int width, int height) {
  const double radians = p.angle * 3.14159265358979323846 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  // The sentinels lie far outside any corner, so the first corner replaces all four of them.
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (int corner = 0; corner < 4; ++corner) {
    // Bit 0 of the corner picks the right edge and bit 1 picks the bottom edge, giving all four
    // corners.
    const double u = ((corner & 1) != 0 ? width : 0) - p.originX, v = ((corner & 2) != 0 ? height : 0) - p.originY;
    const double x = p.x + p.scale * (c * u - s * v), y = p.y + p.scale * (s * u + c * v);
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  const int left = std::max(0, static_cast<int>(std::floor(minX))),
            top = std::max(0, static_cast<int>(std::floor(minY)));
  const int right = std::min(kWidth, static_cast<int>(std::ceil(maxX))),
            bottom = std::min(kHeight, static_cast<int>(std::ceil(maxY)));
  // A placement wholly outside the frame gives a box of width or height 0.
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

pixman_transform_t PixmanMatrix(const Placement& p) {
  const double radians = p.angle * 3.14159265358979323846 / 180.0;
  // Dividing the cosine and sine by the scale folds the inverse scale into the inverse turn.
  // Upscale2x gives c = 0.5 and s = 0, so source = dest / 2.
  const double c = std::cos(radians) / p.scale, s = std::sin(radians) / p.scale;
  // source = M (dest - pivot) + origin, with M the inverse of the clockwise turn and the scale.
  pixman_transform_t m;
  m.matrix[0][0] = pixman_double_to_fixed(c);
  m.matrix[0][1] = pixman_double_to_fixed(s);
  // The translation column expands M (dest - pivot) + origin. For Upscale2x it is 0 - 0.5 x 0 - 0
  // = 0.
  m.matrix[0][2] = pixman_double_to_fixed(p.originX - c * p.x - s * p.y);
  m.matrix[1][0] = pixman_double_to_fixed(-s);
  m.matrix[1][1] = pixman_double_to_fixed(c);
  m.matrix[1][2] = pixman_double_to_fixed(p.originY + s * p.x - c * p.y);
  // The bottom row 0, 0, 1 keeps the transform affine.
  m.matrix[2][0] = 0;
  m.matrix[2][1] = 0;
  m.matrix[2][2] = pixman_fixed_1;
  return m;
}

void Pixman(benchmark::State& state, size_t sceneIndex, pixman_filter_t filter) {
  World& world = TheWorld();
  world.ResetDest();
  const Scene& scene = world.scenes[sceneIndex];
  pixman_image_t* source = scene.source->pixman;
  // The filter and the transform are set on the shared source image, which the other pixman
  // benchmarks use as well.
  pixman_image_set_filter(source, filter, nullptr, 0);
  std::vector<pixman_transform_t> matrices;
  std::vector<Box> boxes;
  for (const Placement& p : scene.placements) {
    matrices.push_back(PixmanMatrix(p));
    boxes.push_back(BoundingBox(p, scene.source->bitmap.width, scene.source->bitmap.height));
  }
  for (auto _ : state) {
    for (size_t i = 0; i < matrices.size(); ++i) {
      pixman_image_set_transform(source, &matrices[i]);
      const Box& b = boxes[i];
      // The source offset equals the destination offset because the matrix works in destination
      // coordinates. With pixman's default of no repeat, samples outside the source are
      // transparent, and OVER leaves those pixels unchanged.
      pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, world.dest.pixman, b.x, b.y, 0, 0, b.x, b.y, b.w, b.h);
    }
    benchmark::ClobberMemory();
  }
  // Restores the identity transform and the nearest filter, so the next pixman benchmark on this
  // source starts from its own settings.
  pixman_image_set_transform(source, nullptr);
  pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

// --- SDL2: the software renderer on the destination surface ----------------------------------------------------

void Sdl(benchmark::State& state, size_t sceneIndex, bool linear) {
  World& world = TheWorld();
  world.ResetDest();
  const Scene& scene = world.scenes[sceneIndex];
  // The hint is set before the texture is created, so the texture takes nearest (0) or linear (1)
  // scaling.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "1" : "0");
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(world.dest.sdl);
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, scene.source->sdl);
  if (renderer == nullptr || texture == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  std::vector<SDL_FRect> places;
  std::vector<SDL_FPoint> centres;
  for (const Placement& p : scene.placements) {
    // The destination rectangle's corner is the pivot minus the scaled origin. A sprite at x,y
    // with origin 32 and scale 1.5 gets x - 48, y - 48, 96, 96.
    places.push_back({p.x - p.originX * p.scale, p.y - p.originY * p.scale, scene.source->bitmap.width * p.scale,
                      scene.source->bitmap.height * p.scale});
    // SDL takes the centre relative to the destination rectangle, so it is the scaled origin,
    // 48,48 for a sprite.
    centres.push_back({p.originX * p.scale, p.originY * p.scale});
  }
  for (auto _ : state) {
    for (size_t i = 0; i < places.size(); ++i) {
      // RenderCopyEx turns clockwise by the angle in degrees, as our transform and the pixman
      // matrix do.
      SDL_RenderCopyExF(renderer, texture, nullptr, &places[i], scene.placements[i].angle, &centres[i], SDL_FLIP_NONE);
    }
    // The flush makes the batched copies run inside the timed iteration.
    SDL_RenderFlush(renderer);
    benchmark::ClobberMemory();
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
}

// --- registration and the table ----------------------------------------------------------------------------------

struct Row {
  // The names of the three benchmarks whose fastest times fill this row.
  std::string label, ours, pixman, sdl;
  double covered;
  double pixmanGoal;  // pixman's figure measured earlier on these machines, ns per covered pixel (0: none)
  double sdlGoal;     // SDL2's likewise
};

// RegisterAll fills these, and PrintTable reads them after the runs.
std::vector<Row> g_rows;
std::string g_tinted, g_untinted;

// For example, "Rotate30/nearest" becomes "Rotate30/nearest/ours:" followed by the level name.
std::string OurName(const std::string& what, CpuLevel level) {
  return what + "/ours:" + kbz::platform::CpuLevelName(level);
}

void RegisterAll() {
  World& world = TheWorld();
  const CpuLevel best = kbz::BestBlitLevel();
  struct Work {
    const char* label;
    size_t scene;
    bool bilinear;
    double pixmanGoal, sdlGoal;
  };
  // Scene indexes follow the push order in World: 0 Upscale2x, 1 Rotate30, 2 Sprites100. A goal of
  // 0 means no earlier figure.
  const Work works[] = {{"nearest x2 upscale", 0, false, 0.60, 0},
                        {"rotated 30 nearest", 1, false, 2.26, 5.01},
                        {"rotated 30 bilinear", 1, true, 8.54, 21.2},
                        {"100 sprites 64->96 at 30 nearest", 2, false, 0, 0},
                        {"100 sprites 64->96 at 30 bilinear", 2, true, 0, 0}};
  for (const Work& work : works) {
    const std::string base = std::string(world.scenes[work.scene].name) + (work.bilinear ? "/bilinear" : "/nearest");
    for (CpuLevel level : kbz::platform::kCpuLevels) {
      // Our benchmarks are registered only at levels the blitters support, while pixman and SDL
      // are registered once per work.
      if (!kbz::BlitLevelSupported(level)) continue;
      benchmark::RegisterBenchmark(OurName(base, level).c_str(), OursTransformed, level, work.scene,
                                   work.bilinear ? KBZ_BILINEAR : 0u);
    }
    benchmark::RegisterBenchmark((base + "/pixman").c_str(), Pixman, work.scene,
                                 work.bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST);
    benchmark::RegisterBenchmark((base + "/SDL:RenderCopyEx").c_str(), Sdl, work.scene, work.bilinear);
    // The row names the best level's benchmark, so the table compares at that level only.
    g_rows.push_back({work.label, OurName(base, best), base + "/pixman", base + "/SDL:RenderCopyEx",
                      world.scenes[work.scene].covered, work.pixmanGoal, work.sdlGoal});
  }
  for (CpuLevel level : kbz::platform::kCpuLevels) {
    if (!kbz::BlitLevelSupported(level)) continue;
    benchmark::RegisterBenchmark(OurName("Frame640/DrawBitmapPart", level).c_str(), OursFrame, level, false);
    benchmark::RegisterBenchmark(OurName("Frame640/DrawBitmapTinted", level).c_str(), OursFrame, level, true);
  }
  g_untinted = OurName("Frame640/DrawBitmapPart", best);
  g_tinted = OurName("Frame640/DrawBitmapTinted", best);
}

void PrintTable(const kbz::bench::Report& report) {
  // Divides the fastest time by the covered pixels, for example 600000 ns over 300000 px gives
  // 2.0. A benchmark that is absent gives -1.
  const auto ns = [&](const std::string& name, double covered) {
    const auto found = report.fastest.find(name);
    return found == report.fastest.end() ? -1.0 : found->second / covered;
  };
  std::printf("\n%-36s %9s %9s %9s %8s %8s %9s  %s\n", "ns per covered pixel", "ours", "pixman", "SDL2", "pixman/",
              "SDL2/", "earlier", "covered");
  std::printf("%-36s %9s %9s %9s %8s %8s %9s\n", "", "", "", "", "ours", "ours", "pixman");
  for (const Row& row : g_rows) {
    const double ours = ns(row.ours, row.covered), pixman = ns(row.pixman, row.covered), sdl = ns(row.sdl, row.covered);
    // Rows without our figure are left out. A missing pixman or SDL figure prints as -1, and its
    // ratio comes out negative.
    if (ours < 0) continue;
    std::printf("%-36s %9.3f %9.3f %9.3f %7.2fx %7.2fx %9.2f  %.0f px %s\n", row.label.c_str(), ours, pixman, sdl,
                pixman / ours, sdl / ours, row.pixmanGoal, row.covered, pixman >= ours ? "met" : "MISSED");
  }
  const auto sprites = [&](const std::string& name) {
    const auto found = report.fastest.find(name);
    // Divides the whole frame's time by 1e6, giving milliseconds per frame for the sprite rows.
    return found == report.fastest.end() ? -1.0 : found->second / 1e6;
  };
  for (const Row& row : g_rows) {
    // rfind with position 0 is a starts-with test, so only the two sprite rows print here.
    if (row.label.rfind("100 sprites", 0) != 0 || sprites(row.ours) < 0) continue;
    std::printf("%-36s %9.3f %9.3f %9.3f ms per frame (target: ours <= 2.5 ms)\n", row.label.c_str(), sprites(row.ours),
                sprites(row.pixman), sprites(row.sdl));
  }
  const auto tinted = report.fastest.find(g_tinted), untinted = report.fastest.find(g_untinted);
  if (tinted != report.fastest.end() && untinted != report.fastest.end()) {
    // Both frame benchmarks draw all 307200 pixels, so each time is divided by that count.
    const double pixels = static_cast<double>(kWidth) * kHeight;
    const double tintedMedian = report.median.at(g_tinted), untintedMedian = report.median.at(g_untinted);
    // The percentage is (tinted / untinted - 1) x 100, so a ratio of 1.10 prints +10.0%.
    std::printf("%-36s %9.3f ns/px, untinted %.3f ns/px: %+.1f%%; medians %.3f and %.3f: %+.1f%% (target <= 15%%)\n",
                "DrawBitmapTinted 640x480", tinted->second / pixels, untinted->second / pixels,
                (tinted->second / untinted->second - 1.0) * 100.0, tintedMedian / pixels, untintedMedian / pixels,
                (tintedMedian / untintedMedian - 1.0) * 100.0);
  }
  std::printf(
      "Fastest repetition of each (CPU time). Ours at level %s; pixman OVER on each placement's bounding box with its "
      "transform; SDL2 software renderer RenderCopyEx. met: ours at or below pixman.\n",
      kbz::platform::CpuLevelName(kbz::BestBlitLevel()));
}

}  // namespace

int main(int argc, char** argv) {
  // This object must outlive every draw, so it lives for the whole of main.
  kbz::DrawState drawState;  // the drawing state the benchmarks draw with
  kbz::LinkDrawState(drawState);
  if (!kbz::bench::InitBenchmarks(argc, argv)) return 1;
  // Builds the world, including the Covered counts, before RegisterAll reads them and before any
  // timing starts.
  TheWorld();
  RegisterAll();
  kbz::bench::Report report;
  benchmark::RunSpecifiedBenchmarks(&report);
  // Runs only after every benchmark has reported into report.
  PrintTable(report);
  benchmark::Shutdown();
  return 0;
}
