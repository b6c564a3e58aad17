// The host's input model: key states, input values, key snapshots, wheel totals, the mouse position in frame
// pixels, and the input events sent to the module.
#include "host/input.h"

#include <cstring>

#include "base/convert.h"
#include "host/config.h"
#include "host/host_context.h"
#include "host/module_loader.h"
#include "host/pads.h"
#include "kebzo/keys.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "video/picture_rect.h"
#include "video/video.h"

namespace kbz {

namespace {

InputState& Input() { return CurrentHost().input; }
bool InRange(int32_t index) { return index >= 0 && index < kInputSlots; }

// The event kinds this host knows: KEY_DOWN to PAD_BUTTON_UP.
constexpr uint32_t kKnownEvents = KBZ_EVENT_BIT(EV_PAD_BUTTON_UP + 1) - 1u;
constexpr uint32_t kPadEvents = KBZ_EVENT_BIT(EV_PAD_CONNECTED) | KBZ_EVENT_BIT(EV_PAD_DISCONNECTED) |
                                KBZ_EVENT_BIT(EV_PAD_BUTTON_DOWN) | KBZ_EVENT_BIT(EV_PAD_BUTTON_UP);

int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// A key or button going down, as the snapshot sees it: a press, or a repeat while it is held.
void SnapshotDown(InputState& s, int32_t index, bool repeat) {
  s.pending[index] |= static_cast<uint8_t>(repeat || s.held[index] != 0 ? KBZ_KEY_REPEATED : KBZ_KEY_PRESSED);
  s.held[index] = 1;
}

}  // namespace

void ClearInput() {
  InputState& input = Input();
  std::memset(input.keyState, 0, sizeof input.keyState);
  std::memset(input.inputValue, 0, sizeof input.inputValue);
}

int32_t GetKey(int32_t index) {
  if (!InRange(index)) return 0;
  int32_t* keyState = Input().keyState;
  const int32_t value = keyState[index];
  keyState[index] = value & ~1;  // a press is reported once: KEY_STATE_PRESSED becomes KEY_STATE_HELD
  return value;
}

float GetValue(int32_t index) { return InRange(index) ? Input().inputValue[index] : 0.0f; }

void SetKey(int32_t index, int32_t value) {
  if (InRange(index)) Input().keyState[index] = value;
}

void SetValue(int32_t index, float value) {
  if (!InRange(index)) return;
  float* inputValue = Input().inputValue;
  inputValue[index] = value;
  if (index == INPUT_MOUSE_X || index == INPUT_MOUSE_Y) {
    platform::Backend* backend = CurrentHost().backend;
    if (backend == nullptr) return;
    const platform::ScreenRect& r = PresentRect();
    const int32_t x = TruncateToInt32(static_cast<float>(r.left) + inputValue[INPUT_MOUSE_X]);
    const int32_t y = TruncateToInt32(static_cast<float>(r.top) + inputValue[INPUT_MOUSE_Y]);
    backend->window().SetCursorPos(x, y);
  }
}

// The window procedure's input.

void InputKeyDown(int32_t index, bool repeatFlag) {
  SetKey(index, KEY_STATE_PRESSED);
  if (!InRange(index)) return;
  InputState& s = Input();
  const bool repeat = repeatFlag || s.held[index] != 0;
  SnapshotDown(s, index, repeat);
  if (WantsEvent(EV_KEY_DOWN)) SendModuleEvent(EV_KEY_DOWN, index, repeat ? 1 : 0, 0);
}

void InputKeyTaken(int32_t index) {
  if (InRange(index) && Input().held[index] == 0) Input().taken[index] = 1;
}

void InputKeyUp(int32_t index, bool consoleTaking) {
  SetKey(index, KEY_STATE_UP);
  if (!InRange(index)) return;
  InputState& s = Input();
  const bool wasHeld = s.held[index] != 0;
  const bool wasTaken = s.taken[index] != 0;
  if (wasHeld) s.pending[index] |= static_cast<uint8_t>(KBZ_KEY_RELEASED);
  s.held[index] = 0;
  s.taken[index] = 0;
  if ((wasHeld || (!wasTaken && !consoleTaking)) && WantsEvent(EV_KEY_UP)) SendModuleEvent(EV_KEY_UP, index, 0, 0);
}

void InputCharacter(uintptr_t character) { SendModuleEvent(EV_CHAR, static_cast<intptr_t>(character & 0xFF), 0, 0); }

void InputButtonDown(int32_t keyIndex, intptr_t lParam) {
  float fx = 0, fy = 0;
  FramePosition(lParam, &fx, &fy);
  SendModuleEvent(EV_MOUSE_DOWN, TruncateToInt32(fx), TruncateToInt32(fy), keyIndex);
  SetKey(keyIndex, KEY_STATE_PRESSED);
  SnapshotDown(Input(), keyIndex, false);
}

void InputButtonUp(int32_t keyIndex, intptr_t lParam) {
  SetKey(keyIndex, KEY_STATE_UP);
  InputState& s = Input();
  if (s.held[keyIndex] != 0) s.pending[keyIndex] |= static_cast<uint8_t>(KBZ_KEY_RELEASED);
  s.held[keyIndex] = 0;
  if (!WantsEvent(EV_MOUSE_UP)) return;
  float fx = 0, fy = 0;
  FramePosition(lParam, &fx, &fy);
  SendModuleEvent(EV_MOUSE_UP, TruncateToInt32(fx), TruncateToInt32(fy), keyIndex);
}

void InputMouseMove(intptr_t lParam) {
  float fx = 0, fy = 0;
  FramePosition(lParam, &fx, &fy);
  float* inputValue = Input().inputValue;
  inputValue[INPUT_MOUSE_X] = fx;
  inputValue[INPUT_MOUSE_Y] = fy;
}

void InputWheel(int32_t dx, int32_t dy) {
  InputState& s = Input();
  s.wheelX = SaturatingAdd(s.wheelX, dx);
  s.wheelY = SaturatingAdd(s.wheelY, dy);
  if (WantsEvent(EV_WHEEL)) SendModuleEvent(EV_WHEEL, dy, dx, 0);
}

// Mouse position in client pixels to frame pixels, scaled by the picture's rectangle: x / (P width / W) in
// floating point, ratio first. Stretched, the picture is the whole presentation rectangle; with the other
// scale settings a position outside the picture is first clamped to its nearest pixel. An empty rectangle or
// a zero frame size (a minimised window, windowed settings with size 0) leaves the position unscaled instead
// of dividing by zero.
void FramePosition(intptr_t lParam, float* fx, float* fy) {
  using platform::HighWord;
  using platform::LowWord;
  const ModuleSettings& s = Settings();
  const platform::ScreenRect& r = PresentRect();
  const platform::ScreenRect p = PictureRect();
  float x = static_cast<float>(LowWord(static_cast<uintptr_t>(lParam)));
  float y = static_cast<float>(HighWord(static_cast<uintptr_t>(lParam)));
  if (CurrentHost().config.scaleMode != ScaleMode::Stretch && p.right > p.left && p.bottom > p.top) {
    const auto inside = [](float v, int32_t low, int32_t high) {
      return v < static_cast<float>(low)    ? static_cast<float>(low)
             : v > static_cast<float>(high) ? static_cast<float>(high)
                                            : v;
    };
    x = inside(x, p.left - r.left, p.right - 1 - r.left) - static_cast<float>(p.left - r.left);
    y = inside(y, p.top - r.top, p.bottom - 1 - r.top) - static_cast<float>(p.top - r.top);
  }
  const float sx = s.width != 0 ? static_cast<float>(p.right - p.left) / static_cast<float>(s.width) : 0.0f;
  const float sy = s.height != 0 ? static_cast<float>(p.bottom - p.top) / static_cast<float>(s.height) : 0.0f;
  *fx = sx != 0.0f ? x / sx : x;
  *fy = sy != 0.0f ? y / sy : y;
}

bool WantsEvent(int32_t kind) { return (Input().eventMask & KBZ_EVENT_BIT(kind)) != 0; }

void LatchInputFrame() {
  InputState& s = Input();
  for (int i = 0; i < kInputSlots; ++i) {
    s.frame[i] = static_cast<uint8_t>(s.pending[i] | (s.held[i] != 0 ? KBZ_KEY_DOWN : 0u));
    s.pending[i] = 0;
  }
  s.frameWheelX = s.wheelX;
  s.frameWheelY = s.wheelY;
  s.wheelX = 0;
  s.wheelY = 0;
}

// The extension interface's slots.

uint32_t SetEventMask(uint32_t mask) {
  InputState& s = Input();
  const uint32_t previous = s.eventMask;
  s.eventMask = mask & kKnownEvents;
  if ((s.eventMask & kPadEvents) != 0) OpenPads();
  return previous;
}

uint32_t GetKeyFrame(int32_t index) { return InRange(index) ? Input().frame[index] : 0u; }

void GetWheel(int32_t* dx, int32_t* dy) {
  if (dx != nullptr) *dx = Input().frameWheelX;
  if (dy != nullptr) *dy = Input().frameWheelY;
}

}  // namespace kbz
