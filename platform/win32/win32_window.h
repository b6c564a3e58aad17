// The main window of the Windows backend: a real window of the class KebzoWindowClass whose window procedure
// hands every message to the core's procedure (the message numbers and parameters are the system's own, the
// ones codes.h names), and the system's message queue as the core's pump. The core's procedure calls
// DefaultProc for what it does not handle, which is the system's default handling, except for Msg::SetIcon
// sent by the core, whose lParam is an IconImage that becomes an icon handle here.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <map>

#include "platform/window.h"

namespace kbz::platform {

// The virtual-key code the core sees for a key message: the key left of 1 (scan code 0x29, whatever the layout
// prints on it) is 220, the console key, as on the other backends, which map keys by position; a key that the
// layout itself gives 220 (backslash on a US layout) becomes 0xC0, the code the key left of 1 has there.
// Messages without a scan code (made by a program, not a keyboard) keep their code. Idempotent.
uintptr_t PositionalKeyCode(uint32_t message, uintptr_t virtualKey, intptr_t lParam);

class Win32Window : public Window {
 public:
  Win32Window();
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  WindowHandle CreateMainWindow(const WindowDesc& desc) override;
  void DestroyMainWindow(WindowHandle window) override;
  bool HasMessage() override;
  bool TakeMessage(Message* message) override;
  intptr_t Dispatch(const Message& message) override;
  intptr_t Send(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) override;
  intptr_t DefaultProc(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) override;
  void PostQuit(int exitCode) override;
  WindowHandle ActiveWindow() override;
  ScreenRect ClientRectOnScreen(WindowHandle window) override;
  int32_t ScreenWidth() override;
  int32_t ScreenHeight() override;
  int32_t DesktopDepth() override;
  void SetCursorPos(int32_t x, int32_t y) override;
  void ShowMessageBox(const char* text, const char* caption) override;

  HWND hwnd() const { return hwnd_; }
  HINSTANCE instance() const { return instance_; }

  // The window class's procedure.
  static LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // An icon handle made from the image (kept until the backend goes away; the same image gives the same
  // handle).
  HICON IconFor(const IconImage& image);

  HINSTANCE instance_ = nullptr;
  HWND hwnd_ = nullptr;
  WindowDesc desc_;
  MSG taken_{};  // the message TakeMessage returned last, for TranslateMessage and DispatchMessage
  bool takenValid_ = false;
  const IconImage* sendingIcon_ = nullptr;  // the image of a Msg::SetIcon that Send is delivering
  std::map<const IconImage*, HICON> icons_;
};

}  // namespace kbz::platform
