// The window procedure, the four key and value services and the console's actions, in process on the
// headless backend: message results, activation and minimising, index checks, the console's line,
// history and scroll.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "host/config.h"
#include "host/console.h"
#include "host/core.h"
#include "host/host_context.h"
#include "host/input.h"
#include "host/window_proc.h"
#include "kebzo/kebzo.h"
#include "platform/backend.h"
#include "platform/codes.h"
#include "platform/headless/headless_window.h"
#include "render/draw_state.h"
#include "render/render.h"
#include "resources/resource_cache.h"

namespace kbz {
namespace {

namespace Activation = platform::Activation;
namespace Msg = platform::Msg;
namespace SizeKind = platform::SizeKind;
namespace SysCommand = platform::SysCommand;

// Holds what RecordEvent keeps of each ModuleEvent. The console line's text is copied during the
// call, so tests compare text rather than a pointer.
struct Seen {
  int32_t kind;
  intptr_t arg1, arg2, arg3;
  std::string text;  // EV_CONSOLE_LINE: the line
};
// These are globals because OnEvent and ZAXO_SetActive are plain function pointers with no context
// argument. SetUp clears both.
std::vector<Seen> g_events;
std::vector<bool> g_setActive;

void RecordEvent(ModuleEvent e) {
  Seen s{e.kind, e.arg1, e.arg2, e.arg3, ""};
  if (e.kind == EV_CONSOLE_LINE) s.text = reinterpret_cast<const char*>(e.arg1);
  g_events.push_back(s);
}
void RecordSetActive(bool active) { g_setActive.push_back(active); }

// A headless backend, a services table, a module that records its events and a fresh log, console and
// input state for each test.
class InProcess : public ::testing::Test {
 protected:
  // The services table, module and audio interface are zeroed, so their function pointers stay
  // null except OnEvent and ZAXO_SetActive. The host is made current before LinkSubsystems. Free
  // functions used below, such as WindowProc and SetKey, act on that current host's state.
  void SetUp() override {
    platform::BackendOptions options;
    options.name = "headless";
    std::string error;
    backend_ = platform::CreateBackend(options, &error);
    ASSERT_NE(backend_, nullptr) << error;
    std::memset(&services_, 0, sizeof services_);
    std::memset(&module_, 0, sizeof module_);
    std::memset(&audio_, 0, sizeof audio_);
    module_.OnEvent = RecordEvent;
    audio_.ZAXO_SetActive = RecordSetActive;
    host_ = std::make_unique<HostContext>();
    host_->services = &services_;
    host_->module = &module_;
    // The console key opens the console only while this is 1, as
    // ConsoleToggleIsMirroredIntoTheSettings shows.
    host_->config.consoleEnabled = 1;
    host_->backend = backend_.get();
    SetCurrentHost(host_.get());
    LinkSubsystems(*host_);
    g_events.clear();
    g_setActive.clear();
    LogAllocate();
    ClearInput();
    ConsoleReset();
    // Emptying font slot 0 gives each test a console with no cached font, which
    // ScrollIsClampedByTheNextDraw depends on.
    std::memset(static_cast<void*>(&Cache().fonts[0]), 0, sizeof Cache().fonts[0]);
  }
  // Undoes SetUp in reverse order, so no later test sees this host.
  void TearDown() override {
    LogFree();
    UnlinkSubsystems();
    SetCurrentHost(nullptr);
    host_.reset();
  }

  // Calls WindowProc directly with a null window handle and returns its result.
  intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam = 0) {
    return WindowProc(nullptr, message, wParam, lParam);
  }
  void Key(uintptr_t vk) { Send(Msg::KeyDown, vk); }
  void Type(const std::string& text) {
    for (unsigned char c : text) Send(Msg::Char, c);
  }
  // Both messages are sent because a Char of 13 on its own submits nothing, as InputLineEditing
  // shows.
  void Enter() {
    Key(VK_RETURN);
    Send(Msg::Char, 13);
  }
  // The downcast holds because SetUp asks for the headless backend.
  platform::HeadlessWindow& Window() { return static_cast<platform::HeadlessWindow&>(backend_->window()); }

