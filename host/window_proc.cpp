// The main window's message procedure.
#include "host/window_proc.h"

#include "host/config.h"
#include "host/console.h"
#include "host/host_context.h"
#include "host/input.h"
#include "host/pads.h"
#include "kebzo/keys.h"
#include "platform/backend.h"
#include "platform/codes.h"
#include "video/app_icon.h"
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
    InputKeyTaken(k);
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
  } else if (k == KEY_CONSOLE_TOGGLE && CurrentHost().config.consoleEnabled != 0) {
    // With the console on, its key belongs to the console: the press that opens it is no key event and no
    // key-frame change, as the press that closes it (taken above) is not. Its key state still reads pressed
    // after the opening press, as modules without the extension interface have always seen.
    SetKey(k, KEY_STATE_PRESSED);
    InputKeyTaken(k);
  } else {
    InputKeyDown(k, RepeatFlag(lParam));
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
  InputCharacter(wParam);
}

// The movement in a wheel message's wParam.
int32_t WheelDelta(uintptr_t wParam) { return static_cast<int16_t>(HighWord(wParam)); }

}  // namespace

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
      InputKeyUp(KeyIndex(wParam), ConsoleTakingKeys());
      break;
    case Msg::Char:
      Character(wParam);
      return 1;
    case Msg::SysCommand:
      if (Settings().windowed == 0 && (wParam == SysCommand::Size || wParam == SysCommand::Move ||
                                       wParam == SysCommand::Maximize || wParam == SysCommand::MonitorPower))
        return 1;
      break;
    case Msg::MouseMove:
      InputMouseMove(lParam);
      break;
    case Msg::LeftButtonDown:
      InputButtonDown(KEY_MOUSE_LEFT, lParam);
      break;
    case Msg::RightButtonDown:
      InputButtonDown(KEY_MOUSE_RIGHT, lParam);
      break;
    case Msg::MiddleButtonDown:
      InputButtonDown(KEY_MOUSE_MIDDLE, lParam);
      break;
    case Msg::LeftButtonUp:
      InputButtonUp(KEY_MOUSE_LEFT, lParam);
      break;
    case Msg::RightButtonUp:
      InputButtonUp(KEY_MOUSE_RIGHT, lParam);
      break;
    case Msg::MiddleButtonUp:
      InputButtonUp(KEY_MOUSE_MIDDLE, lParam);
      break;
    case Msg::MouseWheel:
      InputWheel(0, WheelDelta(wParam));
      return 0;
    case Msg::MouseHorizontalWheel:
      InputWheel(WheelDelta(wParam), 0);
      return 0;
    case Msg::PadConnected:
    case Msg::PadDisconnected:
    case Msg::PadButtonDown:
    case Msg::PadButtonUp:
    case Msg::PadAxis:
      PadMessage(message, wParam, lParam);
      return 0;
    default:
      break;
  }
  return Win().DefaultProc(window, message, wParam, lParam);
}

}  // namespace kbz
