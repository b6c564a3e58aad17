// End to end: the real program, headless, with the video test module; checks the log and the screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "image_file.h"
#include "support/run_host.h"

namespace kbz::test {
namespace {

// One run of the program: its exit and output, plus the screenshot. `hasShot` is false when the
// screenshot file could not be loaded, and then `shot` must not be read.
struct HostRun {
  RunResult result;
  RgbImage shot;
  bool hasShot = false;

  // Counts whole output lines equal to `line`. A line that merely contains the text does not
  // count, so tests must give each line exactly as the program prints it.
  int Count(const std::string& line) const {
    const std::vector<std::string> lines = result.Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  bool Has(const std::string& line) const { return Count(line) > 0; }
};

// Runs the video test module headless for frames frames with the module's settings in env.
HostRun RunModule(const std::map<std::string, std::string>& env, std::vector<std::string> extra, int frames = 5) {
  // Each run gets its own temporary folder, so screenshot files of earlier runs can never be
  // mistaken for this one's.
  TempDir dir;
  dir.AddImageDecoder();
  // `extra` is appended after the fixed arguments, so a case adds options such as `--modes`,
  // `--desktop-depth` or `--fault` without repeating these.
  std::vector<std::string> args = {
      "--headless",   "--module",          TestModulePath("video_test_module"), "--frames", std::to_string(frames),
      "--screenshot", dir.File("shot.png")};
  args.insert(args.end(), extra.begin(), extra.end());
  HostRun run;
  run.result = RunKebzo(args, dir.path(), env);
  // A run that ends before writing its screenshot leaves `hasShot` false; callers check it before
  // comparing pixels.
  run.hasShot = LoadImageFile(dir.File("shot.png"), &run.shot);
  return run;
}

// Each channel is a linear mix of x and y cut to 8 bits, with alpha forced to 0xFF. For example,
// (1,0) gives r=7, g=5, b=53, that is 0xFF070535.
uint32_t GradientPixel(int x, int y) {
  const uint32_t r = static_cast<uint32_t>(x * 7 + y * 3) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(x * 5 + y * 11) & 0xFF;
  const uint32_t b = static_cast<uint32_t>(x * 13 + y * 2 + 40) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// The whole gradient, pixel by pixel, as a display of the depth shows it.
void ExpectGradient(const HostRun& run, int32_t width, int32_t height, int32_t depth) {
  // An ASSERT here returns from this helper only; the calling test goes on with its next checks.
  ASSERT_TRUE(run.hasShot) << run.result.out << run.result.err;
  ASSERT_EQ(run.shot.width, width);
  ASSERT_EQ(run.shot.height, height);
  // Every mismatch is counted, but only the first five are reported, so a wholly wrong picture
  // gives a short message while the total still fails the test.
  int wrong = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (run.shot.At(x, y) != ShownColour(GradientPixel(x, y), depth) && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << run.shot.At(x, y) << " not "
                      << ShownColour(GradientPixel(x, y), depth) << " at depth " << std::dec << depth;
  EXPECT_EQ(wrong, 0);
}

TEST(VideoEndToEnd, TwoPixelFrameAtEachDepth) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    int32_t depth;
  };
  // Windowed cases take their depth from `--desktop-depth` (none given reports 32). Full-screen
  // cases take it from the single 2x1 mode they offer.
  const std::vector<Case> cases = {
      {"windowed 32", {{"KBZ_VT_WINDOWED", "1"}}, {}, 32},
      {"windowed 24", {{"KBZ_VT_WINDOWED", "1"}}, {"--desktop-depth", "24"}, 24},
      {"windowed 16", {{"KBZ_VT_WINDOWED", "1"}}, {"--desktop-depth", "16"}, 16},
      {"full screen 24", {{"KBZ_VT_WINDOWED", "0"}}, {"--modes", "2x1x24"}, 24},
      {"full screen 16", {{"KBZ_VT_WINDOWED", "0"}}, {"--modes", "2x1x16"}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> env = c.env;
    env["KBZ_VT_SIZE"] = "2x1";
    env["KBZ_VT_PATTERN"] = "two";
    const HostRun run = RunModule(env, c.args, 3);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_TRUE(run.Has("vt: init bpp=" + std::to_string(c.depth) + " fb=2x1 pixels=1")) << run.result.out;
    ASSERT_TRUE(run.hasShot);
    ASSERT_EQ(run.shot.width, 2);
    ASSERT_EQ(run.shot.height, 1);
    // 0x80FF8040 and 0x00010203; at 16 bits 0xFC08 (widened: FF 82 42) and 0x0000.
    EXPECT_EQ(run.shot.At(0, 0), c.depth == 16 ? 0xFF8242u : 0xFF8040u);
    // At 16 bits, 0x010203 loses everything: 1>>3, 2>>2 and 3>>3 are all 0.
    EXPECT_EQ(run.shot.At(1, 0), c.depth == 16 ? 0x000000u : 0x010203u);
  }
}

TEST(VideoEndToEnd, SixteenBitsDropLowBits) {
  // The "trunc" pattern's values must all fall to 0 once a 16-bit display drops their low bits;
  // any pixel left nonzero means they were rounded instead of dropped.
  const HostRun run = RunModule({{"KBZ_VT_SIZE", "3x2"}, {"KBZ_VT_PATTERN", "trunc"}}, {"--desktop-depth", "16"}, 2);
  ASSERT_TRUE(run.hasShot) << run.result.out;
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(run.shot.At(x, y), 0u);
}

// 37 pixels wide: no depth's row length is a multiple of the vector widths or of the surface's pitch.
TEST(VideoEndToEnd, PaddedPitchShowsAnUnshearedPicture) {
  // Each depth runs twice: windowed on a desktop of that depth, and full screen in a 37x23 mode of
  // it. Both must show the whole gradient.
  for (int32_t depth : {32, 24, 16}) {
    SCOPED_TRACE(depth);
    const HostRun windowed = RunModule({{"KBZ_VT_SIZE", "37x23"}}, {"--desktop-depth", std::to_string(depth)}, 2);
    ExpectGradient(windowed, 37, 23, depth);
    const HostRun full = RunModule({{"KBZ_VT_SIZE", "37x23"}, {"KBZ_VT_WINDOWED", "0"}},
                                   {"--modes", "37x23x" + std::to_string(depth)}, 2);
    ExpectGradient(full, 37, 23, depth);
  }
}

TEST(VideoEndToEnd, FullScreenModeSearch) {
  struct Case {
    std::string modes;
    std::vector<std::string> lines;  // in this order
    std::vector<std::string> absent;
    bool starts;
  };
  // The search tries 32 bits, then 24, then 16, and never 8. It takes the mode of the frame size,
  // and other sizes do not match. With no 64x48 mode at 32, 24 or 16, SetDisplayMode fails and the
  // module is never started.
  const std::vector<Case> cases = {
      {"64x48x16,64x48x32",
       {"Selected mode 64x48x32@60", "vt: init bpp=32 fb=64x48 pixels=1"},
       {"=> degrading to 24-bits."},
       true},
      {"640x480x32,64x48x16,64x48x24",
       {"=> degrading to 24-bits.", "Selected mode 64x48x24@60", "vt: init bpp=24 fb=64x48 pixels=1"},
       {"=> degrading to 16-bits."},
       true},
      {"64x48x16", {"=> degrading to 24-bits.", "=> degrading to 16-bits.", "Selected mode 64x48x16@60"}, {}, true},
      {"800x600x32,64x48x8",
       {"=> degrading to 24-bits.", "=> degrading to 16-bits.",
        "<= [FAIL] SetDisplayMode 64x48x16x failed (0x88760078)."},
       {"=> degrading to 8-bits.", "=> Prog init"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modes);
    const HostRun run = RunModule({{"KBZ_VT_WINDOWED", "0"}}, {"--modes", c.modes}, 2);
    EXPECT_EQ(run.result.exitCode == 0, c.starts) << run.result.err;
    const std::vector<std::string> lines = run.result.Lines();
    // `at` carries over between searches, so each wanted line must come after the previous one.
    // `Count` equal to 1 also rejects a repeated line.
    auto at = lines.begin();
    for (const std::string& want : c.lines) {
      at = std::find(at, lines.end(), want);
      ASSERT_NE(at, lines.end()) << "missing or out of order: " << want << "\n" << run.result.out;
      EXPECT_EQ(run.Count(want), 1) << want;
    }
    for (const std::string& no : c.absent) EXPECT_FALSE(run.Has(no)) << no;
  }
}

TEST(VideoEndToEnd, WindowedAdoptsTheDesktopDepth) {
  // The module asks for 16 bits, but windowed it must take the desktop's 24 and select no display
  // mode.
  const HostRun run = RunModule({{"KBZ_VT_DEPTH", "16"}, {"KBZ_VT_SIZE", "37x23"}}, {"--desktop-depth", "24"}, 2);
  EXPECT_TRUE(run.Has("vt: init bpp=24 fb=37x23 pixels=1")) << run.result.out;
  EXPECT_FALSE(run.Has("Selected mode 37x23x24@60"));
  ExpectGradient(run, 37, 23, 24);
}

TEST(VideoEndToEnd, SurfaceFaults) {
  struct Case {
    std::string fault;
    std::map<std::string, int> counts;
  };
  // A count of 0 requires that the line never appears. Each fault strikes in pass 3 of 6 frames.
  const std::vector<Case> cases = {
      {"lost-back@3",
       {{"Lock Failed, restoring surface..", 1}, {"Restore & Lock ok.", 1}, {"Blit failed: 0x887601c2", 0}}},
      // Restoring fails in pass 3, so that frame is skipped; pass 4 finds the surface still lost and restores it.
      {"lost-back-hard@3", {{"Lock Failed, restoring surface..", 2}, {"Restore & Lock ok.", 1}}},
      {"lost-front@3",
       {{"Blit failed: 0x887601c2", 1}, {"bb -> fb blit: 0x887601c2", 1}, {"Lock Failed, restoring surface..", 0}}},
  };
  for (const Case& c : cases) {
    for (const char* windowed : {"1", "0"}) {
      SCOPED_TRACE(c.fault + (windowed[0] == '1' ? " windowed" : " full screen"));
      // The 37x23x32 mode lets the full-screen runs find a mode of the frame size. In both modes,
      // the final gradient shows the picture recovers after the fault.
      const HostRun run = RunModule({{"KBZ_VT_SIZE", "37x23"}, {"KBZ_VT_WINDOWED", windowed}},
                                    {"--fault", c.fault, "--modes", "37x23x32"}, 6);
      EXPECT_EQ(run.result.exitCode, 0);
      for (const auto& [line, count] : c.counts) EXPECT_EQ(run.Count(line), count) << line << "\n" << run.result.out;
      EXPECT_TRUE(run.Has("vt: shutdown after 6 frames"));
      ExpectGradient(run, 37, 23, 32);
    }
  }
}

TEST(VideoEndToEnd, NoDisplayEndsTheStart) {
  // The no-display fault must end the start before the module's init. The message box text and the
  // fatal line both reach stderr.
  const HostRun run = RunModule({}, {"--fault", "no-display"}, 2);
  EXPECT_NE(run.result.exitCode, 0);
  EXPECT_TRUE(run.Has("<= [FATAL] DirectX5+ not detected")) << run.result.out;
  EXPECT_FALSE(run.Has("> [OK] DirectX5+ is installed."));
  EXPECT_NE(run.result.err.find(
                "[kebzo is upset] Cannot open the game's window and display.\n\n<= [FATAL] DirectX5+ not detected"),
            std::string::npos)
      << run.result.err;
  EXPECT_FALSE(run.Has("=> Prog init"));
}

TEST(VideoEndToEnd, ModuleGetsTheFrameBufferFromTheCache) {
  const HostRun run = RunModule({{"KBZ_VT_SIZE", "37x23"}}, {}, 2);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_TRUE(run.Has("> [OK] DirectX5+ is installed."));
  // Asked for by video first (a failed file load, as for any name), then found by the module without a line.
  EXPECT_EQ(run.Count("..caching bitmap 'KBZ_FRAME_BUFFER' failed: bad or unfound file"), 1) << run.result.out;
  EXPECT_TRUE(run.Has("vt: init bpp=32 fb=37x23 pixels=1"));
  // What the module writes into that record is what the screen shows.
  ExpectGradient(run, 37, 23, 32);
}

TEST(VideoEndToEnd, ReInitVideoFromWindowedToFullScreen) {
  TempDir scripts;
  scripts.Write("input.txt", "1 mouse down left 3 3\n1 mouse down right 4 4\n");
  // The reinit line must show 640x480 at 32 bits. The final screenshot of that size shows the
  // program ends in the re-initialised mode.
  const HostRun run = RunModule({{"KBZ_VT_REINIT", "4"}}, {"--input", scripts.File("input.txt")}, 8);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
  const std::vector<std::string> lines = run.result.Lines();
  const std::vector<std::string> order = {
      "=> ReInitVideo 640x480x32 0",  "RegisterClassEx failed.",
      "Selected mode 640x480x32@60",  "vt: reinit ok=1 same=1 fb=640x480 black=1 bpp=32 left=3->0 right=0 middle=0",
      "vt: still running at frame 6", "vt: shutdown after 8 frames",
  };
  auto at = lines.begin();
  for (const std::string& want : order) {
    at = std::find(at, lines.end(), want);
    ASSERT_NE(at, lines.end()) << "missing or out of order: " << want << "\n" << run.result.out;
  }
  // Each of these lines must appear only once over both the first init and the re-init.
  EXPECT_EQ(run.Count("RegisterClassEx failed."), 1);
  EXPECT_EQ(run.Count("..caching bitmap 'KBZ_FRAME_BUFFER' failed: bad or unfound file"), 1);
  ASSERT_TRUE(run.hasShot);
  EXPECT_EQ(run.shot.width, 640);
  EXPECT_EQ(run.shot.height, 480);
}

// After the re-init the module fills an 8 x 8 square through the drawing services: it must land in the new
// frame buffer although the module had selected another target before (needs the renderer's FillRect).
TEST(VideoEndToEnd, ReInitVideoMakesTheNewFrameBufferTheTarget) {
  // (0,0) and (7,7) are the corners inside the 8 x 8 square, (8,8) is the first pixel past it, and
  // (639,479) shows the rest of the new buffer is black.
  const HostRun run = RunModule({{"KBZ_VT_REINIT", "2"}}, {}, 4);
  ASSERT_TRUE(run.hasShot) << run.result.out;
  ASSERT_EQ(run.shot.width, 640);
  EXPECT_EQ(run.shot.At(0, 0), 0x0000FFu);
  EXPECT_EQ(run.shot.At(7, 7), 0x0000FFu);
  EXPECT_EQ(run.shot.At(8, 8), 0x000000u);
  EXPECT_EQ(run.shot.At(639, 479), 0x000000u);
}

}  // namespace
}  // namespace kbz::test
