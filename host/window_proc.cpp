// The main window's message procedure.
#include "host/window_proc.h"

#include "base/convert.h"
#include "host/config.h"
#include "host/console.h"
#include "host/crash_report.h"
#include "host/ext.h"
#include "host/host_context.h"
#include "host/input.h"
#include "kebzo/keys.h"
#include "platform/backend.h"
#include "platform/codes.h"
#include "video/app_icon.h"
#include "video/picture_rect.h"
#include "video/video.h"

namespace kbz {

namespace Activation = platform::Activation;
namespace Icon = platform::Icon;
namespace Msg = platform::Msg;
namespace SizeKind = platform::SizeKind;
namespace SysCommand = platform::SysCommand;
using platform::HighWord;
using platform::LowWord;

namespace {

platform::Window& Win() { return CurrentHost().backend->window(); }

bool ConsoleTakingKeys() { return CurrentHost().config.consoleEnabled != 0 && ConsoleIsOpen(); }

// The key state index of a key message's virtual-key code; codes beyond the array give -1, which the key
// services ignore.
int32_t KeyIndex(uintptr_t wParam) { return wParam < kInputSlots ? static_cast<int32_t>(wParam) : -1; }

// Bit 30 of a key message's lParam: the key was already down (an auto-repeat).
bool RepeatFlag(intptr_t lParam) { return (static_cast<uintptr_t>(lParam) & (uintptr_t{1} << 30)) != 0; }

void KeyDown(uintptr_t wParam, intptr_t lParam) {
  const int32_t k = KeyIndex(wParam);
  if (ConsoleTakingKeys()) {
    ExtKeyTaken(k);
    switch (k) {
      case VK_F1:
        ConsoleToggleOverlay();
        return;
      case VK_UP:
        ConsoleHistoryStep(+1);
        return;
      case VK_DOWN:
        ConsoleHistoryStep(-1);
        return;
      case VK_BACK:
        ConsoleDeleteLast();
        return;
      case VK_RETURN:
        ConsoleSubmit();
        return;
      default:
        break;
    }
  } else {
    SetKey(k, KEY_STATE_PRESSED);
    // With the console on, its key belongs to the console: the press that opens it is no key event and no
    // key-frame change, as the press that closes it (taken above) is not. Its key state still reads pressed
    // after the opening press, as modules without the extension interface have always seen.
    if (k == KEY_CONSOLE_TOGGLE && CurrentHost().config.consoleEnabled != 0)
      ExtKeyTaken(k);
    else
      ExtKeyDown(k, RepeatFlag(lParam));
  }
  switch (k) {
    case VK_PRIOR:
      ConsoleScroll(-1);
      break;
    case VK_NEXT:
      ConsoleScroll(+1);
      break;
    case VK_END:
      ConsoleScrollEnd();
      break;
    case KEY_CONSOLE_TOGGLE:
      if (CurrentHost().config.consoleEnabled != 0) ConsoleToggle();
      break;
    default:
      break;
  }
}

// '§' (Latin-1 167), what the console key types on layouts that print it: opening the console never types it.
constexpr uintptr_t kConsoleKeyCharacter = 0xA7;

void Character(uintptr_t wParam) {
  if (ConsoleTakingKeys()) {
    const uintptr_t ch = wParam;
    // Backspace and Enter act on their key-down.
    if (ch != '\b' && ch != '\r' && ch != kConsoleKeyCharacter) ConsoleAppend(static_cast<uint8_t>(ch & 0xFF));
    return;
  }
  SendModuleEvent(EV_CHAR, static_cast<intptr_t>(wParam & 0xFF), 0, 0);
}

void ButtonDown(int32_t keyIndex, intptr_t lParam) {
  float fx = 0, fy = 0;
  FramePosition(lParam, &fx, &fy);
  SendMouseEvent(keyIndex, TruncateToInt32(fx), TruncateToInt32(fy));
  SetKey(keyIndex, KEY_STATE_PRESSED);
  ExtButtonDown(keyIndex);
}

void ButtonUp(int32_t keyIndex, intptr_t lParam) {
  SetKey(keyIndex, KEY_STATE_UP);
  ExtButtonUp(keyIndex, lParam);
}

// The movement in a wheel message's wParam.
int32_t WheelDelta(uintptr_t wParam) { return static_cast<int16_t>(HighWord(wParam)); }

}  // namespace

// Mouse position in client pixels to frame pixels, scaled by the picture's rectangle: x / (P width / W) in
// floating point, ratio first. Stretched, the picture is the whole presentation rectangle; with the other
// scale settings a position outside the picture is first clamped to its nearest pixel. An empty rectangle or
// a zero frame size (a minimised window, windowed settings with size 0) leaves the position unscaled instead
// of dividing by zero.
void FramePosition(intptr_t lParam, float* fx, float* fy) {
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

void SendModuleEvent(int32_t kind, intptr_t arg1, intptr_t arg2, intptr_t arg3) {
  ModuleRecord* module = CurrentHost().module;
  if (module == nullptr || module->OnEvent == nullptr) return;
  ModuleEvent event{};
  event.kind = kind;
  event.arg1 = arg1;
  event.arg2 = arg2;
  event.arg3 = arg3;
  ModuleCallScope call(event);
  module->OnEvent(event);
}

void SendMouseEvent(int32_t keyIndex, int32_t x, int32_t y) { SendModuleEvent(EV_MOUSE_DOWN, x, y, keyIndex); }

intptr_t WindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case Msg::Create:
      Win().Send(window, Msg::SetIcon, Icon::Big, reinterpret_cast<intptr_t>(AppIcon()));
      Win().Send(window, Msg::SetIcon, Icon::Small, reinterpret_cast<intptr_t>(AppIcon()));
      break;
    case Msg::Destroy:
      Win().PostQuit(0);
      return 0;
    case Msg::Move:
      UpdatePresentRect();
      return 0;
    case Msg::Size:
      CurrentHost().appVisible = !(wParam == SizeKind::Minimized || wParam == SizeKind::MaxHide);
      UpdatePresentRect();
      break;
    case Msg::Activate: {
      HostContext& host = CurrentHost();
      host.appActive = LowWord(wParam) != Activation::Inactive && HighWord(wParam) == 0;
      if (host.audioInterface != nullptr) {
        if (Settings().pauseAudioWhenInactive != 0) host.audioInterface->ZAXO_SetActive(host.appActive);
        UpdatePresentRect();
      }
      break;
    }
    case Msg::EraseBackground:
    case Msg::SetCursor:
      return 1;
    case Msg::KeyDown:
      KeyDown(wParam, lParam);
      break;
    case Msg::KeyUp:
      SetKey(KeyIndex(wParam), KEY_STATE_UP);
      ExtKeyUp(KeyIndex(wParam), ConsoleTakingKeys());
      break;
    case Msg::Char:
      Character(wParam);
      return 1;
    case Msg::SysCommand:
      if (Settings().windowed == 0 && (wParam == SysCommand::Size || wParam == SysCommand::Move ||
                                       wParam == SysCommand::Maximize || wParam == SysCommand::MonitorPower))
        return 1;
      break;
    case Msg::MouseMove: {
      float fx = 0, fy = 0;
      FramePosition(lParam, &fx, &fy);
      float* inputValue = CurrentHost().input.inputValue;
      inputValue[INPUT_MOUSE_X] = fx;
      inputValue[INPUT_MOUSE_Y] = fy;
      break;
    }
    case Msg::LeftButtonDown:
      ButtonDown(KEY_MOUSE_LEFT, lParam);
      break;
    case Msg::RightButtonDown:
      ButtonDown(KEY_MOUSE_RIGHT, lParam);
      break;
    case Msg::MiddleButtonDown:
      ButtonDown(KEY_MOUSE_MIDDLE, lParam);
      break;
    case Msg::LeftButtonUp:
      ButtonUp(KEY_MOUSE_LEFT, lParam);
      break;
    case Msg::RightButtonUp:
      ButtonUp(KEY_MOUSE_RIGHT, lParam);
      break;
    case Msg::MiddleButtonUp:
      ButtonUp(KEY_MOUSE_MIDDLE, lParam);
      break;
    case Msg::MouseWheel:
      ExtWheel(0, WheelDelta(wParam));
      return 0;
    case Msg::MouseHorizontalWheel:
      ExtWheel(WheelDelta(wParam), 0);
      return 0;
    case Msg::PadConnected:
    case Msg::PadDisconnected:
    case Msg::PadButtonDown:
    case Msg::PadButtonUp:
    case Msg::PadAxis:
      ExtPadMessage(message, wParam, lParam);
      return 0;
    default:
      break;
  }
  return Win().DefaultProc(window, message, wParam, lParam);
}

}  // namespace kbz
