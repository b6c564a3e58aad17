// Allocation-failure sweeps: each loader runs once on a valid input to count its allocations, then once more
// for every k up to that count with the k-th allocation failing. Every run must end either with the clean
// result (the failure hit something the loader could do without) or with the documented empty record, and
// with every block it allocated freed once the cache is flushed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "alloc_fail.h"
#include "audio/zaxo_internal.h"
#include "base/log.h"
#include "host/config.h"
#include "host/host_context.h"
#include "platform/common/input_script.h"
#include "resources/image_decoder.h"
#include "resources/resource_cache.h"
#include "resources/resources.h"
#include "resources/resources_state.h"
#include "support/run_host.h"

// LeakSanitizer, in sanitizer builds: the decoder module's sweep below makes SDL lose blocks (see there), and
// those are still lost when the process ends. Only blocks allocated from inside SDL are let through, and only
// in this binary; the sweep itself still lists each of them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }

namespace kbz::test {
namespace {

// The outcome of one armed run, judged by the test.
enum class Outcome { kClean, kEmpty, kWrong };
std::ostream& operator<<(std::ostream& out, Outcome o) {
  return out << (o == Outcome::kClean ? "clean" : o == Outcome::kEmpty ? "empty" : "wrong");
}

struct SweepResult {
  int64_t allocations = 0;         // made by the clean run
  int64_t emptyRuns = 0;           // runs that ended with the empty record
  std::vector<int64_t> leakyRuns;  // the k of runs that left blocks behind (only with leaks tolerated)
};

// load() runs the loader and returns how its result compares; release() flushes what it made. A run that is
// neither clean nor empty, or that leaves a block allocated, fails the test with its k.
// warmUp, when given, runs first outside the count, to settle what libraries allocate once and keep (an
// error message buffer, for example).
// tolerateLeaks lists leaking runs in the result instead of failing them: for code whose leaks on a failed
// allocation lie inside a third-party library. scope says which allocations are failed.
SweepResult Sweep(const std::function<Outcome()>& load, const std::function<void()>& release,
                  const std::function<void()>& warmUp = {}, bool tolerateLeaks = false,
                  AllocationScope scope = AllocationScope::kEverywhere) {
  SweepResult result;
  if (warmUp) warmUp();
  // A first run outside the count settles what the C library allocates once (stream buffers, locale).
  EXPECT_EQ(load(), Outcome::kClean) << "the loader does not load the valid input";
  release();
  ArmAllocations(0, scope);
  Outcome clean = load();
  result.allocations = DisarmAllocations();
  release();
  EXPECT_EQ(clean, Outcome::kClean);
  EXPECT_EQ(LiveArmedBlocks(), 0) << "the clean load leaks";
  for (int64_t k = 1; k <= result.allocations; ++k) {
    ArmAllocations(k, scope);
    const Outcome outcome = load();
    DisarmAllocations();
    release();
    EXPECT_NE(outcome, Outcome::kWrong) << "allocation " << k << " of " << result.allocations << " failing";
    if (tolerateLeaks && LiveArmedBlocks() != 0)
      result.leakyRuns.push_back(k);
    else
      EXPECT_EQ(LiveArmedBlocks(), 0) << "leak with allocation " << k << " of " << result.allocations << " failing";
    if (outcome == Outcome::kEmpty) ++result.emptyRuns;
  }
  return result;
}

// ---- A decoder living in the test: serves pictures by name, allocating with malloc like a real one.

struct Picture {
  int32_t width, height;
  std::vector<uint8_t> rgba;
};
std::vector<std::pair<std::string, Picture>> g_pictures;

bool TestLoad(DecodedImage* image, const char* path) {
  for (const auto& [name, picture] : g_pictures) {
    if (name != path) continue;
    auto* pixels = static_cast<uint8_t*>(std::malloc(picture.rgba.size()));
    if (pixels == nullptr) return false;
    std::memcpy(pixels, picture.rgba.data(), picture.rgba.size());
    std::memset(image, 0, sizeof *image);
    image->bitsPerPixel = 32;
    image->width = picture.width;
    image->height = picture.height;
    image->flags = DECODED_HAS_ALPHA;
    image->pixels = pixels;
    return true;
  }
  return false;
}
void TestRelease(DecodedImage* image) { std::free(image->pixels); }
ImageDecoder g_testDecoder = {nullptr, TestRelease, TestLoad};

bool AcceptAll(Bitmap*) { return true; }

// A picture whose bottom row has markers (alpha 255) at the given columns.
Picture MarkerPicture(int32_t width, int32_t height, const std::vector<int32_t>& markers) {
  Picture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0x40)};
  for (int32_t x = 0; x < width; ++x) p.rgba[(static_cast<size_t>(height - 1) * width + x) * 4 + 3] = 100;
  for (int32_t m : markers) p.rgba[(static_cast<size_t>(height - 1) * width + m) * 4 + 3] = 255;
  return p;
}

class AllocationSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocationHookActive()) << "the allocation wrappers are not in use";
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    LogPrintf("allocation sweep in %s\n", dir_.path().c_str());  // standard output's buffer exists from here
    ClearResourceCache();
    SetDecoder(&g_testDecoder);
    CurrentResources().prepareHook = AcceptAll;
    g_pictures.clear();
  }
  void TearDown() override {
    ASSERT_EQ(chdir(SourceDir().c_str()), 0);
    SetDecoder(nullptr);
    CurrentResources().prepareHook = nullptr;
  }
  TempDir dir_;
};

// ---- Fonts.

std::string BinaryFont(int version) {
  std::string b = version == 1 ? "KBZ_Font_v1" : "KBZ_Font_v2";
  b += '\0';
  b += "sweep font";
  b += '\0';
  auto u16 = [&b](uint32_t v) { b += static_cast<char>(v & 0xFF), b += static_cast<char>(v >> 8 & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  u32(7), u32(9), u32(11);
  for (int i = 0; i < 256; ++i) b += static_cast<char>(i);
  for (int code = 0; code < 256; ++code) {
    const uint32_t w = code >= 'a' && code <= 'e' ? 2 : 0, h = w != 0 ? 3 : 0;
    u16(0);
    if (version == 2) u16(1);
    u16(w), u16(w), u16(h);
    for (uint32_t p = 0; p < w * h; ++p) u32(0xFF000000u | static_cast<uint32_t>(code));
  }
  return b;
}

// Clean: the font as the valid file describes it. Empty: only a name (or none, when copying it failed).
Outcome JudgeFont(const Font* font, const char* path, int32_t pixelSize, int glyphsWithPixels) {
  int drawn = 0, advances = 0;
  for (const Glyph& g : font->glyphs) {
    if (g.bitmap.pixels != nullptr) ++drawn;
    if (g.advance != 0) ++advances;
  }
  // The name is the path, or null when copying it was the allocation that failed.
  if (font->name != nullptr && std::strcmp(font->name, path) != 0) return Outcome::kWrong;
  if (font->pixelSize == pixelSize && drawn == glyphsWithPixels) return Outcome::kClean;
  if (font->pixelSize == 0 && font->lineHeight == 0 && drawn == 0 && advances == 0 && font->description == nullptr)
    return Outcome::kEmpty;
  return Outcome::kWrong;
}

TEST_F(AllocationSweep, BinaryFontFilesOfBothVersions) {
  for (int version : {1, 2}) {
    SCOPED_TRACE("version " + std::to_string(version));
    dir_.Write("sweep.kft", BinaryFont(version));
    const SweepResult r = Sweep(
        [] {
          ClearResourceCache();
          return JudgeFont(CacheFont("sweep.kft"), "sweep.kft", 9, 5);
        },
        [] { FlushFontCache(); });
    EXPECT_GT(r.allocations, 5);
    EXPECT_GT(r.emptyRuns, 0);
  }
}

TEST_F(AllocationSweep, TextFontDescriptionOverItsImage) {
  g_pictures.push_back({"glyphs.png", MarkerPicture(12, 5, {0, 3, 5, 9})});
  dir_.Write("sweep.txt", "glyphs.png\r\n65\r\n67\r\n");
  const SweepResult r = Sweep(
      [] {
        ClearResourceCache();
        return JudgeFont(CacheFont("sweep.txt"), "sweep.txt", 5, 3);
      },
      [] { FlushFontCache(); });
  EXPECT_GT(r.allocations, 4);
  EXPECT_GT(r.emptyRuns, 0);
}

// ---- Bitmaps and animations.

TEST_F(AllocationSweep, SingleImage) {
  g_pictures.push_back({"picture.png", MarkerPicture(4, 3, {})});
  const SweepResult r = Sweep(
      [] {
        ClearResourceCache();
        const Bitmap* b = CacheBitmap("picture.png");
        if (b->name != nullptr && std::strcmp(b->name, "picture.png") != 0) return Outcome::kWrong;
        if (b->width == 4 && b->height == 3 && b->pixels != nullptr) return Outcome::kClean;
        return b->pixels == nullptr && b->width == 0 ? Outcome::kEmpty : Outcome::kWrong;
      },
      [] { FlushBitmapCache(); });
  EXPECT_GT(r.emptyRuns, 0);
}

TEST_F(AllocationSweep, AnimationDescription) {
  g_pictures.push_back({"f0.png", MarkerPicture(4, 3, {})});
  g_pictures.push_back({"f1.png", MarkerPicture(2, 2, {})});
  dir_.Write("walk.kan", "kbz anim\r\n3\r\nf0.png\r\nf1.png\r\nf0.png\r\n");
  const SweepResult r = Sweep(
      [] {
        ClearResourceCache();
        Bitmap* a = CacheBitmap("walk.kan");
        if (a->name != nullptr && std::strcmp(a->name, "walk.kan") != 0) return Outcome::kWrong;
        if (a->frameCount == 0) return a->frames == nullptr && a->pixels == nullptr ? Outcome::kEmpty : Outcome::kWrong;
        if (a->frameCount != 3 || a->frames == nullptr) return Outcome::kWrong;
        // A frame whose own load failed stays an empty frame and still counts.
        bool whole = true;
        const int32_t widths[] = {4, 2, 4};
        for (int32_t i = 0; i < 3; ++i) {
          const Bitmap& f = a->frames[i];
          if (f.pixels != nullptr && f.width == widths[i]) continue;
          if (f.pixels != nullptr || f.width != 0) return Outcome::kWrong;
          whole = false;
        }
        SelectFrame(a, 1);
        if (a->frames[1].pixels != a->pixels) return Outcome::kWrong;
        return whole ? Outcome::kClean : Outcome::kEmpty;
      },
      [] { FlushBitmapCache(); });
  EXPECT_GT(r.allocations, 6);
  EXPECT_GT(r.emptyRuns, 0);
}

TEST_F(AllocationSweep, BlankBitmap) {
  const SweepResult r = Sweep(
      [] {
        ClearResourceCache();
        const Bitmap* b = CreateBlankBitmap("canvas", 64, 32);
        if (b->pixels != nullptr && b->width == 64 && b->height == 32) return Outcome::kClean;
        return b->pixels == nullptr ? Outcome::kEmpty : Outcome::kWrong;
      },
      [] { FlushBitmapCache(); });
  EXPECT_GT(r.emptyRuns, 0);
}

// ---- The configuration file and the input script.

TEST_F(AllocationSweep, ConfigFile) {
  dir_.Write("kebzo.ini", "enable_console 1\nlog_to_file 0\n");
  HostContext context;
  SetCurrentHost(&context);
  const HostConfig& config = context.config;
  Sweep(
      [&config] {
        ReadConfig();
        if (config.consoleEnabled == 1 && config.logToFile == 0) return Outcome::kClean;
        return config.consoleEnabled == 0 && config.logToFile == 0 ? Outcome::kEmpty : Outcome::kWrong;
      },
      [] {});
  SetCurrentHost(nullptr);
}

TEST_F(AllocationSweep, InputScript) {
  dir_.Write("input.txt", "0 key down 65\n1 char 97\n2 mouse move 3 4\n3 close\n");
  Sweep(
      [] {
        platform::InputScript script;
        std::string error;
        if (platform::LoadInputScript("input.txt", &script, &error) && script.events.size() == 4)
          return Outcome::kClean;
        return script.events.empty() && !error.empty() ? Outcome::kEmpty : Outcome::kWrong;
      },
      [] {});
}

// ---- Sounds: WAV and Ogg files through the mixer's loader, and a streamed Ogg sample's decoder over memory.

// Clean: the sample as the valid file gives it. Empty: named (or unnamed, when copying the name failed) with no
// data.
// The fallback record stands in when no record can be had (table full, or no memory for the name).
Outcome JudgeSample(const Sample* s, const char* path, int32_t type, int32_t rate) {
  if (s == &zaxo::FallbackSample()) return s->data == nullptr ? Outcome::kEmpty : Outcome::kWrong;
  if (s->name == nullptr || std::strcmp(s->name, path) != 0) return Outcome::kWrong;
  if (s->type == type && s->rate == rate && s->data != nullptr && s->dataBytes > 0) return Outcome::kClean;
  return s->type == SAMPLE_NULL && s->data == nullptr && s->dataBytes == 0 ? Outcome::kEmpty : Outcome::kWrong;
}

int QuietMixer(const char*) { return 0; }

// The sample table is emptied by shutting the mixer down. A record whose name could not be copied must not
// be used at all: with a null name it counts as free, so data loaded into it would never be freed (the
// leak check catches that).
void ReleaseSamples() { zaxo::ZAXO_ShutdownAudio(); }

TEST_F(AllocationSweep, WavSample) {
  std::string wav = "RIFF";
  auto u32 = [&wav](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  u32(36 + 400);
  wav += "WAVEfmt ";
  u32(16), u32(0x00020001), u32(22050), u32(22050 * 4), u32(0x00100004);
  wav += "data";
  u32(400);
  wav += std::string(400, '\x21');
  dir_.Write("sweep.wav", wav);
  zaxo::ZAXO_SetLogCallback(QuietMixer);
  const SweepResult r =
      Sweep([] { return JudgeSample(zaxo::ZAXO_LoadSample("sweep.wav", LOAD_DECODE), "sweep.wav", SAMPLE_PCM, 22050); },
            ReleaseSamples);
  EXPECT_GT(r.emptyRuns, 0);
}

// libvorbis writes through the results of its own allocations unchecked (vorbis_info_init, for one), so only
// the mixer's own allocations are failed here; the library's are counted out.
TEST_F(AllocationSweep, OggSampleDecodedAndStreamed) {
  dir_.Write("sweep.ogg", ReadFile(std::string(KEBZO_FUZZ_SEEDS_DIR) + "/ogg/mono-11025"));
  zaxo::ZAXO_SetLogCallback(QuietMixer);
  for (int flags : {LOAD_DECODE, LOAD_STREAM}) {
    SCOPED_TRACE(flags == LOAD_DECODE ? "decoded" : "streamed");
    const int32_t type = flags == LOAD_DECODE ? SAMPLE_PCM : SAMPLE_STREAMED;
    const SweepResult r = Sweep(
        [flags, type] {
          Sample* s = zaxo::ZAXO_LoadSample("sweep.ogg", flags);
          Outcome outcome = JudgeSample(s, "sweep.ogg", type, 11025);
          if (outcome != Outcome::kClean || type != SAMPLE_STREAMED) return outcome;
          // The streamed sample's own decoder, reading the bytes in memory: it opens and plays, or refuses.
          zaxo::Channel& channel = zaxo::Channels()[0];
          channel = zaxo::Channel{};
          channel.sample = s;
          if (zaxo::OpenChannelStream(&channel)) {
            uint8_t half[2048];
            if (zaxo::FillStream(sizeof half, &channel, half) < 0) outcome = Outcome::kWrong;
            zaxo::CloseChannelStream(&channel);
          } else if (channel.decoder != nullptr) {
            outcome = Outcome::kWrong;
          }
          channel = zaxo::Channel{};
          return outcome;
        },
        ReleaseSamples, {}, false, AllocationScope::kOwnCode);
    EXPECT_GT(r.emptyRuns, 0);
  }
}

// ---- The image decoder module itself, on the seed images of its fuzz target.
//
// Its results must be right after every failed allocation; leaks are listed, not failed, because what is left
// behind lies in the libraries under SDL. (The module opens the file itself and hands SDL the FILE, so a
// stream record SDL cannot allocate no longer loses the file.)

TEST_F(AllocationSweep, ImageDecoderModule) {
  void* module = dlopen((BinDir() + "/image_tool.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto getInterface = reinterpret_cast<U_GetInterfaceFn>(dlsym(module, "U_GetInterface"));
  ASSERT_NE(getInterface, nullptr);
  ImageDecoder* decoder = getInterface();
  const char* extensions[] = {".png", ".bmp", ".tga", ".gif", ".jpg", ""};
  const std::string seeds = std::string(KEBZO_FUZZ_SEEDS_DIR) + "/image/";
  for (const char* seed : {"rgba.png", "rgb.bmp", "rgba.tga", "tiny.gif", "rgb.jpg"}) {
    SCOPED_TRACE(seed);
    const std::string bytes = ReadFile(seeds + seed);
    ASSERT_GT(bytes.size(), 1u);
    static std::string name;
    name = std::string("seed") + extensions[static_cast<uint8_t>(bytes[0]) % 6];
    dir_.Write(name, bytes.substr(1));
    static DecodedImage image;
    static int32_t cleanWidth = 0;
    cleanWidth = 0;
    const SweepResult r = Sweep(
        [decoder] {
          image = DecodedImage{};
          if (!decoder->U_LoadImage(&image, name.c_str())) return Outcome::kEmpty;
          if (cleanWidth == 0) cleanWidth = image.width;
          return image.width == cleanWidth && image.height > 0 && image.pixels != nullptr ? Outcome::kClean
                                                                                          : Outcome::kWrong;
        },
        [decoder] {
          decoder->U_ReleaseImage(&image);
          image.pixels = nullptr;
        },
        [this, decoder] {
          // A refused file makes the library keep a buffer for its error text from then on, grown to the
          // longest text so far: a missing file with a long name grows it once and for all.
          dir_.Write("garbage.png", "not an image at all");
          DecodedImage none{};
          EXPECT_FALSE(decoder->U_LoadImage(&none, "garbage.png"));
          EXPECT_FALSE(decoder->U_LoadImage(&none, std::string(2000, 'm').c_str()));
        },
        true);
    EXPECT_GT(r.emptyRuns, 0);
    for (int64_t k : r.leakyRuns)
      std::printf("note: %s: blocks left behind with allocation %lld of %lld failing\n", seed,
                  static_cast<long long>(k), static_cast<long long>(r.allocations));
  }
}

}  // namespace
}  // namespace kbz::test