  std::unique_ptr<platform::Backend> backend_;
  std::unique_ptr<HostContext> host_;  // fresh for each test
  ServicesTable services_;
  ModuleRecord module_;
  AudioInterface audio_;
};

// Out-of-range indices, including the int32 extremes, must neither write nor read. The 0x5A5A and
// 1.5f fills would show any stray write, and reads return 0.
TEST_F(InProcess, IndicesOutsideTheArraysAreIgnored) {
  std::fill(std::begin(host_->input.keyState), std::end(host_->input.keyState), 0x5A5A);
  std::fill(std::begin(host_->input.inputValue), std::end(host_->input.inputValue), 1.5f);
  for (int32_t bad : {-1, kInputSlots, kInputSlots + 1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(bad);
    SetKey(bad, 7);
    SetValue(bad, 9.0f);
    EXPECT_EQ(GetKey(bad), 0);
    EXPECT_EQ(GetValue(bad), 0.0f);
  }
  for (int32_t i = 0; i < kInputSlots; ++i) ASSERT_EQ(host_->input.keyState[i], 0x5A5A) << i;
  EXPECT_EQ(host_->input.inputValue[0], 1.5f);
  EXPECT_EQ(host_->input.inputValue[kInputSlots - 1], 1.5f);
  // A key message with a code beyond the array changes nothing either.
  Send(Msg::KeyDown, 5000);
  Send(Msg::KeyUp, static_cast<uintptr_t>(-1));
  for (int32_t i = 0; i < kInputSlots; ++i) ASSERT_EQ(host_->input.keyState[i], 0x5A5A) << i;
}

// GetKey returns the stored value, then clears bit 0 and nothing else. So 7 reads as 7 then 6, -1
// (all bits set) reads as -1 then -2, and 2 stays 2.
TEST_F(InProcess, GetKeyClearsOnlyTheUnreadBit) {
  const struct {
    int32_t stored, first, second;
  } cases[] = {{3, 3, 2}, {2, 2, 2}, {0, 0, 0}, {7, 7, 6}, {-1, -1, -2}, {0x40000001, 0x40000001, 0x40000000}};
  for (const auto& c : cases) {
    SetKey(700, c.stored);
    EXPECT_EQ(GetKey(700), c.first);
    EXPECT_EQ(GetKey(700), c.second);
  }
}

// Setting INPUT_MOUSE_X or INPUT_MOUSE_Y moves the headless cursor on that axis to the value
// truncated toward zero (10.75 to 10, -3.5 to -3). GetValue still returns the unrounded float.
TEST_F(InProcess, SettingTheMouseValuesPlacesTheSystemCursor) {
  SetValue(INPUT_MOUSE_X, 10.75f);
  EXPECT_EQ(Window().cursorX(), 10);
  EXPECT_EQ(Window().cursorY(), 0);
  SetValue(INPUT_MOUSE_Y, 20.5f);
  EXPECT_EQ(Window().cursorX(), 10);
  EXPECT_EQ(Window().cursorY(), 20);
  SetValue(503, 99.0f);  // other values leave the cursor alone
  SetValue(INPUT_MOUSE_X, -3.5f);
  EXPECT_EQ(Window().cursorX(), -3);
  EXPECT_EQ(GetValue(INPUT_MOUSE_X), -3.5f);
}

TEST_F(InProcess, MessageResults) {
  const struct {
    uint32_t message;
    uintptr_t wParam;
    bool windowed;
    intptr_t result;
  } cases[] = {
      {Msg::EraseBackground, 0, true, 1},
      {Msg::SetCursor, 0, true, 1},
      {Msg::Char, 'x', true, 1},
      {Msg::Move, 0, true, 0},
      // Full screen: move, size, maximise and monitor power are swallowed, exactly those values.
      {Msg::SysCommand, SysCommand::Size, false, 1},
      {Msg::SysCommand, SysCommand::Move, false, 1},
      {Msg::SysCommand, SysCommand::Maximize, false, 1},
      {Msg::SysCommand, SysCommand::MonitorPower, false, 1},
      {Msg::SysCommand, SysCommand::Move + 2, false, 0},
      {Msg::SysCommand, SysCommand::Minimize, false, 0},
      {Msg::SysCommand, SysCommand::Size, true, 0},
      {Msg::SysCommand, SysCommand::MonitorPower, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " " << c.wParam << " windowed " << c.windowed);
    // The full-screen rule reads settings.windowed on each message, so cases can switch it freely.
    services_.settings.windowed = c.windowed ? 1 : 0;
    EXPECT_EQ(Send(c.message, c.wParam), c.result);
  }
}

// Destroy returns 0 and queues a quit message. TakeMessage fills in that message but returns false
// for it, and its wParam is 0.
TEST_F(InProcess, DestroyPostsTheQuitMessage) {
  EXPECT_EQ(Send(Msg::Destroy, 0), 0);
  platform::Message m;
  ASSERT_TRUE(Window().HasMessage());
  EXPECT_FALSE(Window().TakeMessage(&m));
  EXPECT_EQ(m.wParam, 0u);
}

// Minimized and MaxHide hide the app, while every other size kind, including the unknown 9, leaves
// it visible. A nonzero high word in an Activate wParam marks the window as minimised, and the app
// is then inactive whatever the low word says.
TEST_F(InProcess, SizeAndActivationSetTheMainLoopFlags) {
  const struct {
    uintptr_t wParam;
    bool visible;
  } sizes[] = {{SizeKind::Restored, true}, {SizeKind::Minimized, false}, {SizeKind::Maximized, true},
               {SizeKind::MaxHide, false}, {SizeKind::MaxShow, true},    {9, true}};
  for (const auto& c : sizes) {
    Send(Msg::Size, c.wParam);
    EXPECT_EQ(host_->appVisible, c.visible) << c.wParam;
  }
  const struct {
    uintptr_t wParam;
    bool active;
  } activations[] = {{Activation::Active, true},
                     {Activation::Inactive, false},
                     {Activation::ClickActive, true},
                     {Activation::Active | (1u << 16), false},  // activated while minimised
                     {Activation::Inactive | (1u << 16), false}};
  // Without an audio interface only the flag changes; with one, ZAXO_SetActive follows the flag when the
  // settings ask for it.
  for (int round = 0; round < 3; ++round) {
    host_->audioInterface = round == 0 ? nullptr : &audio_;
    services_.settings.pauseAudioWhenInactive = round == 2 ? 1 : 0;
    g_setActive.clear();
    std::vector<bool> flags;
    for (const auto& c : activations) {
      Send(Msg::Activate, c.wParam);
      EXPECT_EQ(host_->appActive, c.active) << c.wParam;
      flags.push_back(c.active);
    }
    // In round 2, ZAXO_SetActive is called on every Activate message even when the flag does not
    // change, as the two consecutive falses show.
    EXPECT_EQ(g_setActive, round == 2 ? flags : std::vector<bool>{}) << "round " << round;
  }
}

// VK_OEM_5 toggles the console, and settings.consoleOpen follows it. With consoleEnabled at 0, the
// key no longer toggles and is stored like any other key, as 3.
TEST_F(InProcess, ConsoleToggleIsMirroredIntoTheSettings) {
  Key(VK_OEM_5);
  EXPECT_TRUE(ConsoleIsOpen());
  EXPECT_EQ(services_.settings.consoleOpen, 1);
  Key(VK_OEM_5);
  EXPECT_FALSE(ConsoleIsOpen());
  EXPECT_EQ(services_.settings.consoleOpen, 0);
  host_->config.consoleEnabled = 0;
  Key(VK_OEM_5);
  EXPECT_FALSE(ConsoleIsOpen());
  EXPECT_EQ(host_->input.keyState[VK_OEM_5], 3);
}

// With the console closed, F1 is an ordinary key and is stored as 3. With the console open, F1
// toggles the overlay.
TEST_F(InProcess, OverlayTogglesOnlyWithTheConsoleOpen) {
  Key(VK_F1);
  EXPECT_FALSE(OverlayIsOn());
  EXPECT_EQ(host_->input.keyState[VK_F1], 3);
  Key(VK_OEM_5);
  Key(VK_F1);
  EXPECT_TRUE(OverlayIsOn());
  Key(VK_OEM_5);
  EXPECT_TRUE(OverlayIsOn());  // stays after closing
  Key(VK_OEM_5);
  Key(VK_F1);
  EXPECT_FALSE(OverlayIsOn());
}

// Submitting clears the input line, sends one EV_CONSOLE_LINE with arg2 and arg3 at 0, writes the
// line to the log and keeps it in the history. Typing alone sends nothing.
TEST_F(InProcess, SubmittedLineIsLoggedKeptAndSent) {
  Key(VK_OEM_5);
  Type("abc");
  EXPECT_STREQ(ConsoleInputLine(), "abc");
  EXPECT_TRUE(g_events.empty());
  Enter();
  EXPECT_STREQ(ConsoleInputLine(), "");
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].kind, EV_CONSOLE_LINE);
  EXPECT_EQ(g_events[0].text, "abc");
  EXPECT_EQ(g_events[0].arg2, 0);
  EXPECT_EQ(g_events[0].arg3, 0);
  {
    auto lock = LogLock();
    // The slot before LogCurrent() holds the newest log line. Adding kLogRingLines before the
    // modulo keeps the index valid when LogCurrent() is 0.
    EXPECT_STREQ(LogLine((LogCurrent() + kLogRingLines - 1) % kLogRingLines), "abc");
  }
  Key(VK_UP);
  EXPECT_STREQ(ConsoleInputLine(), "abc");
  // An empty line is submitted too.
  for (int i = 0; i < 4; ++i) Key(VK_BACK);
  Enter();
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[1].text, "");
  // Without OnEvent the line is still logged and kept.
  module_.OnEvent = nullptr;
  Type("quiet");
  Enter();
  EXPECT_EQ(g_events.size(), 2u);
  Key(VK_UP);
  EXPECT_STREQ(ConsoleInputLine(), "quiet");
}

