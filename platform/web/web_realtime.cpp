// The web backend in real time: the page's clock (performance.now), the canvas as the main window with the browser's
// keyboard (virtual keys by the key's position, KeyboardEvent.code, as the SDL2 backend maps scan codes), mouse and
// wheel, a display in memory shown on the canvas, Web Audio pulling the software sound device's mix on the main
// thread, and CSS cursors. Nothing here blocks: a sleep returns at once, and the page's frames pace the passes.
#include "platform/web/web_realtime.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/codes.h"
#include "platform/common/cooperative_periodic.h"
#include "platform/common/memory_surface.h"
#include "platform/common/message_queue.h"
#include "platform/common/software_sound_device.h"
#include "platform/cursors.h"
#include "platform/display.h"
#include "platform/pads.h"
#include "platform/web/web_backend.h"

// clang-format off
EM_JS(void, kbz_web_set_cursor, (const char* css), {
  const canvas = document.getElementById("kebzo-canvas");
  if (canvas) canvas.style.cursor = UTF8ToString(css);
});

// Returns 1 once a script processor of the given frames, no input and two output channels is
// connected to the destination, and 0 when the browser has no AudioContext or refuses the rate.
// pull is the function-table index of a C function that takes a frame count and returns the heap
// address of that many interleaved 16-bit stereo frames, or 0.
EM_JS(int, kbz_web_sound_start, (int rate, int frames, int pull), {
  const AudioContextClass = globalThis.AudioContext || globalThis.webkitAudioContext;
  if (!AudioContextClass) return 0;
  let context;
  try {
    context = new AudioContextClass({ sampleRate: rate });
  } catch (e) {
    return 0;
  }
  const node = context.createScriptProcessor(frames, 0, 2);
  node.onaudioprocess = (event) => {
    const left = event.outputBuffer.getChannelData(0);
    const right = event.outputBuffer.getChannelData(1);
    const count = left.length;
    const at = getWasmTableEntry(pull)(count);
    if (!at) {
      // A zero address from pull plays the block as silence.
      left.fill(0);
      right.fill(0);
      return;
    }
    const samples = new Int16Array(HEAPU8.buffer, at, count * 2);
    for (let i = 0; i < count; ++i) {
      // The Int16Array view is made per block from the current heap buffer. Dividing by 32768 maps
      // 16-bit samples into Web Audio's -1..1 floats: 16384 gives 0.5 and -32768 gives -1.
      left[i] = samples[2 * i] / 32768;
      right[i] = samples[2 * i + 1] / 32768;
    }
    if (window.kebzo) window.kebzo.soundSamples = (window.kebzo.soundSamples || 0) + count;
  };
  node.connect(context.destination);
  if (context.state === "suspended") context.resume();
  Module.kebzoAudio = { context: context, node: node };
  return 1;
});

// Clears the handler before disconnecting so no block pulls from the program after the stop, then
// closes the context; a second call finds Module.kebzoAudio null and returns.
EM_JS(void, kbz_web_sound_stop, (), {
  const audio = Module.kebzoAudio;
  if (!audio) return;
  audio.node.onaudioprocess = null;
  audio.node.disconnect();
  audio.context.close();
  Module.kebzoAudio = null;
});
// clang-format on

namespace kbz::platform {

namespace {

// performance.now in whole milliseconds, never going back; WaitForTick moves it on by a millisecond when the page
// calls again within the same one (a page cannot wait).
class WebClock : public Clock {
 public:
  // Takes the later of the last value and performance.now plus ahead_, so the result never
  // decreases; the cast keeps the low 32 bits, which wrap after 2^32 milliseconds.
  uint32_t Milliseconds() override {
    const uint64_t real = static_cast<uint64_t>(emscripten_get_now());
    if (real + ahead_ > last_) last_ = real + ahead_;
    return static_cast<uint32_t>(last_);
  }
  // A page cannot block, so Sleep returns at once.
  void Sleep(uint32_t) override {}
  // Example: at real time 1000 with ahead_ 0, WaitForTick(1000) sees 1000, raises ahead_ to 1 and
  // returns 1001. ahead_ never goes down, so each bump keeps the clock one more millisecond ahead
  // of performance.now for the rest of the run.
  uint32_t WaitForTick(uint32_t since) override {
    uint32_t now = Milliseconds();
    if (now == since) {
      ++ahead_;
      now = Milliseconds();
    }
    return now;
  }
  // A page has no threads of ours: periodic work runs cooperatively.
  std::thread StartThread(std::function<void()>) override { return {}; }

