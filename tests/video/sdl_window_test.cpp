// The SDL2 backend on a real X server: Xvfb is started on a free display, the program opens its window
// there and presents the test module's picture (windowed at the server's depth, and full screen at its one
// mode), and the window's pixels are read back through the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/run_host.h"

// Last: it includes Xlib, whose macros (None, Status, ...) clash with names in the headers above.
#include "x_screen.h"

namespace kbz::test {
namespace {

uint32_t GradientPixel(int x, int y) {
  const uint32_t r = static_cast<uint32_t>(x * 7 + y * 3) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(x * 5 + y * 11) & 0xFF;
  const uint32_t b = static_cast<uint32_t>(x * 13 + y * 2 + 40) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

TEST(SdlWindow, PresentsThePictureInACentredWindowOfTheFrameSize) {
  struct Case {
    int screenDepth;  // of the X server
    int shownDepth;   // what the display reports for it
    bool windowed;
    int w, h;
  };
  // Full screen asks for the server's one mode, 320 x 240 at 32 bits.
  for (const Case c : {Case{24, 32, true, 37, 23}, Case{16, 16, true, 37, 23}, Case{24, 32, false, 320, 240}}) {
    SCOPED_TRACE(std::to_string(c.screenDepth) + (c.windowed ? " windowed" : " full screen"));
    const int w = c.w, h = c.h;
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    VirtualScreen screen(320, 240, c.screenDepth);
    ASSERT_FALSE(screen.display().empty()) << "Xvfb did not start (scripts/install-deps.sh installs it)";
    TempDir dir;
    dir.AddImageDecoder();
    std::map<std::string, std::string> env = {
        {"DISPLAY", screen.display()},
        {"SDL_AUDIODRIVER", "dummy"},
        {"KBZ_VT_SIZE", size},
        {"KBZ_VT_READY", dir.File("ready")},
        {"KBZ_VT_DONE", dir.File("done")},
        {"KBZ_VT_DEPTH", "32"},
        {"KBZ_VT_WINDOWED", c.windowed ? "1" : "0"},
    };
#ifdef KEBZO_SANITIZED
    // The system's display libraries (D-Bus, the GL driver) keep a few blocks until exit; the headless runs
    // check the program's own memory.
    env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
#endif
    RunResult result;
    std::thread program([&] {
      result = RunKebzo({"--module", TestModulePath("video_test_module"), "--frames", "100000"}, dir.path(), env);
    });
    const bool ready = WaitForFile(dir.File("ready"), std::chrono::seconds(60));
    std::string problem;
    if (ready) {
      Display* x = XOpenDisplay(screen.display().c_str());
      if (x == nullptr) {
        problem = "cannot connect to " + screen.display();
      } else {
        const Window window = FindWindow(x, DefaultRootWindow(x), "KEBZO video test");
        XWindowAttributes attributes{};
        if (window == 0 || XGetWindowAttributes(x, window, &attributes) == 0) {
          problem = "no window titled with the module's name";
        } else {
          EXPECT_EQ(attributes.width, w);
          EXPECT_EQ(attributes.height, h);
          int left = 0, top = 0;
          Window child = 0;
          XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
          // Without a window manager there is no frame: the client area itself is centred.
          EXPECT_EQ(left, (320 - w) / 2);
          EXPECT_EQ(top, (240 - h) / 2);
          XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                                    static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
          if (image == nullptr) {
            problem = "XGetImage failed";
          } else {
            int wrong = 0;
            for (int py = 0; py < h && py < attributes.height; ++py) {
              for (int px = 0; px < w && px < attributes.width; ++px) {
                const unsigned long v = XGetPixel(image, px, py);
                const uint32_t got = Channel(v, image->red_mask) << 16 | Channel(v, image->green_mask) << 8 |
                                     Channel(v, image->blue_mask);
                uint32_t want = GradientPixel(px, py) & 0xFFFFFF;
                if (c.shownDepth == 16) {
                  const uint32_t r5 = (want >> 19) & 31, g6 = (want >> 10) & 63, b5 = (want >> 3) & 31;
                  want = (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2);
                }
                if (got != want && ++wrong <= 5)
                  ADD_FAILURE() << "pixel " << px << "," << py << " reads " << std::hex << got << " not " << want;
              }
            }
            EXPECT_EQ(wrong, 0);
            XDestroyImage(image);
          }
        }
        XCloseDisplay(x);
      }
    }
    dir.Write("done", "");
    program.join();
    ASSERT_TRUE(ready) << "the program never presented its picture\n" << result.out << result.err;
    EXPECT_TRUE(problem.empty()) << problem;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = result.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "vt: init bpp=" + std::to_string(c.shownDepth) + " fb=" + size + " pixels=1"),
              lines.end())
        << result.out;
  }
}

// Without a display SDL falls back to its offscreen driver (or, asked for, its dummy one): windows then show
// nowhere. That counts as no display, with the failure line and a line that suggests --headless, unless the
// driver was chosen by name.
TEST(SdlNoDisplay, StandInDriversCountAsNoDisplayUnlessChosenByName) {
  const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  struct Case {
    const char* driver;  // SDL_VIDEODRIVER; null: unset
    bool runs;
  } cases[] = {{nullptr, false}, {"offscreen", true}, {"dummy", true}, {"x11,offscreen", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver != nullptr ? c.driver : "(unset)");
    TempDir dir;
    dir.AddImageDecoder();
    std::map<std::string, std::string> env = {{"SDL_AUDIODRIVER", "dummy"}, {"KBZ_VT_SIZE", "32x24"}};
    if (c.driver != nullptr) env["SDL_VIDEODRIVER"] = c.driver;
#ifdef KEBZO_SANITIZED
    env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
#endif
    const RunResult r =
        RunKebzo({"--module", TestModulePath("video_test_module"), "--frames", "3"}, dir.path(), env, noDisplay);
    if (c.runs) {
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("\n> [OK] DirectX5+ is installed.\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("\n-Shutdown Core\n"), std::string::npos) << r.out;
      continue;
    }
    EXPECT_NE(r.exitCode, 0) << r.out;
    const std::vector<std::string> lines = r.Lines();
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[lines.size() - 3], "> video & core init") << r.out;
    EXPECT_EQ(lines[lines.size() - 2], "<= [FATAL] DirectX5+ not detected") << r.out;
    EXPECT_EQ(lines.back(),
              "   no display: SDL fell back to its 'offscreen' video driver (DISPLAY is not set, WAYLAND_DISPLAY is "
              "not set); run with --headless to play without a display, or set SDL_VIDEODRIVER=offscreen to use "
              "that driver");
  }
}

}  // namespace
}  // namespace kbz::test
