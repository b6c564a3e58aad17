// The key state and input value arrays and their services.
#include "host/input.h"

#include <cstring>

#include "render/convert.h"

#include "kebzo/keys.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "video/video.h"

namespace kbz {

int32_t g_keyState[kInputSlots];
float g_inputValue[kInputSlots];

namespace {
bool InRange(int32_t index) { return index >= 0 && index < kInputSlots; }
}  // namespace

void ClearInput() {
  std::memset(g_keyState, 0, sizeof g_keyState);
  std::memset(g_inputValue, 0, sizeof g_inputValue);
}

int32_t GetKey(int32_t index) {
  if (!InRange(index)) return 0;
  const int32_t value = g_keyState[index];
  g_keyState[index] = value & ~1;  // a press is reported once: KEY_STATE_PRESSED becomes KEY_STATE_HELD
  return value;
}

float GetValue(int32_t index) { return InRange(index) ? g_inputValue[index] : 0.0f; }

void SetKey(int32_t index, int32_t value) {
  if (InRange(index)) g_keyState[index] = value;
}

void SetValue(int32_t index, float value) {
  if (!InRange(index)) return;
  g_inputValue[index] = value;
  if (index == INPUT_MOUSE_X || index == INPUT_MOUSE_Y) {
    if (!platform::HasCurrent()) return;
    const platform::ScreenRect& r = PresentRect();
    const int32_t x = TruncateToInt32(static_cast<float>(r.left) + g_inputValue[INPUT_MOUSE_X]);
    const int32_t y = TruncateToInt32(static_cast<float>(r.top) + g_inputValue[INPUT_MOUSE_Y]);
    platform::Current().window().SetCursorPos(x, y);
  }
}

}  // namespace kbz