 private:
  uint64_t ahead_ = 0;
  uint64_t last_ = 0;
};

// The keys by position (KeyboardEvent.code) to the virtual-key codes the SDL2 backend gives for the same keys.
struct KeyName {
  const char* code;
  uint8_t vk;
};
// Codes that VirtualKey's patterns do not match are looked up here by exact string; left and right
// Control, Shift and Alt each share one code.
constexpr KeyName kKeys[] = {
    {"Enter", 0x0D},          {"Escape", 0x1B},
    {"Backspace", 0x08},      {"Tab", 0x09},
    {"Space", 0x20},          {"Minus", 0xBD},
    {"Equal", 0xBB},          {"BracketLeft", 0xDB},
    {"BracketRight", 0xDD},   {"Backslash", 0xC0},
    {"Semicolon", 0xBA},      {"Quote", 0xDE},
    {"Backquote", 0xDC},      {"Comma", 0xBC},
    {"Period", 0xBE},         {"Slash", 0xBF},
    {"IntlBackslash", 0xE2},  {"CapsLock", 0x14},
    {"PrintScreen", 0x2C},    {"ScrollLock", 0x91},
    {"Pause", 0x13},          {"Insert", 0x2D},
    {"Home", 0x24},           {"PageUp", 0x21},
    {"Delete", 0x2E},         {"End", 0x23},
    {"PageDown", 0x22},       {"ArrowRight", 0x27},
    {"ArrowLeft", 0x25},      {"ArrowDown", 0x28},
    {"ArrowUp", 0x26},        {"NumLock", 0x90},
    {"NumpadDivide", 0x6F},   {"NumpadMultiply", 0x6A},
    {"NumpadSubtract", 0x6D}, {"NumpadAdd", 0x6B},
    {"NumpadEnter", 0x0D},    {"NumpadDecimal", 0x6E},
    {"NumpadComma", 0x6C},    {"ContextMenu", 0x5D},
    {"ControlLeft", 0x11},    {"ControlRight", 0x11},
    {"ShiftLeft", 0x10},      {"ShiftRight", 0x10},
    {"AltLeft", 0x12},        {"AltRight", 0x12},
    {"MetaLeft", 0x5B},       {"MetaRight", 0x5C},
};

// Patterns come first: "KeyA" gives 'A', "Digit7" gives '7', "Numpad7" gives 0x67 and "F5" gives
// 0x74. Everything else goes through kKeys, and an unknown code gives 0, which the key handler
// treats as no key.
uint8_t VirtualKey(const char* code) {
  const size_t n = std::strlen(code);
  if (n == 4 && std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<uint8_t>(code[3]);
  if (n == 6 && std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9')
    return static_cast<uint8_t>(code[5]);
  if (n == 7 && std::strncmp(code, "Numpad", 6) == 0 && code[6] >= '0' && code[6] <= '9')
    return static_cast<uint8_t>(0x60 + (code[6] - '0'));
  // Only "F" with one or two more characters: "F25" parses to 25 and fails the range, and a name
  // such as "Fn" parses to 0 and falls through to the table.
  if ((n == 2 || n == 3) && code[0] == 'F') {
    const int f = std::atoi(code + 1);
    if (f >= 1 && f <= 24) return static_cast<uint8_t>(0x70 + f - 1);
  }
  for (const KeyName& k : kKeys)
    if (std::strcmp(code, k.code) == 0) return k.vk;
  return 0;
}

// The character a key gives, as Latin-1: one printable character of KeyboardEvent.key, or 0.
uint8_t KeyText(const char* key) {
  // Example: "é" arrives as the UTF-8 bytes C3 A9 and gives (0x03 << 6) | 0x29 = 0xE9. Lead bytes
  // C2 and C3 cover exactly U+0080..U+00FF, so characters outside Latin-1, multi-character names
  // such as "Enter", and control characters all give 0.
  const auto* p = reinterpret_cast<const unsigned char*>(key);
  if (p[0] == 0) return 0;
  if (p[0] < 0x80) return p[1] == 0 && p[0] >= 0x20 && p[0] != 0x7F ? p[0] : 0;
  if (p[0] >= 0xC2 && p[0] <= 0xC3 && (p[1] & 0xC0) == 0x80 && p[2] == 0)
    return static_cast<uint8_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
  return 0;
}

// The Gamepad API's pads with the standard mapping, polled at the start of each pass once the core has opened pad
// input; changes become the pad messages. Slots follow the browser's gamepad indices 0..3.
class WebPads : public Pads {
 public:
  explicit WebPads(QueuedWindow& window) : window_(window) {}

  void Open() override { open_ = true; }
  std::string Name(int32_t slot) override {
    return slot >= 0 && slot < kPadSlots ? slots_[static_cast<size_t>(slot)].name : std::string();
  }

  // Does nothing until Open. Slots at or beyond the browser's count, disconnected pads and pads
  // without the standard mapping all count as absent.
  void Poll() {
    if (!open_ || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    const int count = emscripten_get_num_gamepads();
    for (int32_t slot = 0; slot < kPadSlots; ++slot) {
      Slot& s = slots_[static_cast<size_t>(slot)];
      EmscriptenGamepadEvent pad{};
      const bool there = slot < count && emscripten_get_gamepad_status(slot, &pad) == EMSCRIPTEN_RESULT_SUCCESS &&
                         pad.connected && std::strcmp(pad.mapping, "standard") == 0;
      const uintptr_t w = static_cast<uintptr_t>(slot);
      if (!there) {
        // A pad that goes away posts PadDisconnected once; its slot is reset to all buttons up and
        // axes at zero but keeps the name, so Name still reports the last pad seen in that slot.
        if (s.connected) window_.Post(Msg::PadDisconnected, w, 0);
        s = Slot{.name = s.name};
        continue;
      }
      // PadConnected comes before the pad's state; since the slot starts all up and zero, buttons
      // already held and sticks off centre then arrive as ordinary button and axis messages in the
      // same poll.
      if (!s.connected) {
        s.connected = true;
        s.name = pad.id;
        window_.Post(Msg::PadConnected, w, 0);
      }
      for (int i = 0; i < kButtons; ++i) {
        const int from = kButtonFrom[i];
        const bool down = from < pad.numButtons && pad.digitalButton[from];
        if (down != s.buttons[i]) {
          s.buttons[i] = down;
          window_.Post(down ? Msg::PadButtonDown : Msg::PadButtonUp, w, i);
        }
      }
      // Indices 0 to 3 are the two sticks' axes and 4 and 5 the analog triggers (standard buttons
      // 6 and 7); each change posts the index and the value as 16 bits, with the slot in wParam.
      int16_t axes[6] = {Stick(pad, 0), Stick(pad, 1), Stick(pad, 2), Stick(pad, 3), Trigger(pad, 6), Trigger(pad, 7)};
      for (int i = 0; i < 6; ++i) {
        if (axes[i] == s.axes[i]) continue;
        s.axes[i] = axes[i];
        window_.Post(Msg::PadAxis, w, MakeLParam(static_cast<uint16_t>(i), static_cast<uint16_t>(axes[i])));
      }
    }
  }

 private:
  static constexpr int kButtons = 15;
  // The standard mapping's index of each of our buttons (a, b, x, y, back, guide, start, the sticks, the
  // shoulders, the pad's four directions).
  static constexpr int kButtonFrom[kButtons] = {0, 1, 2, 3, 8, 16, 9, 10, 11, 4, 5, 12, 13, 14, 15};

  // Scales -1..1 to 16 bits: 1.0 gives 32767, -1.0 gives -32767, and only values past the ends are
  // clamped; an axis the pad lacks reads 0.
  static int16_t Stick(const EmscriptenGamepadEvent& pad, int axis) {
    if (axis >= pad.numAxes) return 0;
    const double v = pad.axis[axis] * 32767.0;
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : std::lround(v));
  }
  // Scales 0..1 to 0..32767: 0.5 gives 16384 after rounding, negatives read 0, and a button the
  // pad lacks reads 0.
  static int16_t Trigger(const EmscriptenGamepadEvent& pad, int button) {
    if (button >= pad.numButtons) return 0;
    const double v = pad.analogButton[button] * 32767.0;
    return static_cast<int16_t>(v < 0 ? 0 : v > 32767 ? 32767 : std::lround(v));
  }

  struct Slot {
    bool connected = false;
    std::string name;
    bool buttons[kButtons] = {};
    int16_t axes[6] = {};
  };

  QueuedWindow& window_;
  bool open_ = false;
  Slot slots_[kPadSlots];
};

class WebWindow : public QueuedWindow {
 public:
  // The handle is the address of window_, so there is at most one window, and creating again first
  // destroys the old one. Create, Size with the asked size, Move and Activate go out in that
  // order, and the document title becomes desc.title.
  WindowHandle CreateMainWindow(const WindowDesc& desc) override {
    if (window_) DestroyMainWindow(&window_);
    window_ = true;
    desc_ = desc;
    WindowHandle h = &window_;
    Send(h, Msg::Create, 0, 0);
    Send(h, Msg::Size, SizeKind::Restored,
         MakeLParam(static_cast<uint16_t>(desc.width), static_cast<uint16_t>(desc.height)));
    Send(h, Msg::Move, 0, 0);
    active_ = true;
    Send(h, Msg::Activate, Activation::Active, 0);
    if (desc.title != nullptr) emscripten_set_window_title(desc.title);
    return h;
  }
  // Ignores any handle but the live one; an active window is deactivated first, then Destroy is
  // sent and the window's queued messages are dropped before window_ is cleared.
  void DestroyMainWindow(WindowHandle window) override {
    if (!window_ || window != &window_) return;
    if (active_) Send(window, Msg::Activate, Activation::Inactive, 0);
    active_ = false;
    Send(window, Msg::Destroy, 0, 0);
    DropMessagesOf(window);
    window_ = false;
  }
  WindowHandle ActiveWindow() override { return window_ && active_ ? &window_ : nullptr; }
  ScreenRect ClientRectOnScreen(WindowHandle window) override {
    if (!window_ || window != &window_) return {};
    // Full screen reports the screen size, which SetDisplayMode changes; windowed reports the size
    // asked for at creation.
    if (!desc_.windowed) return {0, 0, screenWidth_, screenHeight_};
    return {0, 0, desc_.width, desc_.height};
  }
  int32_t ScreenWidth() override { return screenWidth_; }
  int32_t ScreenHeight() override { return screenHeight_; }
  int32_t DesktopDepth() override { return 32; }
  void SetCursorPos(int32_t, int32_t) override {}  // a page cannot move the pointer
  void ShowMessageBox(const char* text, const char* caption) override {
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
  }

  void SetScreenSize(int32_t width, int32_t height) {
    screenWidth_ = width;
    screenHeight_ = height;
  }

  // Keys and focus come from the whole window, pointer and wheel only from the canvas. this is the
  // callback data, so the WebWindow must stay at one address while these stay registered.
  void Listen() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebWindow::OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebWindow::OnKey);
    emscripten_set_mousemove_callback("#kebzo-canvas", this, true, &WebWindow::OnMouse);
    emscripten_set_mousedown_callback("#kebzo-canvas", this, true, &WebWindow::OnMouse);
    emscripten_set_mouseup_callback("#kebzo-canvas", this, true, &WebWindow::OnMouse);
    emscripten_set_wheel_callback("#kebzo-canvas", this, true, &WebWindow::OnWheel);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebWindow::OnFocus);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &WebWindow::OnFocus);
  }

