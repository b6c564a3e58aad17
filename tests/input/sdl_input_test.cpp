// The SDL2 backend's input translation: the key table, text as 8-bit characters, positions in client pixels,
// and SDL events turned into window messages (on SDL's dummy video driver).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kebzo/keys.h"
#include "platform/codes.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_window.h"

namespace kbz::platform {
namespace {

// The table lists scancodes with the virtual-key codes VirtualKeyFromScancode must return. F12 to
// F24 are expected as one unbroken run, 0x7B to 0x87, and keypad Enter shares VK_RETURN with the
// main Enter key. Keys without a code, SDL_SCANCODE_UNKNOWN and a scancode past SDL_NUM_SCANCODES
// all give 0.
TEST(SdlKeys, PhysicalKeysGiveUsLayoutVirtualKeyCodes) {
  const struct {
    SDL_Scancode scancode;
    int vk;
  } cases[] = {
      {SDL_SCANCODE_A, 'A'},
      {SDL_SCANCODE_Z, 'Z'},
      {SDL_SCANCODE_1, '1'},
      {SDL_SCANCODE_9, '9'},
      {SDL_SCANCODE_0, '0'},
      {SDL_SCANCODE_F1, VK_F1},
      {SDL_SCANCODE_F12, 0x7B},
      {SDL_SCANCODE_F13, 0x7C},
      {SDL_SCANCODE_F24, 0x87},
      {SDL_SCANCODE_UP, VK_UP},
      {SDL_SCANCODE_DOWN, VK_DOWN},
      {SDL_SCANCODE_LEFT, VK_LEFT},
      {SDL_SCANCODE_RIGHT, VK_RIGHT},
      {SDL_SCANCODE_PAGEUP, VK_PRIOR},
      {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
      {SDL_SCANCODE_HOME, VK_HOME},
      {SDL_SCANCODE_END, VK_END},
      {SDL_SCANCODE_INSERT, VK_INSERT},
      {SDL_SCANCODE_DELETE, VK_DELETE},
      {SDL_SCANCODE_RETURN, VK_RETURN},
      {SDL_SCANCODE_KP_ENTER, VK_RETURN},
      {SDL_SCANCODE_BACKSPACE, VK_BACK},
      {SDL_SCANCODE_TAB, VK_TAB},
      {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
      {SDL_SCANCODE_SPACE, VK_SPACE},
      {SDL_SCANCODE_KP_0, VK_NUMPAD0},
      {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9},
      {SDL_SCANCODE_KP_PLUS, VK_ADD},
      {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
      {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
      {SDL_SCANCODE_LSHIFT, VK_SHIFT},
      {SDL_SCANCODE_RSHIFT, VK_SHIFT},
      {SDL_SCANCODE_LCTRL, VK_CONTROL},
      {SDL_SCANCODE_RCTRL, VK_CONTROL},
      {SDL_SCANCODE_LALT, VK_MENU},
      {SDL_SCANCODE_RALT, VK_MENU},
      {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
      {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
      {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
      {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
      {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
      {SDL_SCANCODE_SLASH, VK_OEM_2},
      {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
      {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
      {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
      {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
      // The key left of 1 is the console key; the backslash key takes its code in exchange.
      {SDL_SCANCODE_GRAVE, KEY_CONSOLE_TOGGLE},
      {SDL_SCANCODE_BACKSLASH, VK_OEM_3},
      {SDL_SCANCODE_NONUSHASH, VK_OEM_3},
      {SDL_SCANCODE_UNKNOWN, 0},
      {SDL_SCANCODE_MUTE, 0},
      {static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5), 0},
  };
  // The scancode's SDL name goes into the failure message, so a mismatch names the key.
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromScancode(c.scancode), c.vk) << SDL_GetScancodeName(c.scancode);
  // No two physical keys share a code, apart from the pairs Windows merges.
  int owners[256] = {};
  // Counts how many scancodes yield each code across SDL's whole scancode range. Slot 0 gathers
  // every key without a code and is not checked.
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) ++owners[VirtualKeyFromScancode(static_cast<SDL_Scancode>(s))];
  // Only the grave key yields the console code, which is why backslash and the non-US hash key
  // both give VK_OEM_3 in the table above.
  EXPECT_EQ(owners[KEY_CONSOLE_TOGGLE], 1);
  EXPECT_EQ(owners['Q'], 1);
  // Left and right Shift are the two owners of VK_SHIFT. Ctrl and Alt merge the same way in the
  // table but are not counted here.
  EXPECT_EQ(owners[VK_SHIFT], 2);
}

// Latin1FromUtf8 keeps each code point up to U+00FF as one byte and drops the rest. For 0xC3 0xA9,
// the lead byte gives 0x03 and the continuation byte gives 0x29, so 3 * 64 + 41 = 233 = 0xE9.
// Malformed input is skipped without swallowing the next valid character, as the 'z' after the
// cut-short sequence shows.
TEST(SdlText, Utf8BecomesLatin1) {
  const struct {
    const char* text;
    std::vector<uint8_t> codes;
  } cases[] = {
      {"abc", {'a', 'b', 'c'}},
      {"\xC3\xA9", {0xE9}},            // é
      {"\xC2\xA7", {0xA7}},            // §
      {"\xC3\xBF\xC4\x80", {0xFF}},    // ÿ, then U+0100 dropped
      {"x\xE2\x82\xACy", {'x', 'y'}},  // the euro sign is outside Latin-1
      {"\xF0\x9F\x98\x80!", {'!'}},    // so is an emoji
      {"\xC0\xA1\xC1\xBF", {}},        // overlong forms are malformed
      {"\x80\xBFok", {'o', 'k'}},      // stray continuation bytes
      {"\xC3", {}},                    // cut short
      {"\xE2\x82z", {'z'}},            // cut short before a new character
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Latin1FromUtf8(c.text), c.codes) << c.text;
  // A null pointer is treated like the empty string.
  EXPECT_TRUE(Latin1FromUtf8(nullptr).empty());
}

// ClientPixels scales the value by pixelSize / windowSize and rounds toward negative infinity: 3 *
// 1200 / 800 = 4.5 gives 4, and -1 * 1200 / 800 = -1.5 gives -2. A window size of 0 returns the
// value unscaled.
TEST(SdlMouse, WindowCoordinatesBecomeClientPixels) {
  const struct {
    int32_t value, windowSize, pixelSize, expected;
  } cases[] = {
      {100, 800, 800, 100},                         // no scaling
      {100, 800, 1600, 200},                        // twice as many pixels as points
      {799, 800, 1600, 1598}, {3, 800, 1200, 4},    // 4.5 rounds down
      {-1, 800, 1600, -2},    {-1, 800, 1200, -2},  // -1.5 rounds down
      {50, 0, 1600, 50},                            // no size known: unchanged
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClientPixels(c.value, c.windowSize, c.pixelSize), c.expected)
        << c.value << " " << c.windowSize << " " << c.pixelSize;
}

// The messages a window receives through its queue.
class SdlEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its video driver during SDL_InitSubSystem, so the variable has to be set before
    // that call.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // GTEST_SKIP here skips the test body, but TearDown still runs.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) GTEST_SKIP() << SDL_GetError();
    started_ = true;
    window_ = std::make_unique<SdlWindow>();
    WindowDesc desc;
    desc.title = "input test";
    desc.width = 320;
    desc.height = 200;
    desc.proc = [](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
    // A fatal failure here ends the test before its body can use window_.
    ASSERT_NE(window_->CreateMainWindow(desc), nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // The window is destroyed while its video subsystem is still running.
    window_.reset();
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  // Translates the events and returns the queued messages as "id wParam" (and "x,y" for the mouse).
  std::vector<std::string> Translate(const std::vector<SDL_Event>& events) {
    // Every event must be accepted, including ones that queue nothing, such as the mute key, the
    // euro text and the X1 button in the tests below.
    for (const SDL_Event& e : events) EXPECT_TRUE(TranslateInputEvent(e, *window_));
    std::vector<std::string> out;
    Message m;
    // Drains the queue. TakeMessage returns false for a quit message, so a quit message would also
    // end the loop.
    while (window_->HasMessage() && window_->TakeMessage(&m)) {
      if (m.id == Msg::Size || m.id == Msg::Move || m.id == Msg::Activate) continue;  // from the window itself
      std::string s = std::to_string(m.id) + " " + std::to_string(m.wParam);
      // Mouse messages carry the position in lParam, with x in the low word and y in the high
      // word. The range check relies on the mouse message ids running from MouseMove to
      // MiddleButtonUp.
      if (m.id >= Msg::MouseMove && m.id <= Msg::MiddleButtonUp)
        s += " " + std::to_string(LowWord(static_cast<uintptr_t>(m.lParam))) + "," +
             std::to_string(HighWord(static_cast<uintptr_t>(m.lParam)));
      out.push_back(s);
    }
    return out;
  }

  // The state is derived from the type, and a nonzero repeat marks an auto-repeated press.
  static SDL_Event Key(Uint32 type, SDL_Scancode scancode, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    e.key.repeat = repeat;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
  }
  // SDL_strlcpy cuts the text to the text event's fixed buffer and always terminates it.
  static SDL_Event Text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
  }
  static SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
  }
  static SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
  }

  std::unique_ptr<SdlWindow> window_;
  // Set only once SDL has started, so TearDown never quits a subsystem that a skipped SetUp did
  // not start.
  bool started_ = false;
};

// Formats an expected entry the way Translate formats a message that has no position.
std::string Sent(uint32_t id, uintptr_t wParam) { return std::to_string(id) + " " + std::to_string(wParam); }

// A key press and the text event that follows it give KeyDown, then Char. A repeat (repeat = 1)
// gives another KeyDown and is not dropped. The grave key sends 220, the console code, and the
// section sign's text arrives as Char 167, its Latin-1 byte.
TEST_F(SdlEvents, KeysRepeatsAndTheirCharacters) {
  EXPECT_EQ(Translate({Key(SDL_KEYDOWN, SDL_SCANCODE_A), Text("a"), Key(SDL_KEYDOWN, SDL_SCANCODE_A, 1), Text("a"),
                       Key(SDL_KEYUP, SDL_SCANCODE_A)}),
            (std::vector<std::string>{Sent(Msg::KeyDown, 'A'), Sent(Msg::Char, 'a'), Sent(Msg::KeyDown, 'A'),
                                      Sent(Msg::Char, 'a'), Sent(Msg::KeyUp, 'A')}));
  // Enter, Backspace, Tab and Escape bring their own character, on every repeat too.
  EXPECT_EQ(
      Translate({Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 1),
                 Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE), Key(SDL_KEYDOWN, SDL_SCANCODE_TAB),
                 Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), Key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER),
                 Key(SDL_KEYUP, SDL_SCANCODE_RETURN)}),
      (std::vector<std::string>{Sent(Msg::KeyDown, 13), Sent(Msg::Char, 13), Sent(Msg::KeyDown, 13),
                                Sent(Msg::Char, 13), Sent(Msg::KeyDown, 8), Sent(Msg::Char, 8), Sent(Msg::KeyDown, 9),
                                Sent(Msg::Char, 9), Sent(Msg::KeyDown, 27), Sent(Msg::Char, 27), Sent(Msg::KeyDown, 13),
                                Sent(Msg::Char, 13), Sent(Msg::KeyUp, 13)}));
  // The console key; keys without a code send nothing.
  EXPECT_EQ(Translate({Key(SDL_KEYDOWN, SDL_SCANCODE_GRAVE), Text("\xC2\xA7"), Key(SDL_KEYDOWN, SDL_SCANCODE_MUTE),
                       Text("\xE2\x82\xAC")}),
            (std::vector<std::string>{Sent(Msg::KeyDown, 220), Sent(Msg::Char, 167)}));
}

// The motions to x = -1 and to x = 320, just past the 320-wide window, queue nothing. The left
// release at x = -5 is still queued, with x clamped to 0. Every button message has wParam 0, and
// the X1 button queues nothing.
TEST_F(SdlEvents, MouseInClientPixels) {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_->sdlWindow(), &w, &h);
  SDL_GetWindowSizeInPixels(window_->sdlWindow(), &pw, &ph);
  // With points equal to pixels, ClientPixels passes positions through, so each expected position
  // equals the event's own.
  ASSERT_EQ(w, pw) << "the dummy driver has no high-DPI scaling";
  EXPECT_EQ(
      Translate({Motion(10, 20), Motion(-1, 5), Motion(320, 5), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
                 Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, -5, 20),
                 Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 2),
                 Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 3, 4),
                 Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 3, 4), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 3, 4)}),
      (std::vector<std::string>{"512 0 10,20", "513 0 10,20", "514 0 0,20", "516 0 1,2", "517 0 1,2", "519 0 3,4",
                                "520 0 3,4"}));
}

