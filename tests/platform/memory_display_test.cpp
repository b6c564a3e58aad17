// The state checks every memory display makes before its backend's own work: which call answers what in which
// state, and that a refused call never reaches the backend.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/common/memory_display.h"
#include "platform/common/memory_surface.h"

namespace kbz::platform {
namespace {

// A backend display that notes every hook it is asked through and answers as told.
class FakeDisplay : public MemoryDisplay {
 public:
  // The public overrides answer fixed values; the private hooks stand for the backend's own work,
  // each noted in hooks so the tests can tell which calls got past the base's checks.
  explicit FakeDisplay(const BackendOptions& options) : MemoryDisplay(options) {}

  // Clearing available makes Open fail through this check.
  Result CheckAvailable() override { return available ? Ok : DisplayError::Generic; }
  int32_t DesktopDepth(WindowHandle) override { return 24; }
  Result Blt(Surface&, const ScreenRect&, Surface&) override { return Ok; }
  Result BltFast(Surface&, int32_t, int32_t, Surface&) override { return Ok; }
  bool SetVsync(bool on) override { return !on; }
  int32_t RefreshRate() override { return 60; }

  bool available = true;
  Result switchAnswer = Ok;
  WindowHandle foreignWindow = nullptr;  // a window the backend does not take
  std::vector<std::string> hooks;