 protected:
  WindowHandle CurrentWindow() const override { return window_ ? const_cast<bool*>(&window_) : nullptr; }
  intptr_t SetIcon(bool, const IconImage*) override { return 0; }

 private:
  // Returning true from an html5 callback makes the browser skip its default action for the event.
  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* data) {
    auto* self = static_cast<WebWindow*>(data);
    const uint8_t vk = VirtualKey(event->code);
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
      const uint8_t text = event->ctrlKey || event->metaKey ? 0 : KeyText(event->key);
      if (vk != 0) {
        // Bit 0 carries a repeat count of 1, and bit 30 is set when the browser reports an
        // auto-repeat.
        const intptr_t lParam = 1 | (event->repeat ? (1 << 30) : 0);
        self->Post(Msg::KeyDown, vk, lParam);
        // Enter, Backspace, Tab and Escape also post Char with their key code, because KeyText
        // gives 0 for their multi-letter key names.
        if (vk == 0x0D || vk == 0x08 || vk == 0x09 || vk == 0x1B) self->Post(Msg::Char, vk, lParam);
      }
      // Text follows KeyDown; chords with Ctrl or Meta give no text, and a key with text but no
      // known code still posts Char.
      if (text != 0) self->Post(Msg::Char, text, 1);
      // The page keeps the keys it gives the game (no scrolling, no find-as-you-type); the browser's own
      // shortcuts with Ctrl or Meta still work.
      return vk != 0 && !event->ctrlKey && !event->metaKey && vk != 0x7A;  // F11 stays the browser's
    }
    // Key-up sets bits 30 and 31 with a count of 1.
    if (vk != 0) self->Post(Msg::KeyUp, vk, static_cast<intptr_t>(0xC0000001u));
    return vk != 0 && !event->ctrlKey && !event->metaKey && vk != 0x7A;
  }

  // The pointer in frame pixels: the canvas's CSS box scaled to its backing store.
  static intptr_t Position(const EmscriptenMouseEvent* event) {
    // Example: a canvas 800 pixels wide shown 400 CSS pixels wide gives sx 2, so targetX 100.7
    // becomes 201. A zero CSS size keeps the scale at 1, and results are clamped to 0..65535.
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#kebzo-canvas", &cssW, &cssH);
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#kebzo-canvas", &w, &h);
    const double sx = cssW > 0 ? w / cssW : 1.0;
    const double sy = cssH > 0 ? h / cssH : 1.0;
    const auto clamp16 = [](double v) {
      return static_cast<uint16_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : static_cast<int32_t>(std::floor(v)));
    };
    return MakeLParam(clamp16(event->targetX * sx), clamp16(event->targetY * sy));
  }

  // DOM buttons 0, 1 and 2 (left, middle, right) index kDown and kUp; other buttons such as back
  // and forward return false and stay the browser's.
  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* data) {
    auto* self = static_cast<WebWindow*>(data);
    const intptr_t at = Position(event);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      self->Post(Msg::MouseMove, 0, at);
      return true;
    }
    static const uint32_t kDown[] = {Msg::LeftButtonDown, Msg::MiddleButtonDown, Msg::RightButtonDown};
    static const uint32_t kUp[] = {Msg::LeftButtonUp, Msg::MiddleButtonUp, Msg::RightButtonUp};
    if (event->button > 2) return false;
    self->Post(type == EMSCRIPTEN_EVENT_MOUSEDOWN ? kDown[event->button] : kUp[event->button], 0, at);
    return true;
  }

  static EM_BOOL OnWheel(int, const EmscriptenWheelEvent* event, void* data) {
    auto* self = static_cast<WebWindow*>(data);
    // A notch is 120; the browser's lines are notches, its pixels 100 to a notch (away from the user is positive).
    const double unit = event->deltaMode == DOM_DELTA_LINE ? 40.0 : event->deltaMode == DOM_DELTA_PAGE ? 120.0 : 1.2;
    const auto units = [unit](double d) {
      const double v = -d * unit;
      return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : std::lround(v));
    };
    const int16_t dy = units(event->deltaY);
    const int16_t dx = static_cast<int16_t>(-units(event->deltaX));
    const auto param = [](int16_t d) {
      return static_cast<uintptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(d)) << 16);
    };
    if (dy != 0) self->Post(Msg::MouseWheel, param(dy), 0);
    if (dx != 0) self->Post(Msg::MouseHorizontalWheel, param(dx), 0);
    return true;
  }

  // Posts Activate only when a window exists and the state really changes. Returning false leaves
  // the browser's own handling in place.
  static EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* data) {
    auto* self = static_cast<WebWindow*>(data);
    if (!self->window_) return false;
    const bool active = type == EMSCRIPTEN_EVENT_FOCUS;
    if (active == self->active_) return false;
    self->active_ = active;
    self->Post(Msg::Activate, active ? Activation::Active : Activation::Inactive, 0);
    return false;
  }

  bool window_ = false;
  bool active_ = false;
  // The reported screen until SetDisplayMode sets a mode's size.
  int32_t screenWidth_ = 1920;
  int32_t screenHeight_ = 1080;
};