// Up and Down step in opposite directions over the ring of history slots. With a, b and c entered,
// the first Up shows c and a second Up reaches an unused slot, which shows an empty line. From a
// fresh line, Down shows a and a following Up shows b.
TEST_F(InProcess, HistoryStepsWrapOverTheSlots) {
  Key(VK_OEM_5);
  struct Case {
    std::vector<std::string> entered;
    std::string steps;  // '^' Up, 'v' Down
    std::vector<std::string> shown;
  } cases[] = {
      {{"a", "b", "c"}, "^vv", {"c", "b", "a"}},
      {{"a", "b", "c"}, "v^", {"a", "b"}},
      {{"a", "b", "c"}, "^^", {"c", ""}},  // from the newest entry to an empty slot
      {{}, "v^", {"", ""}},
      {{"one"}, "^^v", {"one", "", "one"}},
  };
  for (const Case& c : cases) {
    // ConsoleReset leaves the console closed and the history empty, so each case reopens the
    // console first.
    ConsoleReset();
    Key(VK_OEM_5);
    for (const std::string& line : c.entered) {
      Type(line);
      Enter();
    }
    std::vector<std::string> shown;
    for (char step : c.steps) {
      Key(step == '^' ? VK_UP : VK_DOWN);
      shown.push_back(ConsoleInputLine());
    }
    EXPECT_EQ(shown, c.shown) << c.steps;
  }
}