 private:
  void CloseDevice() override { hooks.push_back("close device"); }
  Result VisitModes(const std::function<bool(const DisplayModeInfo&)>& visit) override {
    hooks.push_back("modes");
    visit(DisplayModeInfo{640, 480, 16, 60});
    return Ok;
  }
  // Only foreignWindow is refused here; null would be taken, so a refusal of null comes from the
  // base's own check.
  bool TakesWindow(WindowHandle window) override { return window != foreignWindow; }
  Result SwitchMode(int32_t width, int32_t height, int32_t depth) override {
    hooks.push_back("switch " + std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth) +
                    (modeSet() ? " from a mode" : " from the desktop"));
    return switchAnswer;
  }
  void SwitchBack() override { hooks.push_back("switch back"); }
  Result MakePrimary(std::unique_ptr<Surface>* surface) override {
    hooks.push_back("primary");
    *surface = std::make_unique<MemorySurface>(MemorySurface::Role::Primary, 640, 480, CurrentDepth(), RowLayout{});
    return Ok;
  }
  std::unique_ptr<Surface> MakeBack(int32_t width, int32_t height, int32_t depth) override {
    hooks.push_back("back");
    return std::make_unique<MemorySurface>(MemorySurface::Role::Back, width, height, depth, RowLayout{});
  }
};

// The two objects only lend distinct addresses to serve as window handles.
int g_windowObject, g_foreignObject;
WindowHandle const kWindow = &g_windowObject;
WindowHandle const kForeign = &g_foreignObject;

class MemoryDisplayTest : public ::testing::Test {
 protected:
  MemoryDisplayTest() { display_.foreignWindow = kForeign; }
  BackendOptions options_;
  FakeDisplay display_{options_};
};

TEST_F(MemoryDisplayTest, EachCallAnswersForTheStateItFinds) {
  // The states in the order the core reaches them; in each, what every call answers.
  enum class State { Closed, Open, Windowed, Exclusive };
  struct Case {
    State state;
    // The columns in the order the calls below make them: EnumModes, SetCooperativeLevel with
    // kWindow, with null and with the foreign window, SetDisplayMode, the two surfaces, and
    // CreateClipper with kWindow and with null.
    Result modes, level, levelNull, levelForeign, mode, primary, back, clipper, clipperNull;
  };
  constexpr Result G = DisplayError::Generic, P = DisplayError::InvalidParams, X = DisplayError::NoExclusiveMode,
                   C = DisplayError::NoCooperativeLevelSet;
  // Closed refuses everything with Generic except the clipper, which answers InvalidParams; Open
  // lacks a cooperative level for surfaces and exclusive mode for the mode; Windowed gets surfaces
  // but no mode; only Exclusive sets the mode.
  const Case cases[] = {
      {State::Closed, G, G, G, G, G, G, G, P, P},
      {State::Open, Ok, Ok, P, P, X, C, C, Ok, P},
      {State::Windowed, Ok, Ok, P, P, X, Ok, Ok, Ok, P},
      {State::Exclusive, Ok, Ok, P, P, Ok, Ok, Ok, Ok, P},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    FakeDisplay display(options_);
    display.foreignWindow = kForeign;
    // Each call below gets the state afresh: put the display into it.
    auto enter = [&] {
      // Closing first means each group of calls starts from the case's state, not from whatever
      // earlier calls such as SetDisplayMode left behind.
      display.Close();
      if (c.state == State::Closed) return;
      ASSERT_EQ(display.Open(), Ok);
      if (c.state == State::Open) return;
      ASSERT_EQ(display.SetCooperativeLevel(kWindow, c.state == State::Exclusive), Ok);
    };
    std::unique_ptr<Surface> surface;
    MemorySurface primary(MemorySurface::Role::Primary, 1, 1, 32, RowLayout{});
    enter();
    EXPECT_EQ(display.EnumModes([](const DisplayModeInfo&) { return true; }), c.modes);
    EXPECT_EQ(display.SetCooperativeLevel(nullptr, false), c.levelNull);
    EXPECT_EQ(display.SetCooperativeLevel(kForeign, false), c.levelForeign);
    enter();
    EXPECT_EQ(display.SetDisplayMode(640, 480, 16), c.mode);
    enter();
    EXPECT_EQ(display.CreatePrimarySurface(&surface), c.primary);
    EXPECT_EQ(display.CreateBackSurface(8, 8, &surface), c.back);
    EXPECT_EQ(display.CreateClipper(kWindow, primary), c.clipper);
    EXPECT_EQ(display.CreateClipper(nullptr, primary), c.clipperNull);
    enter();
    // Checked last because it changes the state, so the row's level answer is for a display
    // freshly put in that state.
    EXPECT_EQ(display.SetCooperativeLevel(kWindow, true), c.level);
    // A refused call never reaches the backend.
    for (const std::string& hook : display.hooks) {
      // In Closed, the only hook that may appear is the device closing done by enter.
      if (c.state == State::Closed) {
        EXPECT_EQ(hook, "close device");
      }
      if (hook.rfind("switch 640", 0) == 0) {
        EXPECT_EQ(c.state, State::Exclusive);
      }
      if (hook == "primary" || hook == "back") {
        EXPECT_NE(c.state, State::Open);
      }
    }
  }
}

TEST_F(MemoryDisplayTest, AnOpenThatTheCheckRefusesLeavesTheDisplayClosed) {
  display_.available = false;
  // The refused Open leaves the display closed, so EnumModes after it answers Generic as a closed
  // display does.
  EXPECT_EQ(display_.Open(), DisplayError::Generic);
  EXPECT_EQ(display_.EnumModes([](const DisplayModeInfo&) { return true; }), DisplayError::Generic);
  display_.available = true;
  EXPECT_EQ(display_.Open(), Ok);
  EXPECT_EQ(display_.EnumModes([](const DisplayModeInfo&) { return true; }), Ok);
}

TEST_F(MemoryDisplayTest, SurfacesTakeTheModesDepthUntilTheDesktopIsBack) {
  ASSERT_EQ(display_.Open(), Ok);
  ASSERT_EQ(display_.SetCooperativeLevel(kWindow, true), Ok);
  std::unique_ptr<Surface> back;
  ASSERT_EQ(display_.CreateBackSurface(4, 4, &back), Ok);
  // Before any mode, surfaces take the desktop depth of 24 from DesktopDepth.
  EXPECT_EQ(back->depth(), 24) << "the desktop's";

  display_.switchAnswer = DisplayError::UnsupportedMode;
  // The backend's refusal passes straight back, and the next switch is still noted "from the
  // desktop", so the refused mode was not recorded.
  EXPECT_EQ(display_.SetDisplayMode(640, 480, 16), DisplayError::UnsupportedMode);
  ASSERT_EQ(display_.CreateBackSurface(4, 4, &back), Ok);
  EXPECT_EQ(back->depth(), 24) << "a refused mode changes nothing";
  // Nothing was set, so this restore calls no hook: no "switch back" follows the second "back".
  EXPECT_EQ(display_.RestoreDisplayMode(), Ok);

  display_.switchAnswer = Ok;
  ASSERT_EQ(display_.SetDisplayMode(640, 480, 16), Ok);
  // Switching again while a mode is set is noted "from a mode" and needs no switch back in
  // between.
  ASSERT_EQ(display_.SetDisplayMode(800, 600, 16), Ok);
  ASSERT_EQ(display_.CreatePrimarySurface(&back), Ok);
  EXPECT_EQ(back->depth(), 16);
  ASSERT_EQ(display_.CreateBackSurface(4, 4, &back), Ok);
  EXPECT_EQ(back->depth(), 16);

  EXPECT_EQ(display_.RestoreDisplayMode(), Ok);
  // Only the first restore calls SwitchBack; the second finds no mode and answers Ok with no hook.
  EXPECT_EQ(display_.RestoreDisplayMode(), Ok) << "twice: the second has nothing to put back";
  ASSERT_EQ(display_.CreateBackSurface(4, 4, &back), Ok);
  EXPECT_EQ(back->depth(), 24);

  ASSERT_EQ(display_.SetDisplayMode(640, 480, 32), Ok);
  // Close puts the desktop back before closing the device, as the last two hooks show.
  display_.Close();
  EXPECT_EQ(display_.hooks,
            (std::vector<std::string>{"back", "switch 640x480x16 from the desktop", "back",
                                      "switch 640x480x16 from the desktop", "switch 800x600x16 from a mode", "primary",
                                      "back", "switch back", "back", "switch 640x480x32 from the desktop",
                                      "switch back", "close device"}));
  std::unique_ptr<Surface> after;
  EXPECT_EQ(display_.CreatePrimarySurface(&after), DisplayError::Generic) << "closed";
}

TEST_F(MemoryDisplayTest, BackSurfaceSidesRunFromOneTo16384) {
  ASSERT_EQ(display_.Open(), Ok);
  ASSERT_EQ(display_.SetCooperativeLevel(kWindow, false), Ok);
  struct Case {
    int32_t width, height;
    Result want;
  };
  // Each side must lie in 1 to 16384 inclusive; zero, negative and 16385 give InvalidParams.
  for (const Case c : {Case{1, 1, Ok}, Case{16384, 1, Ok}, Case{1, 16384, Ok}, Case{0, 4, DisplayError::InvalidParams},
                       Case{4, 0, DisplayError::InvalidParams}, Case{-1, 4, DisplayError::InvalidParams},
                       Case{16385, 1, DisplayError::InvalidParams}, Case{1, 16385, DisplayError::InvalidParams}}) {
    std::unique_ptr<Surface> back;
    EXPECT_EQ(display_.CreateBackSurface(c.width, c.height, &back), c.want) << c.width << "x" << c.height;
    // A refused size leaves the output pointer null.
    EXPECT_EQ(back != nullptr, c.want == Ok);
  }
}

}  // namespace
}  // namespace kbz::platform