// Surfaces in memory; what is copied to the front is shown by the canvas display that wraps this one.
class MemoryDisplay : public Display {
 public:
  explicit MemoryDisplay(WebWindow& window) : window_(window) {}

  Result CheckAvailable() override { return Ok; }
  Result Open() override {
    open_ = true;
    return Ok;
  }
  void Close() override {
    RestoreDisplayMode();
    open_ = false;
    owner_ = nullptr;
  }
  // Nine modes: 640x480, 800x600 and 1024x768, each at depths 32, 24 and 16 and 60 Hz. A visit
  // returning false stops early and still gives Ok.
  Result EnumModes(const std::function<bool(const DisplayModeInfo&)>& visit) override {
    if (!open_) return DisplayError::Generic;
    const int32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const auto& s : sizes)
      for (int32_t depth : {32, 24, 16})
        if (!visit(DisplayModeInfo{s[0], s[1], depth, 60})) return Ok;
    return Ok;
  }
  int32_t DesktopDepth(WindowHandle) override { return 32; }
  Result SetCooperativeLevel(WindowHandle window, bool exclusive) override {
    if (!open_) return DisplayError::Generic;
    if (window == nullptr) return DisplayError::InvalidParams;
    owner_ = window;
    exclusive_ = exclusive;
    return Ok;
  }
  // Needs Open and an exclusive cooperative level. The desktop size is saved only at the first
  // mode, so after 640x480 and then 800x600 a restore returns to the size before both. The mode's
  // size becomes the window's screen size, which later primary surfaces take.
  Result SetDisplayMode(int32_t width, int32_t height, int32_t depth) override {
    if (!open_) return DisplayError::Generic;
    if (!exclusive_) return DisplayError::NoExclusiveMode;
    if (BytesPerPixel(depth) == 0) return DisplayError::InvalidMode;
    if (!modeSet_) {
      desktopWidth_ = window_.ScreenWidth();
      desktopHeight_ = window_.ScreenHeight();
    }
    modeSet_ = true;
    depth_ = depth;
    window_.SetScreenSize(width, height);
    return Ok;
  }
  // Close also calls this, so closing undoes a mode; with no mode set nothing changes.
  Result RestoreDisplayMode() override {
    if (modeSet_) window_.SetScreenSize(desktopWidth_, desktopHeight_);
    modeSet_ = false;
    return Ok;
  }
  // The primary surface takes the current screen size and Depth(), which is 32 before any mode is
  // set.
  Result CreatePrimarySurface(std::unique_ptr<Surface>* surface) override {
    if (!open_ || owner_ == nullptr) return DisplayError::NoCooperativeLevelSet;
    *surface = std::make_unique<MemorySurface>(MemorySurface::Role::Primary, window_.ScreenWidth(),
                                               window_.ScreenHeight(), Depth(), RowLayout{});
    return Ok;
  }
  Result CreateBackSurface(int32_t width, int32_t height, std::unique_ptr<Surface>* surface) override {
    if (!open_ || owner_ == nullptr) return DisplayError::NoCooperativeLevelSet;
    // Each side must be 1..16384.
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return DisplayError::InvalidParams;
    *surface = std::make_unique<MemorySurface>(MemorySurface::Role::Back, width, height, Depth(), RowLayout{});
    return Ok;
  }
  Result CreateClipper(WindowHandle window, Surface&) override {
    return open_ && window != nullptr ? Ok : DisplayError::InvalidParams;
  }
  // Blt and BltFast only check the source, an unlocked back MemorySurface, and for Blt a non-empty
  // destination, answering Ok, InvalidParams or SurfaceBusy.
  Result Blt(Surface&, const ScreenRect& dest, Surface& source) override {
    if (dest.right <= dest.left || dest.bottom <= dest.top) return DisplayError::InvalidParams;
    return Copyable(source);
  }
  Result BltFast(Surface&, int32_t, int32_t, Surface& source) override { return Copyable(source); }
  // Asking for vsync off reports success; asking for it on reports failure.
  bool SetVsync(bool on) override { return !on; }
  int32_t RefreshRate() override { return 60; }

 private:
  int32_t Depth() const { return modeSet_ ? depth_ : 32; }
  static Result Copyable(Surface& source) {
    auto* s = dynamic_cast<MemorySurface*>(&source);
    if (s == nullptr || s->role() != MemorySurface::Role::Back) return DisplayError::InvalidParams;
    if (s->locked()) return DisplayError::SurfaceBusy;
    return Ok;
  }

  WebWindow& window_;
  bool open_ = false;
  WindowHandle owner_ = nullptr;
  bool exclusive_ = false;
  bool modeSet_ = false;
  int32_t depth_ = 32;
  int32_t desktopWidth_ = 0;
  int32_t desktopHeight_ = 0;
};