TEST_F(InProcess, HistoryRingWrapsAfter128Lines) {
  Key(VK_OEM_5);
  // Each line is its own number, so the recalled text tells which line a slot holds.
  for (int i = 1; i <= 130; ++i) {
    Type(std::to_string(i));
    Enter();
  }
  // Up from the newest reaches the oldest slot of the ring: line 3 (lines 1 and 2 were overwritten, and
  // slot 0 held line 128 once the ring wrapped).
  Key(VK_UP);
  EXPECT_STREQ(ConsoleInputLine(), "130");
  Key(VK_UP);
  EXPECT_STREQ(ConsoleInputLine(), "3");
  Key(VK_DOWN);
  Key(VK_DOWN);
  // Two Downs step back past 130 to 129, the line written just before it.
  EXPECT_STREQ(ConsoleInputLine(), "129");
}

// The line holds at most 511 characters: 2 plus 600 z stops at 511, Backspace frees one place and
// '!' takes it. Char messages of 8, 13 and 167 are ignored, and a wider code keeps its low byte,
// so 0x141 gives 'A'. While the console is open, Backspace leaves keyState at 0.
TEST_F(InProcess, InputLineEditing) {
  Key(VK_OEM_5);
  Key(VK_BACK);  // on an empty line
  Send(Msg::Char, 8);
  EXPECT_STREQ(ConsoleInputLine(), "");
  Type("xy");
  Key(VK_BACK);
  EXPECT_STREQ(ConsoleInputLine(), "x");
  for (uintptr_t ignored : {8u, 13u, 167u}) Send(Msg::Char, ignored);
  Send(Msg::Char, 0x141);  // the low byte of a wider code
  EXPECT_STREQ(ConsoleInputLine(), "xA");
  Type(std::string(600, 'z'));
  EXPECT_EQ(std::strlen(ConsoleInputLine()), 511u);
  Key(VK_BACK);
  Type("!");
  EXPECT_EQ(std::string(ConsoleInputLine()).substr(505), "zzzzz!");
  EXPECT_EQ(host_->input.keyState[VK_BACK], 0);
  EXPECT_TRUE(g_events.empty());
}