// WheelUnits multiplies notches by 120, rounds to nearest and clamps to the int16 range. For
// example, 0.004 gives 0.48 and so 0, 0.0042 gives 0.504 and so 1, 273.06 gives 32767.2 and so
// 32767, and -273.07 gives -32768.4 and so -32768. NaN gives 0.
TEST(SdlWheel, NotchesBecomeTwelfthsOfTenRounded) {
  const struct {
    float notches;
    int32_t units;
  } cases[] = {{1.0f, 120},      {-1.0f, -120},      {0.5f, 60},       {0.004f, 0},
               {0.0042f, 1},     {-0.0042f, -1},     {1000.0f, 32767}, {-1000.0f, -32768},
               {273.06f, 32767}, {-273.07f, -32768}, {0.0f, 0},        {std::nanf(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(WheelUnits(c.notches), c.units) << c.notches;
}

// Each event queues its vertical message before its horizontal one and skips an axis at 0, so the
// all-zero event queues nothing. The precise fields decide the amount: x 0.25 has an integer x of
// 0 yet gives 30. SDL_MOUSEWHEEL_FLIPPED negates both axes, so y 1 gives -120 and x 2 gives -240.
// With the normal direction, x -0.5 keeps its sign and gives -60.
TEST_F(SdlEvents, WheelMovesInTwelfthsOfTenWithTheirSigns) {
  const auto wheel = [](float x, float y, Uint32 direction) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseX = x;
    e.wheel.preciseY = y;
    e.wheel.x = static_cast<Sint32>(x);
    e.wheel.y = static_cast<Sint32>(y);
    e.wheel.direction = direction;
    return e;
  };
  // wParam holds the delta as a 16-bit two's-complement value in its high word, so -60 becomes
  // 0xFFC4 << 16.
  const auto delta = [](int d) { return static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(d))) << 16; };
  EXPECT_EQ(
      Translate({wheel(0, 1, SDL_MOUSEWHEEL_NORMAL), wheel(-0.5f, 0, SDL_MOUSEWHEEL_NORMAL),
                 wheel(0.25f, -2, SDL_MOUSEWHEEL_NORMAL), wheel(0, 1, SDL_MOUSEWHEEL_FLIPPED),
                 wheel(2, 0, SDL_MOUSEWHEEL_FLIPPED), wheel(0, 0, SDL_MOUSEWHEEL_NORMAL)}),
      (std::vector<std::string>{Sent(Msg::MouseWheel, delta(120)), Sent(Msg::MouseHorizontalWheel, delta(-60)),
                                Sent(Msg::MouseWheel, delta(-240)), Sent(Msg::MouseHorizontalWheel, delta(30)),
                                Sent(Msg::MouseWheel, delta(-120)), Sent(Msg::MouseHorizontalWheel, delta(-240))}));
}

}  // namespace
}  // namespace kbz::platform
