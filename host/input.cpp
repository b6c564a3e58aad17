// The key state and input value arrays and their services.
#include "host/input.h"

#include <cstring>

#include "base/convert.h"

#include "host/host_context.h"
#include "kebzo/keys.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "video/video.h"

namespace kbz {

namespace {
InputState& Input() { return CurrentHost().input; }
bool InRange(int32_t index) { return index >= 0 && index < kInputSlots; }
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

}  // namespace kbz