// Web Audio's script processor asks for each block of output on the main thread: the periodic work due by then runs
// first (the mixer's feeding), then the device mixes the block.
class WebSoundDevice : public SoftwareSoundDevice {
 public:
  // At 48000 frames a second one block lasts about 43 ms; the write lead is also one block.
  static constexpr int kBlockFrames = 2048;

  // current_ is the one device Pull serves, the last one constructed; the destructor clears it so
  // blocks asked for afterwards play silence.
  explicit WebSoundDevice(CooperativePeriodic& periodic) : periodic_(periodic) {
    SetWriteLead(kBlockFrames);
    current_ = this;
  }
  ~WebSoundDevice() override {
    Close();
    current_ = nullptr;
  }

 protected:
  Result OpenOutputDevice() override { return Ok; }
  Result StartOutput(int32_t rate) override {
    // The pull function goes to JavaScript as its index in the function table.
    const int pull = static_cast<int>(reinterpret_cast<intptr_t>(&WebSoundDevice::Pull));
    // No Web Audio in the browser, or a refused rate, gives NoDriver.
    if (!kbz_web_sound_start(rate, kBlockFrames, pull)) return SoundError::NoDriver;
    return Ok;
  }
  void StopOutput() override { kbz_web_sound_stop(); }

 private:
  // Due periodic work runs first so the mixer has fed the device before Render fills the block
  // with interleaved stereo frames. The returned heap address is block_'s, which is resized only
  // here.
  static int Pull(int frames) {
    WebSoundDevice* self = current_;
    if (self == nullptr || frames <= 0) return 0;
    self->periodic_.RunDue();
    self->block_.resize(static_cast<size_t>(frames) * 2);
    self->Render(self->block_.data(), static_cast<uint32_t>(frames));
    return static_cast<int>(reinterpret_cast<intptr_t>(self->block_.data()));
  }

