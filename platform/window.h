// The main window and its message queue: creation, the pump that hands (message, wParam, lParam) to the
// core's window procedure on the main thread, the quit message, the active-window test, and the message box.
// Messages and their parameters are the values of codes.h.
#pragma once

#include <cstdint>

namespace kbz::platform {

using WindowHandle = void*;
using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct Message {
  WindowHandle window = nullptr;
  uint32_t id = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

struct WindowDesc {
  const char* title = "";
  int32_t width = 0;  // client size in pixels (windowed) or the mode size (full screen)
  int32_t height = 0;
  bool windowed = true;
  bool coverDesktop = false;  // full screen without a mode change: the window covers the whole desktop
  WindowProc proc = nullptr;  // receives every message of the window, Msg::Create included
};

// A window icon: Msg::SetIcon carries a pointer to one in lParam (Icon::Big or Icon::Small in wParam); its
// default handling makes it the window's icon. Pixels are 0xAARRGGBB, rows top first, owned by the sender.
struct IconImage {
  int32_t width = 0;
  int32_t height = 0;
  const uint32_t* pixels = nullptr;
};

// A rectangle in screen pixels; right and bottom are exclusive.
struct ScreenRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class Window {
 public:
  virtual ~Window() = default;

  // Creates the main window (sending Msg::Create to its procedure) and shows it, centred on the screen when
  // windowed. Null when it cannot be created.
  virtual WindowHandle CreateMainWindow(const WindowDesc& desc) = 0;
  // Destroys the window; Msg::Destroy reaches its procedure before this returns.
  virtual void DestroyMainWindow(WindowHandle window) = 0;

  // True when a message waits (new input is gathered first).
  virtual bool HasMessage() = 0;
  // Takes the next message; false for the quit message, whose exit code is then in message->wParam.
  virtual bool TakeMessage(Message* message) = 0;
  // Hands a message to its window's procedure and returns the procedure's result.
  virtual intptr_t Dispatch(const Message& message) = 0;
  // Sends a message to the window's procedure at once (as the window system does during calls).
  virtual intptr_t Send(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) = 0;
  // The default handling of a message (Msg::Close destroys the window, for example).
  virtual intptr_t DefaultProc(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) = 0;
  // Queues the quit message.
  virtual void PostQuit(int exitCode) = 0;

  // The window that has the input focus, or null.
  virtual WindowHandle ActiveWindow() = 0;

  // The window's client area in screen pixels (its size in real pixels on high-DPI screens).
  virtual ScreenRect ClientRectOnScreen(WindowHandle window) = 0;
  // The whole screen's size in pixels.
  virtual int32_t ScreenWidth() = 0;
  virtual int32_t ScreenHeight() = 0;
  // Bits per pixel of the desktop.
  virtual int32_t DesktopDepth() = 0;
  // Places the system mouse cursor at a screen position.
  virtual void SetCursorPos(int32_t x, int32_t y) = 0;

  // A modal message with one OK button; returns when it is closed (headless: at once).
  virtual void ShowMessageBox(const char* text, const char* caption) = 0;
};

}  // namespace kbz::platform