// Scrolling works while the console is closed. Only a DrawConsole with a cached font clamps the
// offset: to kConsoleScrollLimit after scrolling too far up, and to 0 after Next moves past the
// bottom. End returns to 0.
TEST_F(InProcess, ScrollIsClampedByTheNextDraw) {
  for (int i = 0; i < 1000; ++i) Key(VK_PRIOR);
  EXPECT_EQ(ConsoleScrollOffset(), -1000);  // the console is closed: scrolling works, nothing clamps
  DrawConsole();                            // no font cached: draws nothing and clamps nothing
  EXPECT_EQ(ConsoleScrollOffset(), -1000);
  Cache().fonts[0].lineHeight = 16;
  Cache().fonts[0].pixelSize = 14;
  DrawConsole();
  EXPECT_EQ(ConsoleScrollOffset(), kConsoleScrollLimit);
  for (int i = 0; i < 3; ++i) Key(VK_NEXT);
  EXPECT_EQ(ConsoleScrollOffset(), -508);
  Key(VK_END);
  EXPECT_EQ(ConsoleScrollOffset(), 0);
  for (int i = 0; i < 5; ++i) Key(VK_NEXT);
  DrawConsole();
  EXPECT_EQ(ConsoleScrollOffset(), 0);
  // Far beyond the int32 range the offset saturates.
  ConsoleScroll(INT_MIN);
  ConsoleScroll(INT_MIN);
  // Two INT_MIN steps would overflow int32, so the offset stops at INT32_MIN rather than wrapping.
  EXPECT_EQ(ConsoleScrollOffset(), INT32_MIN);
}

// There are no expectations: the test passes if the console and overlay draw into a 64 by 48
// target without crashing for every pairing of extreme line heights and pixel sizes. The 40 log
// lines give the console text to lay out.
TEST_F(InProcess, DrawingSurvivesExtremeFontMetrics) {
  InstallBlitters();
  std::vector<uint32_t> pixels(64 * 48, 0);
  Bitmap target{};
  target.width = 64;
  target.height = 48;
  target.pixels = pixels.data();
  SelectFrameBufferTarget(&target);
  for (int i = 0; i < 40; ++i) LogPrintf("line %d\n", i);
  for (int32_t lineHeight : {INT32_MAX, INT32_MIN, -1, 1, 3}) {
    for (int32_t pixelSize : {INT32_MAX, INT32_MIN, 0, 14}) {
      Cache().fonts[0].lineHeight = lineHeight;
      Cache().fonts[0].pixelSize = pixelSize;
      DrawConsole();
      DrawOverlay();
    }
  }
  // The target is deselected and the draw state reset before pixels is freed, so no later test
  // draws into freed memory.
  SelectFrameBufferTarget(nullptr);
  ResetDrawStateForTesting();
}

}  // namespace
}  // namespace kbz