  static WebSoundDevice* current_;
  CooperativePeriodic& periodic_;
  std::vector<int16_t> block_;
};
WebSoundDevice* WebSoundDevice::current_ = nullptr;

// The system cursors as CSS cursor names; an image cursor shows the arrow.
class WebCursors : public Cursors {
 public:
  // A handle is a pointer to a CSS cursor name; an out-of-range kind gives null, which SetCursor
  // shows as "none".
  CursorHandle LoadSystemCursor(SystemCursor kind) override {
    const auto index = static_cast<size_t>(kind);
    return index < kSystemCursorCount ? const_cast<char*>(kNames[index]) : nullptr;
  }
  // Any valid image gives the arrow, the first name; an empty size or missing colour or mask bits
  // give null.
  CursorHandle LoadImageCursor(const CursorImage& image) override {
    if (image.width <= 0 || image.height <= 0 || image.color == nullptr || image.mask == nullptr) return nullptr;
    return const_cast<char*>(kNames[0]);
  }
  // Null hides the pointer with the CSS "none". The handle returned is the one set before, the
  // arrow until the first call.
  CursorHandle SetCursor(CursorHandle cursor) override {
    CursorHandle previous = current_;
    current_ = cursor;
    kbz_web_set_cursor(cursor != nullptr ? static_cast<const char*>(cursor) : "none");
    return previous;
  }

