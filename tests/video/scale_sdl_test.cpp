// Full screen on the desktop's own mode and the scale settings, in an SDL2 window on Xvfb: where the picture
// lands (read back through the X server; the bars are black) and how synthetic clicks map to frame pixels
// (outside the picture: clamped to its edge).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/run_host.h"

// Last: it includes Xlib, whose macros clash with names in the headers above.
#include "x_screen.h"

namespace kbz::test {
namespace {

uint32_t GradientPixel(int x, int y) {
  const uint32_t r = static_cast<uint32_t>(x * 7 + y * 3) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(x * 5 + y * 11) & 0xFF;
  const uint32_t b = static_cast<uint32_t>(x * 13 + y * 2 + 40) & 0xFF;
  return r << 16 | g << 8 | b;
}

struct Click {
  int x, y;            // on the 320 x 240 screen
  const char* button;  // xdotool's 1, 3 or 2
  std::string logged;  // what the module is told
};

TEST(SdlScale, DesktopFullScreenPlacesThePictureAndMapsTheMouse) {
  struct Case {
    const char* name;
    const char* ini;
    int left, top, right, bottom;  // the picture on the screen
    int factor;                    // whole multiple (0: not whole)
    std::vector<Click> clicks;
  };
  // A 100 x 50 frame on a 320 x 240 screen: aspect gives 3.2 x (320 x 160 at y 40), integer 3 x (300 x 150 at
  // 10, 45).
  const std::vector<Case> cases = {
      {"integer",
       "fullscreen_desktop 1\nscale integer\n",
       10,
       45,
       310,
       195,
       3,
       {{10 + 3 * 20 + 1, 45 + 3 * 10 + 2, "1", "vt: click 20,10 button 510"},
        {2, 100, "1", "vt: click 0,18 button 510"},
        {319, 239, "3", "vt: click 99,49 button 511"},
        {160, 120, "2", "vt: click 50,25 button 512"}}},
      {"aspect",
       "fullscreen_desktop 1\nscale aspect\n",
       0,
       40,
       320,
       200,
       0,
       {{160, 20, "1", "vt: click 50,0 button 510"},
        {100, 120, "3", "vt: click 31,25 button 511"},
        {0, 239, "1", "vt: click 0,49 button 510"},
        {319, 199, "2", "vt: click 99,49 button 512"}}},
      {"stretch",
       "fullscreen_desktop 1\n",
       0,
       0,
       320,
       240,
       0,
       // 120 / (240 / 50): the ratio 4.8 is a float a hair above 4.8, so the click lands just short of row 25.
       {{160, 120, "1", "vt: click 50,24 button 510"}, {319, 239, "2", "vt: click 99,49 button 512"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualScreen screen(320, 240, 24);
    ASSERT_FALSE(screen.display().empty()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    TempDir dir;
    dir.AddImageDecoder();
    dir.Write("kebzo.ini", c.ini);
    std::map<std::string, std::string> env = {
        {"DISPLAY", screen.display()}, {"SDL_AUDIODRIVER", "dummy"},        {"KBZ_VT_SIZE", "100x50"},
        {"KBZ_VT_WINDOWED", "0"},      {"KBZ_VT_READY", dir.File("ready")}, {"KBZ_VT_CLICK_QUIT", "1"},
    };
#ifdef KEBZO_SANITIZED
    env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
#endif
    RunResult result;
    std::atomic<bool> ended{false};
    std::thread program([&] {
      result = RunKebzo({"--module", TestModulePath("video_test_module")}, dir.path(), env);
      ended = true;
    });
    const bool ready = WaitForFile(dir.File("ready"), std::chrono::seconds(60));
    WindowShot shot;
    if (ready) shot = ReadWindow(screen.display(), "KEBZO video test");
    if (ready && shot.problem.empty()) {
      EXPECT_EQ(shot.left, 0);
      EXPECT_EQ(shot.top, 0);
      EXPECT_EQ(shot.width, 320);
      EXPECT_EQ(shot.height, 240);
      int wrongBars = 0, wrongPicture = 0;
      for (int y = 0; y < shot.height && shot.width == 320; ++y) {
        for (int x = 0; x < shot.width; ++x) {
          const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
          const uint32_t got = shot.At(x, y);
          if (!inside) {
            if (got != 0 && ++wrongBars <= 5)
              ADD_FAILURE() << "bar pixel " << x << "," << y << " is " << std::hex << got;
          } else if (c.factor > 0) {
            const uint32_t want = GradientPixel((x - c.left) / c.factor, (y - c.top) / c.factor);
            if (got != want && ++wrongPicture <= 5)
              ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << " not " << want;
          }
        }
      }
      EXPECT_EQ(wrongBars, 0);
      EXPECT_EQ(wrongPicture, 0);
      // The picture's corners show the frame's corners, whatever the scale.
      if (shot.width == 320) {
        EXPECT_EQ(shot.At(c.left, c.top), GradientPixel(0, 0));
        EXPECT_EQ(shot.At(c.right - 1, c.bottom - 1), GradientPixel(99, 49));
      }
      for (const Click& k : c.clicks)
        EXPECT_EQ(Xdotool(screen.display(),
                          "mousemove --sync " + std::to_string(k.x) + " " + std::to_string(k.y) + " click " + k.button),
                  0);
    }
    // The middle click ends the run; should it never come, end it with one at the centre.
    for (int i = 0; i < 600 && !ended; ++i) {
      if (i % 100 == 99 && ready) Xdotool(screen.display(), "mousemove 160 120 click 2");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    program.join();
    ASSERT_TRUE(ready) << "the program never presented its picture\n" << result.out << result.err;
    ASSERT_TRUE(shot.problem.empty()) << shot.problem;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Full screen on the desktop sets no mode and adopts the desktop's depth.
    const std::vector<std::string> lines = result.Lines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("Selected mode", 0) == 0;
    })) << result.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "vt: init bpp=32 fb=100x50 pixels=1"), lines.end()) << result.out;
    std::vector<std::string> clicks;
    for (const std::string& l : lines)
      if (l.rfind("vt: click", 0) == 0) clicks.push_back(l);
    std::vector<std::string> expected;
    for (const Click& k : c.clicks) expected.push_back(k.logged);
    EXPECT_EQ(clicks, expected) << result.out;
  }
}

}  // namespace
}  // namespace kbz::test