 private:
  static constexpr const char* kNames[kSystemCursorCount] = {"default",   "text",        "wait",        "crosshair",
                                                             "n-resize",  "nwse-resize", "nesw-resize", "ew-resize",
                                                             "ns-resize", "move",        "not-allowed", "help"};
  CursorHandle current_ = const_cast<char*>(kNames[0]);
};

class RealTimeWebBackend : public Backend {
 public:
  // Listen registers callbacks with the address of window_, so the backend must stay where it was
  // made; CreateRealTimeWebBackend keeps it on the heap. The canvas display holds memory_ by raw
  // pointer, and memory_ is declared before display_ so it is destroyed after it.
  explicit RealTimeWebBackend(const BackendOptions& options) : options_(options) {
    window_.Listen();
    memory_ = std::make_unique<MemoryDisplay>(window_);
    display_ = CreateCanvasDisplay(memory_.get());
    sound_ = std::make_unique<WebSoundDevice>(periodic_);
  }
  // The sound device goes first: its output pulls from the periodic work.
  ~RealTimeWebBackend() override { sound_.reset(); }

  Clock& clock() override { return clock_; }
  Window& window() override { return window_; }
  Display* display() override { return display_.get(); }
  SoundDevice* soundDevice() override { return sound_.get(); }
  Cursors* cursors() override { return &cursors_; }
  Pads& pads() override { return pads_; }
  Periodic& periodic() override { return periodic_; }
  // Kept in the page's file system, under /kbz-user/ (persisted by the page where it can).
  std::string UserDataRoot() override { return "/kbz-user/"; }
  // Pads are polled, posting their messages, before the due periodic work runs.
  void BeginPass() override {
    pads_.Poll();
    periodic_.RunDue();
  }
  void Finish() override {
    if (display_) display_->Finish();
  }

  void RunPasses(const std::function<PassResult()>& pass, const std::function<void()>& done) override {
    RunPassesOnAnimationFrames(pass, done);
  }

 private:
  BackendOptions options_;
  WebClock clock_;
  WebWindow window_;
  std::unique_ptr<MemoryDisplay> memory_;
  std::unique_ptr<Display> display_;
  WebCursors cursors_;
  // Declaration order matters: window_ comes before pads_ and clock_ before periodic_, because
  // each is built from a reference to the earlier one, and periodic_ comes before sound_, which is
  // built from it.
  WebPads pads_{window_};
  CooperativePeriodic periodic_{clock_};
  std::unique_ptr<WebSoundDevice> sound_;
};

}  // namespace

// The caller owns the backend; it must not be moved, since the page's callbacks hold its window's
// address.
std::unique_ptr<Backend> CreateRealTimeWebBackend(const BackendOptions& options) {
  return std::make_unique<RealTimeWebBackend>(options);
}

}  // namespace kbz::platform
